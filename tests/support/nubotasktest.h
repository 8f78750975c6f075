#ifndef TESTS_SUPPORT_NUBOTASKTEST_H
#define TESTS_SUPPORT_NUBOTASKTEST_H

// Helpers of the tests of SDK tasks, pools and the task log: a latch, a task whose work is a function, a
// listener that records what it heard, and a log writer that keeps every block it is handed.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "json/jsonqtvalue.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/task/nubotask.h"
#include "support/latch.h"

namespace nubotasktest {

// Generous: only a broken build ever waits this long.
const std::chrono::seconds WAIT_BOUND = testsupport::Latch::WAIT_BOUND;

using testsupport::Latch;

// A shared counter that threads can wait on.
class Counter {
public:
    void add(int n = 1)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_value += n;
        m_changed.notify_all();
    }
    int value()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }
    bool waitFor(const std::function<bool(int)>& condition)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, WAIT_BOUND, [&] { return condition(m_value); });
    }
    bool waitAtLeast(int n)
    {
        return waitFor([n](int value) { return value >= n; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_value = 0;
};

// What a task's listener heard, shared with the test after the task (and its listener) are gone.
struct Heard {
    std::mutex mutex;
    std::vector<std::string> calls; // "success" or "failed:<code>|<result>|<message>"
    std::thread::id thread;
    Counter count;

    void record(const std::string& call)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            calls.push_back(call);
            thread = std::this_thread::get_id();
        }
        count.add();
    }
    std::vector<std::string> snapshot()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
};

class RecordingListener : public NuboTaskListener<JsonQtValue> {
public:
    explicit RecordingListener(std::shared_ptr<Heard> heard) : m_heard(std::move(heard)) {}
    void onSuccessed(const JsonQtValue&) override { m_heard->record("success"); }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        m_heard->record("failed:" + std::to_string(code) + "|" + result + "|" + msg);
    }

private:
    std::shared_ptr<Heard> m_heard;
};

// A result adapter that records what it hears; the task that it is handed to owns it.
class RecordingAdapter : public ApiTaskCallback<JsonQtValue> {
public:
    RecordingAdapter(std::shared_ptr<Heard> heard, bool async, bool canceled = false)
        : m_listener(std::move(heard)), m_canceled(canceled)
    {
        setTaskAsync(async);
    }
    void onSuccessed(const JsonQtValue& reply) override { m_listener.onSuccessed(reply); }
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        m_listener.onFailed(code, result, msg);
    }
    bool isCanceled() override { return m_canceled; }

private:
    RecordingListener m_listener;
    bool m_canceled;
};

// A task whose work is `work`; it counts its own destruction.
class FunctionTask : public NuboTask {
public:
    FunctionTask(nubokit::TaskType type, std::function<void()> work, std::shared_ptr<Heard> heard,
                 nubokit::ICancelRooter* rooter = nullptr, Counter* destroyed = nullptr)
        : NuboTask(type, new RecordingListener(std::move(heard)), rooter, new NuboTaskEcho()),
          m_work(std::move(work)),
          m_destroyed(destroyed)
    {}
    ~FunctionTask() override
    {
        if (m_destroyed) {
            m_destroyed->add();
        }
    }
    void perform() override { m_work(); }

private:
    std::function<void()> m_work;
    Counter* m_destroyed;
};

// Keeps every block the log queue drains, each as the text the file would get.
class CaptureWriter : public NuboLogTask::ILogWrite {
public:
    void writeLogs(const std::vector<NuboLogTask::LogInfo>& batches) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const NuboLogTask::LogInfo& info : batches) {
            std::string text;
            for (const std::string& piece : info.logs) {
                text += piece;
            }
            m_blocks.push_back(text);
        }
        m_changed.notify_all();
    }
    std::vector<std::string> blocks()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_blocks;
    }
    // The first block that contains `text`; empty when none arrived within the bound.
    std::string waitForBlock(const std::string& text)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        std::string found;
        m_changed.wait_for(lock, WAIT_BOUND, [&] {
            for (const std::string& block : m_blocks) {
                if (block.find(text) != std::string::npos) {
                    found = block;
                    return true;
                }
            }
            return false;
        });
        return found;
    }
    // Every block that contains `text`.
    std::vector<std::string> blocksWith(const std::string& text)
    {
        std::vector<std::string> found;
        for (const std::string& block : blocks()) {
            if (block.find(text) != std::string::npos) {
                found.push_back(block);
            }
        }
        return found;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::string> m_blocks;
};

// Installs a CaptureWriter and a log level for its scope; the default writer and the error level return
// afterwards.
class ScopedCapture {
public:
    explicit ScopedCapture(int level = nubokit::NUBOTASK_LOG_DEBUG) : writer(std::make_shared<CaptureWriter>())
    {
        // The configuration installs the default writer when it is made: make it first.
        NuboConfig::instance();
        NuboLogTask::setLogWrite(writer);
        NuboTaskLog::setLogLevel(level);
    }
    ~ScopedCapture()
    {
        NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);
        NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    }

    std::shared_ptr<CaptureWriter> writer;
};

// The text of a framed block as the task log writes it.
inline std::string framedBlock(const std::string& id, const std::string& name, const std::vector<std::string>& lines)
{
    std::string text = "-->task [" + id + "](" + name + ")\n";
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text + "<--task [" + id + "](" + name + ")\n\n";
}

} // namespace nubotasktest

#endif
