#pragma once
// Base files on disk: reading a whole file before anything is taken from it,
// and writing a new file beside the old one that replaces it only once it is
// complete. Messages are Russian and name the file.

#include "BaseData.h"
#include "platform/text/SafeFile.h"

#include <QString>

#include <string>
#include <string_view>

namespace kv::basefile {

class BaseTextReader;

// Reads and takes apart a whole base file. On failure data() is empty and
// errorString() names the file and, for a line that cannot be read, the line.
class BaseFileReader
{
public:
    bool read(const QString &path);

    const BaseData &data() const { return m_data; }
    BaseData takeData() { return std::move(m_data); }
    const QString &errorString() const { return m_errorString; }

private:
    BaseData m_data;
    QString m_errorString;
};

// Reads a whole base file and checks that every line can be taken apart,
// keeping its text (for writing the tables straight from it). Messages as
// BaseFileReader gives them.
class BaseFileText
{
public:
    bool read(const QString &path);

    std::string_view bytes() const { return m_bytes; }
    const QString &errorString() const { return m_errorString; }

private:
    text::FileBytes m_bytes;
    QString m_errorString;
};

// Writes a base file. The text goes into a new file in the same folder, is
// flushed to disk and then renamed over the old file, so a failure (missing
// folder, full disk, no access) leaves the old file as it was. A file that is
// protected from writing is not replaced.
class BaseFileWriter
{
public:
    bool write(const QString &path, const BaseData &base);
    const QString &errorString() const { return m_errorString; }

private:
    QString m_errorString;
};

// The two file steps on their own. On failure `error` gets the reason.
bool readWholeFile(const QString &path, std::string &bytes, QString *error);
bool readWholeFile(const QString &path, text::FileBytes &bytes, QString *error);
bool replaceFile(const QString &path, std::string_view bytes, QString *error);
// The message for the base file `path` whose reading `reader` stopped at a
// line: the file's name, the line and why.
QString baseFileLineError(const QString &path, const BaseTextReader &reader);

} // namespace kv::basefile
