#ifndef TESTS_SUPPORT_TEMPDIR_H
#define TESTS_SUPPORT_TEMPDIR_H

#include <memory>
#include <string>

class QTemporaryDir;

namespace testsupport {

// A fresh folder under the system's temporary folder, removed with everything in it at destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    // path() + "/" + name; nothing is created.
    std::string file(const std::string& name) const;
    // Writes `content` to `name` inside the folder and returns the full path.
    std::string writeFile(const std::string& name, const std::string& content) const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    std::string m_path;
};

// Whole-file helpers that fail the current test on error.
std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& content);

} // namespace testsupport

#endif
