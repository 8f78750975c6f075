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

void stopProcess(pid_t& pid)
{
    if (pid <= 0) {
        return;
    }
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

} // namespace

PrivateKeyring::PrivateKeyring(State state)
{
    const std::string runtime = m_dir.file("run");
    mkdir(runtime.c_str(), 0700);
    // The daemons' files stay in the test's folder; without a display nothing can prompt for a password, so
    // a locked keyring refuses at once.
    const std::vector<std::string> environment = {"HOME=" + m_dir.path(), "XDG_DATA_HOME=" + m_dir.file("data"),
                                                  "XDG_CONFIG_HOME=" + m_dir.file("config"),
                                                  "XDG_RUNTIME_DIR=" + runtime};
    const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS"};

    int addressPipe[2];
    if (pipe2(addressPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    m_busPid = spawnChild({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                           "--address=unix:path=" + m_dir.file("bus")},
                          environment, unset, -1, addressPipe[1]);
    close(addressPipe[1]);
    m_busAddress = readLine(addressPipe[0]);
    close(addressPipe[0]);
    if (m_busPid < 0 || m_busAddress.empty()) {
        ADD_FAILURE() << "dbus-daemon did not start";
        return;
    }

    std::vector<std::string> withBus = environment;
    withBus.push_back("DBUS_SESSION_BUS_ADDRESS=" + m_busAddress);
    int passwordPipe[2];
    if (pipe2(passwordPipe, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return;
    }
    std::vector<std::string> keyring = {"gnome-keyring-daemon", "--foreground", "--components=secrets"};
    if (state == State::Unlocked) {
        keyring.insert(keyring.begin() + 1, "--unlock");
    }
    m_keyringPid = spawnChild(keyring, withBus, unset, passwordPipe[0], -1);
    close(passwordPipe[0]);
    if (state == State::Unlocked) {
        const char password[] = "test-keyring";
        if (write(passwordPipe[1], password, sizeof password - 1) < 0) {
            ADD_FAILURE() << "cannot hand gnome-keyring its password";
        }
    }
    close(passwordPipe[1]);
    m_ok = m_keyringPid > 0 && waitForSecretService();
    if (!m_ok) {
        ADD_FAILURE() << "gnome-keyring did not take its name on the bus";
    }
}

PrivateKeyring::~PrivateKeyring()
{
    stopProcess(m_keyringPid);
    stopProcess(m_busPid);
}

std::string PrivateKeyring::shellEnvironment() const
{
    return "DBUS_SESSION_BUS_ADDRESS=" + shellQuote(m_busAddress) + " ";
}

bool PrivateKeyring::waitForSecretService() const
{
    const std::string ask = "dbus-send --bus=" + shellQuote(m_busAddress) +
        " --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner"
        " string:org.freedesktop.secrets";
    for (int attempt = 0; attempt < 1500; ++attempt) {
        if (runShell(ask).output.find("boolean true") != std::string::npos) {
            return true;
        }
        usleep(20 * 1000);
    }
    return false;
}

} // namespace testsupport
