#ifndef NUBOKIT_API_KWEL_KWELFILEARGS_H
#define NUBOKIT_API_KWEL_KWELFILEARGS_H

// The argument records of the file API's upload requests and commits. Each field is named after the body
// member it fills. A const char* field is borrowed: whoever fills the record keeps the text alive until
// the operation has returned. A null const char* leaves its member out, an empty one sends ""; an empty
// std::string leaves its member out.

#include <string>
#include <vector>

namespace nubokit {

// The univ upload request: where the file may go in which store.
struct UnivUploadArg {
    const char* groupid = nullptr;
    const char* parentid = nullptr;
    // Also the store of the answer when the answer names none.
    std::string store;
    std::string name;
    std::string sha1;
    std::string type;
    long long size = 0;
    bool check_exist = true;
    // Sent only by the blocking request.
    bool checkname = false;
};

// The commit of a file whose contents reached a store through the univ upload.
struct CommitUnivBlockFileArg {
    // Sent only when neither null nor empty.
    const char* secure_guid = nullptr;
    const char* storid = nullptr;
    const char* file_meta = nullptr;
    std::string name;
    std::string sha1;
    std::string store;
    std::string object_key;
    // Sent as "commit_metas", one {"commit_meta": text} each; left out when empty.
    std::vector<std::string> commit_metas;
    long long size = 0;
};

// The commit of a file uploaded to S3.
struct CommitS3FileArg {
    std::string name;
    // Roaming commits send it twice, as "hash" and "sha1".
    std::string sha1;
    std::string key;
    std::string secure_guid;
    long long size = 0;
};

// A new roaming file whose blocks are in the jv store.
struct CreateBlockFileArg {
    std::string name;
    long long size = 0;
    std::string sha1;
    std::string store;
    const char* storid = nullptr;
    // Sent only when neither null nor empty.
    const char* secure_guid = nullptr;
    const char* file_meta = nullptr;
    std::vector<std::string> commit_metas;
};

// The commit of a file uploaded through a plain upload address.
struct CommitFileArg {
    std::string name;
    std::string sha1;
    std::string storid;
    std::string secure_guid;
    long long size = 0;
};

} // namespace nubokit

#endif
