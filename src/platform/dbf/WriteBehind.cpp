/*
 * A single worker thread drains a queue of handed-over buffers, and every wait shares one mutex
 * and one condition variable. hand() blocks while two jobs are queued. run() writes the front job
 * with the lock released, then returns its emptied string to the spare pool that hand() draws
 * from, so buffer capacity is reused instead of reallocated. The first write error is kept and
 * every later job is dropped unwritten. The destructor sets the stop flag, and the thread ends
 * only once the queue is empty.
 */
#include "WriteBehind.h"

#include "platform/text/SafeFile.h"

#include <cerrno>

namespace kv::dbf {

namespace {

// Buffers handed over and not yet written; the filling side waits beyond.
constexpr std::size_t kMaxPending = 2;

} // namespace

WriteBehind::WriteBehind() : m_thread([this] { run(); }) {}

WriteBehind::~WriteBehind()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void WriteBehind::hand(int fd, std::string &buffer, std::size_t room)
{
    std::string next;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return m_jobs.size() < kMaxPending; });
        // After a failure the buffer is not queued; its bytes are discarded when it is replaced
        // with the spare below.
        if (m_failure.error == 0)
            m_jobs.push_back({fd, std::move(buffer)});
        if (!m_spare.empty()) {
            next = std::move(m_spare.back());
            m_spare.pop_back();
        }
    }
    m_changed.notify_all();
    next.clear();
    // A spare buffer is recycled when there is one; otherwise a new string is made, and either way
    // it gets at least `room` bytes of capacity.
    next.reserve(room);
    buffer = std::move(next);
}

void WriteBehind::wait()
{
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_jobs.empty(); });
}

WriteBehind::Failure WriteBehind::failure() const
{
    const std::lock_guard lock(m_mutex);
    return m_failure;
}

void WriteBehind::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [&] { return m_stopping || !m_jobs.empty(); });
        if (m_jobs.empty())
            return; // stopping, and everything is written
        // The reference stays valid while unlocked: only this thread pops the front, and push_back
        // on a deque leaves references to existing elements intact.
        Job &job = m_jobs.front();
        // Jobs queued after the first failure are still taken off the queue, so that wait() and
        // the destructor can finish.
        const bool dropped = m_failure.error != 0;
        lock.unlock();
        int error = 0;
        if (!dropped) {
            if (text::writeAll(job.fd, job.bytes.data(), job.bytes.size()))
                text::startWriteback(job.fd);
            else
                error = errno;
        }
        lock.lock();
        if (error != 0 && m_failure.error == 0)
            m_failure = {job.fd, error};
        job.bytes.clear();
        m_spare.push_back(std::move(job.bytes));
        m_jobs.pop_front();
        m_changed.notify_all();
    }
}

} // namespace kv::dbf
