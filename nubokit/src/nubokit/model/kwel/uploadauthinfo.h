#ifndef NUBOKIT_MODEL_KWEL_UPLOADAUTHINFO_H
#define NUBOKIT_MODEL_KWEL_UPLOADAUTHINFO_H

// Upload authorisations: which store takes a file and what that store needs. Every credential arrives in
// a server reply.

#include "nubokit/model/kwel/qiniuupload.h"

#include <string>

class JsonQtValue;

namespace nubokit {

// A single-request upload to the Sx3 store: the target and the header values the authorisation was
// made for.
struct SX3UploadAuthInfo {
    static SX3UploadAuthInfo fromJsonObject(const JsonQtValue& object);

    std::string upload_url;
    std::string authorization;
    std::string bucket_name;
    std::string object_key;
    std::string date;
    std::string content_type;
    // JSON key "x-sxs-newfilename-in-body".
    bool newfilename_in_body = false;
};

// One step of an Sx3 multipart upload. The reply must hold the object "uploadinfo"; "object_key" sits
// beside it, not inside.
struct Sx3BlockUploadInfo {
    static Sx3BlockUploadInfo fromJsonObject(const JsonQtValue& reply);

    std::string authorization;
    std::string bucket_name;
    std::string content_type;
    std::string date;
    std::string object_key;
    std::string url;
};

// The Sx3 store's answer to a single-request upload. Never fails.
struct Sx3UploadResult {
    static Sx3UploadResult fromJsonObject(const JsonQtValue& reply);

    std::string newfilename;
};

// Temporary S3 credentials; keys inside "uptoken" when present and not null.
struct S3UploadAuthInfo {
    static S3UploadAuthInfo fromJsonObject(const JsonQtValue& reply);

    std::string accesskey;
    std::string secretkey;
    std::string sessiontoken;
    std::string bucket;
    long long expires = 0;
    std::string key;
};

// The universal upload answer: the store to use, whether the file is already there, and the
// store-specific part kept as compact JSON text, which the getters read again on every call.
struct UnivUploadAuthInfo {
    // `defaultStore` is recorded when "uploadinfo" names no store (missing or null "store").
    static UnivUploadAuthInfo fromJsonObject(const JsonQtValue& reply, const std::string& defaultStore);
    // Reads one uploadinfo value; its "store" is required.
    static UnivUploadAuthInfo fromJsonObject(const JsonQtValue& uploadinfo);

    // Each getter throws NuboException (code 0) with the reader's message when the kept text does not
    // read as that record.
    S3UploadAuthInfo getS3UploadAuthInfo() const;
    // Reads "put_auth" of the kept object when present and not null, else the object itself.
    SX3UploadAuthInfo getSX3UploadAuthInfo() const;
    QiNiuUploadInfo getQiNiuUploadInfo() const;

    std::string store;
    bool exist = false;
    bool exist_fname = false;
    std::string fname;
    std::string uploadinfo;
};

} // namespace nubokit

#endif
