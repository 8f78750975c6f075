// The launcher: emulators start on free ports side by side, write a deployment file that points at
// themselves, and stop with their owner (or when their standard input closes).

#include "emulator/independent_client.h"
#include "support/emulator.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <signal.h>

using namespace emulatortest;
using testsupport::EmulatorProcess;

// Both emulators stay alive for the whole test, so a fixed port would make them collide. The
// deployment file of the first is then compared with the addresses that its process object
// reports.
TEST(EmulatorLauncher, TwoEmulatorsRunSideBySideWithDeploymentsPointingAtThemselves)
{
    EmulatorProcess first;
    EmulatorProcess second;
    EXPECT_NE(first.port("account"), second.port("account"));
    EXPECT_NE(first.controlPort(), second.controlPort());

    QJsonObject deployment = first.deployment();
    QJsonObject servers = deployment.value("servers").toObject();
    // Each role must be listed under the same name and with the same address as the process object
    // gives. The HTTP-DNS service and the address list are checked separately because they have
    // their own places in the file.
    for (const char* role : {"account", "kwel", "kwelI18n", "drive", "notice", "pdfPrivilege", "vasPrivilege",
                             "onlineSecurity", "openApi", "usageEvents"})
        EXPECT_EQ(servers.value(role).toString().toStdString(), first.url(role)) << role;
    // The two schemes differ by role: usage events go over plain HTTP, the account server over
    // TLS.
    EXPECT_EQ(servers.value("usageEvents").toString().left(7), "http://");
    EXPECT_EQ(servers.value("account").toString().left(8), "https://");
    EXPECT_EQ(deployment.value("httpDns").toObject().value("url").toString().toStdString(), first.url("httpDns"));
    EXPECT_EQ(deployment.value("ipListUrl").toString().toStdString(), first.url("ipList"));
    EXPECT_EQ(deployment.value("managedHosts").toObject().value("account").toString(), "account.kwel.localhost");
    // The extra parentheses keep the commas of the list from being read as separate macro
    // arguments.
    EXPECT_EQ(deployment.value("fallbackIps").toArray(),
              (QJsonArray{"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6", "127.0.0.7"}));
    EXPECT_EQ(deployment.value("caFile").toString().toStdString(), first.caFile());
    EXPECT_TRUE(std::filesystem::exists(first.caFile()));
    EXPECT_FALSE(deployment.value("appKeyPair").toObject().value("secretKey").toString().isEmpty());
    const QJsonObject app = deployment.value("app").toObject();
    EXPECT_EQ(app.value("accountWeb").toString().toStdString(), first.url("account"));
    // The drive's home address ends in a slash that the role's base address does not have.
    EXPECT_EQ(app.value("driveHome").toString().toStdString(), first.url("drive") + "/");
    EXPECT_EQ(app.value("preferenceKey").toString().size(), 25);
    EXPECT_EQ(app.value("qrAccessId").toString(), "804391527");
    EXPECT_EQ(deployment.value("statistics").toObject().value("token").toString(), "7c2f90ae61b3d0f4");
    // It carries secrets.
    auto permissions = std::filesystem::status(first.deploymentPath()).permissions();
    // Just the bit that lets other users read is tested here, not the full set of permissions.
    EXPECT_EQ(permissions & std::filesystem::perms::others_read, std::filesystem::perms::none);

    CurlRequest request;
    request.url = second.url("ipList");
    // The second emulator must still serve while the first one runs, so this request goes to it
    // with its own certificate file.
    EXPECT_EQ(runCurl(second, request).status, 200);
}

// The process id and the state folder are copied out of the inner block, because the object that
// knows them is gone when they are checked.
TEST(EmulatorLauncher, StopsWithItsOwnerAndLeavesNothingBehind)
{
    pid_t pid;
    std::string stateDir;
    {
        EmulatorProcess emulator;
        pid = emulator.pid();
        stateDir = emulator.stateDir();
        // Signal 0 delivers nothing and just reports whether the process exists. This first check
        // proves that the later failure comes from the stop and not from a process that never ran.
        ASSERT_EQ(::kill(pid, 0), 0);
    }
    // A process that has ended but has not been waited for still counts as existing. ESRCH
    // therefore shows that the owner's destructor both stopped the emulator and collected it.
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
    EXPECT_FALSE(std::filesystem::exists(stateDir));
}

// Runs the emulator directly, without the process object, so that closed input is what ends it.
// The process id in the folder name keeps test runs that overlap from sharing state.
TEST(EmulatorLauncher, StopsWhenItsStandardInputCloses)
{
    std::string stateDir =
        std::filesystem::temp_directory_path() / ("kwel-emulator-stdin-" + std::to_string(::getpid()));
    // runTool hands over an empty pipe that closes at once.
    ToolResult result = runTool({OSTREL_EMULATOR_PATH, "--state-dir", stateDir}, "");
    // The folder is removed before the checks, so it is gone whatever they find.
    std::filesystem::remove_all(stateDir);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // Searching backwards from position 0 can match only at the start, so the ready line must be
    // the first thing printed.
    EXPECT_EQ(result.out.rfind("listening {", 0), 0u) << result.out;
}

TEST(EmulatorLauncher, ReportsAFixtureThatDoesNotLoad)
{
    std::string fixture =
        std::filesystem::temp_directory_path() / ("bad-fixture-" + std::to_string(::getpid()) + ".json");
    // The text is valid JSON but the key pair lacks its secret, so loading has to fail on content,
    // not on syntax. The unnamed stream closes at the end of this statement, which puts the text
    // on disk before the emulator starts.
    std::ofstream(fixture) << R"({"appKeyPair": {"accessId": "a"}})";
    // The braces matter: with parentheses this would declare a variable called fixture instead of
    // passing the path.
    EXPECT_THROW(EmulatorProcess{fixture}, std::runtime_error);
    std::filesystem::remove(fixture);
}

// The control port is open to every local user, so it answers only requests with the token that the emulator
// keeps in its state folder for its owner alone.
TEST(EmulatorLauncher, TheControlInterfaceWantsTheTokenFromTheStateFolder)
{
    EmulatorProcess emulator;
    const std::string tokenFile = emulator.stateDir() + "/control-token";
    // The mask drops the special bits, and the comparison is exact: the file must be readable and
    // writable by its owner and have no other permission.
    EXPECT_EQ(std::filesystem::status(tokenFile).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(emulator.controlToken().size(), 32u);

    const std::string hits = "http://127.0.0.1:" + std::to_string(emulator.controlPort()) + "/hits";
    // The wrong tokens are chosen to be near misses: one has the right length with other
    // characters, one is the right token without "Bearer", and one is its first 31 characters of
    // 32. A comparison that stopped at the shorter length would let the last one through.
    const struct {
        const char* name;
        std::vector<std::string> headers;
        int status;
    } cases[] = {
        {"no token", {}, 401},
        {"another token", {"Authorization: Bearer " + std::string(32, '0')}, 401},
        {"the token without its scheme", {"Authorization: " + emulator.controlToken()}, 401},
        {"a prefix of the token", {"Authorization: Bearer " + emulator.controlToken().substr(0, 31)}, 401},
        {"the token", {"Authorization: Bearer " + emulator.controlToken()}, 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CurlRequest request;
        request.url = hits;
        request.headers = c.headers;
        const CurlReply reply = runCurl(emulator, request);
        EXPECT_EQ(reply.status, c.status);
        // Checks both directions: the accepted request must get the hit list, and a refused one
        // must not carry it.
        EXPECT_EQ(reply.json().contains("hits"), c.status == 200) << reply.body;
    }
    // Nothing a refused request asked for happens.
    CurlRequest fault;
    fault.method = "POST";
    fault.url = "http://127.0.0.1:" + std::to_string(emulator.controlPort()) + "/faults";
    fault.body = R"({"role": "drive", "path": "/", "action": "html"})";
    fault.contentType = "application/json";
    EXPECT_EQ(runCurl(emulator, fault).status, 401);
    // The status alone would not show whether the fault was stored before the refusal, so the list
    // is read back and must be empty.
    EXPECT_TRUE(emulator.control("GET", "/faults").value("faults").toArray().isEmpty());
}

// The demo's fixture is the default one with more files of Ada's, so that the demo signs in as the README says.
TEST(EmulatorLauncher, TheDemoFixtureIsTheDefaultOneWithMoreFiles)
{
    // Reads from the source tree. A file that is missing or is not an object gives an empty object
    // instead of an error.
    auto read = [](const char* name) {
        std::ifstream file(std::string(OSTREL_SOURCE_DIR) + "/emulator/fixtures/" + name);
        std::stringstream text;
        text << file.rdbuf();
        return QJsonDocument::fromJson(QByteArray::fromStdString(text.str())).object();
    };
    QJsonObject demo = read("demo.json");
    QJsonObject fixture = read("default.json");
    // Two unreadable files would compare as equal, so the default fixture must have content first.
    ASSERT_FALSE(fixture.isEmpty());
    // take removes the file list from each object, which lets the comparison below cover
    // everything else in one step.
    const QJsonArray demoFiles = demo.take("cloudFiles").toArray();
    const QJsonArray defaultFiles = fixture.take("cloudFiles").toArray();
    EXPECT_EQ(fixture, demo);
    // Stops the test if the demo has no extra files. It also keeps the indexes of the loop below
    // inside both lists.
    ASSERT_GT(demoFiles.size(), defaultFiles.size());
    // The default files must come first and in the same order, with the additional ones behind
    // them.
    for (qsizetype i = 0; i < defaultFiles.size(); ++i)
        EXPECT_EQ(defaultFiles.at(i), demoFiles.at(i)) << i;
    double largest = 0;
    for (const QJsonValue& file : demoFiles) {
        EXPECT_EQ("100001", file.toObject().value("userid").toString());
        largest = std::max(largest, file.toObject().value("size").toDouble());
    }
    // At least one demo file must reach 100 MiB, that is 104857600 bytes.
    EXPECT_GE(largest, 100.0 * 1024 * 1024);
}
