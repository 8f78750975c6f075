#ifndef NUBOKIT_API_KWEL_IKWELSEARCHAPI_H
#define NUBOKIT_API_KWEL_IKWELSEARCHAPI_H

// Searches by name and extension: the user's cloud files, the files of one group and the user's roaming
// records. The Kwel facade owns the object behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. A group id goes into the path as one percent-encoded segment; "",
// "." and ".." send nothing and reach the callback as onFailed(0, "InvalidArgument", message). A reply that
// does not read as the list reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/roaminginfo.h"

namespace nubokit {

class Session;

class IKwelSearchApi {
public:
    // What to look for. Each field feeds the query value of its name (`searchname` and `name` the name to
    // match): texts are left out when empty, the extensions go as one comma-joined value unless that is
    // empty. The pointers belong to the caller and are read before the operation returns; null leaves the
    // value out, a present text is sent also when it is empty.
    struct SearchFileParam {
        std::string searchname;
        std::vector<std::string> exts;
        const long long* offset = nullptr;
        const long long* count = nullptr;
        const char* orderby = nullptr;
        const char* order = nullptr;
    };
    struct SearchRoamingParam {
        std::string name;
        std::vector<std::string> exts;
        const long long* offset = nullptr;
        const long long* count = nullptr;
        const long long* sort_time = nullptr;
        const char* app_type = nullptr;
    };

    virtual ~IKwelSearchApi() = default;

    virtual void searchFiles(const Session& session, const SearchFileParam& param,
                             std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    virtual void searchGroupFiles(const Session& session, const std::string& groupId, const SearchFileParam& param,
                                  std::weak_ptr<INuboCallback<std::vector<FileInfo>>> callback) = 0;
    virtual void searchRoamingInfos(const Session& session, const SearchRoamingParam& param,
                                    std::weak_ptr<INuboCallback<std::vector<RoamingInfo>>> callback) = 0;
};

} // namespace nubokit

#endif
