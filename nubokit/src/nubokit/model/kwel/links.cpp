/*
 * Builds nested share-link records from the outside in: a link hands its sub-objects to the
 * readers for people, link details and group, and the list readers append whole links or members.
 * Most sub-objects are passed on even when null and then come back as defaults. The access rights
 * are the exception: they are read only when present, and a failure there passes up through the
 * link to the list.
 */
#include "nubokit/model/kwel/links.h"

#include "json/jsonutil.h"

namespace nubokit {

// Sub-records read through opt(), which answers null for a missing member and for a parent that is not an
// object, and null reads as a default record: nothing here can fail.

Creator Creator::fromJsonObject(const JsonQtValue& value)
{
    Creator info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.avatar = optString(value, "avatar");
    info.corpid = optString(value, "corpid");
    info.vip = optInt(value, "vip", 0);
    // Contact details sit one level below the name, so without "extends" both stay empty while the
    // other keys are kept.
    const JsonQtValue extends = opt(value, "extends");
    info.email = optString(extends, "email");
    info.phone = optString(extends, "phone");
    return info;
}

// Does not look at "extends", so contact details sent for a modifier are dropped.
Modifier Modifier::fromJsonObject(const JsonQtValue& value)
{
    Modifier info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.avatar = optString(value, "avatar");
    info.corpid = optString(value, "corpid");
    return info;
}

LinkCore LinkCore::fromJsonObject(const JsonQtValue& value)
{
    LinkCore info;
    info.sid = optString(value, "sid");
    info.fileid = optString(value, "fileid");
    info.userid = optString(value, "userid");
    info.ctime = optInt64(value, "ctime", 0);
    info.chkcode = optString(value, "chkcode");
    info.clicked = optInt64(value, "clicked", 0);
    info.groupid = optString(value, "groupid");
    info.status = optString(value, "status");
    info.ranges = optString(value, "ranges");
    info.permission = optString(value, "permission");
    info.expire_period = optInt64(value, "expire_period", 0);
    info.expire_time = optInt64(value, "expire_time", 0);
    // The creator of the link, kept apart from the file's creator, which Link takes from its own
    // "creator".
    info.creator = Creator::fromJsonObject(opt(value, "creator"));
    return info;
}

Group Group::fromJsonObject(const JsonQtValue& value)
{
    Group info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.type = optString(value, "type");
    info.corpid = optString(value, "corpid");
    info.creator = Creator::fromJsonObject(opt(value, "creator"));
    return info;
}

Member Member::fromJsonObject(const JsonQtValue& value)
{
    Member info;
    info.id = optString(value, "id");
    info.name = optString(value, "name");
    info.permission = optString(value, "permission");
    info.status = optString(value, "status");
    info.avatar = optString(value, "avatar");
    info.corpid = optString(value, "corpid");
    info.account = optString(value, "account");
    const JsonQtValue extends = opt(value, "extends");
    info.email = optString(extends, "email");
    info.phone = optString(extends, "phone");
    return info;
}

void Member::fromJsonObject(const JsonQtValue& reply, std::vector<Member>& out)
{
    // Fills a plain member list; the members inside a link come from "link_members" instead.
    optObjArray(reply, "members", out);
}

Link Link::fromJsonObject(const JsonQtValue& value)
{
    Link info;
    info.id = optString(value, "id");
    info.groupid = optString(value, "groupid");
    info.parentid = optString(value, "parentid");
    info.link_url = optString(value, "link_url");
    // A missing flag counts as not deleted.
    info.deleted = optBool(value, "deleted", false);
    info.fname = optString(value, "fname");
    // Sizes need 64 bits, since a 32-bit int ends at 2147483647, one byte short of 2 GiB.
    info.fsize = optInt64(value, "fsize", 0);
    info.ftype = optString(value, "ftype");
    info.fver = optInt(value, "fver", 0);
    info.fsha = optString(value, "fsha");
    info.storeid = optString(value, "storeid");
    info.store = optInt(value, "store", 0);
    info.secure_guid = optString(value, "secure_guid");
    info.user_permission = optString(value, "user_permission");
    info.creator = Creator::fromJsonObject(opt(value, "creator"));
    info.modifier = Modifier::fromJsonObject(opt(value, "modifier"));
    info.ctime = optInt64(value, "ctime", 0);
    info.mtime = optInt64(value, "mtime", 0);
    // The inner record has its own groupid, ctime and creator beside the outer ones, and both sets
    // are kept as read.
    info.link = LinkCore::fromJsonObject(opt(value, "link"));
    info.group = Group::fromJsonObject(opt(value, "group"));
    const JsonQtValue acl = opt(value, "user_acl");
    // Skipped when null because UserAcl demands every flag; a link without rights then keeps the
    // default user_acl.
    if (!acl.isNull()) {
        info.user_acl = UserAcl::fromJsonObject(acl);
    }
    optObjArray(value, "link_members", info.link_members);
    return info;
}

void Link::fromJsonObject(const JsonQtValue& reply, std::vector<Link>& out)
{
    optObjArray(reply, "links", out);
}

CreateInfo CreateInfo::fromJsonObject(const JsonQtValue& value)
{
    CreateInfo info;
    info.created = optInt64(value, "created", 0);
    // A limit of 0 can also mean that the key was missing.
    info.limit = optInt64(value, "limit", 0);
    info.result = optString(value, "result");
    return info;
}

ChkCodeInfo ChkCodeInfo::fromJsonObject(const JsonQtValue& value)
{
    ChkCodeInfo info;
    info.id = optString(value, "id");
    // Empty when the reply has no usable code, so an empty text does not show that the code was
    // cleared.
    info.chkcode = optString(value, "chkcode");
    return info;
}

} // namespace nubokit
