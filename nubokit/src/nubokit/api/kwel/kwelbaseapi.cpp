/*
 * Requests start here as a fresh builder for the configured server and the caller's session, take
 * their path, query and body from small shared helpers, and leave through one of two private
 * exits. The send exit hands a result adapter to the inherited execute, the fetch exit fills a
 * JSON document for a blocking caller, and both pick the execute overload by the operation's
 * Targets. Builders are made per operation, so nothing carries over from one call to the next.
 */
#include "nubokit/api/kwel/kwelbaseapi.h"

#include "nubokit/model/session/session.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/strategy/retrystrategy.h"

KwelBaseApi::KwelBaseApi() : ApiSignRequest(nubokit::TASK_TYPE_KWEL), m_ipListRetry(true)
{}

KwelBaseApi::~KwelBaseApi() = default;

std::string KwelBaseApi::getServer()
{
    return NuboConfig::instance()->getKwelServer();
}

std::unique_ptr<SignReqBuilder> KwelBaseApi::createBuilder(const nubokit::Session& session, SignReqBuilder::Req req)
{
    return createReqBuilder(getServer(), req, &session);
}

std::unique_ptr<SignReqBuilder> KwelBaseApi::itemRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                         const char* prefix, const char* idName, const std::string& id,
                                                         const char* suffix)
{
    auto builder = createBuilder(session, verb);
    builder->addPath(prefix).addPathSegment(idName, id).addPath(suffix);
    return builder;
}

std::string KwelBaseApi::join(const std::vector<std::string>& items, const char& separator) const
{
    // Each item brings its separator and the last one is cut off afterwards: "a" and "b" with ','
    // grow to "a,b," and end as "a,b". The emptiness test keeps pop_back off an empty string,
    // which is undefined behaviour, when there are no items.
    std::string joined;
    for (const std::string& item : items) {
        joined += item;
        joined += separator;
    }
    if (!joined.empty()) {
        joined.pop_back();
    }
    return joined;
}

void KwelBaseApi::addQueryText(SignReqBuilder& builder, const std::string& key, const std::string& text)
{
    if (!text.empty()) {
        builder.addQueryValue(key, text);
    }
}

void KwelBaseApi::addFilePage(SignReqBuilder& builder, const std::string& filter, const long long* offset,
                              const long long* count, const std::string& orderby, const std::string& order)
{
    addQueryText(builder, "filter", filter);
    // Offset and count come as pointers so that null can mean "not asked for" while a pointed-to 0
    // remains a real value.
    builder.addParameter("offset", offset).addParameter("count", count);
    addQueryText(builder, "orderby", orderby);
    addQueryText(builder, "order", order);
}

void KwelBaseApi::addFileIds(SignReqBuilder& builder, const std::vector<std::string>& fileIds)
{
    // INT64 makes the ids numbers in a list, {"12", "34"} giving [12,34], unlike the comma-joined
    // text of the older batch calls.
    builder.addBody("fileids", fileIds, SignReqBuilder::INT64);
}

std::unique_ptr<SignReqBuilder> KwelBaseApi::v3GroupRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                            const std::string& groupId, const char* suffix)
{
    auto builder = createBuilder(session, verb);
    // The suffix is appended as it stands, so it must bring its own leading slash.
    builder->addPath("/api/v3/groups").addPathSegment("groupId", groupId).addPath(suffix);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelBaseApi::v3FileDownloadRequest(const nubokit::Session& session,
                                                                   const std::string& groupId,
                                                                   const std::string& fileId, bool isblocks,
                                                                   const char* store)
{
    auto builder = v3GroupRequest(session, SignReqBuilder::GET, groupId, "/files");
    builder->addPathSegment("fileId", fileId).addPath("/download");
    builder->addParameter("isblocks", isblocks).addQueryValue("store", store);
    return builder;
}

std::unique_ptr<SignReqBuilder> KwelBaseApi::v3HistoryDownloadRequest(const nubokit::Session& session,
                                                                      const std::string& fileId,
                                                                      const std::string& groupId,
                                                                      const std::string& historyId, bool isblocks,
                                                                      const char* store)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath("/api/v3/files")
        .addPathSegment("fileId", fileId)
        .addPath("/histories")
        .addPathSegment("historyId", historyId)
        .addPath("/download");
    // The group is optional here and travels in the query, because this path is built on the file
    // and not on the group.
    addQueryText(*builder, "groupid", groupId);
    builder->addParameter("isblocks", isblocks).addQueryValue("store", store);
    return builder;
}

void KwelBaseApi::send(SignReqBuilder& builder, Targets targets, ApiTaskCallback<JsonQtValue>* adapter)
{
    // The adapter comes straight from new in the send helpers and nothing here deletes it; exactly
    // one branch passes it on.
    if (targets == Targets::IpList) {
        execute(builder, m_ipListRetry, adapter);
    } else {
        execute(builder, adapter);
    }
}

void KwelBaseApi::fetch(SignReqBuilder& builder, Targets targets, JsonQtDoc& reply)
{
    if (targets == Targets::IpList) {
        execute(builder, m_ipListRetry, gDefaultRooter, reply);
    } else {
        execute(builder, reply);
    }
}
