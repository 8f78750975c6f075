// The services' shutdown waits for every pool of work that may still use the SDK, the SDK's own included,
// within one bound for all of them, and closes the SDK only once none runs; a pool still busy after the bound
// leaves it open.

#include "core/cache/cache_data_loader.h"
#include "main/shutdown.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubotasktest.h"
#include "thread/poolhandoff.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <ostream>

namespace {

enum class Busy { Nothing, GlobalPool, PicturePool, SdkPool };

const char* name(Busy busy)
{
    switch (busy) {
    case Busy::GlobalPool:
        return "GlobalPool";
    case Busy::PicturePool:
        return "PicturePool";
    case Busy::SdkPool:
        return "SdkPool";
    default:
        return "Nothing";
    }
}

void PrintTo(Busy busy, std::ostream* out)
{
    *out << name(busy);
}

class ShutdownTest : public ::testing::TestWithParam<Busy> {};

TEST_P(ShutdownTest, TheSdkClosesOnlyWhenNoPoolRunsAndTheWaitKeepsItsBound)
{
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    QThreadPool* busy = nullptr;
    if (GetParam() == Busy::GlobalPool)
        busy = QThreadPool::globalInstance();
    else if (GetParam() == Busy::PicturePool)
        busy = QxCoreInner::picturePool();
    std::promise<void> started;
    if (busy) {
        nubokit::startOnPool(*busy, [&started, released] {
            started.set_value();
            released.wait();
        });
        started.get_future().wait();
    } else if (GetParam() == Busy::SdkPool) {
        // An earlier row may have closed the SDK: its pools run tasks again. A close ends the task, so that a
        // shutdown that closes the SDK under it cannot wait for it for ever.
        NuboThreadPoolManager::instance()->prepare();
        NuboThreadPoolManager::instance()->start(new nubotasktest::FunctionTask(
            nubokit::TASK_TYPE_DOWNLOAD,
            [&started, released] {
                started.set_value();
                while (released.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready &&
                       !NuboTask::m_abort.load()) {
                }
            },
            std::make_shared<nubotasktest::Heard>()));
        started.get_future().wait();
    }

    const auto begin = std::chrono::steady_clock::now();
    const bool closed = shutDownServices(300);
    const auto took = std::chrono::steady_clock::now() - begin;
    release.set_value();
    if (busy)
        nubokit::waitForPool(*busy);
    NuboThreadPoolManager::instance()->waitForDone();

    EXPECT_EQ(GetParam() == Busy::Nothing, closed);
    EXPECT_LT(took, std::chrono::seconds(3));
}

INSTANTIATE_TEST_SUITE_P(Pools, ShutdownTest,
                         ::testing::Values(Busy::Nothing, Busy::GlobalPool, Busy::PicturePool, Busy::SdkPool),
                         [](const ::testing::TestParamInfo<Busy>& info) { return name(info.param); });

} // namespace
