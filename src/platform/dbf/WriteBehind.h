#pragma once
// Writes buffers to files on a thread of its own, in the order they are
// handed over, so that copying them into the system's cache (and starting
// their way to the disk) runs beside the work that fills the next buffer.
// Used for the large new table files; a failure is kept and told when asked.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kv::dbf {

class WriteBehind
{
public:
    // Starts the thread (throws std::system_error when none can be made).
    WriteBehind();
    // Writes what was handed over, then ends the thread.
    ~WriteBehind();
    WriteBehind(const WriteBehind &) = delete;
    WriteBehind &operator=(const WriteBehind &) = delete;

    // Hands over `buffer`, to be appended to the file `fd` (open until
    // wait() has returned), and puts an empty buffer with at least `room`
    // bytes of capacity in its place. Waits while two buffers are still
    // to be written. After a failure nothing more is written.
    void hand(int fd, std::string &buffer, std::size_t room);
    // Waits until everything handed over is written (or dropped after a
    // failure).
    void wait();

    struct Failure
    {
        int fd = -1;
        int error = 0; // errno; 0 while nothing failed
    };
    Failure failure() const;

private:
    struct Job
    {
        int fd;
        std::string bytes;
    };
    void run();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs; // the front one is being written
    std::vector<std::string> m_spare;
    Failure m_failure;
    bool m_stopping = false;
    std::thread m_thread; // last: it starts once the rest is made
};

} // namespace kv::dbf
