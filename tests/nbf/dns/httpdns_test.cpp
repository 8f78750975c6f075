// The HTTP-DNS source against a loopback service of the test's own that answers with test keys.
#include "dns/httpdns.h"
#include "dns/iplist.h"
#include "dns/proxylist.h"
#include "dnstestsupport.h"
#include "support/consolecapture.h"
#include "support/faultserver.h"
#include "support/tempdir.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <ctime>
#include <memory>
#include <set>

using testsupport::Exchange;
using testsupport::FaultServer;
using testsupport::HttpDnsService;
using testsupport::RefusedPort;
using testsupport::TempDir;
using testsupport::TestDeployment;

namespace {

// Takes the HTTP-DNS client through a whole exchange: signed POST, encrypted reply, decryption,
// cache file and the list built from them. The fixture holds an RSA key, a local server and a
// deployment that names both, so a test that queries or decrypts must first call serve or load the
// deployment itself. Answers are kept as one file per host in the cache folder, and that folder
// links one call to the next: while a file there is valid, no query is sent.
const std::string ACCOUNT = "account.kwel.localhost";

// Lower-case hex digest, worked out here so that the expected signature does not come from HttpDns
// itself.
std::string hex(QCryptographicHash::Algorithm algorithm, const std::string& text)
{
    return QCryptographicHash::hash(QByteArray::fromStdString(text), algorithm).toHex().toStdString();
}

// Whole seconds since the epoch, the unit in which a cache file stores its expiry.
long long now()
{
    return static_cast<long long>(std::time(nullptr));
}

// Reduced to a set because an IPList shuffles its addresses; 10 is more than the lists here hold,
// so nothing is cut off.
std::set<std::string> targets(IPList& list, const std::string& host)
{
    std::vector<std::string> out;
    list.getIpList(host, 10, out);
    return std::set<std::string>(out.begin(), out.end());
}

// The order of the members matters. dir comes first because service and folder are built from its
// path, and server comes last so that it is destroyed before the service its handlers may use.
// Each test gets a fixture of its own, hence a fresh key and an empty cache folder.
class HttpDnsTest : public ::testing::Test {
protected:
    // The trailing slash belongs to the value: the cache file's path is folder and host name
    // joined directly. The folder is created here so that a test can write a cache file before the
    // first query.
    HttpDnsTest() : service(dir.path()), folder(dir.path() + "/sdk/") { QDir().mkpath(QString::fromStdString(folder)); }

    // Serves `reply` (or a reply made by `handler`) as the HTTP-DNS service.
    void serve(FaultServer::Handler handler)
    {
        // A new server has its own URL and an empty record of exchanges, so the deployment is
        // loaded again once the URL and key are set.
        server.reset(new FaultServer(std::move(handler)));
        deployment.httpDnsUrl = server->url("/httpdns/v1");
        deployment.httpDnsPrivateKey = service.privateKey();
        deployment.load(dir);
    }
    void serveAnswer(const std::string& body)
    {
        // The body is captured by value because the handler outlives this call.
        serve([body](const Exchange&) { return FaultServer::reply(200, body); });
    }
    std::string cache(const std::string& host) const { return testsupport::readFile(folder + host); }
    bool cached(const std::string& host) const { return QFile::exists(QString::fromStdString(folder + host)); }

    TempDir dir;
    HttpDnsService service;
    std::string folder;
    TestDeployment deployment;
    std::unique_ptr<FaultServer> server;
};

TEST_F(HttpDnsTest, SignedQueryThenCacheFile)
{
    serveAnswer(service.reply(HttpDnsService::answer("127.0.0.2;127.0.0.3;127.0.0.4", "600")));
    // The two clock readings bracket the call. The stored expiry is the client's own time plus
    // 600, so it must lie between before + 600 and after + 600 however slowly the call runs.
    const long long before = now();
    std::unique_ptr<IPList> list(HttpDns::createIPList(ACCOUNT, folder));
    const long long after = now();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.2", "127.0.0.3", "127.0.0.4"}), targets(*list, ACCOUNT));
    EXPECT_EQ(600, list->getTtl());

    ASSERT_EQ(1u, server->exchanges().size());
    const Exchange query = server->exchanges()[0];
    EXPECT_EQ("POST", query.method);
    EXPECT_EQ("/httpdns/v1", query.target);
    EXPECT_EQ("domain=" + ACCOUNT, query.body);
    EXPECT_EQ("application/x-www-form-urlencoded", query.header("Content-Type"));
    // The digest covers the body exactly as it was sent, and it also goes into the signature
    // below.
    const std::string md5 = hex(QCryptographicHash::Md5, query.body);
    EXPECT_EQ(md5, query.header("Content-MD5"));
    const std::string date = query.header("Date");
    // Parsed with the C locale because an HTTP date has English day and month names whatever the
    // machine's language is.
    EXPECT_TRUE(QLocale::c().toDateTime(QString::fromStdString(date), "ddd, dd MMM yyyy HH:mm:ss 'GMT'").isValid())
        << date;
    // The signed text is secret key, body digest, content type and date, joined without
    // separators. The date must be the header's own text, as a second clock reading could differ
    // by a second and change the hash.
    const std::string hash =
        hex(QCryptographicHash::Sha1, deployment.httpDnsSecretKey + md5 + "application/x-www-form-urlencoded" + date);
    EXPECT_EQ("abcde:" + hash, query.header("Authorization"));

    // The client does not store the reply as it came: it adds the domain and turns the ttl of 600
    // into an absolute expiry in epoch seconds.
    const std::string text = cache(ACCOUNT);
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(text)).array();
    ASSERT_EQ(1, entries.size()) << text;
    const QJsonObject entry = entries[0].toObject();
    EXPECT_EQ("127.0.0.2;127.0.0.3;127.0.0.4", entry.value("ip").toString().toStdString());
    EXPECT_EQ(ACCOUNT, entry.value("domain").toString().toStdString());
    const long long expiry = entry.value("ttl").toString().toLongLong();
    EXPECT_GE(expiry, before + 600);
    EXPECT_LE(expiry, after + 600);

    // Served from the cache: no second query, with the seconds left as its ttl.
    std::unique_ptr<IPList> again(HttpDns::createIPList(ACCOUNT, folder));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1u, server->exchanges().size());
    // Up to two seconds may pass between writing the file and reading it back, so 598 to 600 is
    // accepted.
    EXPECT_LE(again->getTtl(), 600);
    EXPECT_GE(again->getTtl(), 598);
}

// Calls readHttpDns directly on files written by hand; no server is started.
TEST_F(HttpDnsTest, CacheFiles)
{
    // An entry is valid while its expiry is strictly later than the present, so t, the current
    // second, already counts as expired, and later leaves 100 seconds.
    const std::string t = std::to_string(now());
    const std::string later = std::to_string(now() + 100);
    struct Case {
        const char* name;
        std::string text; // empty: no file
        bool valid;
        std::vector<std::string> ips;
    };
    // The first object in the array decides. A number before it is skipped, but once that object
    // has expired, a valid one after it is not tried. The ttl may be a string or a number, while a
    // bare object as the root is refused.
    const Case cases[] = {
        {"valid",
         "[{\"ip\":\"127.0.0.2;127.0.0.3\", \"domain\": \"h\", \"ttl\": \"" + later + "\"}]",
         true,
         {"127.0.0.2", "127.0.0.3"}},
        {"expiry is this second", "[{\"ip\":\"127.0.0.2\", \"ttl\": \"" + t + "\"}]", false, {}},
        {"first element a number", "[7, {\"ip\":\"127.0.0.2\", \"ttl\": \"" + later + "\"}]", true, {"127.0.0.2"}},
        {"first object expired",
         "[{\"ip\":\"127.0.0.2\", \"ttl\": \"1\"}, {\"ip\":\"127.0.0.3\", \"ttl\": \"" + later + "\"}]",
         false,
         {}},
        {"ttl as a number", "[{\"ip\":\"127.0.0.2\", \"ttl\": " + later + "}]", true, {"127.0.0.2"}},
        {"object root", "{\"ip\":\"127.0.0.2\", \"ttl\": \"" + later + "\"}", false, {}},
        {"no object", "[1, \"a\"]", false, {}},
        {"not JSON", "127.0.0.2", false, {}},
        {"missing", "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's index, taken from its offset in the array, gives it a file name of its own,
        // so a file left by one case cannot satisfy another. The missing case has index 8 and
        // finds no h8.kwel.localhost.
        const std::string host = std::string("h") + std::to_string(&c - cases) + ".kwel.localhost";
        if (!c.text.empty()) {
            testsupport::writeFile(folder + host, c.text);
        }
        std::vector<std::string> ips;
        int ttl = -1;
        EXPECT_EQ(c.valid, HttpDns::readHttpDns(host, ips, ttl, folder));
        // A refused file must leave ips empty, even when it holds a well-formed address that has
        // expired.
        EXPECT_EQ(c.ips, ips);
        if (c.valid) {
            // The expiry was set 100 seconds ahead before the loop began, so one second may have
            // gone by the time of the read.
            EXPECT_GE(ttl, 99);
            EXPECT_LE(ttl, 100);
        }
    }

    // Expiry times after 2038 are read in full.
    testsupport::writeFile(folder + "far", "[{\"ip\":\"127.0.0.2\", \"ttl\": \"4102444800\"}]");
    std::vector<std::string> ips;
    int ttl = 0;
    EXPECT_TRUE(HttpDns::readHttpDns("far", ips, ttl, folder));
    // The seconds left do not fit an int and are capped at 2147483647 instead of wrapping. With a
    // clock of 1800000000, for example, 4102444800 would leave 2302444800.
    EXPECT_EQ(INT_MAX, ttl);
}

TEST_F(HttpDnsTest, ValidCacheMeansNoQuery)
{
    // Asking this server gives an error, so a client that passed over the cache would return no
    // list and leave an exchange behind.
    serve([](const Exchange&) { return FaultServer::reply(500, "down"); });
    testsupport::writeFile(folder + ACCOUNT,
                           "[{\"ip\":\"127.0.0.5\", \"domain\": \"" + ACCOUNT + "\", \"ttl\": \"" +
                               std::to_string(now() + 50) + "\"}]");
    std::unique_ptr<IPList> list(HttpDns::createIPList(ACCOUNT, folder));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.5"}), targets(*list, ACCOUNT));
    EXPECT_EQ(0u, server->exchanges().size());
}

TEST_F(HttpDnsTest, RepliesThatGiveNoList)
{
    struct Case {
        const char* name;
        FaultServer::Reply reply;
    };
    // A second service with an RSA key of its own: what it wraps does not yield the AES key under
    // the private key in the deployment.
    HttpDnsService other(dir.path() + "/..");
    std::string otherList;
    std::string otherSign;
    other.encrypt(HttpDnsService::answer("127.0.0.2", "60"), HttpDnsService::Options(), otherList, otherSign);
    // The cases go from the outside in: status, JSON envelope, decryption, shape of the plaintext,
    // addresses. The status 500 case carries a good body, so the status alone must reject it.
    // Among the addresses, 1.2.3 lacks a part, 256 is above 255 and 01 has a leading zero.
    const Case cases[] = {
        {"status 500", FaultServer::reply(500, service.reply(HttpDnsService::answer("127.0.0.2", "60")))},
        {"not JSON", FaultServer::reply(200, "<html></html>")},
        {"no data", FaultServer::reply(200, "{\"list\":\"x\",\"sign\":\"y\"}")},
        {"empty list", FaultServer::reply(200, "{\"data\":{\"list\":\"\",\"sign\":\"" + otherSign + "\"}}")},
        {"key for another private key",
         FaultServer::reply(200, "{\"data\":{\"list\":\"" + otherList + "\",\"sign\":\"" + otherSign + "\"}}")},
        {"plaintext not an array", FaultServer::reply(200, service.reply("{\"ip\":\"127.0.0.2\",\"ttl\":\"60\"}"))},
        {"array without an object", FaultServer::reply(200, service.reply("[\"127.0.0.2\"]"))},
        {"no IPv4 address",
         FaultServer::reply(
             200, service.reply(HttpDnsService::answer("evil.example;1.2.3;127.0.0.2:80;256.1.1.1;01.2.3.4", "60")))},
        {"reset mid-body", FaultServer::fault(FaultServer::Behaviour::ResetMidBody, "{")},
        // A valid answer, padded past the 1 MiB that an address reply may weigh: never read.
        {"over 1 MiB",
         FaultServer::reply(200, service.reply(HttpDnsService::answer("127.0.0.2", "60")) + std::string(1 << 20, ' '))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A local copy lets the handler capture the reply by value.
        const FaultServer::Reply reply = c.reply;
        serve([reply](const Exchange&) { return reply; });
        std::unique_ptr<IPList> list;
        // Failure is reported by a null pointer and not by an exception. The cases share one host
        // and folder, so a valid cache file left by one of them would show up here as a list in
        // the next.
        ASSERT_NO_THROW(list.reset(HttpDns::createIPList(ACCOUNT, folder)));
        EXPECT_EQ(nullptr, list);
    }

    // A service that cannot be reached, or that does not answer within the address-list time-out.
    RefusedPort refused;
    // Set and loaded by hand, because serve would point the URL at a live server again.
    deployment.httpDnsUrl = refused.url("/httpdns/v1");
    deployment.load(dir);
    EXPECT_EQ(nullptr, std::unique_ptr<IPList>(HttpDns::createIPList(ACCOUNT, folder)));
    serve([](const Exchange&) { return FaultServer::fault(FaultServer::Behaviour::Stall); });
    // Lowered from the default of 15 so that the stalled reply holds up the test for a short time.
    // The extra load is needed because serve has just loaded the old value.
    deployment.addressListTimeoutSeconds = 1;
    deployment.load(dir);
    EXPECT_EQ(nullptr, std::unique_ptr<IPList>(HttpDns::createIPList(ACCOUNT, folder)));
}

// The answer's text is the service's: written into the cache as a JSON value, a quote in it neither breaks
// the file nor adds members of its own.
TEST_F(HttpDnsTest, AnAnswerWithQuotesIsCachedAsAValue)
{
    // Pasted between quotes without escaping, this text would close the ip value and add a ttl of
    // 1, an expiry long past.
    const std::string ipText = "127.0.0.2;127.0.0.3\",\"ttl\":\"1";
    serveAnswer(service.reply(HttpDnsService::answer(ipText, "600")));
    ASSERT_NE(nullptr, std::unique_ptr<IPList>(HttpDns::createIPList(ACCOUNT, folder)));
    const QJsonArray entries = QJsonDocument::fromJson(QByteArray::fromStdString(cache(ACCOUNT))).array();
    ASSERT_EQ(1, entries.size()) << cache(ACCOUNT);
    EXPECT_EQ(ipText, entries[0].toObject().value("ip").toString().toStdString());
    std::unique_ptr<IPList> again(HttpDns::createIPList(ACCOUNT, folder));
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(1u, server->exchanges().size());
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.2"}), targets(*again, ACCOUNT));
}

TEST_F(HttpDnsTest, OnlyIpv4AddressesAreTaken)
{
    serveAnswer(
        service.reply(HttpDnsService::answer("127.0.0.2;evil.example;127.0.0.3:80;;300.1.1.1;127.0.0.4", "60")));
    std::unique_ptr<IPList> list(HttpDns::createIPList(ACCOUNT, folder));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ((std::set<std::string>{ACCOUNT, "127.0.0.2", "127.0.0.4"}), targets(*list, ACCOUNT));
}

TEST_F(HttpDnsTest, EmptyIpAndZeroTtl)
{
    serveAnswer(service.reply(HttpDnsService::answer("", "60")));
    std::vector<std::string> ips;
    int ttl = 0;
    // A reply without addresses is still a successful exchange, so httpDnsApi returns true. No
    // file is written for it, and createIPList turns the empty result into a null pointer.
    EXPECT_TRUE(HttpDns::httpDnsApi(ACCOUNT, ips, ttl, folder));
    EXPECT_TRUE(ips.empty());
    EXPECT_FALSE(cached(ACCOUNT));
    EXPECT_EQ(nullptr, std::unique_ptr<IPList>(HttpDns::createIPList(ACCOUNT, folder)));

    // A ttl of 0 gives a list that has already run out, and a cache entry that has too.
    serveAnswer(service.reply(HttpDnsService::answer("127.0.0.2", "0")));
    std::unique_ptr<IPList> list(HttpDns::createIPList(ACCOUNT, folder));
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(0, list->getTtl());
    EXPECT_TRUE(list->needReset());
    ASSERT_TRUE(cached(ACCOUNT));
    ips.clear();
    // The file exists but is refused: its expiry is the second of the reply itself, and an expiry
    // equal to the present has already run out.
    EXPECT_FALSE(HttpDns::readHttpDns(ACCOUNT, ips, ttl, folder));
}

TEST_F(HttpDnsTest, ProxyEndpoints)
{
    // createProxyList takes no host, so the name in the query comes from the deployment's
    // proxyHost. The handler checks it at the time of the request.
    serve([this](const Exchange& query) {
        EXPECT_EQ("domain=proxy.kwel.localhost", query.body);
        return FaultServer::reply(
            200,
            service.reply(HttpDnsService::answer("127.0.0.2:37070;127.0.0.3:37070;127.0.0.4;proxy.example:80", "60")));
    });
    std::unique_ptr<ProxyList> list(HttpDns::createProxyList(folder));
    ASSERT_NE(nullptr, list);
    std::vector<std::string> out;
    list->getIpList("proxy.kwel.localhost", 6, out);
    EXPECT_EQ((std::set<std::string>{"127.0.0.2:37070", "127.0.0.3:37070"}),
              std::set<std::string>(out.begin(), out.end()));
    // The proxy answer is cached under the proxy host's name, in the same folder as the answers
    // for other hosts.
    EXPECT_TRUE(cached("proxy.kwel.localhost"));
}

TEST_F(HttpDnsTest, Decryption)
{
    // Decryption needs the private key but no server, so the deployment is loaded directly.
    deployment.httpDnsPrivateKey = service.privateKey();
    deployment.load(dir);
    std::string big = "[{\"ip\":\"";
    // Adds one address at a time until the text passes 6000 bytes, well beyond the 4096 named in
    // the case below.
    while (big.size() < 6000) {
        big += "127.0.0." + std::to_string(big.size() % 200) + ";";
    }
    big += "127.0.0.1\",\"ttl\":\"60\"}]";
    const std::string small = HttpDnsService::answer("127.0.0.2", "60");
    // Binary data may end in a zero byte. Were that byte lost after Base64 decoding, the
    // ciphertext would no longer be whole blocks, and the wrapped key would be a byte short.
    HttpDnsService::Options endsInZero;
    endsInZero.ciphertextEndsInZero = true;
    HttpDnsService::Options signEndsInZero;
    signEndsInZero.signEndsInZero = true;
    // Five raw bytes follow two whole blocks of ciphertext, 32 + 5 = 37 bytes; the last five make
    // no block and have to be ignored.
    HttpDnsService::Options partialBlock;
    partialBlock.pad = false;
    partialBlock.appendToCipher = "12345";
    HttpDnsService::Options unpadded;
    unpadded.pad = false;
    struct Case {
        const char* name;
        std::string plaintext;
        HttpDnsService::Options options;
        std::string expected;
    };
    // The last plaintext byte tells how much padding to strip. A 16-byte text gains a full block
    // of bytes with the value 16, and exactly that block goes again. In the partial-block case the
    // last byte is X, value 88, too large for a padding length, so the text is kept whole.
    const Case cases[] = {
        {"plain", small, HttpDnsService::Options(), small},
        {"ciphertext ending in a zero byte", small, endsInZero, small},
        {"wrapped key ending in a zero byte", small, signEndsInZero, small},
        {"plaintext over 4096 bytes", big, HttpDnsService::Options(), big},
        {"trailing partial block", "0123456789abcdef0123456789abcdeX", partialBlock,
         "0123456789abcdef0123456789abcdeX"},
        // Its last byte is above 16, so nothing is stripped; the text ends at its first zero byte.
        {"last byte above 16", std::string("0123456789abcdef") + "abc" + std::string(12, '\0') + "x", unpadded,
         "0123456789abcdefabc"},
        {"whole block of padding", "0123456789abcdef", HttpDnsService::Options(), "0123456789abcdef"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string list;
        std::string sign;
        service.encrypt(c.plaintext, c.options, list, sign);
        // decryptHttpDns appends to its output and does not clear it, so the text already there
        // must survive.
        std::string out = "kept:";
        EXPECT_TRUE(HttpDns::decryptHttpDns(list, sign, out));
        EXPECT_EQ("kept:" + c.expected, out);
    }

    std::string list;
    std::string sign;
    service.encrypt("", HttpDnsService::Options(), list, sign);
    std::string out;
    EXPECT_TRUE(HttpDns::decryptHttpDns("", sign, out));
    EXPECT_EQ("", out);
    // A key that does not decrypt fails quietly.
    testsupport::ConsoleCapture console;
    // The ciphertext is good here and the wrapped key is wrong; in the second failure below both
    // texts are good and the private key is unusable.
    EXPECT_FALSE(HttpDns::decryptHttpDns(list, "bm90IGEga2V5", out));
    deployment.httpDnsPrivateKey = "not a key";
    deployment.load(dir);
    EXPECT_FALSE(HttpDns::decryptHttpDns(list, sign, out));
    EXPECT_EQ("", console.text());
}

TEST(HttpDns, AccessIdInText)
{
    TempDir dir;
    TestDeployment deployment;
    deployment.load(dir);
    // The deployment's id may stand anywhere in the text, as abcde does in the middle of xabcdex,
    // but its case must match.
    EXPECT_TRUE(HttpDns::isContainsLocalAccessId("abcde:0123"));
    EXPECT_TRUE(HttpDns::isContainsLocalAccessId("xabcdex"));
    EXPECT_FALSE(HttpDns::isContainsLocalAccessId("ABCDE:0123"));
    EXPECT_FALSE(HttpDns::isContainsLocalAccessId(""));
    deployment.httpDnsAccessId = "";
    deployment.load(dir);
    EXPECT_TRUE(HttpDns::isContainsLocalAccessId(""));
    EXPECT_TRUE(HttpDns::isContainsLocalAccessId("anything"));
}

} // namespace
