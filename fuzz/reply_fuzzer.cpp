// Replies: the reply check of every API attempt, then one of the record readers, chosen by the first byte of
// the input; the second byte chooses the HTTP status, the rest is the body. Only the NuboException family and
// the JSON accessors' fixed errors may come out.

#include "fuzzsupport.h"
#include "jsonerrors.h"

#include "http/response.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequestresult.h"
#include "nubokit/api/jsonresultparser.h"
#include "nubokit/model/account/bindinfo.h"
#include "nubokit/model/account/oauthtoken.h"
#include "nubokit/model/account/privilegeinfo.h"
#include "nubokit/model/account/spaceinfo.h"
#include "nubokit/model/account/userinfo.h"
#include "nubokit/model/account/verifyinfo.h"
#include "nubokit/model/account/vipinfo.h"
#include "nubokit/model/kwel/card.h"
#include "nubokit/model/kwel/cardfileinfo.h"
#include "nubokit/model/kwel/cardinfo.h"
#include "nubokit/model/kwel/clientconfig.h"
#include "nubokit/model/kwel/deviceinfo.h"
#include "nubokit/model/kwel/downloadinfo.h"
#include "nubokit/model/kwel/editor.h"
#include "nubokit/model/kwel/failinfo.h"
#include "nubokit/model/kwel/fileextrainfo.h"
#include "nubokit/model/kwel/fileinfo.h"
#include "nubokit/model/kwel/filepath.h"
#include "nubokit/model/kwel/fileuploadpermission.h"
#include "nubokit/model/kwel/groupcountinfo.h"
#include "nubokit/model/kwel/groupinfo.h"
#include "nubokit/model/kwel/groupjoininfo.h"
#include "nubokit/model/kwel/grouptypeinfo.h"
#include "nubokit/model/kwel/groupuserinfo.h"
#include "nubokit/model/kwel/jvuploadblocksinfo.h"
#include "nubokit/model/kwel/kweluserinfo.h"
#include "nubokit/model/kwel/lightlinkinfo.h"
#include "nubokit/model/kwel/links.h"
#include "nubokit/model/kwel/messageinfo.h"
#include "nubokit/model/kwel/noteinfo.h"
#include "nubokit/model/kwel/preversioninfo.h"
#include "nubokit/model/kwel/qiniuupload.h"
#include "nubokit/model/kwel/qrlogininfo.h"
#include "nubokit/model/kwel/recoveryinfo.h"
#include "nubokit/model/kwel/remarkinfo.h"
#include "nubokit/model/kwel/resourceinfo.h"
#include "nubokit/model/kwel/roaminginfo.h"
#include "nubokit/model/kwel/roaminglistinfo.h"
#include "nubokit/model/kwel/upgradegroup.h"
#include "nubokit/model/kwel/uploadauthinfo.h"
#include "nubokit/model/kwel/useracl.h"
#include "nubokit/model/kwel/v3/batchresultv3.h"
#include "nubokit/model/kwel/v3/fileinfov3.h"
#include "nubokit/model/kwel/v3/groupinfov3.h"
#include "nubokit/model/kwel/v3/groupuserinfov3.h"
#include "nubokit/model/kwel/v3/kwelv3.h"
#include "nubokit/model/kwel/v3/permission.h"
#include "nubokit/model/kwel/v3/searchv3.h"
#include "nubokit/model/notice/noticeconfig.h"
#include "nubokit/model/session/session.h"

#include <functional>
#include <map>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using Reader = std::function<void(const JsonQtValue&)>;

// An input's first byte selects a position in this table, modulo its 134 entries: byte 3 and byte
// 137 both run the fourth entry. Inserting or reordering entries therefore makes stored inputs run
// other readers; appending leaves bytes below the old count alone but moves the higher ones, since
// the divisor grows. The lambdas run only when an input picks them, and what a reader returns is
// dropped: only what it throws is looked at.
const Reader readers[] = {
    [](const JsonQtValue& reply) { nubokit::AccountBindStatus::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::GetByPhoneEmail::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::S3AuthInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        // This reader fills a map that the caller passes in, so the lambda owns one for the length
        // of the call; it starts empty for each input.
        std::map<std::string, std::string> out;
        PhoneEmail::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { AvatarQiNiuToken::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::OAuthToken::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::MemberPrivilegeInfo::fromJsonObject(reply, 1); },
    [](const JsonQtValue& reply) { nubokit::MemberPrivilegeInfos::fromJsonObject(reply, 1); },
    [](const JsonQtValue& reply) { nubokit::PDFPrivilege::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::SpaceInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UserProfile::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::LoginUserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::LoginUsersInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::AuthedUserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::TwiceVerifyStatus::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::WechatRemminde::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::IdentifyStatus::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UnRegisterInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::AuthedUser::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::AuthedUsers::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::VipEnabled::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Vip::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Privilege::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::VipInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::AccountVips::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::CardNote::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::CardFile::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Card::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::CardFileInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::CardInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        // List readers write into a vector of the record type handed to them. A fresh local one
        // per call keeps records of earlier inputs out of this run, so that a saved input replayed
        // alone starts from the same empty vector.
        std::vector<nubokit::CardInfo> out;
        CardInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::ClientConfig::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::DeviceInfo::fromJsonObject(reply, "jv"); },
    [](const JsonQtValue& reply) {
        // DeviceInfo has overloads told apart by the second argument: a string in the entry above,
        // a vector to fill here. Each overload needs an entry of its own to be reached.
        std::vector<nubokit::DeviceInfo> out;
        nubokit::DeviceInfo::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::DeviceInfo> out;
        DeviceInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::DownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::JVDownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::SX3DownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::S3DownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::QiNiuDownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::JVDownloadBlockInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::JVDownloadBlocksInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UnivDownloadInfo::fromJsonObject(reply, "jv"); },
    [](const JsonQtValue& reply) { nubokit::UnivDownloadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Editor::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::FailInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::FailInfo> out;
        FailInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::FileExtraInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::FileInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::FileInfo> out;
        FileInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::FilePath::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::FileUploadPermission::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::TipsDelete::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::GroupCountInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::GroupInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::GroupInfo> out;
        GroupInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::GroupJoinInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::GroupTypeInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::GroupTypeInfo> out;
        GroupTypeInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::GroupUserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::GroupUserInfo> out;
        GroupUserInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::JVUploadBlockInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::JVUploadBlocksInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::KwelUserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        // The list reader's name is not always the record's name with an s: KwelUserInfo goes with
        // KwelUsers, so the pair has to be looked up when an entry is added.
        std::vector<nubokit::KwelUserInfo> out;
        KwelUsers::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::LightlinkInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::LightlinkInfo> out;
        LightlinkInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::Creator::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Modifier::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::LinkCore::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Group::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Member::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        // Member fills its vector through an overload of its own rather than a separate list
        // class; the vector argument is what selects it over the call in the entry above.
        std::vector<nubokit::Member> out;
        nubokit::Member::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::Link::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::Link> out;
        nubokit::Link::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::CreateInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::ChkCodeInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::MessageInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::MessageInfo> out;
        MessageInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::NoteInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::PreVersionInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::PreVersionInfo> out;
        PreVersionInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::QiNiuUploadInfo::fromJson(reply); },
    [](const JsonQtValue& reply) { nubokit::QiNiuUploadResult::fromJson(reply); },
    [](const JsonQtValue& reply) { nubokit::CreateBlockResponse::fromJson(reply); },
    [](const JsonQtValue& reply) { nubokit::QrLoginInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::RecoveryInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::RecoveryInfo> out;
        RecoveryInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::RemarkInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::RemarkInfo> out;
        RemarkInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::ResourceInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::ResourceInfo> out;
        UserResourceInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::RoamingInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::RoamingInfoV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::RoamingExistFileInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::RoamingInfo> out;
        RoamingInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) {
        // The V3 list needs a vector of RoamingInfoV3; the entry before it fills RoamingInfo
        // through a different reader, and the two element types do not mix.
        std::vector<nubokit::RoamingInfoV3> out;
        RoamingInfosV3::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::RoamingListInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UpgradeGroup::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::SX3UploadAuthInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Sx3BlockUploadInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Sx3UploadResult::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::S3UploadAuthInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UnivUploadAuthInfo::fromJsonObject(reply, "jv"); },
    [](const JsonQtValue& reply) { nubokit::UnivUploadAuthInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::UserAcl::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::BatchSyncResultV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::BatchResultV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::BatchProgress::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Label::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::FileInfoV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::FileInfoV3> out;
        FileInfosV3::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::GroupCreatorV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::GroupInfoV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::GroupInfoV3> out;
        GroupInfosV3::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::GroupUserInfoV3::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::GroupUserInfoV3> out;
        GroupUserInfosV3::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::FileHistoryInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::FileHistoryInfo> out;
        nubokit::FileHistoryInfo::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::ReadMemoryInfo::fromJsonObject(reply, "jv"); },
    [](const JsonQtValue& reply) { nubokit::CorpMemberInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        // Entry 122, counting from 0, is the first that a single byte value reaches: 122 + 134 is
        // 256, past the largest byte, while entry 119 is still reached by 119 and 253. Evenly
        // spread first bytes thus pick the entries from here to the end half as often as those
        // before.
        std::vector<nubokit::CorpMemberInfo> out;
        nubokit::CorpMemberInfo::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::Permission::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::Permission> out;
        Permissions::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::SearchUserInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) {
        std::vector<nubokit::SearchUserInfo> out;
        // SearchUserInfos takes the nubokit:: qualifier where Permissions in the list entry before
        // does not; the qualifier follows the scope of the list class, not that of the record.
        nubokit::SearchUserInfos::fromJsonObject(reply, out);
    },
    [](const JsonQtValue& reply) { nubokit::SearchFilesResult::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::SearchSwitchInfo::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::NoticeConfig::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::Session::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::SessionExt::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { nubokit::AccountVerify::fromJsonObject(reply); },
    [](const JsonQtValue& reply) { MemberJsonArgParser(2)(reply); },
};

// The second byte picks one of these seventeen, modulo 17: bytes 7 and 24 both give 401, byte 48
// gives 500. Changing the length or the order changes the status that stored inputs run with. HTTP
// allows no body with 204 and 304, yet replyOf attaches the input's body to them as well, so the
// reply check also meets that combination. The list must not become empty, as its length is a
// divisor.
const int statuses[] = {200, 201, 204, 206, 301, 304, 400, 401, 403, 404, 405, 409, 416, 429, 500, 502, 503};

// Builds a finished Response by the steps a transfer takes: the status line, the end of the
// headers, the body, then the finish call. The header and body calls take a pointer, an element
// size and a count, like libcurl's write callbacks, so a size of 1 makes the count the number of
// bytes. The input controls the body and, through the table, the status; the headers hold nothing
// else, such as a content type or length.
Response replyOf(int status, const std::string& body)
{
    Response response;
    // For 404 this is "HTTP/1.1 404 Reason" with its CR LF; the reason word is the same for every
    // status, so only the number tells the status lines apart.
    const std::string statusLine = "HTTP/1.1 " + std::to_string(status) + " Reason\r\n";
    response.writeResponseHeader(statusLine.data(), 1, statusLine.size());
    // An empty line, two bytes long, closes the header block in HTTP, so it has to come before the
    // body.
    response.writeResponseHeader("\r\n", 1, 2);
    // The length is given explicitly, so NUL bytes in the body do not cut it short. An empty body
    // still makes this call, with a count of 0.
    response.writeResponseData(body.data(), 1, body.size());
    // Comes last, when all bytes have been handed over. It gets the same number as the status
    // line, so the two sources of the status cannot disagree.
    response.requestFinish(0, status);
    return response;
}

} // namespace

// libFuzzer calls this once before the first input, and the replay program does so as well when
// the target defines it, so quietQtLogging has run before any reader does.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

// One run, traced: the bytes 3 and 7 followed by {} choose the PhoneEmail reader and status 401,
// and {} becomes the body. replyOf turns status and body into a Response, parseResponse reads that
// into doc, and the chosen reader then reads doc. The function itself keeps nothing between runs.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::Input input(data, size);
    // The two byte() calls stand in separate statements because their order matters: reader first,
    // status second. As arguments of one call they would be evaluated in an unspecified order.
    const Reader& reader = readers[input.byte() % (sizeof readers / sizeof readers[0])];
    const int status = statuses[input.byte() % (sizeof statuses / sizeof statuses[0])];
    // The body is what remains once both choosing bytes are taken. The response is built outside
    // the try block, so an exception from that step is not compared with the expected errors but
    // leaves the function, which also ends the run as a crash.
    const Response response = replyOf(status, input.rest());
    try {
        JsonQtDoc doc;
        // When this throws, the reader chosen above does not run, and the input has exercised the
        // reply check alone; a body meant for a reader needs a status and content that pass here.
        ApiRequestResult::parseResponse(response, doc);
        reader(doc);
    } catch (const std::exception& error) {
        // An expected error is a normal end of the run. The standard errors are compared by exact
        // type, so a class derived from std::runtime_error, such as std::system_error, counts as
        // unexpected unless it belongs to the NuboException family.
        if (!fuzz::isExpectedJsonError(error)) {
            // typeid on the reference names the dynamic type, in the compiler's own spelling;
            // stderr is unbuffered, so the line is out before abort() ends the process.
            std::fprintf(stderr, "unexpected %s: %s\n", typeid(error).name(), error.what());
            // Aborting, rather than returning, is what makes libFuzzer save the input and a replay
            // fail.
            std::abort();
        }
    }
    // libFuzzer expects 0 here; refused replies return it too, so they stay eligible for the
    // corpus.
    return 0;
}
