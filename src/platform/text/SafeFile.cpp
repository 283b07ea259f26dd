#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::text {

bool writeAll(int fd, const char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

void startWriteback(int fd)
{
#ifdef SYNC_FILE_RANGE_WRITE
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
#else
    (void)fd;
#endif
}

namespace {

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

FileReplacement replaceFileAtomically(const std::string &path, std::string_view bytes,
                                      const std::string &tempPath)
{
    return replaceFileAtomically(path, std::span<const std::string_view>(&bytes, 1), tempPath);
}

FileReplacement replaceFileAtomically(const std::string &path,
                                      std::span<const std::string_view> pieces,
                                      const std::string &tempPath)
{
    std::string target = path;
    struct stat old
    {
    };
    bool exists = ::lstat(target.c_str(), &old) == 0;
    if (exists && S_ISLNK(old.st_mode)) {
        // The file the link names is replaced, the link stays.
        if (char *real = ::realpath(path.c_str(), nullptr)) {
            target = real;
            std::free(real);
            exists = ::stat(target.c_str(), &old) == 0;
        } else {
            exists = false;
        }
    }
    const std::size_t slash = target.rfind('/');
    const std::string folder = folderOf(target);
    std::string temp = tempPath;
    int fd = -1;
    if (temp.empty()) {
        temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
               target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
        fd = ::mkstemp(temp.data());
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    } else {
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return {errno, false};
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        return FileReplacement{error, false};
    };
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode();
    bool written = ::fchmod(fd, mode) == 0;
    for (std::size_t i = 0; written && i < pieces.size(); ++i)
        written = writeAll(fd, pieces[i].data(), pieces[i].size());
    if (!written || ::fsync(fd) != 0) {
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
    return {flushFolder(folder), true};
}

int flushFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int error = ::fsync(fd) == 0 || errno == EINVAL ? 0 : errno;
    ::close(fd);
    return error;
}

bool saveFileSafely(const QString &path, QByteArrayView bytes, QString *error)
{
    return saveFileSafely(path, std::span<const QByteArrayView>(&bytes, 1), error);
}

bool saveFileSafely(const QString &path, std::span<const QByteArrayView> pieces, QString *error)
{
    // The system's reason, in Russian: errno of the step that failed.
    int failure = 0;
    const QFileInfo info(path);
    if (info.isDir())
        failure = EISDIR;
    else if (info.exists() && !info.isWritable())
        failure = EACCES;
    if (failure == 0) {
        std::vector<std::string_view> views;
        views.reserve(pieces.size());
        for (const QByteArrayView piece : pieces)
            views.emplace_back(piece.data(), static_cast<std::size_t>(piece.size()));
        const FileReplacement done =
            replaceFileAtomically(QFile::encodeName(path).toStdString(), views);
        // Once renamed the file is saved; its folder's entry is flushed where
        // the system allows it.
        if (done.renamed)
            return true;
        failure = done.error;
    }
    if (error)
        *error = failure != 0 ? QString::fromStdString(systemErrorText(failure))
                              : QStringLiteral("запись не удалась");
    return false;
}

namespace {

void setWhy(QString *why, const QString &text)
{
    if (why)
        *why = text;
}

QString errorText(int error)
{
    return QString::fromStdString(systemErrorText(error));
}

} // namespace

bool readRegularFile(const QString &path, std::string &bytes, QString *why, std::uint64_t maxSize)
{
    bytes.clear();
    // Without waiting: opening a pipe that nobody writes would never return.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        setWhy(why, errorText(errno));
        return false;
    }
    auto fail = [&](const QString &text) {
        ::close(fd);
        bytes.clear();
        setWhy(why, text);
        return false;
    };
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return fail(errorText(errno));
    if (S_ISDIR(st.st_mode))
        return fail(QStringLiteral("это папка, а не файл"));
    if (!S_ISREG(st.st_mode))
        return fail(QStringLiteral("это не обычный файл (канал, устройство или сокет)"));
    const auto tooLarge = [&] {
        return fail(QStringLiteral("файл больше %1 МБ — это не файл программы")
                        .arg(maxSize / (1024 * 1024)));
    };
    if (static_cast<std::uint64_t>(st.st_size) > maxSize)
        return tooLarge();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    try {
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        for (;;) {
            // Past the size known at the start, read into a small buffer
            // first, so that a file that did not grow costs no reallocation.
            char probe[4096];
            const bool inPlace = done < bytes.size();
            char *into = inPlace ? bytes.data() + done : probe;
            const std::size_t room = inPlace ? bytes.size() - done : sizeof probe;
            const ssize_t n = ::read(fd, into, room);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errorText(errno));
            if (n == 0)
                break;
            if (!inPlace) {
                bytes.resize(done);
                bytes.append(probe, static_cast<std::size_t>(n));
            }
            done += static_cast<std::size_t>(n);
            if (done > maxSize)
                return tooLarge();
        }
        bytes.resize(done);
    } catch (const std::bad_alloc &) {
        return fail(QStringLiteral("недостаточно памяти, чтобы прочитать файл"));
    }
    ::close(fd);
    return true;
}

std::string systemErrorText(int error)
{
    switch (error) {
    case ENOENT:
        return "файл или папка не найдены";
    case ENOTDIR:
        return "часть пути не является папкой";
    case EACCES:
    case EPERM:
        return "нет доступа";
    case ENOSPC:
        return "нет места на диске";
    case EDQUOT:
        return "превышена дисковая квота";
    case EFBIG:
        return "файл слишком большой";
    case EROFS:
        return "диск доступен только для чтения";
    case EISDIR:
        return "это папка, а не файл";
    case EMFILE:
    case ENFILE:
        return "открыто слишком много файлов";
    case EIO:
        return "ошибка ввода-вывода";
    case ENOMEM:
        return "недостаточно памяти";
    case ENAMETOOLONG:
        return "слишком длинное имя файла";
    case ELOOP:
        return "слишком много символических ссылок в пути";
    case EEXIST:
        return "файл уже существует";
    case EBUSY:
    case ETXTBSY:
        return "файл занят";
    case ENOTTY:
    case ENXIO:
    case ENODEV:
        return "это не обычный файл (устройство или канал)";
    case EAGAIN:
        return "файл временно недоступен";
    case EINVAL:
        return "недопустимая операция с файлом";
    default:
        return "непредвиденная системная ошибка (код " + std::to_string(error) + ")";
    }
}

} // namespace kv::text
