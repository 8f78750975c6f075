#pragma once

#include <string>
#include <sys/types.h>

namespace emulator {

// Writes through a temporary file and a rename, so a reader never sees half a file. Throws
// std::runtime_error on failure.
void writeFileAtomically(const std::string& path, const std::string& content, mode_t mode = 0644);

// nullopt-free read: throws std::runtime_error when the file cannot be read.
std::string readWholeFile(const std::string& path);

bool fileExists(const std::string& path);

} // namespace emulator
