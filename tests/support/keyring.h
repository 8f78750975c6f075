#ifndef TESTS_SUPPORT_KEYRING_H
#define TESTS_SUPPORT_KEYRING_H

#include "support/tempdir.h"

#include <sys/types.h>

#include <string>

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
        // No unlocked keyring and no one to ask for a password: every store is refused.
        Locked,
    };

    explicit PrivateKeyring(State state = State::Unlocked);
    ~PrivateKeyring();
    PrivateKeyring(const PrivateKeyring&) = delete;
    PrivateKeyring& operator=(const PrivateKeyring&) = delete;

    bool ok() const { return m_ok; }
    const std::string& busAddress() const { return m_busAddress; }
    // "DBUS_SESSION_BUS_ADDRESS=... " to put before a shell command.
    std::string shellEnvironment() const;

private:
    bool waitForSecretService() const;

    TempDir m_dir;
    std::string m_busAddress;
    pid_t m_busPid = -1;
    pid_t m_keyringPid = -1;
    bool m_ok = false;
};

} // namespace testsupport

#endif
