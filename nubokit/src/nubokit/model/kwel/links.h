#ifndef NUBOKIT_MODEL_KWEL_LINKS_H
#define NUBOKIT_MODEL_KWEL_LINKS_H

// The records of the v3 share-link replies. Every reader is lenient: no key is required, a value it cannot
// use gives the field's default, and an input that is not an object gives a default record. The one strict
// part is a link's "user_acl": present and not null, it must hold every flag (UserAcl), or the whole link
// fails. Texts, times and counts are kept as the service sends them; ids stay texts.

#include "nubokit/model/kwel/useracl.h"

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// A person with contact details: the creator of a file, of a link or of a group.
struct Creator {
    static Creator fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string avatar;
    std::string corpid;
    int vip = 0;
    // From the object "extends".
    std::string email;
    std::string phone;
};

// The last modifier of a file.
struct Modifier {
    static Modifier fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string avatar;
    std::string corpid;
};

// The link proper, under a link reply's "link".
struct LinkCore {
    static LinkCore fromJsonObject(const JsonQtValue& value);

    std::string sid;
    std::string fileid;
    std::string userid;
    long long ctime = 0;
    std::string chkcode;
    long long clicked = 0;
    std::string groupid;
    std::string status;
    std::string ranges;
    std::string permission;
    long long expire_period = 0;
    long long expire_time = 0;
    Creator creator;
};

// The group that holds a linked file, under "group".
struct Group {
    static Group fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string name;
    std::string type;
    std::string corpid;
    Creator creator;
};

// One person admitted to a link.
struct Member {
    static Member fromJsonObject(const JsonQtValue& value);
    // Appends the members of the array "members"; a reply without that array adds nothing.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<Member>& out);

    std::string id;
    std::string name;
    std::string permission;
    std::string status;
    std::string avatar;
    std::string corpid;
    std::string account;
    // From the object "extends".
    std::string email;
    std::string phone;
};

// A shared file with its link: the file's own keys, then the link, its group, the caller's rights and the
// link's members.
struct Link {
    // Throws std::runtime_error only for a "user_acl" that is present, not null and not a full flag set.
    static Link fromJsonObject(const JsonQtValue& value);
    // Appends the links of the array "links"; a reply without that array adds nothing. One bad "user_acl"
    // fails the whole list.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<Link>& out);

    std::string id;
    std::string groupid;
    std::string parentid;
    std::string link_url;
    bool deleted = false;
    std::string fname;
    long long fsize = 0;
    std::string ftype;
    int fver = 0;
    std::string fsha;
    std::string storeid;
    int store = 0;
    std::string secure_guid;
    std::string user_permission;
    Creator creator;
    Modifier modifier;
    long long ctime = 0;
    long long mtime = 0;
    LinkCore link;
    Group group;
    UserAcl user_acl;
    std::vector<Member> link_members;
};

// How many links the user has made and may make.
struct CreateInfo {
    static CreateInfo fromJsonObject(const JsonQtValue& value);

    long long created = 0;
    long long limit = 0;
    std::string result;
};

// The answer to an access-code change.
struct ChkCodeInfo {
    static ChkCodeInfo fromJsonObject(const JsonQtValue& value);

    std::string id;
    std::string chkcode;
};

} // namespace nubokit

#endif
