/*
 * Gives tests a temporary folder and whole-file reading and writing, with errors reported as test
 * failures instead of exceptions. TempDir keeps the folder through QTemporaryDir and copies its
 * path once into a standard string, from which file names are built.
 */
#include "support/tempdir.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace testsupport {

TempDir::TempDir() : m_dir(new QTemporaryDir)
{
    if (!m_dir->isValid()) {
        ADD_FAILURE() << "cannot create a temporary folder: " << m_dir->errorString().toStdString();
    }
    m_path = m_dir->path().toStdString();
}

TempDir::~TempDir() = default;

std::string TempDir::file(const std::string& name) const
{
    return m_path + "/" + name;
}

std::string TempDir::writeFile(const std::string& name, const std::string& content) const
{
    const std::string path = file(name);
    // Qualified, because the member of the same name hides the free function.
    testsupport::writeFile(path, content);
    return path;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "cannot read " << path;
        // An empty file gives the same result; only the reported failure tells them apart.
        return std::string();
    }
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void writeFile(const std::string& path, const std::string& content)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Closing flushes the buffer, so a write error that shows up only then is still caught by the
    // check below.
    out.close();
    if (!out) {
        ADD_FAILURE() << "cannot write " << path;
    }
}

} // namespace testsupport
