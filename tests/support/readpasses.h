#ifndef TESTS_SUPPORT_READPASSES_H
#define TESTS_SUPPORT_READPASSES_H

#include <map>
#include <string>

namespace testsupport {

// Counts the passes that read a file, watched from outside through inotify: an open of the file with at least
// one read before it closed. Opening it only to ask its size is no pass. Overlapping opens of one file are not
// told apart, so a file is meant to be read by one open at a time. Watching a folder counts the passes of
// every file in it, also of files made after the watch began; listing the folder is no pass.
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
    bool m_folder = false;
    int m_passes = 0;
    // Per file name ("" for the watched file itself): read since it was opened.
    std::map<std::string, bool> m_read;
};

} // namespace testsupport

#endif
