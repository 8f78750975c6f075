/*
 * Lists, reads, creates, updates and deletes roaming records, and turns a user's roaming switch on
 * or off. Each method builds one request and sends it once: collection calls start from a plain
 * builder, and calls on one record, file or user put the id in the path through itemRequest.
 * Optional inputs come as pointers, and most are passed to the builder as they are; where a value
 * must be read first, the method tests the pointer itself. The target set differs from call to
 * call, so it is part of each call's behaviour and must be kept when code is shared.
 */
#include "nubokit/api/kwel/kwelroamingapi.h"

#include "nubokit/model/session/session.h"

namespace nk = nubokit;

namespace {

// The period and collection lists append their own tails to this root, and single records append
// their id.
const char* const ROAMING_INFOS = "/api/roaminginfos";
const char* const FILES = "/api/files";
// Sits after a file id, so file "f3" gives "/api/files/f3/roaminginfo".
const char* const FILE_ROAMING_INFO = "/roaminginfo";

} // namespace

KwelRoamingApi::KwelRoamingApi() = default;

KwelRoamingApi::~KwelRoamingApi() = default;

void KwelRoamingApi::getRoamingPeriod(const nk::Session& session, const long long* sort_time, const long long* end_time,
                                      const long long* start_time, const char* app_type, const long long* offset,
                                      const long long* count,
                                      std::weak_ptr<nk::INuboCallback<nk::RoamingListInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // The second addPath extends the first, giving "/api/roaminginfos/period".
    builder->addPath(ROAMING_INFOS).addPath("/period");
    builder->addParameter("sort_time", sort_time).addParameter("end_time", end_time);
    builder->addParameter("start_time", start_time).addParameter("offset", offset).addParameter("count", count);
    // app_type is a C string here and goes through addQueryValue, whereas getRoamingFileInfos has
    // a std::string and uses addParameter.
    builder->addQueryValue("app_type", app_type);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelRoamingApi::getRoamingInfoByFileId(const nk::Session& session, const std::string& fileId,
                                            std::weak_ptr<nk::INuboCallback<nk::RoamingInfo>> callback)
{
    // getLastRoamingFileInfo sends this same request; only the target set differs, Default here
    // and IpList there.
    auto builder = itemRequest(session, SignReqBuilder::GET, FILES, "fileId", fileId, FILE_ROAMING_INFO);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRoamingApi::getCollectedRoamingFileInfos(const nk::Session& session, const long long* sort_time,
                                                  const long long* offset, const long long* count, const char* app_type,
                                                  std::weak_ptr<nk::INuboCallback<nk::RoamingListInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // Gives "/api/roaminginfos/collection", a list of its own beside the period one, with no start
    // or end time.
    builder->addPath(ROAMING_INFOS).addPath("/collection");
    builder->addParameter("sort_time", sort_time).addParameter("offset", offset).addParameter("count", count);
    builder->addQueryValue("app_type", app_type);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRoamingApi::createRoamingFileInfo(const nk::Session& session, const nk::CreateRoamingFileInfoArg& arg,
                                           std::weak_ptr<nk::INuboCallback<nk::RoamingExistFileInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // external is the one field that goes into the query; the rest of arg is written to the body.
    builder->addPath(ROAMING_INFOS).addQueryValue("external", arg.external);
    builder->addBody("fileid", arg.fileid).addBody("groupid", arg.groupid).addBody("parentid", arg.parentid);
    builder->addBody("name", arg.name).addBody("app_type", arg.app_type).addBody("operation", arg.operation);
    builder->addBody("current_device_id", arg.current_device_id);
    builder->addBody("current_device_type", arg.current_device_type);
    builder->addBody("current_device_name", arg.current_device_name);
    builder->addBody("size", arg.size).addBody("status", arg.status).addBody("path", arg.path);
    builder->addBody("is_third_party", arg.is_third_party);
    // The test is for presence, not for value: a creation time of 0 is still sent, while an unset
    // one leaves the key out of the body. Without the test the dereference below would be invalid.
    if (arg.file_ctime) {
        builder->addBody("file_ctime", *arg.file_ctime);
    }
    builder->addBody("summary", arg.summary).addBody("location", arg.location);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelRoamingApi::getRoamingFileInfo(const nk::Session& session, const std::string& roamingId,
                                        std::weak_ptr<nk::INuboCallback<nk::RoamingInfo>> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::GET, ROAMING_INFOS, "roamingId", roamingId);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRoamingApi::updateRoamingFileInfo(const nk::Session& session, const std::string& roamingId,
                                           const bool* collection, const char* status, const char* summary,
                                           std::weak_ptr<nk::INuboCallback<nk::RoamingInfo>> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::PUT, ROAMING_INFOS, "roamingId", roamingId);
    // Three cases: null leaves the key out so the request says nothing about collection, true
    // sends 1 and false sends 0. Testing *collection alone would lose the first case and read
    // through a null pointer.
    if (collection) {
        builder->addBody("collection", *collection ? 1 : 0);
    }
    // status and summary are handed on as pointers, without a null test here. thumbnail is not a
    // parameter: each update sends it as empty text.
    builder->addBody("status", status).addBody("summary", summary).addBody("thumbnail", "");
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelRoamingApi::deleteRoamingFileInfo(const nk::Session& session, const std::string& roamingId,
                                           std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::DELETE, ROAMING_INFOS, "roamingId", roamingId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelRoamingApi::deleteRoamingFileInfoV2(const nk::Session& session, const std::string& roamingId,
                                             std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // The v2 root is written out because this is its only use; the older delete stays on the
    // shared root.
    auto builder = itemRequest(session, SignReqBuilder::DELETE, "/api/v2/roaminginfos", "roamingId", roamingId);
    // The flag is fixed, so a caller cannot choose another value through this method.
    builder->addParameter("delete_file", "0");
    sendVoid(*builder, Targets::Default, callback);
}

void KwelRoamingApi::getLastRoamingFileInfo(const nk::Session& session, const std::string& fileId,
                                            std::weak_ptr<nk::INuboCallback<nk::RoamingInfo>> callback)
{
    auto builder = itemRequest(session, SignReqBuilder::GET, FILES, "fileId", fileId, FILE_ROAMING_INFO);
    sendRecord(*builder, Targets::IpList, callback);
}

void KwelRoamingApi::getMatchedRoamingFileInfo(const nk::Session& session, const std::string& path,
                                               const std::string& originalDeviceId,
                                               std::weak_ptr<nk::INuboCallback<nk::RoamingInfo>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // The singular path is a separate endpoint that finds one record by device and path, so it
    // must not be merged with the plural root.
    builder->addPath("/api/roaminginfo");
    builder->addParameter("original_device_id", originalDeviceId).addParameter("path", path);
    sendRecord(*builder, Targets::Default, callback);
}

void KwelRoamingApi::getRoamingFileInfos(const nk::Session& session, const long long* start_time,
                                         const long long* sort_time, const long long* offset, const long long* count,
                                         const std::string& app_type,
                                         std::weak_ptr<nk::INuboCallback<std::vector<nk::RoamingInfo>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    builder->addPath(ROAMING_INFOS);
    builder->addParameter("start_time", start_time).addParameter("sort_time", sort_time);
    // Paging matches the period list, but this method has no end time, and it delivers a bare
    // vector where that one delivers a RoamingListInfo.
    builder->addParameter("offset", offset).addParameter("count", count).addParameter("app_type", app_type);
    sendList<RoamingInfos>(*builder, Targets::IpList, callback);
}

void KwelRoamingApi::setRoamingSwitch(const nk::Session& session, bool on,
                                      std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // The user id comes from the session, so the switch can be set only for the session's own
    // user. For user "12" the path is "/api/users/12/roamingswitch".
    auto builder = itemRequest(session, SignReqBuilder::PUT, "/api/users", "session user id", session.getUserId(),
                               "/roamingswitch");
    // The body carries a number, not a boolean: on gives 1 and off gives 0.
    builder->addBody("switch", on ? 1 : 0);
    sendVoid(*builder, Targets::Default, callback);
}
