#ifndef NUBOKIT_FILE_UPLOADDIGESTS_H
#define NUBOKIT_FILE_UPLOADDIGESTS_H

#include <string>
#include <vector>

namespace nubokit {

// What a writer learns of its file in the one read it makes before it asks the service where to upload: the
// SHA-1 that names the file to the service, and the MD5 where a road may need it (S3's Content-MD5; the jv
// block list of a file of one block), taken from the same buffers so that the road need not read the file
// again before its transfer.
struct UploadDigests {
    // 40 lower-case hex digits; empty when the file cannot be read.
    std::string sha1;
    // 32 lower-case hex digits when taken, else empty.
    std::string md5;
};

// Runs on the calling thread (and one helper while the MD5 is taken). `size` is the file's length as the
// writer measured it; `stores` is the upload's store list. The MD5 is taken when S3 is on the list, where it
// is sure to be needed, and for a file of at most one block (4 MiB), where it costs a few milliseconds and
// spares whichever road the answer names a second read.
UploadDigests takeUploadDigests(const std::string& path, long long size, const std::vector<std::string>& stores);

} // namespace nubokit

#endif
