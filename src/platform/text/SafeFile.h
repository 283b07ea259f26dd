#pragma once
// Replacing a file so that a failure never destroys it: the bytes go to a
// temporary file beside it, which replaces the old file only when every byte
// was written. Reading an input file whole, refusing what is no file.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <string>

namespace kv::text {

// False on any failure (the old file then stays as it was), with the
// system's reason in `error`.
bool saveFileSafely(const QString &path, QByteArrayView bytes, QString *error = nullptr);

// The largest file the program reads as input (a base file, a text list):
// far beyond any base, far below what memory holds.
inline constexpr std::uint64_t kMaxInputFileSize = std::uint64_t{1} << 30;

// Reads a whole input file. Only a regular file is read: a folder, a pipe, a
// device or a socket is refused without waiting on it, and so is a file
// larger than `maxSize`. False on any failure, with the reason (Russian, a
// sentence without the file's name) in `why`.
bool readRegularFile(const QString &path, std::string &bytes, QString *why,
                     std::uint64_t maxSize = kMaxInputFileSize);

// A Russian text for an errno value.
std::string systemErrorText(int error);

} // namespace kv::text
