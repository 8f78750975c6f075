#ifndef TESTS_SUPPORT_LATCH_H
#define TESTS_SUPPORT_LATCH_H

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace testsupport {

// Opens once; waiting threads pass from then on. Waits are bounded, so that a lost wake-up fails a test
// instead of hanging it.
class Latch {
public:
    // Generous: only a broken build ever waits this long.
    static constexpr std::chrono::seconds WAIT_BOUND{60};

    void open()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the bound passed first.
    bool wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT_BOUND, [this] { return m_open; });
    }
    bool isOpen()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_open;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

} // namespace testsupport

#endif
