// The library end to end, as a host uses it: libdzelsdk.so loaded by path in a host process of its own (one per
// session), talking to the emulator's statistics server, which records and decodes what arrives.

#include "dzeltest.h"
#include "support/dzelsdkhost.h"
#include "support/emulator.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>

#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <string>

using testsupport::DzelsdkHost;
using testsupport::runShell;
using testsupport::shellQuote;

namespace {

const QString TOKEN = QStringLiteral("7c2f90ae61b3d0f4");
const char PARAM_PATH[] = "/api/dynamicParam/v1/app/7c2f90ae61b3d0f4";
const int MEBIBYTE = 1024 * 1024;

// Counts how often files of a folder are replaced through a rename, which is how the settings file of the event
// store is written (each write rewrites the whole file).
class Replacements {
public:
    explicit Replacements(const QString& folder) : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        // The temporary file's move away comes between two moves onto the file: the kernel would merge moves onto
        // the same name that follow each other unread.
        EXPECT_LE(0, inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), IN_MOVED_FROM | IN_MOVED_TO));
    }
    ~Replacements() { close(m_fd); }
    Replacements(const Replacements&) = delete;
    Replacements& operator=(const Replacements&) = delete;

    // The replacements of `name` since the last call.
    int of(const QString& name)
    {
        int count = 0;
        alignas(inotify_event) char buffer[64 * 1024];
        ssize_t size = 0;
        while ((size = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < size;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                count += (event->mask & IN_MOVED_TO) && event->len > 0 && QString::fromLocal8Bit(event->name) == name;
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return count;
    }

private:
    int m_fd;
};

class DzelSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dzeltest::ensureApplication();
        machine("/etc/machine-id", "0123456789abcdef0123456789abcdef\n");
        machine("/sys/class/dmi/id/sys_vendor", "Acme\n");
        machine("/sys/class/dmi/id/product_name", "Model T\n");
        machine("/sys/class/dmi/id/product_uuid", "4c4c4544-0042-3510-8052-b2c04f4d3732\n");
        useTimeout(30);
        base = QString::fromStdString(emulator.url("statistics"));
    }

    // A file of the host's fake machine.
    void machine(const QString& path, const QByteArray& content)
    {
        const QString full = QString::fromStdString(dir.file("machine")) + path;
        QDir().mkpath(full.left(full.lastIndexOf('/')));
        QFile file(full);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    // The emulator's deployment with another transfer timeout.
    void useTimeout(int seconds)
    {
        QJsonObject deployment = emulator.deployment();
        QJsonObject statistics = deployment.value("statistics").toObject();
        statistics["timeoutSeconds"] = seconds;
        deployment["statistics"] = statistics;
        dir.writeFile("deployment.json", QJsonDocument(deployment).toJson().toStdString());
    }

    QStringList environment(const QStringList& extra = {}) const
    {
        return QStringList{"OSTREL_DEPLOYMENT=" + QString::fromStdString(dir.file("deployment.json")),
                           "XDG_CONFIG_HOME=" + QString::fromStdString(dir.file("config")),
                           "DZELSDK_TEST_DEVICE_ROOT=" + QString::fromStdString(dir.file("machine"))} +
            extra;
    }

    // Uploads go to the plain role's "events" and "debug" endpoints unless `extra` says otherwise.
    void setConfig(const QJsonObject& extra = {}, int gzipSize = 100, int splitSize = 50)
    {
        emulator.control("PUT", "/statistics/config", configDocument(extra, gzipSize, splitSize));
    }

    QJsonObject configDocument(const QJsonObject& extra = {}, int gzipSize = 100, int splitSize = 50) const
    {
        QJsonObject config{
            {"serverTime", double(QDateTime::currentMSecsSinceEpoch())},
            {"sendUrls",
             QJsonObject{{"version", 3}, {"urls", base + "/upload/events"}, {"debugUrls", base + "/upload/debug"}}},
            {"uploadStrategy",
             QJsonObject{{"version", 4},
                         {"transportControl", QJsonObject{{"gzipSize", gzipSize}, {"splitSize", splitSize}}}}},
        };
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            config[it.key()] = it.value();
        }
        return config;
    }

    QJsonArray uploads() const { return emulator.control("GET", "/statistics/uploads").value("uploads").toArray(); }

    // The uploads once one of them holds an event named `name`.
    QJsonArray waitForEvent(const QString& name) const
    {
        QJsonArray found;
        EXPECT_TRUE(dzeltest::waitUntil([&] {
            found = uploads();
            return !eventsNamed(found, name).isEmpty();
        })) << "no upload carries "
            << name.toStdString();
        return found;
    }

    // Every event object of that name, in upload order.
    static QList<QJsonObject> eventsNamed(const QJsonArray& all, const QString& name)
    {
        QList<QJsonObject> events;
        for (const QJsonValue& upload : all) {
            for (const QJsonValue& entry : upload.toObject().value("document").toObject().value("_events").toArray()) {
                if (entry.toObject().contains(name)) {
                    events.append(entry.toObject().value(name).toObject());
                }
            }
        }
        return events;
    }

    // The upload (its record) that carries the event named `name`.
    static QJsonObject uploadWith(const QJsonArray& all, const QString& name)
    {
        for (const QJsonValue& upload : all) {
            if (!eventsNamed(QJsonArray{upload}, name).isEmpty()) {
                return upload.toObject();
            }
        }
        return QJsonObject();
    }

    size_t requestsTo(const std::string& path) const
    {
        size_t count = 0;
        for (const auto& request : emulator.requests()) {
            count += request.target == path ? 1 : 0;
        }
        return count;
    }

    void fault(const std::string& path, const std::string& action, int times = 0, int delayMs = 0,
               bool prefix = false) const
    {
        testsupport::FaultRule rule;
        rule.path = path;
        rule.prefix = prefix;
        rule.action = action;
        rule.times = times;
        rule.delayMs = delayMs;
        fault(rule);
    }

    // The rule on both roles.
    void fault(testsupport::FaultRule rule) const
    {
        for (const char* role : {"statistics", "statisticsTls"}) {
            rule.role = role;
            emulator.addFault(rule);
        }
    }

    // The host's settings file, which holds the event store.
    QString storeFile() const { return QString::fromStdString(dir.file("config")) + "/Dzelsdk/dzelsdk-host.conf"; }

    int storedEvents() const
    {
        QSettings store(storeFile(), QSettings::IniFormat);
        store.beginGroup("dzelsdk/events");
        return store.childKeys().size();
    }

    // The "seq" members of the events named `name`, each once, and how many events there were.
    static QSet<int> sequence(const QJsonArray& all, const QString& name, int& count)
    {
        QSet<int> numbers;
        const QList<QJsonObject> events = eventsNamed(all, name);
        for (const QJsonObject& event : events) {
            numbers.insert(event.value("seq").toString().toInt());
        }
        count = events.size();
        return numbers;
    }

    // Forgets the requests, the fault rules and the uploads that the emulator has seen.
    void forget() const
    {
        emulator.reset();
        emulator.control("DELETE", "/statistics/uploads");
    }

    // Starts a host on the emulator as it is, takes in what the store holds and ends it again, once it has sent
    // `count` events named `name`; the uploads it made.
    QJsonArray drainStore(const QString& name, int count)
    {
        forget();
        DzelsdkHost next(environment());
        next.init(TOKEN, "gid", "did", "");
        QJsonArray all;
        EXPECT_TRUE(dzeltest::waitUntil([&] {
            all = uploads();
            return eventsNamed(all, name).size() >= count;
        })) << eventsNamed(all, name).size()
            << " of " << count;
        next.uninit();
        EXPECT_EQ(0, next.finish());
        return all;
    }

    testsupport::EmulatorProcess emulator;
    testsupport::TempDir dir;
    QString base;
};

const DzelsdkHost::Pairs TWO_PAIRS{{"b", "2"}, {"a", "1"}};

TEST_F(DzelSessionTest, TheParameterRequestAndTheDeviceAnnouncement)
{
    setConfig();
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid-1", "did-1", "acc-1");
    const QJsonArray all = waitForEvent("_device_registry");
    host.uninit();
    EXPECT_EQ(0, host.finish());

    const std::vector<testsupport::RecordedRequest> requests = emulator.requests("statisticsTls");
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ("POST", requests[0].method);
    EXPECT_EQ(PARAM_PATH, requests[0].target);
    EXPECT_EQ("application/json", *requests[0].header("Content-Type"));
    EXPECT_EQ(nullptr, requests[0].header("Content-Encoding"));
    const QJsonObject body = QJsonDocument::fromJson(QByteArray::fromStdString(requests[0].body)).object();
    const QJsonObject expected{
        {"appToken", TOKEN},
        {"appVersion", "1.1"},
        {"channel", "00001"},
        {"point", ""},
        {"brand", ""},
        {"model", "Model T"},
        {"os", "Linux"},
        {"netType", "unknow"},
        {"gid", "gid-1"},
        {"carrier", ""},
        {"countryCode", "CN"},
        {"sendUrlVersion", "0"},
        {"transportControlVersion", "0"},
        {"eventsVersion", "0"},
        {"abTestVersion", "0"},
        {"abTestName", ""},
        {"abTestGroupId", ""},
        {"osVersion", body.value("osVersion")},
    };
    EXPECT_EQ(expected, body);
    EXPECT_TRUE(QRegularExpression("\\A\\d+\\.\\d+\\.\\d+\\z").match(body.value("osVersion").toString()).hasMatch());

    ASSERT_EQ(1, all.size());
    const QJsonObject document = all.at(0).toObject().value("document").toObject();
    EXPECT_EQ("10", document.value("_p").toString());
    EXPECT_EQ("C++", document.value("_st").toString());
    EXPECT_EQ(TOKEN, document.value("_app").toString());
    EXPECT_EQ("gid-1", document.value("_gid").toString());
    EXPECT_EQ("did-1", document.value("_did").toString());
    EXPECT_EQ("acc-1", document.value("_aid").toString());
    EXPECT_EQ(QJsonValue(false), document.value("_dbg"));
    const QJsonObject add = document.value("_add").toObject();
    EXPECT_EQ("Acme", add.value("_brand").toString());
    EXPECT_EQ("Model T", add.value("_model").toString());
    EXPECT_EQ(body.value("osVersion"), add.value("_os_ver"));
    const QList<QJsonObject> registry = eventsNamed(all, "_device_registry");
    ASSERT_EQ(1, registry.size());
    EXPECT_EQ("Model T", registry[0].value("model").toString());
}

TEST_F(DzelSessionTest, TheTokenIsOnePathSegment)
{
    DzelsdkHost host(environment());
    host.init("a b/é", "gid", "did", "");
    ASSERT_TRUE(dzeltest::waitUntil([this] { return !emulator.requests("statisticsTls").empty(); }));
    host.uninit();
    EXPECT_EQ("/api/dynamicParam/v1/app/a%20b%2F%C3%A9", emulator.requests("statisticsTls").at(0).target);

    DzelsdkHost dotted(environment());
    dotted.init("..", "gid", "did", "");
    dotted.uninit();
    EXPECT_TRUE(dotted.logs().contains("a send-URL expression names no URL"));
    EXPECT_EQ(1u, emulator.requests().size());
}

TEST_F(DzelSessionTest, AnEventPostedBeforeTheReplyGoesRightAfterIt)
{
    setConfig();
    fault(PARAM_PATH, "delay", 1, 500);
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid", "did", "");
    host.send("general", "early", &TWO_PAIRS);
    // The cache timer would take five minutes: the reply itself flushes the cache.
    const QJsonArray all = waitForEvent("early");
    host.uninit();
    const QJsonObject early = eventsNamed(all, "early").at(0);
    EXPECT_EQ((QStringList{"_event_id", "_session_id", "_time", "a", "b"}), early.keys());
    EXPECT_EQ(1u, requestsTo(PARAM_PATH));
}

// The event is counted as on its way before the session starts; the start must not forget it, or the count
// would never come back to zero and dc_Uninit would wait for ever.
TEST_F(DzelSessionTest, AnEventPostedBeforeInitIsSentAndQuitStillEnds)
{
    setConfig();
    DzelsdkHost host(environment());
    host.send("general", "before", nullptr);
    host.init(TOKEN, "gid", "did", "");
    waitForEvent("before");
    host.uninit();
    EXPECT_EQ(0, host.finish());
}

TEST_F(DzelSessionTest, DebugModeUsesTheDebugUrlsForEveryEvent)
{
    const QJsonObject own{
        {"version", 2},
        {"data", QJsonArray{QJsonObject{{"name", "own"}, {"sendUrls", base + "/upload/own"}}}},
    };
    setConfig({{"events", own}});
    for (const bool debug : {false, true}) {
        SCOPED_TRACE(debug ? "debug" : "normal");
        emulator.control("DELETE", "/statistics/uploads");
        DzelsdkHost host(environment());
        host.init(TOKEN, "gid", "did", "", nullptr, debug);
        host.send("general", "own", nullptr);
        host.send("general", "plain", nullptr);
        waitForEvent("own");
        const QJsonArray all = waitForEvent("plain");
        host.uninit();
        EXPECT_EQ(debug ? "debug" : "own", uploadWith(all, "own").value("name").toString());
        EXPECT_EQ(debug ? "debug" : "events", uploadWith(all, "plain").value("name").toString());
        EXPECT_EQ(QJsonValue(debug), uploadWith(all, "plain").value("document").toObject().value("_dbg"));
    }
}

TEST_F(DzelSessionTest, ACustomHeaderOverridesTheProtocolVersion)
{
    setConfig();
    DzelsdkHost host(environment());
    const QJsonObject header{{"_p", "99"}, {"tenant", "t-1"}};
    host.init(TOKEN, "gid", "did", "", &header);
    host.send("general", "e", nullptr);
    const QJsonObject document = uploadWith(waitForEvent("e"), "e").value("document").toObject();
    host.uninit();
    EXPECT_EQ("99", document.value("_p").toString());
    EXPECT_EQ("t-1", document.value("tenant").toString());
    EXPECT_EQ("C++", document.value("_st").toString());
}

TEST_F(DzelSessionTest, CountAndGeneralEventsAndIgnoredTypes)
{
    setConfig();
    // Held back until every event is in, so that all of them travel in one upload.
    fault(PARAM_PATH, "delay", 1, 500);
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid", "did", "");
    host.send("count", "clicks", &TWO_PAIRS, 5);
    host.send("flow", "flowing", &TWO_PAIRS);
    host.send("", "untyped", &TWO_PAIRS);
    host.send("General", "capital", &TWO_PAIRS);
    host.send("general", "bare", nullptr);
    const DzelsdkHost::Pairs text{{"msg", "已打开较多文档，请关闭部分文档后重试 🙂"}};
    host.send("general", "last", &text, 7, true);
    const QJsonArray all = waitForEvent("last");
    host.uninit();

    const QJsonObject clicks = eventsNamed(all, "clicks").value(0);
    EXPECT_EQ((QStringList{"_count", "_event_id", "_session_id", "_time"}), clicks.keys());
    EXPECT_EQ(QJsonValue("5"), clicks.value("_count"));
    EXPECT_EQ((QStringList{"_event_id", "_session_id", "_time"}), eventsNamed(all, "bare").value(0).keys());
    EXPECT_FALSE(eventsNamed(all, "last").value(0).contains("_count"));
    EXPECT_EQ(text[0].second, eventsNamed(all, "last").value(0).value("msg").toString());
    for (const char* ignored : {"flowing", "untyped", "capital"}) {
        EXPECT_TRUE(eventsNamed(all, ignored).isEmpty()) << ignored;
    }
}

TEST_F(DzelSessionTest, AnAccountChangeSplitsTheBatch)
{
    setConfig();
    fault(PARAM_PATH, "delay", 1, 500);
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid", "did", "acc-1");
    host.send("general", "first", nullptr);
    host.send("general", "second", nullptr);
    host.updateAccount("acc-2");
    host.send("general", "third", nullptr);
    waitForEvent("first");
    const QJsonArray all = waitForEvent("third");
    host.uninit();
    const QJsonObject before = uploadWith(all, "first");
    const QJsonObject after = uploadWith(all, "third");
    EXPECT_EQ("acc-1", before.value("document").toObject().value("_aid").toString());
    EXPECT_EQ(before, uploadWith(all, "second"));
    EXPECT_EQ("acc-2", after.value("document").toObject().value("_aid").toString());
    EXPECT_NE(before, after);
}

TEST_F(DzelSessionTest, AbTestMembersAndTheTagQuestion)
{
    setConfig({{"abTestTag", QJsonObject{{"version", 5}, {"name", "exp"}, {"groupId", "g7"}}}});
    fault(PARAM_PATH, "delay", 1, 500);
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid", "did", "");
    EXPECT_FALSE(host.checkTag("exp"));
    EXPECT_FALSE(host.checkTag(""));
    host.send("general", "e", nullptr);
    const QJsonObject event = eventsNamed(waitForEvent("e"), "e").value(0);
    EXPECT_TRUE(host.checkTag("exp"));
    EXPECT_FALSE(host.checkTag("Exp"));
    EXPECT_FALSE(host.checkTag(""));
    host.uninit();
    EXPECT_EQ("exp", event.value("_abtest_name").toString());
    EXPECT_EQ("g7", event.value("_abtest_group_id").toString());
}

// The body, the wrapped key and an attribute, read with the tools rather than our own code.
TEST_F(DzelSessionTest, BodiesAndCiphersReadWithTheTools)
{
    const QJsonObject secret{
        {"version", 2},
        {"data", QJsonArray{QJsonObject{{"name", "secret"}, {"encryptAttrs", QJsonArray{"phone", "mail"}}}}},
    };
    setConfig({{"events", secret}}, 0);
    DzelsdkHost host(environment());
    host.init(TOKEN, "gid", "did", "");
    const DzelsdkHost::Pairs data{{"phone", "13800000000"}};
    host.send("general", "secret", &data);
    const QJsonArray all = waitForEvent("secret");
    host.uninit();
    // The emulator deciphered it.
    EXPECT_EQ("13800000000", eventsNamed(all, "secret").at(0).value("phone").toString());
    EXPECT_EQ("", eventsNamed(all, "secret").at(0).value("mail").toString());

    testsupport::RecordedRequest upload;
    for (const auto& request : emulator.requests("statistics")) {
        if (request.target == "/upload/events") {
            upload = request;
        }
    }
    ASSERT_NE(nullptr, upload.header("Content-Encoding"));
    EXPECT_EQ("gzip", *upload.header("Content-Encoding"));
    const std::string bodyFile = dir.writeFile("body", upload.body);
    const testsupport::ShellResult json = runShell("gzip -dc < " + shellQuote(bodyFile) + " | base64 -d");
    ASSERT_EQ(0, json.exitCode);
    QJsonObject event;
    for (const QJsonValue& entry :
         QJsonDocument::fromJson(QByteArray::fromStdString(json.output)).object().value("_events").toArray()) {
        if (entry.toObject().contains("secret")) {
            event = entry.toObject().value("secret").toObject();
        }
    }
    EXPECT_EQ("phone,mail", event.value("_encrypted_fields").toString());
    EXPECT_EQ("20160113", event.value("_encrypted_version").toString());

    const std::string keyFile = dir.writeFile("key.b64", event.value("_encrypted_key").toString().toStdString());
    const testsupport::ShellResult key =
        runShell("base64 -d < " + shellQuote(keyFile) + " | openssl pkeyutl -decrypt -inkey " +
                 shellQuote(emulator.stateDir() + "/statistics-key.pem") + " -pkeyopt rsa_padding_mode:pkcs1");
    ASSERT_EQ(0, key.exitCode);
    ASSERT_EQ(16u, key.output.size());
    EXPECT_TRUE(QRegularExpression("\\A[0-9A-Za-z]{16}\\z").match(QString::fromStdString(key.output)).hasMatch());

    const std::string phoneFile = dir.writeFile("phone.b64", event.value("phone").toString().toStdString());
    const testsupport::ShellResult phone =
        runShell("base64 -d < " + shellQuote(phoneFile) + " | openssl enc -d -aes-128-cbc -K " +
                 dzeltest::hex(key.output) + " -iv " + std::string(32, '0'));
    ASSERT_EQ(0, phone.exitCode);
    EXPECT_EQ("13800000000", phone.output);
}

TEST_F(DzelSessionTest, FailedUploadsAreStoredAndSentAgainByTheNextProcess)
{
    // Two URL groups, both failing: the events go to the store.
    setConfig(
        {{"sendUrls", QJsonObject{{"version", 3}, {"urls", base + "/upload/first or " + base + "/upload/second"}}}});
    fault("/upload/", "status", 0, 0, true);
    std::string failedRid;
    {
        DzelsdkHost host(environment());
        host.init(TOKEN, "gid", "did", "");
        host.send("general", "kept", &TWO_PAIRS);
        ASSERT_TRUE(dzeltest::waitUntil([this] { return requestsTo("/upload/first") == 1; }));
        host.uninit();
        EXPECT_EQ(1u, requestsTo("/upload/second"));
        EXPECT_EQ(0, uploads().size());
        const auto requests = emulator.requests("statistics");
        const QByteArray body = QByteArray::fromStdString(requests.back().body);
        failedRid =
            QJsonDocument::fromJson(QByteArray::fromBase64(body)).object().value("_rid").toString().toStdString();
    }
    ASSERT_FALSE(failedRid.empty());

    emulator.clearFaults();
    DzelsdkHost next(environment());
    next.init(TOKEN, "gid", "did", "");
    const QJsonArray all = waitForEvent("kept");
    next.uninit();
    const QJsonObject upload = uploadWith(all, "kept");
    EXPECT_EQ("second", upload.value("name").toString());
    EXPECT_NE(failedRid, upload.value("document").toObject().value("_rid").toString().toStdString());
    EXPECT_EQ((QStringList{"_event_id", "_session_id", "_time", "a", "b"}), eventsNamed(all, "kept").at(0).keys());
}

TEST_F(DzelSessionTest, TwoFailedParameterRepliesSwitchTheTimerOnce)
{
    setConfig();
    fault(PARAM_PATH, "status", 2);
    DzelsdkHost host(environment({"DZELSDK_TEST_PARAM_RETRY_MS=100"}));
    host.init(TOKEN, "gid", "did", "");
    waitForEvent("_device_registry");
    host.uninit();
    // The 100 ms timer repeats: a loaded machine can start one more request before the third reply is in.
    EXPECT_LE(3u, requestsTo(PARAM_PATH));
    EXPECT_EQ((QStringList{"parameter requests every 100 ms", "parameter requests every 3600000 ms"}),
              host.logs().filter("parameter requests every"));
}

TEST_F(DzelSessionTest, WithoutAHardwareUuidTheTimerBringsTheFirstRequest)
{
    QFile::remove(QString::fromStdString(dir.file("machine")) + "/etc/machine-id");
    QFile::remove(QString::fromStdString(dir.file("machine")) + "/sys/class/dmi/id/product_uuid");
    setConfig();
    DzelsdkHost host(environment({"DZELSDK_TEST_PARAM_INTERVAL_MS=200"}));
    host.init(TOKEN, "gid", "did", "");
    host.send("general", "e", nullptr);
    const QJsonArray all = waitForEvent("e");
    host.uninit();
    EXPECT_TRUE(eventsNamed(all, "_device_registry").isEmpty());
}

TEST_F(DzelSessionTest, QuitEndsAfterTheTimeoutOfAHangingUploadAndStoresItsEvents)
{
    useTimeout(1);
    setConfig();
    fault(PARAM_PATH, "delay", 1, 300);
    fault("/upload/events", "delay", 1, 20000);
    {
        DzelsdkHost host(environment());
        host.init(TOKEN, "gid", "did", "");
        host.send("general", "stuck", nullptr);
        ASSERT_TRUE(dzeltest::waitUntil([this] { return requestsTo("/upload/events") == 1; }));
        const QStringList threads = host.uninit(testsupport::hostEvent("general", "late", {{"k", "v"}}));
        // Nothing of the library is left running: its thread and every network manager's thread are gone.
        EXPECT_TRUE(threads.filter(QRegularExpression("dzelsdk thread|QNetworkAccessM")).isEmpty())
            << threads.join(", ").toStdString();
        EXPECT_EQ(0, host.finish());
        EXPECT_TRUE(host.logs().contains("quit requested with 1 uploads running"));
    }
    EXPECT_EQ(1u, requestsTo("/upload/events"));
    // The emulator decoded the hanging upload as it arrived; the client gave up on it.
    emulator.control("DELETE", "/statistics/uploads");

    DzelsdkHost next(environment());
    next.init(TOKEN, "gid", "did", "");
    // The stored events and the new announcement travel separately.
    QJsonArray all;
    EXPECT_TRUE(dzeltest::waitUntil([&] {
        all = uploads();
        return eventsNamed(all, "_device_registry").size() == 2;
    })) << QJsonDocument(all).toJson().toStdString();
    next.uninit();
    EXPECT_EQ(uploadWith(all, "stuck"), uploadWith(all, "late"));
}

// A burst from sixteen threads while the server holds every upload. Each upload used to be a network manager
// with a thread of its own: the host ran out of descriptors and died. Now one manager serves every request and
// at most eight uploads are in flight; the rest wait in memory and are stored at quit, and the next process sends
// each event once.
TEST_F(DzelSessionTest, ABurstWhileTheServerHoldsUploadsKeepsEightInFlightAndLosesNothing)
{
    useTimeout(10);
    setConfig();
    fault("/upload/events", "delay", 0, 120000);
    const int events = 600;
    {
        DzelsdkHost host(environment({"DZELSDK_HOST_MAX_FILES=128"}));
        host.init(TOKEN, "gid", "did", "");
        waitForEvent("_device_registry");
        host.burst(16, events, "burst");
        // Qt opens six connections to one server and holds further requests to it until one is free.
        ASSERT_TRUE(dzeltest::waitUntil([this] { return requestsTo("/upload/events") >= 6; }));
        // A ninth would follow at once.
        dzeltest::waitUntil([] { return false; }, 500);
        EXPECT_GE(8u, requestsTo("/upload/events"));
        const DzelsdkHost::Usage usage = host.usage();
        EXPECT_GT(48, usage.peakDescriptors);
        // The sixteen posting threads included.
        EXPECT_GT(16 + 16, usage.peakThreads);
        host.uninit();
        EXPECT_EQ(0, host.finish());
    }
    EXPECT_GE(8u, requestsTo("/upload/events"));

    int count = 0;
    const QSet<int> numbers = sequence(drainStore("burst", events), "burst", count);
    EXPECT_EQ(events, count);
    EXPECT_EQ(events, numbers.size());
}

// dc_Uninit gives the uploads still running the transfer timeout in all, whatever the server does; a byte a
// second used to restart the timeout for ever. What has not ended by then is stored and sent by the next
// process.
TEST_F(DzelSessionTest, QuitEndsWithinTheTimeoutWhateverTheServerDoes)
{
    const int timeoutSeconds = 3;
    struct Case {
        const char* name;
        const char* action;
        int delayMs;
        int events;
    };
    const Case cases[] = {
        {"a server that never answers", "delay", 120000, 1},
        {"a server that trickles a byte a second", "trickle", 0, 1},
        {"eight uploads held and more waiting", "delay", 120000, 200},
    };
    useTimeout(timeoutSeconds);
    // Batches of five, so that two hundred events make more uploads than may run at once.
    setConfig({}, 100, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        forget();
        testsupport::FaultRule rule;
        rule.path = "/upload/events";
        rule.action = c.action;
        rule.delayMs = c.delayMs;
        if (rule.action == "trickle") {
            rule.body = std::string(200, 'x');
        }
        fault(rule);
        {
            DzelsdkHost host(environment());
            host.init(TOKEN, "gid", "did", "");
            waitForEvent("_device_registry");
            host.burst(2, c.events, "held");
            const size_t held = std::min<size_t>(6, 1 + c.events);
            ASSERT_TRUE(dzeltest::waitUntil([&] { return requestsTo("/upload/events") >= held; }));
            host.uninit();
            // The timeout, and the store's write.
            EXPECT_GT((timeoutSeconds + 5) * 1000, host.uninitMilliseconds());
            EXPECT_EQ(0, host.finish());
        }
        int count = 0;
        const QSet<int> numbers = sequence(drainStore("held", c.events), "held", count);
        EXPECT_EQ(c.events, count);
        EXPECT_EQ(c.events, numbers.size());
    }
}

// Events stored at quit go into the store with one write per group, not one each: each write rewrites the whole
// settings file, so a thousand events used to take a thousand writes of a growing file.
TEST_F(DzelSessionTest, StoringAtQuitWritesTheStoreOncePerGroup)
{
    useTimeout(2);
    setConfig();
    fault("/upload/events", "delay", 0, 120000);
    const int events = 1000;
    const QString folder = QFileInfo(storeFile()).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    Replacements replacements(folder);
    {
        DzelsdkHost host(environment());
        host.init(TOKEN, "gid", "did", "");
        waitForEvent("_device_registry");
        host.burst(4, events, "kept");
        ASSERT_TRUE(dzeltest::waitUntil([this] { return requestsTo("/upload/events") >= 6; }));
        host.uninit();
        EXPECT_EQ(0, host.finish());
    }
    // One write for the events that waited; one for each upload that failed while the quit waited (eight at
    // most), or one for all that it gave up at the end of its time; one for what the thread took in last.
    EXPECT_GE(11, replacements.of("dzelsdk-host.conf"));
    EXPECT_EQ(events + 1, storedEvents());
}

// Every entry point called from eight threads while the host's main thread calls dc_Uninit, and on after it. A
// call either finishes before the session goes or does nothing: under AddressSanitizer or ThreadSanitizer a use
// of the freed session, or a race with its end, ends the host with an error.
TEST_F(DzelSessionTest, EntryPointsRacingTheQuitFinishFirstOrDoNothing)
{
    useTimeout(1);
    setConfig();
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        // A store of its own: what one round stores is no later round's work.
        DzelsdkHost host(
            environment({"XDG_CONFIG_HOME=" + QString::fromStdString(dir.file("config-" + std::to_string(round)))}));
        host.init(TOKEN, "gid", "did", "");
        host.race(8, 200);
        EXPECT_EQ(0, host.finish());
        EXPECT_TRUE(host.logs().filter("a statistics call failed").isEmpty());
    }
}

// Without a QCoreApplication the library's thread, timers and requests cannot run: dc_Init refuses with a
// warning, nothing reaches the server, the other entry points do nothing and dc_Uninit returns at once.
TEST_F(DzelSessionTest, WithoutAnApplicationObjectStatisticsStayOff)
{
    setConfig();
    DzelsdkHost host(environment({"DZELSDK_HOST_WITHOUT_APPLICATION=1"}));
    host.send("general", "before", nullptr);
    host.init(TOKEN, "gid", "did", "");
    host.send("general", "after", nullptr, 0, true);
    host.updateAccount("acc");
    EXPECT_FALSE(host.checkTag("exp"));
    const QStringList threads = host.uninit();
    EXPECT_EQ(0, host.finish());
    EXPECT_TRUE(host.logs().contains("the host has no QCoreApplication: statistics stay off"));
    EXPECT_TRUE(threads.filter(QRegularExpression("dzelsdk thread|QNetworkAccessM")).isEmpty());
    EXPECT_TRUE(emulator.requests().empty());
}

// Replies stop at 1 MiB: a longer one fails as a broken one would. An upload whose reply runs over keeps its
// events, which the next process sends; a parameter reply that runs over counts as failed and is asked again.
TEST_F(DzelSessionTest, RepliesPastOneMebibyteFail)
{
    const QJsonObject own{
        {"version", 2},
        {"data", QJsonArray{QJsonObject{{"name", "long"}, {"sendUrls", base + "/upload/long"}}}},
    };
    setConfig({{"events", own}});

    {
        SCOPED_TRACE("an upload's reply");
        testsupport::FaultRule longUpload;
        longUpload.path = "/upload/long";
        longUpload.action = "status";
        longUpload.status = 200;
        longUpload.body = std::string(MEBIBYTE + 1, 'x');
        fault(longUpload);
        DzelsdkHost host(environment());
        host.init(TOKEN, "gid", "did", "");
        host.send("general", "long", nullptr);
        ASSERT_TRUE(dzeltest::waitUntil([this] { return requestsTo("/upload/long") == 1; }));
        host.uninit();
        EXPECT_TRUE(host.logs().contains("a reply longer than 1048576 bytes was cut off"));
        EXPECT_EQ(0, host.finish());
        EXPECT_EQ(1, eventsNamed(drainStore("long", 1), "long").size());
    }

    SCOPED_TRACE("the parameter reply");
    forget();
    // The document that the emulator sends anyway, grown past the bound.
    QJsonObject config = configDocument({{"events", own}});
    config["padding"] = "";
    const int size = QJsonDocument(config).toJson(QJsonDocument::Compact).size();
    config["padding"] = QString(MEBIBYTE + 1 - size, 'x');
    testsupport::FaultRule longParameters;
    longParameters.path = PARAM_PATH;
    longParameters.action = "status";
    longParameters.status = 200;
    longParameters.times = 1;
    longParameters.body = QJsonDocument(config).toJson(QJsonDocument::Compact).toStdString();
    ASSERT_EQ(size_t(MEBIBYTE + 1), longParameters.body->size());
    fault(longParameters);
    DzelsdkHost host(environment({"DZELSDK_TEST_PARAM_RETRY_MS=100"}));
    host.init(TOKEN, "gid", "did", "");
    waitForEvent("_device_registry");
    host.uninit();
    EXPECT_TRUE(host.logs().contains("a reply longer than 1048576 bytes was cut off"));
    EXPECT_EQ((QStringList{"parameter requests every 100 ms", "parameter requests every 3600000 ms"}),
              host.logs().filter("parameter requests every"));
}

} // namespace
