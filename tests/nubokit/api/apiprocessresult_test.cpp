/*
 * Checks how the file-task adapters carry progress and cancellation between a running transfer and
 * the application's callback. A recording callback plays the application, and the tests call the
 * adapter through the interfaces that a transfer or a task would hold. Progress flows out to the
 * callback, while a cancel flows back through a token that lives as long as the adapter and that
 * the callback knows only weakly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "nubokit/api/apiprocessresult.h"

namespace {

class RecordingFileCallback : public nubokit::INuboFileCallbackVoid {
public:
    bool isCanceled() override { return callerCanceled; }
    void onSuccessed() override {}
    void onFailed(int, const std::string&, const std::string&) override {}
    void onProcess(double total, double done) override { reports.push_back({total, done}); }
    void onUploadPrepareBegin() override { ++prepareBegins; }

    // What the application does from its GUI thread to stop a transfer.
    bool cancelTransfer()
    {
        // Locking keeps the token alive while the flag is set, even if the adapter is destroyed on
        // another thread meanwhile.
        auto token = m_cancelLife.lock();
        if (!token) {
            return false;
        }
        token->canceled = true;
        return true;
    }

    struct Report {
        double total;
        double done;
    };
    bool callerCanceled = false;
    int prepareBegins = 0;
    std::vector<Report> reports;
};

} // namespace

TEST(ApiProcessResultTest, ProgressIsForwardedOnlyWhenItGrows)
{
    auto callback = std::make_shared<RecordingFileCallback>();
    ApiFileTaskResultVoid adapter(callback);
    IProcessCallback& progress = adapter;
    // The first 0 is reported; the repeated 0 and the step back to 5 are dropped, which leaves 0,
    // 10 and 20.
    for (double done : {0.0, 0.0, 10.0, 5.0, 20.0}) {
        progress.onProcess(100, done);
    }
    ASSERT_EQ(3u, callback->reports.size());
    EXPECT_EQ(0, callback->reports[0].done);
    EXPECT_EQ(10, callback->reports[1].done);
    EXPECT_EQ(20, callback->reports[2].done);
    EXPECT_EQ(100, callback->reports[2].total);

    adapter.onUploadPrepareBegin();
    EXPECT_EQ(1, callback->prepareBegins);
}

TEST(ApiProcessResultTest, OnlyTheTokenCancelsTheTransfer)
{
    auto callback = std::make_shared<RecordingFileCallback>();
    callback->callerCanceled = true;
    auto adapter = std::make_unique<ApiFileTaskResultVoid>(callback);
    // Both interfaces declare isCanceled but get different answers from the same adapter, so each
    // question must go through the right reference.
    IProcessCallback& transfer = *adapter;
    nubokit::ICancelRooter& task = *adapter;

    // The task asks the caller; the transfer asks the token.
    EXPECT_TRUE(task.isCanceled());
    EXPECT_FALSE(transfer.isCanceled());
    ASSERT_TRUE(callback->cancelTransfer());
    EXPECT_TRUE(transfer.isCanceled());

    // The token dies with its adapter: a late cancel finds nothing to set.
    adapter.reset();
    EXPECT_FALSE(callback->cancelTransfer());
}

TEST(ApiProcessResultTest, AGoneCallbackHearsNoProgress)
{
    auto callback = std::make_shared<RecordingFileCallback>();
    ApiFileTaskResult<int> adapter(std::weak_ptr<nubokit::INuboFileCallback<int>>{});
    ApiFileTaskResultVoid live(callback);
    // The adapter does not own its callback, so dropping this last reference ends it and the next
    // report must go nowhere.
    callback.reset();
    static_cast<IProcessCallback&>(live).onProcess(10, 5);
    static_cast<IProcessCallback&>(adapter).onProcess(10, 5);
    // Without a callback to ask, the transfer counts as not cancelled and the task as
    // asynchronous.
    EXPECT_FALSE(static_cast<IProcessCallback&>(adapter).isCanceled());
    EXPECT_TRUE(adapter.isTaskAsync());
}
