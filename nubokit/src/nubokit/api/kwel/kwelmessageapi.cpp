/*
 * Asks for a page of a user's received or sent messages. Both public methods pick a path and leave
 * the rest to getMessages, which builds the GET query and sends it as a list, so a change to the
 * query or the answer type reaches both lists at once.
 */
#include "nubokit/api/kwel/kwelmessageapi.h"

namespace nk = nubokit;

KwelMessageApi::KwelMessageApi() = default;

KwelMessageApi::~KwelMessageApi() = default;

void KwelMessageApi::getReceivedMessages(const nk::Session& session, const std::string& filter, std::string id,
                                         const long long* count,
                                         std::weak_ptr<nk::INuboCallback<std::vector<nk::MessageInfo>>> callback)
{
    getMessages(session, "/api/messages/received", filter, id, count, callback);
}

void KwelMessageApi::getSentMessages(const nk::Session& session, const std::string& filter, std::string id,
                                     const long long* count,
                                     std::weak_ptr<nk::INuboCallback<std::vector<nk::MessageInfo>>> callback)
{
    getMessages(session, "/api/messages/sent", filter, id, count, callback);
}

void KwelMessageApi::getMessages(const nk::Session& session, const char* path, const std::string& filter,
                                 const std::string& id, const long long* count,
                                 const std::weak_ptr<nk::INuboCallback<std::vector<nk::MessageInfo>>>& callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(path);
    addQueryText(*builder, "filter", filter);
    addQueryText(*builder, "id", id);
    // count stays a pointer from the public call to the builder, so a null is not turned into 0 on
    // the way.
    builder->addParameter("count", count);
    sendList<MessageInfos>(*builder, Targets::Default, callback);
}
