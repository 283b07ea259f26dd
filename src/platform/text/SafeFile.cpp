/*
 * Writes files through a temporary file that is renamed over the target, reads regular files
 * whole, and turns errno values into Russian text. saveFileSafely checks the path with QFileInfo
 * and hands its pieces to replaceFileAtomically, which resolves a link, makes the temporary file,
 * copies permissions, writes with writeAll, fsyncs, renames and then calls flushFolder.
 * readRegularFileInto opens without blocking, checks type and size with fstat, then reads until
 * end of file, growing past the starting size only if more bytes arrive. FileBytes keeps its bytes
 * in anonymous mmap room from mapRoom, doubled on growth and aligned to 2 MiB pages once large.
 */
#include "SafeFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::text {

bool writeAll(int fd, const char *data, std::size_t size)
{
    // write may store fewer bytes than asked, so data and size advance by n and the rest is
    // written again; EINTR retries the same call.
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

// The range 0, 0 covers the whole file; where the call does not exist this does nothing.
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
    // The umask can only be read by setting it, so it is set to 0 and put back at once; with umask
    // 022 the result is 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Examples: "a.txt" gives ".", "/a" gives "/", "/x/y" gives "/x".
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
    // One view becomes a span of one piece.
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
    // lstat, not stat, so that a link is seen as a link; if realpath fails, target stays the
    // link's own path and the new file takes the umask's permissions.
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
        // Example: "/d/base.txt" gives "/d/.base.txt.XXXXXX", "base.txt" gives ".base.txt.XXXXXX";
        // mkstemp replaces the Xs, creates the file exclusively and takes no close-on-exec flag,
        // so it is set afterwards.
        temp = (slash == std::string::npos ? std::string() : target.substr(0, slash + 1)) + "." +
               target.substr(slash == std::string::npos ? 0 : slash + 1) + ".XXXXXX";
        fd = ::mkstemp(temp.data());
        if (fd >= 0)
            ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    } else {
        // A file left under that name (a link, perhaps) is removed, never
        // written through: the new file is always one made here.
        ::unlink(temp.c_str());
        // O_EXCL with O_NOFOLLOW makes the open fail if anything reappears under the name after
        // the unlink, instead of writing through it.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    }
    if (fd < 0)
        return {errno, false};
    // Used only once the descriptor is closed or never opened, so removing the temporary file is
    // the whole cleanup.
    const auto fail = [&](int error) {
        ::unlink(temp.c_str());
        return FileReplacement{error, false};
    };
    // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file type;
    // fchmod fails before any byte is written and then stops the writing.
    const mode_t mode = exists ? (old.st_mode & 07777) : newFileMode();
    bool written = ::fchmod(fd, mode) == 0;
    for (std::size_t i = 0; written && i < pieces.size(); ++i)
        written = writeAll(fd, pieces[i].data(), pieces[i].size());
    if (!written || ::fsync(fd) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        ::close(fd);
        return fail(error);
    }
    if (::close(fd) != 0)
        return fail(errno);
    // The temporary file is flushed to disk before the rename, so the name never points at bytes
    // still only in memory.
    if (::rename(temp.c_str(), target.c_str()) != 0)
        return fail(errno);
    // renamed is true even when the folder flush fails; error then carries that failure.
    return {flushFolder(folder), true};
}

int flushFolder(const std::string &folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    // EINVAL from fsync on a folder counts as success.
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
    // These checks come first because replaceFileAtomically neither refuses a folder nor respects
    // a read-only old file.
    const QFileInfo info(path);
    if (info.isDir())
        failure = EISDIR;
    else if (info.exists() && !info.isWritable())
        failure = EACCES;
    if (failure == 0) {
        std::vector<std::string_view> views;
        views.reserve(pieces.size());
        // The views point into the caller's pieces, which outlive the call.
        for (const QByteArrayView piece : pieces)
            views.emplace_back(piece.data(), static_cast<std::size_t>(piece.size()));
        const FileReplacement done =
            replaceFileAtomically(QFile::encodeName(path).toStdString(), views);
        // Once renamed the file is saved; its folder's entry is flushed where
        // the system allows it.
        if (done.renamed)
            return true;
        // If done.error is 0 here, the general Russian text below is given instead of a system
        // reason.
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

// Room of at least this size is aligned to, and made of, large pages.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

std::size_t roundUp(std::size_t size, std::size_t unit)
{
    // Example: size 5000, unit 4096 gives 8192; size 0 gives 0.
    return (size + unit - 1) / unit * unit;
}

// Anonymous room of `size` bytes (a whole number of pages; of large pages,
// starting at a multiple of one, when `large`). Throws std::bad_alloc.
char *mapRoom(std::size_t size, bool large)
{
    // An extra 2 MiB is mapped so that a 2 MiB-aligned start with `size` bytes after it always
    // lies inside the mapping.
    const std::size_t extra = large ? kLargePage : 0;
    void *mapped =
        ::mmap(nullptr, size + extra, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    char *start = static_cast<char *>(mapped);
    if (!large)
        return start;
    // The pages before the aligned start and after its end go back.
    char *aligned = start + (roundUp(reinterpret_cast<std::uintptr_t>(start), kLargePage) -
                             reinterpret_cast<std::uintptr_t>(start));
    // before is the distance to the next multiple of 2 MiB (0 when already aligned), and the
    // remaining extra - before bytes are cut off past the end; size is a multiple of 2 MiB, so
    // both cuts fall on page boundaries.
    const std::size_t before = static_cast<std::size_t>(aligned - start);
    if (before > 0)
        ::munmap(start, before);
    if (extra > before)
        ::munmap(aligned + size, extra - before);
#ifdef MADV_HUGEPAGE
    ::madvise(aligned, size, MADV_HUGEPAGE); // only a hint: else small pages
#endif
    return aligned;
}

} // namespace

FileBytes::~FileBytes()
{
    clear();
}

// The source is left empty, so its destructor unmaps nothing.
FileBytes::FileBytes(FileBytes &&other) noexcept
    : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
      m_capacity(std::exchange(other.m_capacity, 0))
{
}

FileBytes &FileBytes::operator=(FileBytes &&other) noexcept
{
    // Without this check clear() would unmap the room that is about to be kept.
    if (this != &other) {
        clear();
        m_data = std::exchange(other.m_data, nullptr);
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, 0);
    }
    return *this;
}

void FileBytes::clear()
{
    // The whole room is unmapped by m_capacity, the size mapRoom was asked for.
    if (m_data)
        ::munmap(m_data, m_capacity);
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
}

void FileBytes::resize(std::size_t size)
{
    // Shrinking or growing within the room only changes m_size; room is returned only by clear().
    if (size > m_capacity) {
        // Growing past the room (a file that grew while it was read) takes
        // twice the room, so that appending stays linear.
        const std::size_t wanted = std::max(size, m_capacity * 2);
        const bool large = wanted >= kLargePage;
        const std::size_t capacity =
            roundUp(wanted, large ? kLargePage : static_cast<std::size_t>(::sysconf(_SC_PAGESIZE)));
        // mapRoom throws before clear(), so on failure the old bytes are still held.
        char *room = mapRoom(capacity, large);
        if (m_size > 0)
            std::memcpy(room, m_data, m_size);
        clear();
        m_data = room;
        m_capacity = capacity;
    }
    m_size = size;
}

void FileBytes::append(const char *bytes, std::size_t count)
{
    if (count == 0)
        return;
    // The old size is kept because resize moves m_size and may move m_data, which is read
    // afterwards.
    const std::size_t at = m_size;
    resize(at + count);
    std::memcpy(m_data + at, bytes, count);
}

namespace {

// Reads the file into `bytes` (a std::string or FileBytes).
template <typename Bytes>
bool readRegularFileInto(const QString &path, Bytes &bytes, QString *why, std::uint64_t maxSize)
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
    // The size is checked before any room is taken; with the default limit the message says 1024.
    if (static_cast<std::uint64_t>(st.st_size) > maxSize)
        return tooLarge();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    try {
        // A std::string is filled with zeros here; FileBytes is not.
        bytes.resize(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        for (;;) {
            // Past the size known at the start, read into a small buffer
            // first, so that a file that did not grow costs no reallocation.
            char probe[4096];
            // Example: st_size 10000 and the file grew by 300: reads fill the 10000 bytes in
            // place, the next read gets 300 bytes into probe, they are appended, and a read of 0
            // ends the loop. A file cut to 6000 ends at done 6000 and is resized to that.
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
                // done equals bytes.size() here, so the appended bytes follow the ones already
                // read.
                bytes.resize(done);
                bytes.append(probe, static_cast<std::size_t>(n));
            }
            done += static_cast<std::size_t>(n);
            // Catches a file that grows past maxSize while it is read.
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

} // namespace

bool readRegularFile(const QString &path, std::string &bytes, QString *why, std::uint64_t maxSize)
{
    return readRegularFileInto(path, bytes, why, maxSize);
}

bool readRegularFile(const QString &path, FileBytes &bytes, QString *why, std::uint64_t maxSize)
{
    return readRegularFileInto(path, bytes, why, maxSize);
}

bool isSymbolicLink(const QString &path)
{
    struct stat st
    {
    };
    // False also when nothing exists at `path`.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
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
        // Any other value gives a general text with the number, so no errno is left without text.
        return "непредвиденная системная ошибка (код " + std::to_string(error) + ")";
    }
}

} // namespace kv::text
