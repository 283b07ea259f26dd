#include "BaseLock.h"

#include "BaseTables.h"
#include "platform/dbf/DbfTypes.h"
#include "platform/dbf/FileLookup.h"
#include "platform/dbf/ReplaceJournal.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kv::base {

namespace {

// What the holder of the exclusive lock writes into the lock file, so that
// those it keeps out can say who holds the base.
constexpr const char *kWindowMark = "window\n";
constexpr const char *kCommandMark = "command\n";

const char *const kHeldByWindow = "База открыта в окне программы";
const char *const kHeldByCommand = "База сейчас изменяется другой командой";
const char *const kReadByCommand = "База сейчас читается другой командой";

BaseBusy busy(const char *who, const std::string &sys)
{
    return BaseBusy(std::string(who) + " (папка " + sys + ").");
}

// Called when `fd` could not be locked: who holds it?
BaseBusy whoHolds(int fd, const std::string &sys)
{
    if (::flock(fd, LOCK_SH | LOCK_NB) == 0) {
        // Only readers hold it.
        ::flock(fd, LOCK_UN);
        return busy(kReadByCommand, sys);
    }
    char mark[16] = {};
    const ssize_t n = ::pread(fd, mark, sizeof mark - 1, 0);
    if (n > 0 && std::string(mark, static_cast<std::size_t>(n)) == kWindowMark)
        return busy(kHeldByWindow, sys);
    return busy(kHeldByCommand, sys);
}

void recover(const std::string &sys)
{
    try {
        dbf::recoverReplacements(sys);
    } catch (const dbf::DbfError &e) {
        throw std::runtime_error(std::string("Не удалось завершить прерванную запись базы: ") +
                                 e.what());
    }
}

} // namespace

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
    const std::string sys = existingPath(folder, kSysFolder);
    struct stat st
    {
    };
    if (::stat(sys.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::string path =
        dbf::findFileNoCase(tablePath(folder, kLockFile)).value_or(sys + "/kvirton.lock");
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int error = errno;
        if (access == BaseAccess::Read) {
            fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return {};
        } else {
            throw std::runtime_error("Не удалось открыть файл блокировки базы " + path + ": " +
                                     dbf::systemErrorText(error));
        }
    }
    BaseLock lock(fd);

    if (access == BaseAccess::Read) {
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            throw whoHolds(fd, sys);
        if (!dbf::replacementPending(sys))
            return lock;
        // A replacement left behind: finish it alone, then read.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
            throw BaseBusy("Прерванная запись базы ещё не завершена (папка " + sys +
                           "); повторите команду, когда другие команды закончат работу.");
        recover(sys);
        if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
            throw whoHolds(fd, sys);
        return lock;
    }

    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        throw whoHolds(fd, sys);
    const std::string mark = access == BaseAccess::Window ? kWindowMark : kCommandMark;
    lock.m_exclusive = true;
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, mark.data(), mark.size(), 0);
    recover(sys);
    return lock;
}

} // namespace kv::base
