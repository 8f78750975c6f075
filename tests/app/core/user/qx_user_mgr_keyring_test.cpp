// The user manager with a desktop keyring on a private bus, in child processes (the keyring library binds to one
// bus per process): a keyring that never answers holds up no call of the GUI thread, and the start goes on
// without it after 2 s; a session that it finds later is still taken unless a sign-in has started; a sign-out
// while the keyring is locked is carried out at the next start instead of being undone.

#include "app/core/app_data_fixture.h"
#include "support/emulator.h"
#include "support/keyring.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <regex>

using testsupport::PrivateKeyring;
using testsupport::ScopedEnv;
using testsupport::shellQuote;

namespace {

const std::string SESSION = R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":"100001"})";

// The number after "<key>=" in a probe's output; -1 when it is missing.
long long valueOf(const std::string& output, const std::string& key)
{
    std::smatch found;
    if (!std::regex_search(output, found, std::regex("(^|[ \n])" + key + "=(-?[0-9]+)")))
        return -1;
    return std::stoll(found[2]);
}

// The probe's user-manager commands, running while the test reads what they print line by line.
class ProbeRun {
public:
    ProbeRun(const std::vector<std::string>& arguments, const std::vector<std::string>& environment)
    {
        int pipe[2];
        if (pipe2(pipe, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "pipe";
            return;
        }
        std::vector<std::string> command = {APP_CORE_PROBE_PATH, "usermgr"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        m_pid = testsupport::spawnChild(command, environment, {}, -1, pipe[1]);
        close(pipe[1]);
        m_output = fdopen(pipe[0], "r");
    }
    ~ProbeRun()
    {
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
        if (m_output)
            fclose(m_output);
    }
    ProbeRun(const ProbeRun&) = delete;
    ProbeRun& operator=(const ProbeRun&) = delete;

    // The next line, "" once the probe has ended.
    std::string line()
    {
        char buffer[512];
        if (!m_output || !fgets(buffer, sizeof buffer, m_output))
            return std::string();
        std::string text(buffer);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }
    // Every line from here to the end.
    std::string rest()
    {
        std::string text;
        for (std::string next = line(); !next.empty(); next = line())
            text += next + "\n";
        return text;
    }

private:
    pid_t m_pid = -1;
    FILE* m_output = nullptr;
};

// No session bus, here or in the children, unless a test hands one over; an emulator for the sign-ins.
class UserMgrKeyringTest : public AppDataFixture {
protected:
    UserMgrKeyringTest() : noBus("DBUS_SESSION_BUS_ADDRESS", nullptr), runtime("XDG_RUNTIME_DIR", home.file("run")) {}

    std::vector<std::string> environment(const PrivateKeyring& keyring) const
    {
        return {"OSTREL_DEPLOYMENT=" + emulator.deploymentPath(), "DBUS_SESSION_BUS_ADDRESS=" + keyring.busAddress()};
    }
    std::string coreProbe(const std::string& arguments, const PrivateKeyring& keyring)
    {
        const testsupport::ShellResult result =
            testsupport::runShell("OSTREL_DEPLOYMENT=" + shellQuote(emulator.deploymentPath()) + " " +
                                  keyring.shellEnvironment() + APP_CORE_PROBE_PATH " " + arguments);
        EXPECT_EQ(0, result.exitCode) << arguments;
        return result.output;
    }
    std::string ticket()
    {
        return emulator.addTicket(QJsonObject{{"userids", QJsonArray{"100001"}}})
            .value("ssid")
            .toString()
            .toStdString();
    }

    testsupport::EmulatorProcess emulator;
    ScopedEnv noBus;
    ScopedEnv runtime;
};

TEST_F(UserMgrKeyringTest, AKeyringThatNeverAnswersHoldsUpNoCallOfTheGuiThread)
{
    PrivateKeyring keyring(PrivateKeyring::State::NeverAnswers);
    ASSERT_TRUE(keyring.ok());
    ProbeRun probe({"stalled", ticket()}, environment(keyring));
    const std::string output = probe.rest();
    // The keyring's own wait is 20 s; each of these calls is bounded well inside it.
    EXPECT_LT(valueOf(output, "restore"), 2000) << output;
    EXPECT_LT(valueOf(output, "getSession"), 2000) << output;
    EXPECT_LT(valueOf(output, "logout"), 2000) << output;
    EXPECT_EQ(1, valueOf(output, "signedin")) << output;
    // The start went on without the keyring: the login window's notice.
    EXPECT_EQ(7, valueOf(output, "notice")) << output;
}

TEST_F(UserMgrKeyringTest, ASessionFoundLateIsTakenUnlessASignInHasStarted)
{
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ok());
    coreProbe("session save " + shellQuote(SESSION), keyring);

    for (const bool signInFirst : {false, true}) {
        SCOPED_TRACE(signInFirst ? "a sign-in started" : "no sign-in");
        keyring.restart(PrivateKeyring::State::NeverAnswers);
        ASSERT_TRUE(keyring.ok());
        std::vector<std::string> arguments = {"restore"};
        if (signInFirst)
            arguments.push_back("ssid-nobody");
        ProbeRun probe(arguments, environment(keyring));
        // The start does not wait for the keyring: the login window's notice.
        EXPECT_EQ("notice 7", probe.line());
        if (signInFirst) {
            EXPECT_EQ("signin 0", probe.line());
        }
        keyring.resume();
        const std::string rest = probe.rest();
        if (signInFirst) {
            EXPECT_EQ("notice 3\nsignedin=0\n", rest);
        } else {
            EXPECT_EQ("notice 1\nsignedin=1\n", rest);
        }
    }
}

TEST_F(UserMgrKeyringTest, ASignOutWhileTheKeyringIsLockedIsCarriedOutAtTheNextStart)
{
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ok());
    coreProbe("session save " + shellQuote(SESSION), keyring);

    // Locked, the keyring refuses the new session and answers the removal of the old one as done.
    keyring.restart(PrivateKeyring::State::Locked);
    ASSERT_TRUE(keyring.ok());
    ProbeRun signOut({"signin-logout", ticket()}, environment(keyring));
    EXPECT_EQ("signedin=1 mark=1\n", signOut.rest());

    keyring.restart(PrivateKeyring::State::Unlocked);
    ASSERT_TRUE(keyring.ok());
    EXPECT_EQ("0 " + SESSION, coreProbe("keyring load", keyring)) << "the locked keyring kept the session";
    ProbeRun nextStart({"restore"}, environment(keyring));
    EXPECT_EQ("notice 7\nsignedin=0\n", nextStart.rest());
    EXPECT_EQ("1 ", coreProbe("keyring load", keyring));
}

} // namespace
