#include "support/webtesthome.h"

#include "support/shell.h"

#include <QDir>

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace testsupport {

namespace {

void runCertutil(const std::string& arguments)
{
    const ShellResult result = runShell("certutil " + arguments + " 2>&1");
    if (result.exitCode != 0)
        throw std::runtime_error("certutil " + arguments + " failed: " + result.output);
}

} // namespace

bool useTestDisplay(std::string& error)
{
    const char* display = std::getenv("DISPLAY");
    if (display && *display)
        return true;
    const char* file = std::getenv("OSTREL_TEST_DISPLAY_FILE");
    std::string name;
    if (file && *file)
        std::getline(std::ifstream(file), name);
    if (name.empty()) {
        error = "no display: run the GUI tests through ctest, which starts Xvfb, or under xvfb-run -a";
        return false;
    }
    setenv("DISPLAY", name.c_str(), 1);
    return true;
}

WebTestHome::WebTestHome(const std::vector<std::string>& caFiles)
{
    const std::string home = m_dir.path();
    for (const char* folder : {"/.pki/nssdb", "/.local/share", "/.config", "/.cache", "/runtime"})
        QDir().mkpath(QString::fromStdString(home + folder));
    // Qt insists that the runtime folder is the user's alone.
    ::chmod((home + "/runtime").c_str(), 0700);
    set("HOME", home);
    set("XDG_DATA_HOME", home + "/.local/share");
    set("XDG_CONFIG_HOME", home + "/.config");
    set("XDG_CACHE_HOME", home + "/.cache");
    set("XDG_RUNTIME_DIR", home + "/runtime");
    // No GL driver at all: Xvfb has no GPU, and Mesa's software driver, unloaded before exit, leaves leaks that
    // no LeakSanitizer suppression can name. Qt draws without a GL integration, its Quick scenes (the web
    // views) in software, and Chromium composites without a GPU.
    set("QT_XCB_GL_INTEGRATION", "none");
    set("QT_QUICK_BACKEND", "software");
    set("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    if (::geteuid() == 0)
        set("QTWEBENGINE_DISABLE_SANDBOX", "1");

    const std::string database = shellQuote("sql:" + home + "/.pki/nssdb");
    runCertutil("-N -d " + database + " --empty-password");
    for (size_t i = 0; i < caFiles.size(); ++i)
        runCertutil("-A -d " + database + " -n " + shellQuote("test CA " + std::to_string(i + 1)) + " -t C,, -i " +
                    shellQuote(caFiles[i]));
}

WebTestHome::~WebTestHome() = default;

void WebTestHome::set(const char* name, const std::string& value)
{
    m_environment.push_back(std::make_unique<ScopedEnv>(name, value));
}

} // namespace testsupport
