#ifndef NUBOKIT_API_KWEL_IKWELMESSAGEAPI_H
#define NUBOKIT_API_KWEL_IKWELMESSAGEAPI_H

// The signed-in user's messages, received and sent. The Kwel facade owns the object behind this interface
// and lends it out; callers never delete it.
//
// Every operation returns at once and reports through its callback, the last argument, as IKwelGroupApi
// describes. The filter and the id of the message to page from are query values, left out when empty; a
// null count is left out, and the pointed-to count is read before the operation returns.

#include <memory>
#include <string>
#include <vector>

#include "nubokit/inubocallback.h"
#include "nubokit/model/kwel/messageinfo.h"

namespace nubokit {

class Session;

class IKwelMessageApi {
public:
    virtual ~IKwelMessageApi() = default;

    virtual void getReceivedMessages(const Session& session, const std::string& filter, std::string id,
                                     const long long* count,
                                     std::weak_ptr<INuboCallback<std::vector<MessageInfo>>> callback) = 0;
    virtual void getSentMessages(const Session& session, const std::string& filter, std::string id,
                                 const long long* count,
                                 std::weak_ptr<INuboCallback<std::vector<MessageInfo>>> callback) = 0;
};

} // namespace nubokit

#endif
