#ifndef TESTS_SUPPORT_READPASSES_H
#define TESTS_SUPPORT_READPASSES_H

#include <string>

namespace testsupport {

// Counts the passes that read a file, watched from outside through inotify: an open of the file with at least
// one read before it closed. Opening it only to ask its size is no pass. Overlapping opens are not told
// apart, so the file is meant to be read by one open at a time.
class ReadPasses {
public:
    // Watches from now on; a file that cannot be watched fails the test.
    explicit ReadPasses(const std::string& path);
    ~ReadPasses();
    ReadPasses(const ReadPasses&) = delete;
    ReadPasses& operator=(const ReadPasses&) = delete;

    // The passes that ended since the watch began.
    int count();

private:
    int m_inotify;
    int m_passes = 0;
    bool m_read = false;
};

} // namespace testsupport

#endif
