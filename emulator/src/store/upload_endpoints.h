#pragma once
// The object stores' upload requests, which keep what they take in StoreUploads.

#include "http/http_message.h"
#include "store/object_files.h"

#include <string>

namespace emulator {

struct Call;

// The store roles' upload requests (every method but GET); GET stays with the object reads.
HttpResponse serveSx3Upload(Call& call);
HttpResponse serveQiniuUpload(Call& call);
HttpResponse serveJvUpload(Call& call);

// Qiniu's etag of a file: URL-safe Base64 of 0x16 and the SHA-1 of a file of at most 4 MiB, else of 0x96
// and the SHA-1 of its blocks' SHA-1s.
std::string qiniuEtag(const StoredBytes& content);

} // namespace emulator
