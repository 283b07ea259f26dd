#include "BaseLock.h"

#include "BaseTables.h"
#include "platform/dbf/DbfTypes.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/ReplaceJournal.h"

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::base {

namespace {

// What the holder of the exclusive lock writes into the lock file, so that
// those it keeps out can say who holds the base: its kind on the first line,
// then the program, its process and the computer, separated by tabs.
constexpr const char *kWindowMark = "window";
constexpr const char *kCommandMark = "command";

const char *const kHeldByWindow = "База открыта в окне программы";
const char *const kHeldByCommand = "База сейчас изменяется другой командой";
const char *const kReadByCommand = "База сейчас читается другой командой";

LockFaults &faults()
{
    static LockFaults injected;
    return injected;
}

int lockFile(int fd, int operation)
{
    if (faults().flock != 0) {
        errno = faults().flock;
        return -1;
    }
    return ::flock(fd, operation);
}

// The lock file opened to be written (made when missing): a regular file,
// never followed through a link; -1 with errno set otherwise.
int openForWriting(const std::string &path)
{
    if (faults().openForWriting != 0) {
        errno = faults().openForWriting;
        return -1;
    }
    return dbf::openRegularFile(path, O_RDWR | O_CREAT, 0666);
}

bool readOnlyError(int error)
{
    return error == EROFS || error == EACCES || error == EPERM;
}

// A name from the lock file, shown to the user: letters, digits and a few
// signs of a program or computer name only, for the file may come from anyone.
std::string shownName(const std::string &text)
{
    std::string out;
    for (const char c : text.substr(0, 64))
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
            c == '-' || c == '_' || c == '.')
            out += c;
    return out;
}

std::string markOf(BaseAccess access)
{
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        host[0] = '\0';
    return std::string(access == BaseAccess::Window ? kWindowMark : kCommandMark) + "\n" +
           shownName(program_invocation_short_name) + "\t" + std::to_string(::getpid()) + "\t" +
           shownName(host) + "\n";
}

BaseBusy busy(const char *who, const std::string &holder, const std::string &sys)
{
    return BaseBusy(std::string(who) + " (" + (holder.empty() ? "" : holder + "; ") + "папка " +
                    sys + ").");
}

// Called when `fd` could not be locked for being held: who holds it?
BaseBusy whoHolds(int fd, const std::string &sys)
{
    if (lockFile(fd, LOCK_SH | LOCK_NB) == 0) {
        // Only readers hold it.
        lockFile(fd, LOCK_UN);
        return busy(kReadByCommand, {}, sys);
    }
    char bytes[256] = {};
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, 0);
    const std::string mark(bytes, n > 0 ? static_cast<std::size_t>(n) : 0);
    const std::size_t eol = mark.find('\n');
    const bool window = mark.substr(0, eol) == kWindowMark;
    std::string holder;
    if (eol != std::string::npos) {
        std::vector<std::string> parts;
        const std::string line = mark.substr(eol + 1, mark.find('\n', eol + 1) - eol - 1);
        for (std::size_t at = 0;;) {
            const std::size_t tab = line.find('\t', at);
            parts.push_back(shownName(line.substr(at, tab - at)));
            if (tab == std::string::npos)
                break;
            at = tab + 1;
        }
        if (parts.size() == 3 && !parts[1].empty() &&
            parts[1].find_first_not_of("0123456789") == std::string::npos) {
            holder = (parts[0].empty() ? "" : "программа " + parts[0] + ", ") + "процесс " +
                     parts[1] + (parts[2].empty() ? "" : " на компьютере " + parts[2]);
        }
    }
    return busy(window ? kHeldByWindow : kHeldByCommand, holder, sys);
}

// flock failed on `fd` with `error`.
[[noreturn]] void refuseLock(int fd, int error, const std::string &sys)
{
    if (error == EWOULDBLOCK)
        throw whoHolds(fd, sys);
    if (error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS)
        throw std::runtime_error(
            "Папка " + sys +
            " не поддерживает блокировку файлов (так бывает на некоторых сетевых дисках): "
            "программа не может уберечь базу от одновременных изменений и не работает с ней "
            "там. Скопируйте папку с базой на диск этого компьютера и работайте с копией.");
    throw std::runtime_error("Не удалось заблокировать файл базы в папке " + sys + ": " +
                             dbf::systemErrorText(error));
}

[[noreturn]] void notRegular(const std::string &path)
{
    throw std::runtime_error("Файл блокировки базы " + path +
                             " не является обычным файлом (это ссылка, папка или устройство): "
                             "программа не открывает его и не работает с этой базой.");
}

[[noreturn]] void refuseReadOnly(const std::string &sys, int error)
{
    throw std::runtime_error("База в папке " + sys + " только для чтения (" +
                             dbf::systemErrorText(error) + "): изменить её нельзя.");
}

void recover(const std::string &sys)
{
    // A record may name only the tables of the base (and their memo files).
    std::vector<std::string> tables;
    for (const char *table : {kQuestionsFile, kGroupsFile, kTicketsFile}) {
        const std::string name = table;
        tables.push_back(name.substr(name.rfind('/') + 1));
    }
    try {
        dbf::recoverReplacements(sys, tables);
    } catch (const dbf::DbfError &e) {
        throw std::runtime_error(std::string("Не удалось завершить прерванную запись базы: ") +
                                 e.what());
    }
}

// The lock file of a base whose Sys folder is `sys`.
std::string lockPath(const QString &folder, const std::string &sys)
{
    return dbf::findFileNoCase(tablePath(folder, kLockFile)).value_or(sys + "/kvirton.lock");
}

std::string sysFolder(const QString &folder)
{
    const std::string sys = existingPath(folder, kSysFolder);
    struct stat st
    {
    };
    if (::stat(sys.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    return sys;
}

} // namespace

void setLockFaultsForTests(LockFaults injected)
{
    faults() = injected;
}

BaseLock::BaseLock(BaseLock &&other) noexcept : m_fd(other.m_fd), m_exclusive(other.m_exclusive)
{
    other.m_fd = -1;
    other.m_exclusive = false;
}

BaseLock &BaseLock::operator=(BaseLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_exclusive = other.m_exclusive;
        other.m_fd = -1;
        other.m_exclusive = false;
    }
    return *this;
}

BaseLock::~BaseLock()
{
    release();
}

void BaseLock::release()
{
    if (m_fd >= 0) {
        // A mark left behind would name a holder that is gone.
        if (m_exclusive)
            (void)!::ftruncate(m_fd, 0);
        ::close(m_fd); // ends the lock
    }
    m_fd = -1;
    m_exclusive = false;
}

BaseLock BaseLock::acquire(const QString &folder, BaseAccess access)
{
    const std::string sys = sysFolder(folder);
    if (sys.empty())
        return {};
    const std::string path = lockPath(folder, sys);
    int fd = openForWriting(path);
    if (fd < 0) {
        const int error = errno;
        if (error == ELOOP)
            notRegular(path);
        if (access != BaseAccess::Read) {
            if (readOnlyError(error))
                refuseReadOnly(sys, error);
            throw std::runtime_error("Не удалось открыть файл блокировки базы " + path + ": " +
                                     dbf::systemErrorText(error));
        }
        fd = dbf::openRegularFile(path, O_RDONLY);
        if (fd < 0 && errno == ELOOP)
            notRegular(path);
        if (fd < 0)
            return {};
    }
    BaseLock lock(fd);

    if (access == BaseAccess::Read) {
        if (lockFile(fd, LOCK_SH | LOCK_NB) != 0)
            refuseLock(fd, errno, sys);
        if (!dbf::replacementPending(sys))
            return lock;
        // A replacement left behind: finish it alone, then read.
        if (lockFile(fd, LOCK_EX | LOCK_NB) != 0)
            throw BaseBusy("Прерванная запись базы ещё не завершена (папка " + sys +
                           "); повторите команду, когда другие команды закончат работу.");
        recover(sys);
        if (lockFile(fd, LOCK_SH | LOCK_NB) != 0)
            refuseLock(fd, errno, sys);
        return lock;
    }

    if (lockFile(fd, LOCK_EX | LOCK_NB) != 0)
        refuseLock(fd, errno, sys);
    const std::string mark = markOf(access);
    lock.m_exclusive = true;
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, mark.data(), mark.size(), 0);
    recover(sys);
    return lock;
}

} // namespace kv::base
