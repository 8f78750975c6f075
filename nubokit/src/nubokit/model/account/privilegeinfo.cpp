/*
 * Reads tier limits and the PDF privilege from server replies. For the tiers, the caller's tier
 * number yields three lookups in "config", each parsed by the same strict reader, so one missing
 * limit fails the whole result.
 */
#include "nubokit/model/account/privilegeinfo.h"

#include "json/jsonutil.h"
#include "nubokit/model/kwel/recordsource.h"
#include "utils/stringutil.h"

namespace nubokit {

namespace {

constexpr long long kFirstPaidTier = 20;
constexpr long long kTopTier = 40;

// Gives 20 for 10, 40 for 20 and 50 for 50; returning the tier itself at the top keeps the later
// lookup on an entry that is needed anyway.
long long nextTier(long long memberid)
{
    if (memberid < kFirstPaidTier) {
        return kFirstPaidTier;
    }
    if (memberid < kTopTier) {
        return kTopTier;
    }
    return memberid;
}

// The number becomes the key, so tier 20 is looked up as "20".
MemberPrivilegeInfo tierOf(const JsonQtValue& config, long long memberid)
{
    return MemberPrivilegeInfo::fromJsonObject(config.value(toString(memberid).c_str()), memberid);
}

} // namespace

MemberPrivilegeInfo MemberPrivilegeInfo::fromJsonObject(const JsonQtValue& json, long long memberid)
{
    MemberPrivilegeInfo info;
    info.memberid = memberid;
    info.user_space = getInt64(json, "user_space");
    info.file_size_limit = getInt64(json, "file_size_limit");
    info.group_member_num = getInt64(json, "group_member_num");
    info.user_free_group_num = getInt64(json, "user_free_group_num");
    info.corp_free_group_num = getInt64(json, "corp_free_group_num");
    return info;
}

MemberPrivilegeInfos MemberPrivilegeInfos::fromJsonObject(const JsonQtValue& json, long long memberid)
{
    MemberPrivilegeInfos infos;
    const JsonQtValue config = json.value("config");
    if (config.isNull()) {
        return infos;
    }
    infos.current = tierOf(config, memberid);
    infos.next = tierOf(config, nextTier(memberid));
    // For tier 20, next and top both read entry "40"; for tier 40 all three do.
    infos.top = tierOf(config, kTopTier);
    return infos;
}

PDFPrivilege PDFPrivilege::fromJsonObject(const JsonQtValue& json)
{
    const JsonQtValue source = memberOrSelf(json, "data");
    PDFPrivilege info;
    info.expire_time = optInt64(source, "expire_time", 0);
    info.now = optInt64(source, "now", 0);
    info.times = optInt64(source, "times", 0);
    // Equality counts as expired: expiry 100 at time 100 becomes 0, while 101 is kept. If "now" is
    // missing it reads as 0, so a positive expiry stays.
    if (info.expire_time <= info.now) {
        info.expire_time = 0;
    }
    return info;
}

} // namespace nubokit
