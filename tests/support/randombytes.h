#ifndef TESTS_SUPPORT_RANDOMBYTES_H
#define TESTS_SUPPORT_RANDOMBYTES_H

#include <random>
#include <string>

namespace testsupport {

// `size` bytes that look random but are the same for the same seed, so that a failure can be repeated.
inline std::string randomBytes(size_t size, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string data(size, '\0');
    for (char& c : data) {
        c = static_cast<char>(generator() & 0xFF);
    }
    return data;
}

} // namespace testsupport

#endif
