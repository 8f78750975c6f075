#ifndef APP_CORE_THREAD_QX_THREAD_UTIL_H
#define APP_CORE_THREAD_QX_THREAD_UTIL_H

// Marks for code that belongs to the GUI thread. They document the rule; they enforce nothing.
class QxThreadUtil {
public:
    static void assertMainThread() {}
    static bool checkMainThread() { return true; }
};

#endif
