/*
 * Resolves paths whose folders and file names exist on disk under a different letter case, by
 * listing each folder with Qt and matching entries without regard to case. Also opens files only
 * when they are regular files reached without a link, and derives a path's folder and the memo
 * file name beside a table. Lookups use stat, which follows links. Opening uses lstat and
 * O_NOFOLLOW, which do not follow them.
 */
#include "FileLookup.h"

#include <QDir>
#include <QFile>
#include <QString>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::dbf {

namespace {

// stat follows links and succeeds for folders too, so this only tells that something bears the
// name.
bool exists(const std::string &path)
{
    struct stat st
    {
    };
    return ::stat(path.c_str(), &st) == 0;
}

// Avoids a doubled slash; an empty folder leaves the name relative.
std::string join(const std::string &folder, const std::string &name)
{
    if (folder.empty())
        return name;
    if (folder.back() == '/')
        return folder + name;
    return folder + "/" + name;
}

} // namespace

std::string resolvePathNoCase(const std::string &path)
{
    std::string normal = path;
    for (char &c : normal)
        if (c == '\\')
            c = '/';
    // An empty path, or one that exists exactly as given, is returned without listing any folder.
    if (normal.empty() || exists(normal))
        return normal;

    // An absolute path keeps its leading slash; a relative one is matched against the current
    // folder.
    std::string result = normal.front() == '/' ? "/" : "";
    std::size_t pos = 0;
    bool missing = false; // once a part is missing, the rest is kept as given
    // The `<=` lets the part after the last slash be handled. Empty parts from doubled or trailing
    // slashes are skipped, so "Sys//Voprosy.DBF" yields the parts "Sys" and "Voprosy.DBF".
    while (pos <= normal.size()) {
        std::size_t slash = normal.find('/', pos);
        if (slash == std::string::npos)
            slash = normal.size();
        const std::string part = normal.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty())
            continue;
        std::string candidate = join(result, part);
        // "." and ".." are kept as given, since the listing leaves them out.
        if (!missing && !exists(candidate) && part != "." && part != "..") {
            const QString wanted = QFile::decodeName(QByteArray::fromStdString(part));
            const QDir folder(QFile::decodeName(
                QByteArray::fromStdString(result.empty() ? std::string(".") : result)));
            const QStringList entries = folder.entryList(QDir::AllEntries | QDir::Hidden |
                                                         QDir::System | QDir::NoDotAndDotDot);
            bool found = false;
            for (const QString &entry : entries) {
                // The first entry in listing order that matches without regard to case wins.
                if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                    candidate = join(result, QFile::encodeName(entry).toStdString());
                    found = true;
                    break;
                }
            }
            // Once a part is not found, the later parts are only joined, because listing a folder
            // that is missing would find nothing.
            missing = !found;
        }
        result = candidate;
    }
    return result;
}

std::optional<std::string> findFileNoCase(const std::string &path)
{
    const std::string resolved = resolvePathNoCase(path);
    struct stat st
    {
    };
    if (::stat(resolved.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return resolved;
}

int openRegularFile(const std::string &path, int flags, unsigned mode)
{
    struct stat st
    {
    };
    // A link or a non-regular file already at the path is refused before open. ELOOP stands for
    // all such cases.
    if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = ELOOP;
        return -1;
    }
    // Without waiting, should a pipe be put in its place meanwhile.
    const int fd = ::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, mode);
    if (fd < 0)
        return -1;
    // Checks the file actually opened, in case the name was swapped after the lstat.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = ELOOP;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::string folderOf(const std::string &path)
{
    // Only '/' separates folders here, unlike memoFileNameFor, which also takes '\\'.
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string memoFileNameFor(const std::string &tablePath)
{
    std::string result = tablePath;
    const std::size_t slash = result.find_last_of("/\\");
    const std::size_t dot = result.rfind('.');
    // With no extension, or a dot only inside a folder name, ".DBT" is appended. For example,
    // "v1.d/tab" becomes "v1.d/tab.DBT".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return result + ".DBT";
    const std::string ext = result.substr(dot + 1);
    // Only the extension's first letter decides the case, so "x.Dbf" becomes "x.DBT".
    const bool lower = !ext.empty() && ext.front() >= 'a' && ext.front() <= 'z';
    result.resize(dot + 1);
    return result + (lower ? "dbt" : "DBT");
}

} // namespace kv::dbf
