#pragma once
// The bytes the stores hold, in files under the state folder: a long transfer run must not grow the emulator
// with every object, part and block it took. Files are named by their content's SHA-1 and never change once
// written, so that equal uploads share one file and a reply can read a file while another request writes.
// Every member is safe to call from any connection thread.

#include "http/http_message.h"

#include <optional>
#include <string>
#include <vector>

namespace emulator {

// One stored file and its digests.
struct StoredBytes {
    std::string path;
    long long size = 0;
    std::string sha1; // hex
    std::string md5;  // hex
};

class ObjectFiles {
public:
    ObjectFiles() = default;
    // Removes what it wrote.
    ~ObjectFiles();
    ObjectFiles(const ObjectFiles&) = delete;
    ObjectFiles& operator=(const ObjectFiles&) = delete;

    // Files go under `folder` (made 0700 when missing); what an earlier run left there is removed. Call before
    // the first request. Throws std::runtime_error when the folder cannot be made.
    void open(const std::string& folder);

    // Each throws std::runtime_error when the folder cannot be written.
    StoredBytes write(const std::string& bytes);
    // The pieces one after another, read and written a block at a time.
    StoredBytes join(const std::vector<StoredBytes>& pieces);
    // A file that is not ours and never changes (a fixture's generated file), with its digests.
    static StoredBytes describe(const std::string& path);

    // Bytes [offset, offset + length) of a stored file, clipped to its end; throws std::runtime_error when it
    // cannot be read.
    static std::string read(const StoredBytes& stored, long long offset, long long length);
    // The same, opened for a reply that reads it as it sends.
    static std::optional<FileSlice> slice(const StoredBytes& stored, long long offset, long long length);

private:
    std::string folder_;
};

} // namespace emulator
