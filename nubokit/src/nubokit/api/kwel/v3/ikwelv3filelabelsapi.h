#ifndef NUBOKIT_API_KWEL_V3_IKWELV3FILELABELSAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3FILELABELSAPI_H

// File labels: the files that carry a label, putting a label on a file, taking it off one file or off
// several. The Kwel facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A label or file id goes into the path as one percent-encoded
// segment ("/" in a label included); "", "." and ".." send nothing and reach the callback as
// onFailed(0, "InvalidArgument", message). Group and file ids in a body travel as their leading decimal
// number, 0 when there is none. A reply that does not read as the list reaches onFailed(200, "", reply
// text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"

namespace nubokit {

class Session;

class IKwelV3FileLabelsApi {
public:
    virtual ~IKwelV3FileLabelsApi() = default;

    // A null offset or count is left out; the pointed-to numbers are read before the operation returns.
    virtual void getFiles(const Session& session, const std::string& label, const long long* offset,
                          const long long* count, std::weak_ptr<INuboCallback<std::vector<FileInfoV3>>> callback) = 0;
    virtual void labelFile(const Session& session, const std::string& fileId, const std::string& label,
                           const std::string& groupId, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The same request as labelFile, with DELETE.
    virtual void cancelLabelFile(const Session& session, const std::string& fileId, const std::string& label,
                                 const std::string& groupId, std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // An empty list is sent as [].
    virtual void cancelLabelFile(const Session& session, const std::string& label,
                                 const std::vector<std::string>& fileIds,
                                 std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
