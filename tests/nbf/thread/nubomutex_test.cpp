#include "thread/nubomutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(NuboMutexGuard, NullMutexDoesNothing)
{
    NuboMutexGuard guard(nullptr);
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
    NuboMutex mutex;
    try {
        NuboMutexGuard guard(&mutex);
        throw std::runtime_error("leave");
    } catch (const std::runtime_error&) {
    }
    // Another thread can take it now; a still-locked mutex would hang the join.
    std::thread other([&] { NuboMutexGuard guard(&mutex); });
    other.join();
}

} // namespace
