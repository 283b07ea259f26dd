#pragma once
// Replacing a file so that a failure never destroys it: the bytes go to a
// temporary file beside it, which replaces the old file only when every byte
// was written. Reading an input file whole, refusing what is no file.

#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace kv::text {

// False on any failure (the old file then stays as it was), with the
// system's reason in `error`. A write-protected file is not replaced.
bool saveFileSafely(const QString &path, QByteArrayView bytes, QString *error = nullptr);
// The same for a file made of `pieces`, one after another.
bool saveFileSafely(const QString &path, std::span<const QByteArrayView> pieces,
                    QString *error = nullptr);

// How replaceFileAtomically ended.
struct FileReplacement
{
    int error = 0;        // errno of the step that failed; 0 when all went well
    bool renamed = false; // the new file bears the name: only the folder's
                          // flush may have failed (`error` then says so)
};

// Writes all `size` bytes to `fd`, again after an interruption; false on a
// failure (errno says which).
bool writeAll(int fd, const char *data, std::size_t size);
// Starts writing what the system holds for `fd` to the disk without waiting
// for it, so that the disk works while the rest of a large file is made and
// the final fsync has little left to wait for.
void startWriteback(int fd);

// Flushes the entries of `folder` (renames, removals) to disk: 0, or the
// errno of the failure (a system that cannot flush a folder counts as done).
int flushFolder(const std::string &folder);

// The one way the program replaces a single file: `bytes` go to a new file
// beside `path` (named `tempPath` when given, else a unique hidden name;
// whatever bears `tempPath` already is removed first, never written through),
// which is flushed to disk and renamed over `path`; then the folder is
// flushed. A link is followed: the file it names is replaced. The new file
// takes the old one's permissions (a fresh file those the umask allows).
// Until the rename the old file stays as it was and a failure removes the
// new one. The caller's own checks (a folder, a protected file) come first.
FileReplacement replaceFileAtomically(const std::string &path, std::string_view bytes,
                                      const std::string &tempPath = std::string());
// The same for a file made of `pieces`, one after another.
FileReplacement replaceFileAtomically(const std::string &path,
                                      std::span<const std::string_view> pieces,
                                      const std::string &tempPath = std::string());

// The largest file the program reads as input (a base file, a text list):
// far beyond any base, far below what memory holds.
inline constexpr std::uint64_t kMaxInputFileSize = std::uint64_t{1} << 30;

// Room for the bytes of a whole input file, taken straight from the system:
// it is not filled with zeros before the file is read into it, and room of
// many megabytes comes in large pages where the system gives them, so that
// reading a large file costs a few page faults instead of one for every few
// kilobytes. (The file itself is read, never mapped: a file cut short by
// another program while it is being read only gives fewer bytes.)
class FileBytes
{
public:
    FileBytes() = default;
    ~FileBytes();
    FileBytes(FileBytes &&other) noexcept;
    FileBytes &operator=(FileBytes &&other) noexcept;
    FileBytes(const FileBytes &) = delete;
    FileBytes &operator=(const FileBytes &) = delete;

    const char *data() const { return m_data; }
    char *data() { return m_data; }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view view() const { return {m_data, m_size}; }
    operator std::string_view() const { return view(); }

    // The first `size` bytes are kept; bytes beyond the former size are
    // unspecified until written. Throws std::bad_alloc.
    void resize(std::size_t size);
    void append(const char *bytes, std::size_t count);
    // Gives the room back to the system.
    void clear();

private:
    char *m_data = nullptr;
    std::size_t m_size = 0;
    std::size_t m_capacity = 0; // bytes of the room that `m_data` starts
};

// Reads a whole input file. Only a regular file is read: a folder, a pipe, a
// device or a socket is refused without waiting on it, and so is a file
// larger than `maxSize`. False on any failure, with the reason (Russian, a
// sentence without the file's name) in `why`.
bool readRegularFile(const QString &path, std::string &bytes, QString *why,
                     std::uint64_t maxSize = kMaxInputFileSize);
// The same into room that is not filled first (for files of many megabytes).
bool readRegularFile(const QString &path, FileBytes &bytes, QString *why,
                     std::uint64_t maxSize = kMaxInputFileSize);

// Whether `path` itself is a symbolic link (it is not followed). A file the
// program names itself inside a working folder (its settings, its status
// history, the base file it saves there without asking) is neither read nor
// written through a link: a folder received from someone else could aim it
// at any file of the user's.
bool isSymbolicLink(const QString &path);
// Why such a file is refused, in Russian (UTF-8), after the file's name.
inline constexpr const char *kSymbolicLinkRefused =
    "это символическая ссылка, а программа не читает и не пишет свои файлы через ссылки";

// A Russian text for an errno value.
std::string systemErrorText(int error);

} // namespace kv::text
