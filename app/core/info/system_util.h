#ifndef APP_CORE_INFO_SYSTEM_UTIL_H
#define APP_CORE_INFO_SYSTEM_UTIL_H

// The operating-system version test and the first-start flag. Any thread.
class SystemUtil {
public:
    // Always true on Linux (the file chooser is its one caller).
    static bool isOperatingSystemAtLeastVersion(int major, int minor, int patch);
    // True for the first call ever made in the user's account, false for every later one, in this run and in
    // later runs. The flags "everLaunched" and "firstLaunch" live in the user's settings store, written
    // through at once.
    static bool isFirstStartApp();
};

#endif
