#ifndef APP_CORE_LOG_UTIL_H
#define APP_CORE_LOG_UTIL_H

#include <QString>

// The start-up progress hook. Its texts are dropped: diagnostics go to Qt's logging categories instead.
class LogUtil {
public:
    static void log(const QString&) {}
};

#endif
