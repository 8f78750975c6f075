// Where the stored session lives: the keyring when one answers, the file form only without one, memory
// when the keyring refuses. Keyring runs are child processes (the keyring library binds to one bus per
// process); the rest runs in this process with no bus at all.

#include "app/core/app_data_fixture.h"
#include "core/platform/keyring_session_store.h"
#include "core/preference/preference_const.h"
#include "core/preference/preference_helper.h"
#include "core/session/file_session_store.h"
#include "core/session/stored_session.h"
#include "support/keyring.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

using testsupport::PrivateKeyring;
using testsupport::ScopedEnv;
using testsupport::shellQuote;

namespace {

const std::string SESSION_A = R"({"access_id":"a","secret_key":"s","zorv_id":"z","user_id":"1"})";
const std::string SESSION_B = R"({"access_id":"b","secret_key":"t","zorv_id":"y","user_id":"2"})";

// No session bus can be found, here or in the children, unless a test hands one over.
class StoredSessionTest : public AppDataFixture {
protected:
    StoredSessionTest() : noBus("DBUS_SESSION_BUS_ADDRESS", nullptr), runtime("XDG_RUNTIME_DIR", home.file("run")) {}

    bool fileHoldsSession()
    {
        if (!QFileInfo::exists(QString::fromStdString(preferenceFile()))) {
            return false;
        }
        const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(preferenceText())).object();
        return object.contains(PreferenceConst::PREFKEY_SESSION);
    }

    // Runs the probe with this test's data folder and deployment, on `keyring`'s bus when given; its
    // warnings go to `warnings`.
    std::string probe(const std::string& arguments, const PrivateKeyring* keyring = nullptr,
                      std::string* warnings = nullptr)
    {
        const std::string errors = home.file("probe-errors");
        const std::string command = std::string("OSTREL_DEPLOYMENT=") + shellQuote(deploymentPath()) + " " +
            (keyring ? keyring->shellEnvironment() : std::string()) + APP_CORE_PROBE_PATH " " + arguments + " 2>" +
            shellQuote(errors);
        const testsupport::ShellResult result = testsupport::runShell(command);
        EXPECT_EQ(0, result.exitCode) << arguments;
        if (warnings) {
            *warnings = testsupport::readFile(errors);
        }
        PreferenceHelper::forgetCache();
        return result.output;
    }

    ScopedEnv noBus;
    ScopedEnv runtime;
};

TEST_F(StoredSessionTest, WithoutABusTheSessionIsScrambledInAPrivateFile)
{
    StoredSession stored(std::make_unique<KeyringSessionStore>(), std::make_unique<FileSessionStore>());
    EXPECT_EQ("", stored.load());
    stored.save(SESSION_A);
    EXPECT_TRUE(fileHoldsSession());
    EXPECT_EQ(std::string::npos, preferenceText().find("zorv_id"));
    EXPECT_EQ(OWNER_READ_WRITE, permissionsOf(preferenceFile()));
    EXPECT_EQ(OWNER_ONLY, permissionsOf(sessionsFolder()));

    // The next run finds it.
    PreferenceHelper::forgetCache();
    StoredSession nextRun(std::make_unique<KeyringSessionStore>(), std::make_unique<FileSessionStore>());
    EXPECT_EQ(SESSION_A, nextRun.load());
    nextRun.remove();
    EXPECT_FALSE(fileHoldsSession());
    EXPECT_EQ("", nextRun.load());
}

TEST_F(StoredSessionTest, WithoutABusOrAKeyTheSessionLastsOneRun)
{
    useKey(nullptr);
    {
        StoredSession stored(std::make_unique<KeyringSessionStore>(), std::make_unique<FileSessionStore>());
        stored.save(SESSION_A);
        EXPECT_EQ(SESSION_A, stored.load());
        EXPECT_FALSE(fileHoldsSession());
        stored.remove();
        EXPECT_EQ("", stored.load());
        stored.save(SESSION_B);
    }
    StoredSession nextRun(std::make_unique<KeyringSessionStore>(), std::make_unique<FileSessionStore>());
    EXPECT_EQ("", nextRun.load());
}

TEST_F(StoredSessionTest, AnAnsweringKeyringHoldsTheSessionAndTheFileNone)
{
    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ok());
    EXPECT_EQ(SESSION_A, probe("session save-load " + shellQuote(SESSION_A), &keyring));
    EXPECT_FALSE(fileHoldsSession());
    EXPECT_EQ("0 " + SESSION_A, probe("keyring load", &keyring));
    EXPECT_EQ(SESSION_A, probe("session load", &keyring));

    probe("session remove", &keyring);
    EXPECT_EQ("1 ", probe("keyring load", &keyring));
    EXPECT_EQ("", probe("session load", &keyring));
}

TEST_F(StoredSessionTest, ASessionFromTheFileMovesIntoTheKeyringOnceOneAnswers)
{
    probe("session save " + shellQuote(SESSION_A));
    ASSERT_TRUE(fileHoldsSession());
    EXPECT_EQ("2 ", probe("keyring load"));

    PrivateKeyring keyring;
    ASSERT_TRUE(keyring.ok());
    EXPECT_EQ(SESSION_A, probe("session load", &keyring));
    EXPECT_FALSE(fileHoldsSession());
    EXPECT_EQ("0 " + SESSION_A, probe("keyring load", &keyring));
}

TEST_F(StoredSessionTest, ARefusingKeyringKeepsTheSessionInMemoryAndNeverInTheFile)
{
    // An older session from a run without a keyring must not come back in place of the new one.
    probe("session save " + shellQuote(SESSION_A));
    ASSERT_TRUE(fileHoldsSession());

    PrivateKeyring locked(PrivateKeyring::State::Locked);
    ASSERT_TRUE(locked.ok());
    std::string warnings;
    EXPECT_EQ(SESSION_B,
              probe("session save-load " + shellQuote(SESSION_A) + " " + shellQuote(SESSION_B), &locked, &warnings));
    EXPECT_FALSE(fileHoldsSession());
    const std::string warning = "the session is kept for this run only";
    ASSERT_NE(std::string::npos, warnings.find(warning)) << warnings;
    EXPECT_EQ(std::string::npos, warnings.find(warning, warnings.find(warning) + 1)) << "one warning";
    EXPECT_EQ(std::string::npos, warnings.find("zorv_id")) << warnings;

    EXPECT_EQ("", probe("session load", &locked));
}

} // namespace
