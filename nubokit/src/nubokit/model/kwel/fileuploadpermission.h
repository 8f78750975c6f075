#ifndef NUBOKIT_MODEL_KWEL_FILEUPLOADPERMISSION_H
#define NUBOKIT_MODEL_KWEL_FILEUPLOADPERMISSION_H

#include <string>

class JsonQtValue;

namespace nubokit {

// The answer of the upload-permission check. Every key is optional; never fails on content.
struct FileUploadPermission {
    static FileUploadPermission fromJsonObject(const JsonQtValue& reply);

    std::string result;
    std::string msg;
};

// The answer of deleting a file's tips: the number of rows removed. Never fails on content.
struct TipsDelete {
    static TipsDelete fromJsonObject(const JsonQtValue& reply);

    long long affected_rows = 0;
};

} // namespace nubokit

#endif
