#pragma once
// One lock for the base of a working folder, shared by every process of the
// program: the lock file Sys/kvirton.lock, held with flock. Whoever changes
// the base holds it exclusively for the whole change; the window holds it
// exclusively for its whole life; whoever only reads takes it shared, so that
// it never sees a change half done. Nobody waits: a lock that is not free is
// refused at once, with a message that says who holds the base.
//
// Taking the lock exclusively also finishes, or undoes, a replacement of
// table files that a stopped process left behind (ReplaceJournal.h); a
// reader that finds one takes the lock exclusively for that moment.

#include <QString>

#include <stdexcept>

namespace kv::base {

inline constexpr const char *kLockFile = "Sys/kvirton.lock";

enum class BaseAccess {
    Read,   // dump, save-base, layout, similar
    Change, // a command that changes the base
    Window, // the window, for its whole life
};

// The base is held by another process; what() says by whom, in Russian.
class BaseBusy : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// For tests: errno values to make the lock's own system calls fail with, as
// read-only media and folders without file locking do. 0 leaves a call alone.
struct LockFaults
{
    int openForWriting = 0; // opening (or making) the lock file to write it
    int flock = 0;          // every flock of the lock file
};
void setLockFaultsForTests(LockFaults faults);

class BaseLock
{
public:
    BaseLock() = default; // holds nothing
    BaseLock(BaseLock &&other) noexcept;
    BaseLock &operator=(BaseLock &&other) noexcept;
    BaseLock(const BaseLock &) = delete;
    BaseLock &operator=(const BaseLock &) = delete;
    ~BaseLock();

    // Takes the lock of the base in `folder`. Throws BaseBusy when another
    // process holds it against `access` (saying which: program, process,
    // computer, as the holder wrote them into the lock file), and
    // std::runtime_error (Russian) when the base is read-only and `access`
    // would change it, when the folder does not support locking files (some
    // network shares), when the lock file is a link or no regular file, or
    // when a left replacement cannot be finished.
    // A folder without Sys has no base to protect: the lock then holds
    // nothing and the caller's own checks report the folder. So does a
    // reader in a folder it may not write, where nobody can change the base.
    static BaseLock acquire(const QString &folder, BaseAccess access);

    bool held() const { return m_fd >= 0; }
    void release();

private:
    explicit BaseLock(int fd) : m_fd(fd) {}
    int m_fd = -1;
    bool m_exclusive = false; // then its mark in the lock file is ours
};

} // namespace kv::base
