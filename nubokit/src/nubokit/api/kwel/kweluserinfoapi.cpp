/*
 * Turns each user-information call into one HTTP request and hands it to the inherited senders. A
 * method builds the request for its session, adds path and values, then picks the sender by the
 * reply it expects: sendRecord for one record, sendList for a list, sendVoid for none. The result
 * goes to the weakly held callback, so nothing is returned here.
 */
#include "nubokit/api/kwel/kweluserinfoapi.h"

namespace nk = nubokit;

namespace {

const char* const USERS = "/api/users";

} // namespace

KwelUserInfoApi::KwelUserInfoApi() = default;

KwelUserInfoApi::~KwelUserInfoApi() = default;

void KwelUserInfoApi::getUserById(const nk::Session& session, const std::string& userId,
                                  std::weak_ptr<nk::INuboCallback<nk::KwelUserInfo>> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::GET, USERS, "userId", userId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelUserInfoApi::getClientConfig(const nk::Session& session,
                                      std::weak_ptr<nk::INuboCallback<nk::ClientConfig>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/client_cfg").addParameter("client_type", "android").addParameter("cfg_key", "v1");
    sendRecord(*builder, Targets::Default, callback);
}

void KwelUserInfoApi::getUsers(const nk::Session& session, const std::vector<std::string>& userIds,
                               std::weak_ptr<nk::INuboCallback<std::vector<nk::KwelUserInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // The ids travel as one comma-separated text in the body, so "12" and "34" go as "12,34";
    // KwelUsers below is the type the list reply is read through.
    builder->addPath(USERS).addBody("userids", join(userIds, ','));
    sendList<KwelUsers>(*builder, Targets::Default, callback);
}

void KwelUserInfoApi::getUserByNickname(const nk::Session& session, const std::string& nickname,
                                        std::weak_ptr<nk::INuboCallback<nk::KwelUserInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(USERS).addParameter("nickname", nickname);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelUserInfoApi::updateUserNickname(const nk::Session& session, const std::string& nickname,
                                         std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::PUT);
    // Path and parameter are the same as in getUserByNickname, so only the PUT verb makes this a
    // change. No user id is added; only the session can tell whose nickname it is.
    builder->addPath(USERS).addParameter("nickname", nickname);
    sendVoid(*builder, Targets::Default, callback);
}
