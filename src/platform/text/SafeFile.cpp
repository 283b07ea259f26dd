#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::text {

bool saveFileSafely(const QString &path, QByteArrayView bytes, QString *error)
{
    // The system's reason, in Russian: errno of the step that failed.
    int failure = 0;
    if (QFileInfo(path).isDir())
        failure = EISDIR;
    QSaveFile file(path);
    // Unbuffered: a short write (a full disk, a size limit) shows in the
    // count write returns. Through the buffer it would be lost at commit and
    // a cut file would replace the old one.
    bool ok = failure == 0 && file.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    if (!ok && failure == 0)
        failure = errno;
    qint64 done = 0;
    while (ok && done < bytes.size()) {
        const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (!ok)
            failure = errno;
        done += ok ? n : 0;
    }
    if (ok) {
        errno = 0;
        if (file.commit())
            return true;
        failure = errno;
    }
    if (error)
        *error = failure != 0 ? QString::fromStdString(systemErrorText(failure))
                              : QStringLiteral("запись не удалась");
    file.cancelWriting();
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
