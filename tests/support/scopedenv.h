#ifndef TESTS_SUPPORT_SCOPEDENV_H
#define TESTS_SUPPORT_SCOPEDENV_H

#include <cstdlib>
#include <string>

namespace testsupport {

// Sets (or, with a null value, unsets) an environment variable for its scope and restores what was there.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name)
    {
        const char* previous = std::getenv(name);
        m_hadValue = previous != nullptr;
        if (previous) {
            m_previous = previous;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv()
    {
        if (m_hadValue) {
            setenv(m_name.c_str(), m_previous.c_str(), 1);
        } else {
            unsetenv(m_name.c_str());
        }
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_previous;
    bool m_hadValue = false;
};

} // namespace testsupport

#endif
