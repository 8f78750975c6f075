#include "support/x11input.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>

namespace testsupport {

namespace {

XErrorHandler previousHandler = nullptr;

// A window listed by XQueryTree may be gone before it is asked about (the program opens and closes menus and
// windows meanwhile); Xlib's own handler would end the test program for that. Those queries simply fail.
int ignoreVanishedWindows(Display* display, XErrorEvent* error)
{
    if (error->error_code == BadWindow)
        return 0;
    return previousHandler ? previousHandler(display, error) : 0;
}

} // namespace

X11Input::X11Input()
{
    previousHandler = XSetErrorHandler(ignoreVanishedWindows);
    m_display = XOpenDisplay(nullptr);
    if (!m_display) {
        ADD_FAILURE() << "cannot open the X display";
        return;
    }
    // The extension's library comes with the web engine; its headers need not.
    m_xtest = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    if (m_xtest) {
        m_fakeMotion =
            reinterpret_cast<int (*)(Display*, int, int, int, unsigned long)>(dlsym(m_xtest, "XTestFakeMotionEvent"));
        m_fakeButton = reinterpret_cast<int (*)(Display*, unsigned int, int, unsigned long)>(
            dlsym(m_xtest, "XTestFakeButtonEvent"));
    }
    if (!m_fakeMotion || !m_fakeButton)
        ADD_FAILURE() << "no XTEST: " << (m_xtest ? "" : dlerror());
}

X11Input::~X11Input()
{
    if (m_display)
        XCloseDisplay(m_display);
    // The extension library stays loaded: Xlib keeps hooks of it for the program's other displays, and the
    // sanitizers' suppressions name it only while it is.
    XSetErrorHandler(previousHandler);
}

std::vector<X11Input::Window> X11Input::windows()
{
    std::vector<Window> found;
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned int count = 0;
    if (!m_display || !XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
        return found;
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(m_display, children[i], &attributes) && attributes.map_state == IsViewable)
            found.push_back({children[i], attributes.x, attributes.y, attributes.width, attributes.height,
                             attributes.override_redirect != 0});
    }
    if (children)
        XFree(children);
    return found;
}

X11Input::Window X11Input::findWindow(const std::string& title)
{
    for (const Window& window : windows())
        if (titleOf(window.id) == title)
            return window;
    return Window();
}

std::string X11Input::titleOf(unsigned long window)
{
    const Atom name = XInternAtom(m_display, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(m_display, "UTF8_STRING", False);
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(m_display, window, name, 0, 1024, False, utf8, &type, &format, &items, &after, &data) ==
            Success &&
        data) {
        title.assign(reinterpret_cast<const char*>(data), items);
        XFree(data);
    }
    return title;
}

void X11Input::click(int x, int y)
{
    if (!ok())
        return;
    m_fakeMotion(m_display, -1, x, y, 0);
    m_fakeButton(m_display, Button1, True, 0);
    m_fakeButton(m_display, Button1, False, 0);
    XFlush(m_display);
}

void X11Input::requestClose(unsigned long window)
{
    if (!m_display)
        return;
    XEvent event;
    std::memset(&event, 0, sizeof event);
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(m_display, window, False, NoEventMask, &event);
    XFlush(m_display);
}

} // namespace testsupport
