// The share-link records: lenient everywhere except a link's "user_acl".
#include "nubokit/model/kwel/links.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// Gives each right a different number, so a field filled from the wrong key would show up. A test
// below repeats these keys with one bad value to prove that the whole set is checked.
const std::string kAcl = R"({"read":1,"new_empty":2,"upload":3,"update":4,"rename":5,"move":6,"copy":7,"share":8,)"
                         R"("delete":9,"download":10,"secret":11})";

// Several records share key names at different levels, so nested values differ where a mix-up
// could happen: the creators are Ada, Cy and Dee. Ids, sizes and click counts switch between
// number and text to exercise the conversions.
const std::string kLink =
    R"({"id":200001,"groupid":"300001","parentid":"0","link_url":"https://l/sLk9","deleted":false,)"
    R"("fname":"a.docx","fsize":43,"ftype":"file","fver":2,"fsha":"ff","storeid":"st","store":3,"secure_guid":"g",)"
    R"("user_permission":"write",)"
    R"("creator":{"id":"1","name":"Ada","avatar":"a.png","corpid":0,"vip":20,"extends":{"email":"e","phone":"p"}},)"
    R"("modifier":{"id":2,"name":"Bo","avatar":"b.png","corpid":"42"},"ctime":10,"mtime":11,)"
    R"("link":{"sid":"sLk9","fileid":200001,"userid":"1","ctime":12,"chkcode":"Lk42","clicked":"5","groupid":"300001",)"
    R"("status":1,"ranges":"anyone","permission":"read","expire_period":7,"expire_time":13,"creator":{"name":"Cy"}},)"
    R"("group":{"id":"300001","name":"Team","type":"normal","corpid":"0","creator":{"name":"Dee"}},)"
    R"("user_acl":)" +
    kAcl +
    R"(,"link_members":[{"id":"3","name":"Eve","permission":"read","status":"joined",)"
    R"("avatar":"e.png","corpid":"0","account":"eve","extends":{"email":"eve@x","phone":"138"}}]})";

} // namespace

TEST(Link, ReadsEveryFieldAndNestedRecord)
{
    const Link link = Link::fromJsonObject(*json(kLink));
    EXPECT_EQ("200001", link.id);
    EXPECT_EQ("300001", link.groupid);
    EXPECT_EQ("0", link.parentid);
    EXPECT_EQ("https://l/sLk9", link.link_url);
    EXPECT_FALSE(link.deleted);
    EXPECT_EQ("a.docx", link.fname);
    EXPECT_EQ(43, link.fsize);
    EXPECT_EQ("file", link.ftype);
    EXPECT_EQ(2, link.fver);
    EXPECT_EQ("ff", link.fsha);
    EXPECT_EQ("st", link.storeid);
    EXPECT_EQ(3, link.store);
    EXPECT_EQ("g", link.secure_guid);
    EXPECT_EQ("write", link.user_permission);
    EXPECT_EQ("Ada", link.creator.name);
    // The number 0 becomes the text "0", not empty text, so a zero id stays distinct from a
    // missing one.
    EXPECT_EQ("0", link.creator.corpid);
    EXPECT_EQ(20, link.creator.vip);
    // Email and phone sit in the creator's "extends" object but land directly on the user record.
    EXPECT_EQ("e", link.creator.email);
    EXPECT_EQ("p", link.creator.phone);
    EXPECT_EQ("2", link.modifier.id);
    EXPECT_EQ("b.png", link.modifier.avatar);
    EXPECT_EQ("42", link.modifier.corpid);
    EXPECT_EQ(10, link.ctime);
    EXPECT_EQ(11, link.mtime);
    EXPECT_EQ("sLk9", link.link.sid);
    EXPECT_EQ("200001", link.link.fileid);
    EXPECT_EQ(12, link.link.ctime);
    EXPECT_EQ("Lk42", link.link.chkcode);
    EXPECT_EQ(5, link.link.clicked);
    EXPECT_EQ("1", link.link.status);
    EXPECT_EQ("anyone", link.link.ranges);
    EXPECT_EQ("read", link.link.permission);
    EXPECT_EQ(7, link.link.expire_period);
    EXPECT_EQ(13, link.link.expire_time);
    EXPECT_EQ("Cy", link.link.creator.name);
    EXPECT_EQ("Team", link.group.name);
    EXPECT_EQ("normal", link.group.type);
    EXPECT_EQ("Dee", link.group.creator.name);
    // The JSON key is "delete", which is a keyword in C++, so the value 9 is read from the field
    // remove.
    EXPECT_EQ(9, link.user_acl.remove);
    EXPECT_EQ(11, link.user_acl.secret);
    ASSERT_EQ(1u, link.link_members.size());
    EXPECT_EQ("eve", link.link_members[0].account);
    EXPECT_EQ("eve@x", link.link_members[0].email);
    EXPECT_EQ("138", link.link_members[0].phone);
}

TEST(Link, AnEmptyOrForeignValueGivesADefaultLink)
{
    // An array at the root gives the same empty link as an empty object. An absent "user_acl"
    // leaves its rights at 0 here, even though its keys are required once it is present.
    for (const char* reply : {"{}", "[1]"}) {
        SCOPED_TRACE(reply);
        const Link link = Link::fromJsonObject(*json(reply));
        EXPECT_EQ("", link.id);
        EXPECT_EQ("", link.link_url);
        EXPECT_FALSE(link.deleted);
        EXPECT_EQ(0, link.fsize);
        EXPECT_EQ(0, link.fver);
        EXPECT_EQ(0, link.store);
        EXPECT_EQ("", link.creator.name);
        EXPECT_EQ("", link.link.sid);
        EXPECT_EQ("", link.group.id);
        EXPECT_EQ(0, link.user_acl.read);
        EXPECT_TRUE(link.link_members.empty());
    }
}

TEST(Link, LenientValues)
{
    // A row replaces one key of the full link and reads the outcome back as text, so fields of
    // different types fit in one table.
    struct Case {
        const char* key;
        const char* value;
        std::function<std::string(const Link&)> read;
        std::string expected;
    };
    const auto fsize = [](const Link& l) { return std::to_string(l.fsize); };
    const auto deleted = [](const Link& l) { return std::string(l.deleted ? "true" : "false"); };
    // Joins the three fields with bars, so an empty creator shows as "||" and a partly filled one
    // as "1|Ada|", making it visible which parts are missing.
    const auto creator = [](const Link& l) { return l.creator.id + "|" + l.creator.name + "|" + l.creator.email; };
    // An id in text keeps its leading zeros, so "007" stays as it is. "12ab" gives 0 and not 12,
    // because partly numeric text is rejected whole. For "[{},2]" the expected "2" is the size
    // followed by an empty id; had the element 2 been read as an id, the result would be "22".
    const Case cases[] = {
        {"id", "\"007\"", [](const Link& l) { return l.id; }, "007"},
        {"fsize", "\"1024\"", fsize, "1024"},
        {"fsize", "\"12ab\"", fsize, "0"},
        {"fsize", "12.7", fsize, "12"},
        {"fsize", "true", fsize, "1"},
        {"deleted", "\"TRUE\"", deleted, "true"},
        {"deleted", "\"tRuE\"", deleted, "true"},
        {"deleted", "1", deleted, "false"},
        {"creator", "\"Ada\"", creator, "||"},
        {"creator", "[1]", creator, "||"},
        {"creator", "null", creator, "||"},
        {"creator", R"({"id":"1","name":"Ada","extends":"e"})", creator, "1|Ada|"},
        {"link", R"({"sid":"s1"})", [](const Link& l) { return l.link.sid + "|" + l.link.creator.name; }, "s1|"},
        {"link_members", "null", [](const Link& l) { return std::to_string(l.link_members.size()); }, "0"},
        {"link_members", "{}", [](const Link& l) { return std::to_string(l.link_members.size()); }, "0"},
        {"link_members", "[{},2]",
         [](const Link& l) { return std::to_string(l.link_members.size()) + l.link_members[1].id; }, "2"},
        {"user_acl", "null", [](const Link& l) { return std::to_string(l.user_acl.read); }, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        EXPECT_EQ(c.expected, c.read(Link::fromJsonObject(*json(withMember(kLink, c.key, c.value)))));
    }
}

TEST(Link, AUserAclThatIsThereMustBeComplete)
{
    // A row holds a value for "user_acl" and the failure it must cause. The last one has all its
    // keys and only "secret" mistyped, so a correct start does not excuse a bad end. A null, by
    // contrast, counts as absent and was accepted above.
    const char* const cases[][2] = {
        {"{}", kMissingKey},
        {"\"all\"", kNotObject},
        {"[]", kNotObject},
        {R"({"read":1,"new_empty":2,"upload":3,"update":4,"rename":5,"move":6,"copy":7,"share":8,"delete":9,)"
         R"("download":10,"secret":"x"})",
         kNotInt64},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c[0]);
        EXPECT_EQ(c[1], failureOf([&] { Link::fromJsonObject(*json(withMember(kLink, "user_acl", c[0]))); }));
    }

    // One bad link fails the list.
    std::vector<Link> links;
    // An empty object is enough to spoil this link, because it counts as present and lacks its
    // required keys. The valid link placed before it does not save the list.
    const std::string bad = withMember(kLink, "user_acl", "{}");
    EXPECT_EQ(kMissingKey,
              failureOf([&] { Link::fromJsonObject(*json(R"({"links":[)" + kLink + "," + bad + "]}"), links); }));
}

TEST(Link, ListsOfLinksAndMembersAppend)
{
    // Starts with one empty link already in the vector. It must still be first afterwards,
    // followed by the two that were read, so a caller reusing a vector has to clear it first.
    std::vector<Link> links(1);
    Link::fromJsonObject(*json(R"({"links":[)" + kLink + R"(,{"id":"2"}]})"), links);
    ASSERT_EQ(3u, links.size());
    EXPECT_EQ("", links[0].id);
    EXPECT_EQ("200001", links[1].id);
    EXPECT_EQ("2", links[2].id);

    std::vector<Member> members;
    // The text "x" is no object but still adds an empty member, so the size is 2. The first
    // member's email comes from its "extends" object.
    Member::fromJsonObject(*json(R"({"members":[{"id":"1","extends":{"email":"m"}},"x"]})"), members);
    ASSERT_EQ(2u, members.size());
    EXPECT_EQ("m", members[0].email);
    EXPECT_EQ("", members[1].id);

    // A missing list, a list of the wrong type and an array at the root all add nothing and do not
    // fail. The reply is streamed into the message because the loop sets no trace.
    for (const char* reply : {"{}", R"({"links":{},"members":"x"})", "[]"}) {
        std::vector<Link> noLinks;
        std::vector<Member> noMembers;
        Link::fromJsonObject(*json(reply), noLinks);
        Member::fromJsonObject(*json(reply), noMembers);
        EXPECT_TRUE(noLinks.empty()) << reply;
        EXPECT_TRUE(noMembers.empty()) << reply;
    }
}

TEST(Link, CreateAndCheckCodeAnswers)
{
    // "created" arrives as text and still reads as the number 3; a missing "limit" gives 0.
    const CreateInfo info = CreateInfo::fromJsonObject(*json(R"({"created":"3","limit":20,"result":"ok"})"));
    EXPECT_EQ(3, info.created);
    EXPECT_EQ(20, info.limit);
    EXPECT_EQ("ok", info.result);
    EXPECT_EQ(0, CreateInfo::fromJsonObject(*json("{}")).limit);

    // The numeric id 9 is turned into text, in line with the ids of the link itself.
    const ChkCodeInfo code = ChkCodeInfo::fromJsonObject(*json(R"({"id":9,"chkcode":"Nw55"})"));
    EXPECT_EQ("9", code.id);
    EXPECT_EQ("Nw55", code.chkcode);
    EXPECT_EQ("", ChkCodeInfo::fromJsonObject(*json("{}")).chkcode);
}
