// The v3 read tasks and their reader against the emulator: a cloud file from each store end to end, the
// stores the reader does not handle, the SHA-1 check, the walk through the proxy list, cancels at each stage,
// the task's log line and the usage events. The tasks are made and run as the file facade does.

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../event/eventtest.h"
#include "dns/dns.h"
#include "dns/proxylist.h"
#include "http/httpconfig.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/task/nuboreadfilev3task.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/nubokittest.h"
#include "support/nubotasktest.h"
#include "support/randombytes.h"

namespace {

const std::string GROUP = "g-1";
// What the caller hears when a store's connection breaks in the body of its 206.
const std::string RESET = "failed:206||Recv failure: Connection reset by peer";

nubokit::Session adaSession()
{
    return nubokit::Session("SKADA0000000000001", "a1u6e0f5i1q8b3v3u8s3y4q5a9y3m5h3", "sid-ada-0001", "100001");
}

// The caller's callback: what it heard, the progress it saw, and a cancel at a given progress.
class FileCallback : public nubokit::INuboFileCallbackVoid {
public:
    // Answers only for a cancel made before the run. A cancel during the transfer goes through the
    // token in onProcess.
    bool isCanceled() override { return canceledBeforeStart; }
    void onSuccessed() override { heard("success"); }
    // Joins the three parts with bars, so code 0, an empty result and the message "x" are kept as
    // "failed:0||x".
    void onFailed(int code, const std::string& result, const std::string& msg) override
    {
        heard("failed:" + std::to_string(code) + "|" + result + "|" + msg);
    }
    bool isAsync() override { return async; }
    // The total comes first and the bytes done second, and the pairs are kept in that order. The
    // cancel is raised from inside the report, so it lands at a known point of the transfer.
    void onProcess(double total, double done) override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        reports.emplace_back(total, done);
        // Zero means no cancel. The comparison is "at least" because reports come in steps and may
        // jump over the exact value: with cancelAt 1, the first report that counts any byte
        // cancels.
        if (cancelAt > 0 && done >= cancelAt) {
            // The token is held weakly, so it may be gone already; then there is nothing left to
            // cancel and the report is only recorded.
            if (auto token = m_cancelLife.lock()) {
                token->canceled = true;
            }
        }
    }
    // Every call heard is joined in, so a task that reports twice gives "success / failed:..." and
    // fails a comparison with "success". Silence has a text of its own, which lets a test expect
    // it.
    std::string outcome()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::string joined;
        for (const std::string& call : m_calls) {
            joined += (joined.empty() ? "" : " / ") + call;
        }
        return joined.empty() ? "(nothing heard)" : joined;
    }

    bool canceledBeforeStart = false;
    bool async = false;
    double cancelAt = 0;
    std::vector<std::pair<double, double>> reports;
    nubotasktest::Latch done;

private:
    void heard(const std::string& call)
    {
        {
            // The lock ends before the latch opens. The call is therefore stored when a waiter
            // wakes, and outcome() can take the mutex at once.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_calls.push_back(call);
        }
        done.open();
    }

    std::mutex m_mutex;
    std::vector<std::string> m_calls;
};

class ReadFileV3Task : public eventtest::EventTest {
protected:
    void SetUp() override
    {
        EventTest::SetUp();
        HttpConfig::setCaFile(emulator->caFile());
    }
    // The CA file and the Kwel context are process-wide, so they would leak into the next test.
    // Some tests leave an international context set and rely on this to drop it.
    void TearDown() override
    {
        HttpConfig::setCaFile("");
        NuboConfig::instance()->setKwelContext(std::weak_ptr<nubokit::INuboKwelContext>());
    }

    // A cloud file in the emulated store; answers its bytes.
    std::string cloudFile(const std::string& fileId, const std::string& store, size_t size = 1000,
                          const std::string& historyId = std::string(), const std::string& sha1 = std::string())
    {
        // The seed is the length of the id plus the size, so the same id and size give the same
        // bytes again: "upper" with 1000 bytes is seeded with 1005 each time. A test can register
        // a file, compute its digest, and register it once more with that digest.
        const std::string bytes = testsupport::randomBytes(size, static_cast<unsigned>(fileId.size() + size));
        QJsonObject file{{"fileid", QString::fromStdString(fileId)},
                         {"store", QString::fromStdString(store)},
                         {"bytesBase64", QString(QByteArray::fromStdString(bytes).toBase64())}};
        // A history id or digest that was not given is left out of the JSON instead of being sent
        // as an empty string.
        if (!historyId.empty()) {
            file["historyid"] = QString::fromStdString(historyId);
        }
        if (!sha1.empty()) {
            file["sha1"] = QString::fromStdString(sha1);
        }
        emulator->addCloudFile(file);
        return bytes;
    }

    // Runs a cloud read as the file facade does: inline for a callback that is not asynchronous, else on the
    // download pool, waiting for its report.
    std::string read(const std::shared_ptr<FileCallback>& callback, const std::string& fileId, const std::string& path)
    {
        auto* adapter = new ApiFileTaskResultVoid(callback);
        NuboTask* task = new NuboReadCloudFileV3Task(adaSession(), fileId, path, GROUP, adapter);
        // The choice is made before the task starts. Once the pool has the task, the pool deletes
        // it, so it must not be touched here afterwards.
        if (adapter->isTaskAsync()) {
            NuboThreadPoolManager::instance()->start(task);
            // The latch opens only when the callback hears an outcome. A read that is expected to
            // stay silent therefore has to run inline.
            EXPECT_TRUE(callback->done.wait());
        } else {
            // Run inline, the task stays with this method, which deletes it after the run.
            task->run();
            delete task;
        }
        return callback->outcome();
    }
    std::string read(const std::string& fileId, const std::string& path)
    {
        return read(std::make_shared<FileCallback>(), fileId, path);
    }

    // The digest comes from the sha1sum tool, so the expected value does not depend on the code
    // under test. The tool prints 40 lower-case hex digits and then the file name, which the
    // substr cuts off.
    static std::string sha1Of(const std::string& bytes)
    {
        testsupport::TempDir scratch;
        return testsupport::runShell("sha1sum " + testsupport::shellQuote(scratch.writeFile("b", bytes)))
            .output.substr(0, 40);
    }

    // The path is matched as a prefix, so the default "/" covers every path of that role, and
    // "/o/" only the paths below it.
    void fault(const std::string& role, const std::string& action, int times, const std::string& path = "/",
               const std::string& address = std::string())
    {
        testsupport::FaultRule rule = testsupport::faultRule(role, path, action);
        rule.prefix = true;
        rule.times = times;
        rule.address = address;
        // A status fault needs an answer to send, here a 403 with a short body. The other actions
        // leave both fields as faultRule made them.
        if (action == "status") {
            rule.status = 403;
            rule.body = "denied";
        }
        emulator->addFault(rule);
    }

    // Reads the proxy endpoints in their present order. Tests call it before and after a read to
    // see how the walk changed the list; an empty result means there is no endpoint.
    static std::vector<std::string> proxyOrder()
    {
        std::vector<std::string> endpoints;
        DNS::getIpList(ProxyList::PROXY_DOMAIN.value(), 6, endpoints);
        return endpoints;
    }

    static std::string addressOf(const std::string& endpoint) { return endpoint.substr(0, endpoint.find(':')); }

    testsupport::TempDir dir;
};

TEST_F(ReadFileV3Task, EachStoreEndToEnd)
{
    for (const char* store : {"sx3", "qn", "s3"}) {
        SCOPED_TRACE(store);
        const std::string fileId = std::string("doc-") + store;
        const std::string bytes = cloudFile(fileId, store, 300 * 1024);
        // The target exists beforehand, so a success also has to replace the old content.
        const std::string target = dir.writeFile(fileId, "an older version");
        auto callback = std::make_shared<FileCallback>();
        EXPECT_EQ("success", read(callback, fileId, target));
        EXPECT_TRUE(testsupport::readFile(target) == bytes);
        ASSERT_FALSE(callback->reports.empty());
        // The last report must show the transfer complete: 307200 of 307200 bytes.
        EXPECT_EQ(std::make_pair(double(bytes.size()), double(bytes.size())), callback->reports.back());
    }
    // While the direct route works, no store's download may touch a proxy.
    EXPECT_TRUE(emulator->requests("proxy").empty());

    // A history version, and the same through the download pool.
    const std::string bytes = cloudFile("doc-h", "sx3", 2000, "v-7");
    const std::string target = dir.file("history");
    // The callback is not kept, so the bytes in the target are the only evidence that the history
    // read worked. The id "v-7" has to reach the request, since the file was registered with it.
    auto* adapter = new ApiFileTaskResultVoid(std::make_shared<FileCallback>());
    NuboReadHistoryFileV3Task history(adaSession(), "doc-h", "v-7", target, GROUP, adapter);
    history.run();
    EXPECT_EQ(bytes, testsupport::readFile(target));

    auto pooled = std::make_shared<FileCallback>();
    // Turns read() to its pool branch. The file is the "doc-sx3" that the loop above registered.
    pooled->async = true;
    EXPECT_EQ("success", read(pooled, "doc-sx3", dir.file("pooled")));
}

TEST_F(ReadFileV3Task, StoresTheReaderDoesNotHandleFailWithoutAProxy)
{
    // "bigsx3" contains the name of a handled store, so matching on part of the name would wrongly
    // let it through. The empty name must be refused in the same way.
    for (const char* store : {"jv", "bigsx3", ""}) {
        SCOPED_TRACE(store);
        cloudFile(std::string("odd-") + store, store);
        EXPECT_EQ("failed:0||unknown storage type!", read(std::string("odd-") + store, dir.file("odd")));
    }
    // Another route cannot change the store's name, so this failure starts no walk. The empty
    // store lists show that the refusal comes before any transfer.
    EXPECT_TRUE(emulator->requests("proxy").empty());
    EXPECT_TRUE(emulator->requests("jv").empty());
    EXPECT_TRUE(emulator->requests("sx3").empty());
}

TEST_F(ReadFileV3Task, TheCheckDecidesWhatReachesTheTargetAndTheEventsSayIt)
{
    const std::string bytes = cloudFile("upper", "sx3", 1000);
    // Registers the same bytes again, now with their digest in upper case. The read must still
    // succeed, so the comparison has to ignore case.
    cloudFile("upper", "sx3", 1000, "", QString::fromStdString(sha1Of(bytes)).toUpper().toStdString());
    const std::string target = dir.writeFile("doc", "kept");
    EXPECT_EQ("success", read("upper", target));
    EXPECT_EQ(bytes, testsupport::readFile(target));
    settle();
    std::vector<std::string> success = names();
    // Sorted because the test fixes which events are sent, not the order in which they arrive.
    std::sort(success.begin(), success.end());
    EXPECT_EQ(
        (std::vector<std::string>{"public_nubokit_download_file_success", "public_nubokit_download_request_success",
                                  "public_nubokit_download_verify_success", "public_nubokit_read_file_success"}),
        success);

    // The second comparison must see the second read's events alone, so the record of the first is
    // dropped here.
    emulator->reset();
    // The body arrives altered while the HTTP exchange itself succeeds. That is why the events
    // below still report request and file success, and only verify and the whole read fail.
    fault("sx3", "flip", 1, "/o/");
    testsupport::writeFile(target, "kept");
    EXPECT_EQ("failed:0||file sha1 mismatch after download file!", read("upper", target));
    EXPECT_EQ("kept", testsupport::readFile(target));
    // The whole side directory has to go, since a later read could not build on wrong bytes.
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
    settle();
    std::vector<std::string> failure = names();
    std::sort(failure.begin(), failure.end());
    EXPECT_EQ(
        (std::vector<std::string>{"public_nubokit_download_file_success", "public_nubokit_download_request_success",
                                  "public_nubokit_download_verify_fail", "public_nubokit_read_file_fail"}),
        failure);
    // A digest mismatch is not a transport failure, so it must not send the read through the
    // proxies.
    EXPECT_TRUE(emulator->requests("proxy").empty());
}

TEST_F(ReadFileV3Task, ATransportFailureWalksTheProxyListUntilOneWorks)
{
    const std::string bytes = cloudFile("walk", "sx3", 200 * 1024);
    const std::vector<std::string> order = proxyOrder();
    ASSERT_EQ(6u, order.size());
    // The two faults script the walk: the direct attempt is reset, the first endpoint closes its
    // connection, and the second endpoint meets no fault. That makes three attempts, two of them
    // through a proxy.
    fault("sx3", "reset", 1, "/o/");
    fault("proxy", "close", 1, "sx3.kwel.localhost", addressOf(order[0]));
    const std::string target = dir.file("walk");
    EXPECT_EQ("success", read("walk", target));
    EXPECT_TRUE(testsupport::readFile(target) == bytes);
    EXPECT_EQ(1, emulator->hits("proxy", addressOf(order[0])));
    EXPECT_EQ(1, emulator->hits("proxy", addressOf(order[1])));
    // The walk stops at the first success, so the remaining four endpoints are never asked.
    EXPECT_EQ(2u, emulator->requests("proxy").size());
    // Every attempt asks afresh where the file is.
    EXPECT_EQ(3,
              emulator->hits("kwel", "127.0.0.1") + emulator->hits("kwel", "127.0.0.8") +
                  emulator->hits("kwel", "127.0.0.9"));
    // The endpoint that worked leads the list now, the one that failed trails it.
    const std::vector<std::string> after = proxyOrder();
    // With the list A B C D E F before, B must now be first and A last. The order between them is
    // not checked.
    EXPECT_EQ(order[1], after.front());
    EXPECT_EQ(order[0], after.back());
}

TEST_F(ReadFileV3Task, AFailureThatNoRouteMendsEndsTheWalkWithTheDirectAttemptsFailure)
{
    cloudFile("stop", "sx3", 200 * 1024);
    // Both rules match the same path and serve once each. The reset meets the direct attempt, and
    // the 403 meets the one through the first proxy.
    fault("sx3", "reset", 1, "/o/");
    fault("sx3", "status", 1, "/o/");
    // The caller hears the direct attempt's reset, not the 403 that ended the walk.
    EXPECT_EQ(RESET, read("stop", dir.file("stop")));
    EXPECT_EQ(1u, emulator->requests("proxy").size());
}

TEST_F(ReadFileV3Task, NoProxyInInternationalModeOrWithAnEmptyList)
{
    cloudFile("intl", "sx3", 200 * 1024);
    fault("sx3", "reset", 1, "/o/");
    auto international = std::make_shared<nubokittest::KwelServer>(emulator->url("kwelI18n"));
    // The configuration takes the context as a weak pointer, so the local shared pointer has to
    // live until the read is over.
    NuboConfig::instance()->setKwelContext(international);
    EXPECT_EQ(RESET, read("intl", dir.file("intl")));
    EXPECT_TRUE(emulator->requests("proxy").empty());
    NuboConfig::instance()->setKwelContext(std::weak_ptr<nubokit::INuboKwelContext>());

    // No endpoint anywhere: the failed download-information request is what the caller hears.
    QJsonObject deployment = emulator->deployment();
    // Endpoints can come from the deployment's fallback list as well as from the IP list, so both
    // are emptied. The check on proxyOrder() proves it before the read relies on it.
    deployment["fallbackProxies"] = QJsonArray();
    ASSERT_TRUE(
        Deployment::loadFrom(dir.writeFile("deployment.json", QJsonDocument(deployment).toJson().toStdString())));
    emulator->setIpList(QJsonObject{{"ips", QJsonArray{"127.0.0.8"}}, {"proxy", QJsonArray()}});
    EXPECT_TRUE(proxyOrder().empty());
    fault("kwel", "reset", 0, "/api/v3/groups/");
    // Curl's error 56 is CURLE_RECV_ERROR. Its text reaches the caller because no endpoint is left
    // to try.
    EXPECT_EQ("failed:200||libcurl error 56: Recv failure: Connection reset by peer", read("intl", dir.file("intl")));
    EXPECT_TRUE(emulator->requests("proxy").empty());
    settle();
    const std::vector<std::string> sent = names();
    // Searched for instead of comparing the whole list, because the first read of this test has
    // sent events too.
    EXPECT_NE(sent.end(), std::find(sent.begin(), sent.end(), "public_nubokit_read_file_fail"));
}

TEST_F(ReadFileV3Task, CancelsBeforeDuringAndAfterTheTransfer)
{
    // Two mebibytes, so that a cancel at the first reported byte comes well before the end of the
    // transfer.
    const std::string bytes = cloudFile("cancel", "sx3", 2 * 1024 * 1024);
    const std::string target = dir.writeFile("doc", "kept");
    // The partial file is named after the digest of the content, so a later read of the same bytes
    // finds it again.
    const std::string partial = target + ".dl/" + sha1Of(bytes) + ".sha1";

    // The caller's own cancel query before the task starts: no callback, nothing asked.
    auto before = std::make_shared<FileCallback>();
    before->canceledBeforeStart = true;
    // Runs inline, as a silent callback must: the task returns without a report and the text for
    // silence comes back.
    EXPECT_EQ("(nothing heard)", read(before, "cancel", target));
    EXPECT_TRUE(emulator->requests("kwel").empty());

    auto during = std::make_shared<FileCallback>();
    during->cancelAt = 1;
    EXPECT_EQ("failed:0|cancel|cancel", read(during, "cancel", target));
    EXPECT_EQ("kept", testsupport::readFile(target));
    // QFileInfo gives size 0 for a file that does not exist, so this bound holds whether or not
    // any bytes were kept.
    const long long held = QFileInfo(QString::fromStdString(partial)).size();
    EXPECT_LT(held, static_cast<long long>(bytes.size()));

    // All bytes have arrived when the cancel comes: nothing is moved; the next read finds them whole.
    auto after = std::make_shared<FileCallback>();
    // The cancel fires on the report where done reaches 2097152, after the last byte but before
    // the move to the target.
    after->cancelAt = static_cast<double>(bytes.size());
    EXPECT_EQ("failed:0|cancel|cancel", read(after, "cancel", target));
    EXPECT_EQ("kept", testsupport::readFile(target));
    EXPECT_EQ(static_cast<long long>(bytes.size()), QFileInfo(QString::fromStdString(partial)).size());
    // Forgets the cancelled reads' requests, so that the count below covers the last read alone.
    emulator->clearRequests();
    EXPECT_EQ("success", read("cancel", target));
    EXPECT_TRUE(testsupport::readFile(target) == bytes);
    const std::vector<testsupport::RecordedRequest> gets = emulator->requests("sx3");
    ASSERT_EQ(1u, gets.size());
    // The resumed read asks from the first byte it does not hold. With all 2097152 bytes there,
    // that is "bytes=2097152-", so no content is fetched again.
    EXPECT_EQ("bytes=" + std::to_string(bytes.size()) + "-", *gets[0].header("Range"));
}

TEST_F(ReadFileV3Task, NothingStaysBesideTheTargetThatNoLaterReadCouldResume)
{
    // No proxy walk: each failure is the direct attempt's.
    auto international = std::make_shared<nubokittest::KwelServer>(emulator->url("kwelI18n"));
    NuboConfig::instance()->setKwelContext(international);
    struct Case {
        const char* name;
        std::string store;
        std::string fault; // on the store's download; "" for none
        long long bytes;   // of a cut
        double cancelAt;   // 0: no cancel
        std::string outcome;
        bool partialStays; // with the bytes that came: an Sx3 or Qiniu read resumes from them
    };
    const std::string sx3Failure = "failed:0||SX3 DownLoad Fail.";
    const std::string mismatch = "failed:0||file sha1 mismatch after download file!";
    // A prefix only: for a cut transfer the test fixes that it fails, not the code or the message.
    const std::string failed = "failed:";
    const std::string cancel = "failed:0|cancel|cancel";
    const Case cases[] = {
        {"sx3, refused", "sx3", "status", -1, 0, sx3Failure, false},
        {"sx3, wrong bytes", "sx3", "flip", -1, 0, mismatch, false},
        {"sx3, cut", "sx3", "cut", 100000, 0, failed, true},
        {"qn, cancelled", "qn", "", -1, 1, cancel, true},
        {"s3, refused", "s3", "status", -1, 0, "failed:0||S3 DownLoad Fail.", false},
        {"s3, wrong bytes", "s3", "flip", -1, 0, mismatch, false},
        {"s3, cut", "s3", "cut", 100000, 0, failed, false},
        {"s3, cancelled", "s3", "", -1, 1, cancel, false},
    };
    // Gives each case its own file id, and so its own target and side directory; leftovers of one
    // case cannot pass for those of another.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A rule from the case before could otherwise still strike this one.
        emulator->clearFaults();
        const std::string fileId = "left-" + std::to_string(++n);
        const std::string bytes = cloudFile(fileId, c.store, 2 * 1024 * 1024);
        if (!c.fault.empty()) {
            // The emulator's role for the "qn" store is called "qiniu", and S3 objects do not lie
            // below "/o/", so both need translating here.
            testsupport::FaultRule rule =
                testsupport::faultRule(c.store == "qn" ? "qiniu" : c.store, c.store == "s3" ? "/" : "/o/", c.fault);
            rule.prefix = true;
            rule.method = "GET";
            rule.bytes = c.bytes;
            emulator->addFault(rule);
        }
        const std::string target = dir.writeFile(fileId, "kept");
        auto callback = std::make_shared<FileCallback>();
        callback->cancelAt = c.cancelAt;
        // Compares only as many characters as the case gives: "failed:" checks the first seven, a
        // full text checks the whole start of the outcome.
        EXPECT_EQ(c.outcome, read(callback, fileId, target).substr(0, c.outcome.size()));
        EXPECT_EQ("kept", testsupport::readFile(target));
        const std::string partial = target + ".dl/" + sha1Of(bytes) + ".sha1";
        if (c.partialStays) {
            const long long held = QFileInfo(QString::fromStdString(partial)).size();
            EXPECT_GT(held, 0);
            // What stays must be an exact beginning of the file. A resumed read adds the rest
            // behind it, so one wrong byte would spoil the whole.
            EXPECT_TRUE(testsupport::readFile(partial) == bytes.substr(0, static_cast<size_t>(held)));
        } else {
            // Checks the directory and not just the partial file, so an empty directory left
            // behind fails as well.
            EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
        }
    }
}

TEST_F(ReadFileV3Task, EachTaskLogsItsNameAndPath)
{
    // Set up before the first read, so that its block is already captured.
    nubotasktest::ScopedCapture capture;
    cloudFile("logged", "sx3");
    const std::string target = dir.file("a.txt");
    read("logged", target);
    EXPECT_NE("", capture.writer->waitForBlock("download_cloud_file_v3[" + target + "]\n"));

    // Registers a version under the same file id, which the history task then names along with it.
    cloudFile("logged", "sx3", 1000, "v-1");
    auto* adapter = new ApiFileTaskResultVoid(std::make_shared<FileCallback>());
    const std::string history = dir.file("y.txt");
    NuboReadHistoryFileV3Task(adaSession(), "logged", "v-1", history, GROUP, adapter).run();
    const std::string block = capture.writer->waitForBlock("download_history_file_v3[" + history + "]\n");
    EXPECT_NE("", block);
    // The history task's block must carry no size entry.
    EXPECT_EQ(std::string::npos, block.find("size:"));
}

} // namespace
