#ifndef NUBOKIT_MODEL_ACCOUNT_PRIVILEGEINFO_H
#define NUBOKIT_MODEL_ACCOUNT_PRIVILEGEINFO_H

// The limits of the membership tiers and the PDF package privilege. Figures are the server's and pass
// through unchanged.

class JsonQtValue;

namespace nubokit {

// The limits of one membership tier. Every limit is required.
struct MemberPrivilegeInfo {
    // `memberid` is the tier the caller names, not read from the value.
    static MemberPrivilegeInfo fromJsonObject(const JsonQtValue& json, long long memberid);

    long long memberid = 0;
    long long user_space = 0;
    long long file_size_limit = 0;
    long long group_member_num = 0;
    long long user_free_group_num = 0;
    long long corp_free_group_num = 0;
};

// The limits of a member's tier, of the tier above it and of the top tier 40, read from the entries of
// "config" named by the tier numbers in decimal.
struct MemberPrivilegeInfos {
    // The next tier is 20 below 20, 40 from 20 to 39, and the tier itself from 40 up. A reply without
    // "config" (or with a null one) gives all zeros and is no failure; a missing entry for one of the three
    // tiers fails with "json object don't has the key!".
    static MemberPrivilegeInfos fromJsonObject(const JsonQtValue& json, long long memberid);

    MemberPrivilegeInfo current;
    MemberPrivilegeInfo next;
    MemberPrivilegeInfo top;
};

// The PDF package privilege: its expiry, the server's time and a count. Keys inside "data" when present
// and not null, else at the top level; every key is optional.
struct PDFPrivilege {
    // An expiry that is not later than the server's time reads as 0.
    static PDFPrivilege fromJsonObject(const JsonQtValue& json);

    long long expire_time = 0;
    long long now = 0;
    long long times = 0;
};

} // namespace nubokit

#endif
