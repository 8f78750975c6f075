#include "thread/nubomutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// Whether `work` ends within a generous bound. It runs on a thread of its own that is left behind when it
// hangs, so a fault fails the test instead of hanging it; whatever `work` uses must then stay alive, which
// is why the mutexes below are shared.
bool endsInTime(std::function<void()> work)
{
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
}

TEST(NuboMutexGuard, NullMutexDoesNothing)
{
    // Nested guards on one thread, which a real, non-recursive mutex would block.
    EXPECT_TRUE(endsInTime([] {
        NuboMutexGuard outer(nullptr);
        NuboMutexGuard inner(nullptr);
    }));
}

TEST(NuboMutexGuard, GuardedSectionsNeverOverlap)
{
    NuboMutex mutex;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    long long counter = 0;
    auto work = [&] {
        for (int i = 0; i < 20000; ++i) {
            NuboMutexGuard guard(&mutex);
            if (inside.fetch_add(1) != 0) {
                overlapped = true;
            }
            ++counter;
            inside.fetch_sub(1);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(80000, counter);
}

TEST(NuboMutexGuard, UnlocksWhenItsScopeIsLeftByAnException)
{
    auto mutex = std::make_shared<NuboMutex>();
    try {
        NuboMutexGuard guard(mutex.get());
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    // Another thread can take it now.
    EXPECT_TRUE(endsInTime([mutex] { NuboMutexGuard guard(mutex.get()); }));
}

} // namespace
