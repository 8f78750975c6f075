/*
 * Runs a private D-Bus session bus and a gnome-keyring daemon on it, both as child processes with
 * their files in a folder of the test. The bus starts first because the keyring needs the address
 * it prints. Readiness is found by polling with dbus-send, and only then is the requested state
 * put in place. Teardown goes the other way round, keyring before bus.
 */
#include "support/keyring.h"
#include "support/shell.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace testsupport {

namespace {

// Ends and reaps the child, then sets the caller's pid to -1 so that a second call does nothing.
// The check matters because kill() with -1 would signal every process the user may signal.
void stopProcess(pid_t& pid)
{
    if (pid <= 0) {
        return;
    }
    // A stopped process takes its SIGTERM only once it runs again.
    kill(pid, SIGCONT);
    kill(pid, SIGTERM);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
}

// The first line the bus writes, its address; bounded by the daemon's own start-up or exit.
std::string readLine(int fd)
{
    std::string line;
    char c = 0;
    while (read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

const std::vector<std::string> UNSET = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};

} // namespace

PrivateKeyring::PrivateKeyring(State state)
{
    const std::string runtime = m_dir.file("run");
    // A runtime directory has to be accessible to its owner alone.
    mkdir(runtime.c_str(), 0700);
    // The daemons' files stay in the test's folder; without a display nothing can prompt for a password, so
    // a locked keyring refuses at once.
    m_environment = {"HOME=" + m_dir.path(), "XDG_DATA_HOME=" + m_dir.file("data"),
                     "XDG_CONFIG_HOME=" + m_dir.file("config"), "XDG_RUNTIME_DIR=" + runtime};

    int addressPipe[2];
    if (pipe2(addressPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    // With --nofork the spawned pid stays the daemon's own, so stopProcess() reaches the bus
    // itself.
    m_busPid = spawnChild({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:path=" + m_dir.file("bus")},
                          m_environment, UNSET, -1, addressPipe[1]);
    // The parent's copy of the write end must go before the read, or a daemon that dies early
    // would never cause an end of file and readLine() would block.
    close(addressPipe[1]);
    m_busAddress = readLine(addressPipe[0]);
    close(addressPipe[0]);
    if (m_busPid < 0 || m_busAddress.empty()) {
        ADD_FAILURE() << "dbus-daemon did not start";
        return;
    }
    startKeyring(state);
}

// Waits until the old daemon's name is gone, because the check in startKeyring() could otherwise
// take the old owner for the new one.
void PrivateKeyring::restart(State state)
{
    stopProcess(m_keyringPid);
    // The bus hands the name on once the old owner has gone.
    waitFor("--dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets",
            "boolean true", false);
    startKeyring(state);
}

// Undoes the SIGSTOP of State::NeverAnswers; a daemon that is already running is not disturbed.
void PrivateKeyring::resume()
{
    if (m_keyringPid > 0) {
        kill(m_keyringPid, SIGCONT);
    }
}

void PrivateKeyring::startKeyring(State state)
{
    std::vector<std::string> withBus = m_environment;
    withBus.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    int passwordPipe[2];
    if (pipe2(passwordPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        m_ok = false;
        return;
    }
    // NeverAnswers also starts unlocked: the daemon comes up fully and is frozen afterwards.
    const bool unlock = state != State::Locked;
    std::vector<std::string> keyring = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (unlock) {
        keyring.insert(keyring.begin() + 1, "--unlock");
    }
    m_keyringPid = spawnChild(keyring, withBus, UNSET, passwordPipe[0], -1);
    close(passwordPipe[0]);
    if (unlock) {
        const char password[] = "test-keyring";
        // The size less one leaves out the terminating null, so 12 of the array's 13 bytes are
        // sent.
        if (write(passwordPipe[1], password, sizeof password - 1) < 0) {
            ADD_FAILURE() << "cannot hand gnome-keyring its password";
        }
    }
    // The daemon reads its password up to the end of file, which this close provides.
    close(passwordPipe[1]);
    // A failed spawn skips the waits. A locked keyring skips the collection check, which could
    // only run into its time limit.
    m_ok = m_keyringPid > 0 && waitForSecretService() && (!unlock || waitForUnlockedCollection());
    if (!m_ok) {
        ADD_FAILURE() << "gnome-keyring did not serve an unlocked keyring on the bus";
        return;
    }
    if (state == State::NeverAnswers) {
        // Freezing comes last because the checks above need answers. The stopped process keeps its
        // bus name, so calls still reach it but get no reply.
        kill(m_keyringPid, SIGSTOP);
    }
}

PrivateKeyring::~PrivateKeyring()
{
    stopProcess(m_keyringPid);
    stopProcess(m_busPid);
}

// The trailing space lets a command follow directly.
std::string PrivateKeyring::shellEnvironment() const
{
    return "DBUS_SESSION_BUS_ADDRESS=" + shellQuote(m_busAddress) + " ";
}

bool PrivateKeyring::waitForSecretService() const
{
    return waitFor("--dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets",
                   "boolean true", true);
}

bool PrivateKeyring::waitForUnlockedCollection() const
{
    // The alias is checked first: while no default collection exists, ReadAlias answers "/", which
    // lacks the expected path. Only then can its Locked property be read.
    const std::string service = "--dest=org.freedesktop.secrets ";
    return waitFor(service + "/org/freedesktop/secrets org.freedesktop.Secret.Service.ReadAlias string:default",
                   "/org/freedesktop/secrets/collection/", true) &&
        waitFor(service +
                    "/org/freedesktop/secrets/aliases/default org.freedesktop.DBus.Properties.Get"
                    " string:org.freedesktop.Secret.Collection string:Locked",
                "boolean false", true);
}

// Repeats the query until the answer's presence in the output equals `present`; with false, a
// command that prints something else also counts. 1500 attempts with 20 ms pauses give at least 30
// seconds before it returns false.
bool PrivateKeyring::waitFor(const std::string& dbusSendArguments, const std::string& answer, bool present) const
{
    const std::string ask = "dbus-send --bus=" + shellQuote(m_busAddress) + " --print-reply " + dbusSendArguments;
    for (int attempt = 0; attempt < 1500; ++attempt) {
        if ((runShell(ask).output.find(answer) != std::string::npos) == present) {
            return true;
        }
        usleep(20 * 1000);
    }
    return false;
}

} // namespace testsupport
