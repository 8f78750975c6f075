#ifndef NUBOKIT_API_KWEL_IKWELREMARKAPI_H
#define NUBOKIT_API_KWEL_IKWELREMARKAPI_H

// A group's activity cards and the remarks written on them: reading a card, listing a card's remarks and a
// remark's conversation, creating and deleting remarks, and pinning them. The Kwel facade owns the object
// behind this interface and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, as IKwelGroupApi
// describes: a card or remark id is one percent-encoded path segment, and "", "." and ".." send nothing and
// reach onFailed(0, "InvalidArgument", message). Query and body texts are left out when empty.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/cardinfo.h"
#include "nubokit/model/kwel/remarkinfo.h"

namespace nubokit {

class Session;

class IKwelRemarkApi {
public:
    // The remarks of one card: the filter and the id of the remark to page from are query values; a null
    // count is left out, and the pointed-to count is read before the operation returns.
    struct GetRemarkParam {
        std::string cardid;
        std::string filter;
        std::string id;
        const long long* count = nullptr;
    };

    virtual ~IKwelRemarkApi() = default;

    virtual void getCard(const Session& session, const std::string& cardId, const std::string& filter,
                         std::weak_ptr<INuboCallback<CardInfo>> callback) = 0;
    virtual void getRemarks(const Session& session, const GetRemarkParam& param,
                            std::weak_ptr<INuboCallback<std::vector<RemarkInfo>>> callback) = 0;
    // A remark on the card, or a reply to the remark `parentId` when that is not empty.
    virtual void createRemark(const Session& session, const std::string& cardId, const std::string& parentId,
                              const std::string& content, std::weak_ptr<INuboCallback<RemarkInfo>> callback) = 0;
    virtual void deleteRemark(const Session& session, const std::string& remarkId,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
    // The remarks of the conversation that the remark belongs to.
    virtual void getConversations(const Session& session, const std::string& remarkId,
                                  std::weak_ptr<INuboCallback<std::vector<RemarkInfo>>> callback) = 0;
    // Sets the remark's pin state to the caller's text, sent as a JSON string as it stands.
    virtual void setTopRemark(const Session& session, const std::string& remarkId, const std::string& istop,
                              std::weak_ptr<INuboCallbackVoid> callback) = 0;
};

} // namespace nubokit

#endif
