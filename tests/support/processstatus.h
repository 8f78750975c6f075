#ifndef TESTS_SUPPORT_PROCESSSTATUS_H
#define TESTS_SUPPORT_PROCESSSTATUS_H

#include <fstream>
#include <string>

namespace testsupport {

// A field of /proc/self/status in KiB (VmRSS, VmHWM, ...), -1 when missing.
inline long statusKiB(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stol(line.substr(field.size() + 1));
        }
    }
    return -1;
}

} // namespace testsupport

#endif
