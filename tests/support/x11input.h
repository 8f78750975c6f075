#ifndef TESTS_SUPPORT_X11INPUT_H
#define TESTS_SUPPORT_X11INPUT_H

// A user's hand on the test's X display, for tests that drive a program out of process: the pointer's clicks
// through the XTEST extension (as real input, so that a menu's grab takes them), and a window manager's close
// request. Top-level windows are found by their title. While one exists, X errors about windows that have gone
// are ignored in the whole test program (Xlib's handler is process-wide).

#include <string>
#include <vector>

typedef struct _XDisplay Display;

namespace testsupport {

class X11Input {
public:
    struct Window {
        unsigned long id = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool overrideRedirect = false;
    };

    // Opens DISPLAY; a failure is a test failure (ok() then says false).
    X11Input();
    ~X11Input();
    X11Input(const X11Input&) = delete;
    X11Input& operator=(const X11Input&) = delete;

    bool ok() const { return m_display != nullptr && m_fakeMotion != nullptr && m_fakeButton != nullptr; }

    // The viewable top-level windows, bottom to top.
    std::vector<Window> windows();
    // The viewable top-level window titled `title` (its UTF-8 _NET_WM_NAME); id 0 when there is none.
    Window findWindow(const std::string& title);
    // Moves the pointer to (x, y) on the screen and clicks the left button there.
    void click(int x, int y);
    // What a window manager sends when the user closes the window.
    void requestClose(unsigned long window);

private:
    std::string titleOf(unsigned long window);

    Display* m_display = nullptr;
    void* m_xtest = nullptr;
    int (*m_fakeMotion)(Display*, int, int, int, unsigned long) = nullptr;
    int (*m_fakeButton)(Display*, unsigned int, int, unsigned long) = nullptr;
};

} // namespace testsupport

#endif
