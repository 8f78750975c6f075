/*
 * Reads cards and their remarks, and creates, deletes and pins remarks. Calls on one existing item
 * put its id in the path through itemRequest, with an optional tail for a sub-list; creation posts
 * to the collection and carries its ids in the body. The answer is then sent on as a record, a
 * list or nothing.
 */
#include "nubokit/api/kwel/kwelremarkapi.h"

namespace nk = nubokit;

namespace {

// Remarks are listed beneath their card but created, deleted and changed under their own root, so
// both roots are needed.
const char* const CARDS = "/api/cards";
const char* const REMARKS = "/api/remarks";

} // namespace

KwelRemarkApi::KwelRemarkApi() = default;

KwelRemarkApi::~KwelRemarkApi() = default;

void KwelRemarkApi::getCard(const nk::Session& session, const std::string& cardId, const std::string& filter,
                            std::weak_ptr<nk::INuboCallback<nk::CardInfo>> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::GET, CARDS, "cardId", cardId);
    addQueryText(*builder, "filter", filter);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRemarkApi::getRemarks(const nk::Session& session, const GetRemarkParam& param,
                               std::weak_ptr<nk::INuboCallback<std::vector<nk::RemarkInfo>>> callback)
{
    // For card "c1" the path is "/api/cards/c1/remarks"; without the tail this would be the
    // request getCard makes.
    auto builder = itemRequest(session, SignReqBuilder::GET, CARDS, "cardid", param.cardid, "/remarks");
    addQueryText(*builder, "filter", param.filter);
    addQueryText(*builder, "id", param.id);
    builder->addParameter("count", param.count);
    sendList<RemarkInfos>(*builder, Targets::Default, callback);
}

void KwelRemarkApi::createRemark(const nk::Session& session, const std::string& cardId, const std::string& parentId,
                                 const std::string& content, std::weak_ptr<nk::INuboCallback<nk::RemarkInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    builder->addPath(REMARKS);
    builder->addBody("cardid", cardId).addBody("parentid", parentId).addBody("content", content);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRemarkApi::deleteRemark(const nk::Session& session, const std::string& remarkId,
                                 std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::DELETE, REMARKS, "remarkId", remarkId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelRemarkApi::getConversations(const nk::Session& session, const std::string& remarkId,
                                     std::weak_ptr<nk::INuboCallback<std::vector<nk::RemarkInfo>>> callback)
{
    // For remark "r9" this asks for "/api/remarks/r9/conversation".
    auto builder = itemRequest(session, SignReqBuilder::GET, REMARKS, "remarkId", remarkId, "/conversation");
    sendList<RemarkInfos>(*builder, Targets::Default, callback);
}

void KwelRemarkApi::setTopRemark(const nk::Session& session, const std::string& remarkId, const std::string& istop,
                                 std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // Same path as deleteRemark, so the verb alone separates a pin change from a deletion.
    auto builder = itemRequest(session, SignReqBuilder::PUT, REMARKS, "remarkId", remarkId);
    // istop is text and goes out as the caller wrote it, with no check or conversion here.
    builder->addBody("istop", istop);
    sendVoid(*builder, Targets::Default, callback);
}
