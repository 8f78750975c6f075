// The emulator's HTTP layer seen from curl: TLS under the test CA for every host name and loopback address,
// HTTP/1.1 only, the managed hosts on nine addresses, keep-alive, and requests recorded as they were sent.

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace emulatortest;
using testsupport::EmulatorProcess;

// The roles come from the emulator's own listing, so the loop follows whatever https roles it
// reports instead of a fixed list.
TEST(EmulatorServer, ServesEveryHttpsRoleUnderItsNameWithTheTestCaOverHttp11)
{
    EmulatorProcess emulator;
    QJsonObject roles = emulator.listening().value("roles").toObject();
    // Counted so that the loop cannot pass by skipping everything: if no URL matched, the final
    // check on the count would fail.
    int httpsRoles = 0;
    for (auto it = roles.begin(); it != roles.end(); ++it) {
        std::string url = it.value().toObject().value("url").toString().toStdString();
        // With position 0, rfind can match only at the start, which makes this a prefix test;
        // roles on plain http are skipped.
        if (url.rfind("https://", 0) != 0)
            continue;
        ++httpsRoles;
        SCOPED_TRACE(url);
        CurlRequest request;
        request.url = emulator.url(it.key().toStdString()) + "/no/such/path";
        request.options = {"--http2"}; // offered, and declined: the emulator speaks HTTP/1.1 only
        CurlReply reply = runCurl(emulator, request);
        // Without a completed transfer the status, body and version below mean nothing, so a curl
        // failure ends the test here.
        ASSERT_EQ(reply.exitCode, 0) << reply.error;
        EXPECT_EQ(reply.status, 404);
        EXPECT_EQ(reply.body, "404 page not found\n");
        EXPECT_EQ(reply.httpVersion, "1.1");
    }
    EXPECT_GE(httpsRoles, 9);

    // The certificate names the loopback addresses too, and nothing but the test CA vouches for it.
    CurlRequest byAddress;
    // The last of the nine managed addresses, written as an address so that the certificate has to
    // match an IP and not a host name.
    byAddress.url = "https://127.0.0.9:" + std::to_string(emulator.port("account")) + "/";
    EXPECT_EQ(runCurl(emulator, byAddress).exitCode, 0);
    EmulatorProcess stranger; // another state folder, so another CA
    CurlRequest untrusted = byAddress;
    untrusted.options = {"--cacert", stranger.caFile()};
    // 60 is curl's exit code for a server certificate it cannot verify. The URL is the one that
    // has just succeeded, so the CA file is what makes the difference.
    EXPECT_EQ(runCurl(emulator, untrusted).exitCode, 60);
}

TEST(EmulatorServer, ManagedHostsAnswerOnNineAddressesAndHitsAreCountedPerAddress)
{
    EmulatorProcess emulator;
    for (int last = 1; last <= 9; ++last) {
        std::string address = "127.0.0." + std::to_string(last);
        SCOPED_TRACE(address);
        CurlRequest account;
        account.url = emulator.url("account") + "/api/server_ok";
        account.options = {"--connect-to", "::" + address + ":"};
        EXPECT_EQ(signedCurl(emulator, account, appKeyPair(emulator)).status, 200);
        CurlRequest kwel;
        kwel.url = emulator.url("kwel") + "/api/config/member_privileges";
        kwel.options = account.options;
        // Addresses 1, 2, 3 and 4 get 2, 3, 1 and 2 requests, so neighbours differ and a hit
        // booked to the wrong address shows up.
        for (int repeat = 0; repeat < last % 3 + 1; ++repeat)
            EXPECT_EQ(runCurl(emulator, kwel).status, 200);
    }
    // The counts are read after all the traffic, so a request to a later address that raised an
    // earlier one's count would be noticed too.
    for (int last = 1; last <= 9; ++last) {
        std::string address = "127.0.0." + std::to_string(last);
        EXPECT_EQ(emulator.hits("account", address), 1) << address;
        EXPECT_EQ(emulator.hits("kwel", address), last % 3 + 1) << address;
    }

    // The other roles listen on 127.0.0.1 only.
    CurlRequest drive;
    drive.url = emulator.url("drive") + "/";
    drive.options = {"--connect-to", "::127.0.0.2:"};
    // 7 is curl's exit code for a connection that could not be made.
    EXPECT_EQ(runCurl(emulator, drive).exitCode, 7);

    emulator.clearHits();
    EXPECT_TRUE(emulator.hits("account").empty());
}

TEST(EmulatorServer, RecordsTheRawTargetHeaderLinesInOrderAndTheBody)
{
    EmulatorProcess emulator;
    // An escaped slash, a lower-case escape of a character that needs none, a plus and a double
    // slash: decoding or normalising the target would alter at least one of them and fail the
    // comparison below.
    const std::string target = "/zorvv6internet/infos.ads?q=a%2Fb&x=%7e+y//z";
    CurlRequest get;
    get.url = emulator.url("usageEvents") + target;
    // X-Second appears on both sides of X-First and Cookie appears twice, so a record that sorted,
    // merged or overwrote equal names would not match.
    get.headers = {"X-Second: 2", "X-First: 1", "X-Second: 3", "Cookie: zorv_sid=s1", "Cookie: zarovo=z2"};
    // The usage-event endpoint refuses a query without an event, and records it all the same.
    EXPECT_EQ(runCurl(emulator, get).status, 400);

    std::string binary = "\x01\x00\xff\xfe binary";
    binary += std::string(200 * 1024, 'b'); // large enough for curl to ask "Expect: 100-continue"
    CurlRequest chunked;
    chunked.method = "POST";
    chunked.url = emulator.url("usageEvents") + "/upload";
    chunked.body = binary;
    chunked.contentType = "application/octet-stream";
    // This makes curl send the body in chunks. The recorded body must equal the plain bytes, so
    // the chunk framing has to be gone while the header itself is kept.
    chunked.headers = {"Transfer-Encoding: chunked"};
    EXPECT_EQ(runCurl(emulator, chunked).status, 404);

    auto requests = emulator.requests("usageEvents");
    // The entries are indexed below, so a wrong count must stop the test. It also shows that
    // requests answered with 400 and 404 are recorded.
    ASSERT_EQ(requests.size(), 2u);
    const auto& first = requests[0];
    EXPECT_EQ(first.method, "GET");
    EXPECT_EQ(first.target, target);
    EXPECT_EQ(first.version, "HTTP/1.1");
    EXPECT_EQ(first.address, "127.0.0.1");
    EXPECT_FALSE(first.tls);
    // curl adds headers of its own, so the comparison is narrowed to the names this test sets, in
    // the order in which they were recorded.
    std::vector<std::pair<std::string, std::string>> sent;
    for (const auto& line : first.headers)
        if (line.first.rfind("X-", 0) == 0 || line.first == "Cookie")
            sent.push_back(line);
    std::vector<std::pair<std::string, std::string>> expected{
        {"X-Second", "2"}, {"X-First", "1"}, {"X-Second", "3"}, {"Cookie", "zorv_sid=s1"}, {"Cookie", "zarovo=z2"}};
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(first.body, "");

    const auto& second = requests[1];
    ASSERT_NE(second.header("Transfer-Encoding"), nullptr);
    EXPECT_EQ(second.body, binary);

    emulator.clearRequests();
    EXPECT_TRUE(emulator.requests().empty());
}

// A long run keeps only the most recent requests, as many as the setting says.
TEST(EmulatorServer, TheRequestRecordKeepsTheMostRecentRequests)
{
    EmulatorProcess emulator({}, {"--max-requests", "3"});
    for (int i = 1; i <= 5; ++i) {
        CurlRequest get;
        get.url = emulator.url("usageEvents") + "/r" + std::to_string(i);
        runCurl(emulator, get);
    }
    std::vector<std::string> targets;
    for (const auto& request : emulator.requests())
        targets.push_back(request.target);
    EXPECT_EQ(targets, (std::vector<std::string>{"/r3", "/r4", "/r5"}));
    // Hits are counted apart from the record: all five remain although two requests have been
    // dropped from it.
    EXPECT_EQ(emulator.hits("usageEvents", "127.0.0.1"), 5);
}

TEST(EmulatorServer, KeepsAConnectionAliveAcrossRequests)
{
    EmulatorProcess emulator;
    std::string url = emulator.url("ipList");
    // Both URLs go to one curl process, because a connection can be reused only within it. Each
    // URL takes its own -o, and -w prints the number of new connections per transfer: 1 for the
    // first, 0 for the second if the connection was kept.
    ToolResult result = runTool({"curl", "-sS", "--noproxy", "*", "--cacert", emulator.caFile(), "-o", "/dev/null",
                                 "-o", "/dev/null", "-w", "%{num_connects}\n", url, url});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "1\n0\n");
}
