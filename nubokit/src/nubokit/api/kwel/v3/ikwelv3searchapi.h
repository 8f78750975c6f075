#ifndef NUBOKIT_API_KWEL_V3_IKWELV3SEARCHAPI_H
#define NUBOKIT_API_KWEL_V3_IKWELV3SEARCHAPI_H

// Search on the drive server: users by a query text, the user's files by name with filters and paging, and
// the user's file-search switch. The Kwel facade owns the object behind this interface and lends it out;
// callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, which the caller
// owns and hands over weakly: on an SDK pool thread, or on the calling thread before the operation returns
// when the callback is not asynchronous. Texts are sent as query values, left out when empty; numbers and
// flags always go. A reply that does not read as the result reaches onFailed(200, "", reply text).

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/v3/searchv3.h"

namespace nubokit {

class Session;

class IKwelV3SearchApi {
public:
    // A file search; each member feeds the query parameter of its name. The service defines the words of
    // "sort_by", "order" and "include_exts" (a comma list, sent as given).
    struct SearchFileParam {
        std::string searchname;
        int offset = 0;
        int count = 0;
        bool nameonly = false;
        std::string sort_by;
        std::string order;
        bool include_file = false;
        bool include_folder = false;
        std::string include_exts;
    };

    virtual ~IKwelV3SearchApi() = default;

    // A reply without "users" gives an empty list.
    virtual void searchUsers(const Session& session, const std::string& q, int from, int size,
                             std::weak_ptr<INuboCallback<std::vector<SearchUserInfo>>> callback) = 0;
    virtual void searchFiles(const Session& session, const SearchFileParam& param,
                             std::weak_ptr<INuboCallback<SearchFilesResult>> callback) = 0;
    // A PUT without a body; answers the switch as it now stands.
    virtual void searchFileSwitch(const Session& session, std::weak_ptr<INuboCallback<SearchSwitchInfo>> callback) = 0;
};

} // namespace nubokit

#endif
