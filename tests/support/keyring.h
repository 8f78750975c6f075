#ifndef TESTS_SUPPORT_KEYRING_H
#define TESTS_SUPPORT_KEYRING_H

#include "support/tempdir.h"

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// A private D-Bus session bus with a gnome-keyring on it that serves the Secret Service, for one test. The
// keyring's files live in a temporary folder; both daemons stop at destruction, and with the test program
// however it ends. Start failures are reported as test failures (ok() then says false).
//
// Programs that use the keyring must run as child processes (shellEnvironment()): the keyring library binds
// to the bus once per process and ends its process when that bus goes away.
class PrivateKeyring {
public:
    enum class State {
        // A login keyring unlocked with a password: stores and reads answer.
        Unlocked,
        // No unlocked keyring and no one to ask for a password: every store is refused. A login keyring that
        // an earlier Unlocked daemon made stays on disk, locked.
        Locked,
        // The Secret Service holds its name on the bus but answers nothing (its daemon is stopped).
        NeverAnswers,
    };

    explicit PrivateKeyring(State state = State::Unlocked);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    // Stops the keyring daemon and starts a new one in `state` on the same bus and files, as a desktop does
    // across a log-out.
    void restart(State state);
    // A NeverAnswers keyring answers again, and answers what it was asked meanwhile.
    void resume();

    bool ok() const { return m_ok; }
    const std::string& busAddress() const { return m_busAddress; }
    // "DBUS_SESSION_BUS_ADDRESS=... " to put before a shell command.
    std::string shellEnvironment() const;

private:
    void startKeyring(State state);
    bool waitForSecretService() const;
    // Until the default collection is there and unlocked: gnome-keyring takes its name before it has made
    // and unlocked the login keyring.
    bool waitForUnlockedCollection() const;
    bool waitFor(const std::string& dbusSendArguments, const std::string& answer, bool present) const;

    TempDir m_dir;
    std::vector<std::string> m_environment;
    std::string m_busAddress;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
    bool m_ok = false;
};

} // namespace testsupport

#endif
