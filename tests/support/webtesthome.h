#ifndef TESTS_SUPPORT_WEBTESTHOME_H
#define TESTS_SUPPORT_WEBTESTHOME_H

// What a test program needs before it starts Qt WebEngine (Chromium in process): a display, and a private
// home in which Chromium trusts the test CAs.

#include "support/scopedenv.h"
#include "support/tempdir.h"

#include <memory>
#include <string>
#include <vector>

namespace testsupport {

// Points DISPLAY at the X server of the ctest run (the "xvfb" fixture writes it to the file named by
// OSTREL_TEST_DISPLAY_FILE) when none is set. False, with `error` saying what to do, when there is no display.
bool useTestDisplay(std::string& error);

// A temporary HOME for Chromium: HOME and the XDG folders point into it, and its NSS database
// (~/.pki/nssdb, made with certutil) trusts each of `caFiles` to identify TLS servers. Certificates are
// checked as always; they are trusted, never waved through. It also keeps Qt and Chromium from loading any GL
// driver (QT_XCB_GL_INTEGRATION=none, QT_QUICK_BACKEND=software, QTWEBENGINE_CHROMIUM_FLAGS="--disable-gpu")
// and, only when the effective user id is 0, sets QTWEBENGINE_DISABLE_SANDBOX=1, since Chromium's sandbox
// refuses to run as root.
//
// Make it before the QApplication and destroy it after: the environment is restored and the folder removed.
// Throws std::runtime_error, with certutil's output, when the database cannot be made.
class WebTestHome {
public:
    explicit WebTestHome(const std::vector<std::string>& caFiles);
    ~WebTestHome();
    WebTestHome(const WebTestHome&) = delete;
    WebTestHome& operator=(const WebTestHome&) = delete;

    const std::string& path() const { return m_dir.path(); }

private:
    void set(const char* name, const std::string& value);

    TempDir m_dir;
    std::vector<std::unique_ptr<ScopedEnv>> m_environment;
};

} // namespace testsupport

#endif
