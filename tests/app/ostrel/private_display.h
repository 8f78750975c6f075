#ifndef TESTS_APP_OSTREL_PRIVATE_DISPLAY_H
#define TESTS_APP_OSTREL_PRIVATE_DISPLAY_H

// An X server of the test's own (Xvfb) with DISPLAY pointing at it for its scope: a test that moves the pointer
// and presses keys for the program must not share the screen with the other GUI programs of the run.

#include "support/scopedenv.h"

#include <memory>
#include <string>
#include <sys/types.h>

namespace ostreltest {

class PrivateDisplay {
public:
    // A failed start is a test failure; DISPLAY is then left as it was.
    PrivateDisplay();
    // Ends the server and restores DISPLAY.
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    const std::string& name() const { return m_name; }

private:
    pid_t m_pid = -1;
    std::string m_name;
    std::unique_ptr<testsupport::ScopedEnv> m_display;
};

// A user's hand through XTEST (tests/support/xinput.py); each is false when it failed. Clicks the point (x, y)
// of a view of `viewWidth` x `viewHeight` that fills the bottom right of the window titled `title`.
bool clickInView(const std::string& title, int viewWidth, int viewHeight, int x, int y);
// Waits up to `seconds` for the window titled `title`, lets it take the focus and presses `keys` (X key names:
// "Return"; chords of keys held together, joined by "+", one after another, separated by spaces:
// "Alt_L+d Return").
bool pressKeyIn(const std::string& title, const std::string& keys, int seconds);

} // namespace ostreltest

#endif
