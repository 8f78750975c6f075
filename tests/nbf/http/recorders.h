/*
 * Two recorders that tests hand to the HTTP code to see what it reports: one for progress calls,
 * one for finished dump records. The progress recorder has no lock, so it is to be read once the
 * transfer has returned.
 */
#ifndef TESTS_NBF_HTTP_RECORDERS_H
#define TESTS_NBF_HTTP_RECORDERS_H

#include "http/iprocesscallback.h"
#include "http/reqresdumper.h"

#include <mutex>
#include <utility>
#include <vector>

namespace testsupport {

// Remembers every progress report; cancels when told to.
class ProgressRecorder : public IProcessCallback {
public:
    explicit ProgressRecorder(bool cancel = false) : m_cancel(cancel) {}

    void onProcess(double total, double done) override { reports.emplace_back(total, done); }
    bool isCanceled() override
    {
        // Counted apart from the reports, so that a test can tell "asked but told nothing" from
        // "never called".
        ++asked;
        return m_cancel;
    }

    int asked = 0;
    std::vector<std::pair<double, double>> reports;

private:
    bool m_cancel;
};

// Keeps a copy of every dump record; safe from any thread.
class DumpRecorder : public ReqResDumper::IDumpHandler {
public:
    void handleDumpInfo(const ReqResDumper::DumpInfo& info) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records.push_back(info);
    }

    std::vector<ReqResDumper::DumpInfo> records()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The copy is made under the lock, so the caller can walk it while new records arrive.
        return m_records;
    }

private:
    std::mutex m_mutex;
    std::vector<ReqResDumper::DumpInfo> m_records;
};

} // namespace testsupport

#endif
