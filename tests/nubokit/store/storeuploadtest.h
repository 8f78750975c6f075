#ifndef TESTS_NUBOKIT_STORE_STOREUPLOADTEST_H
#define TESTS_NUBOKIT_STORE_STOREUPLOADTEST_H

// Uploads to the emulator's stores: the store clients and the writers ask the emulated document service for
// their authorisations as "ada" and send the bytes to the store roles, which check what arrives with code of
// their own. One emulator per suite; every test starts with fresh settings and no recorded requests.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exception/nuboexception.h"
#include "http/httpconfig.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/api/kwel/kwelfileapi.h"
#include "nubokit/inubocallback.h"
#include "support/emulator.h"
#include "support/shell.h"
#include "support/tempdir.h"
#include "utils/fileutil.h"

#include "../api/apitestsupport.h"
#include "../api/operationtest.h"

namespace storetest {

// "ok" when the call returned, else "<code>|<result>|<message>" of the NuboException it threw.
inline std::string outcomeOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const NuboException& e) {
        return std::to_string(e.getCode()) + "|" + e.getResult() + "|" + e.what();
    }
    return "ok";
}

// Records what a transfer reports and cancels it once `cancelAt` bytes are done (or at once with cancel()).
class Progress : public nubokit::INuboProcessCallback {
public:
    void onProcess(double total, double done) override
    {
        reports.emplace_back(static_cast<long long>(total), static_cast<long long>(done));
        if (reports.size() == 1 && onFirstReport) {
            onFirstReport();
        }
        if (cancelAt > 0 && done >= cancelAt) {
            cancel();
        }
    }
    void onUploadPrepareBegin() override { prepares.push_back("begin"); }
    void onUploadPrepareEnd() override { prepares.push_back("end"); }
    void cancel()
    {
        if (auto token = m_cancelLife.lock()) {
            token->canceled = true;
        }
    }
    bool reported(long long total, long long done) const
    {
        for (const auto& report : reports) {
            if (report.first == total && report.second == done) {
                return true;
            }
        }
        return false;
    }

    std::vector<std::pair<long long, long long>> reports;
    std::vector<std::string> prepares;
    double cancelAt = 0;
    std::function<void()> onFirstReport;
};

// A progress object over a recorder, as a task's adapter would hold it.
struct Tracked {
    std::shared_ptr<Progress> recorder = std::make_shared<Progress>();
    ApiProcessResult progress{recorder};
};

inline std::string sha1sum(const std::string& path)
{
    return testsupport::runShell("sha1sum " + testsupport::shellQuote(path)).output.substr(0, 40);
}

inline std::string md5sum(const std::string& path)
{
    return testsupport::runShell("md5sum " + testsupport::shellQuote(path)).output.substr(0, 32);
}

class StoreUploadTest : public apitest::EmulatorTest {
protected:
    void SetUp() override
    {
        apitest::EmulatorTest::SetUp();
        HttpConfig::setCaFile(emulator->caFile());
    }
    void TearDown() override { HttpConfig::setCaFile(""); }

    // The univ upload answer for the file at `path`, asked with `store`.
    nubokit::UnivUploadAuthInfo authorise(const std::string& path, const std::string& store)
    {
        nubokit::UnivUploadArg arg;
        arg.parentid = "0";
        arg.store = store;
        arg.name = "upload.bin";
        arg.sha1 = sha1sum(path);
        arg.size = nubokit::File(path).length();
        return KwelFileApi().requestUnivUpload(ada, arg);
    }

    // Every request of `role` to a path starting with `path` (and of `method`, when given) gets `action`, from
    // the request after the first `skip` on, `times` times (0: always).
    static void fail(const std::string& role, const std::string& path, const std::string& action, int skip = 0,
                     int times = 0, const std::string& method = std::string())
    {
        testsupport::FaultRule rule = testsupport::faultRule(role, path, action);
        rule.prefix = true;
        rule.skip = skip;
        rule.times = times;
        rule.method = method;
        emulator->addFault(rule);
    }

    // The requests of a role as "<method> <path without the query>".
    static std::vector<std::string> calls(const std::string& role) { return calls(emulator->requests(role)); }
    static std::vector<std::string> calls(const std::vector<testsupport::RecordedRequest>& requests)
    {
        std::vector<std::string> lines;
        for (const testsupport::RecordedRequest& request : requests) {
            lines.push_back(request.method + " " + request.target.substr(0, request.target.find('?')));
        }
        return lines;
    }

    const nubokit::Session ada = operationtest::adaSession();
    testsupport::TempDir dir;
};

} // namespace storetest

#endif
