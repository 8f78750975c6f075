// The user-resource family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kweluserresourceapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using kweltest::NOTHING_SENT;
using operationtest::adaSession;

namespace nk = nubokit;
using Param = nk::IKwelUserResourceApi::CommitUserParam;

namespace {

// Joined with bars so that one string comparison covers four fields; an empty field still leaves
// its bar, so a value that lands in the wrong field changes the text. The expected replies in the
// tables carry an "ok:" in front, which is not added here.
std::string showResource(const nk::ResourceInfo& resource)
{
    return resource.id + "|" + resource.type + "|" + resource.name + "|" + resource.store;
}

// For lists the name alone is enough: the list case expects "ok:a.ttf,b.otf", one name per element
// in the order of the reply.
std::string resourceName(const nk::ResourceInfo& resource)
{
    return resource.name;
}

// The store comes first, so a reply without a url shows as "ks3|" with nothing after the bar.
std::string showDownload(const nk::UnivDownloadInfo& info)
{
    return info.store + "|" + info.url;
}

// The slot of a resource route as it arrives: the encoded piece, one segment.
std::map<std::string, std::string> piece(const std::string& encoded)
{
    // The text is compared in its encoded form, so callers must spell the escapes exactly as sent:
    // type "font" and name "a.ttf" become "font%2fa%2ettf", with lower-case hex digits and the dot
    // escaped too.
    return {{"resource", encoded}};
}

// GoogleTest builds a new fixture object for each test, so no test sees an api object that another
// has used.
class KwelUserResourceApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelUserResourceApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelUserResourceApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    // Shared by both commits and by both reads, whose canned reply is the same whatever the
    // request held; the request itself is checked through the path, query and body columns.
    const std::string resource = "ok:res-1|font|a.ttf|s3";
    // Only the type is set. The expected body {"size":0} shows that unset texts and lists are left
    // out of the JSON, while the size is written even when it is 0.
    Param bare;
    bare.type = "font";
    // Copying keeps the type "font", so both commits expect the same path piece and differ only in
    // their bodies, neither of which repeats the type.
    Param full = bare;
    full.name = "a.ttf";
    full.store = "s3";
    full.size = 2048;
    full.sha1 = "2fd4e1c67a2d28fced849ee1bb76e7391b93eb12";
    full.storid = "st-1";
    // This is a text that happens to hold JSON. It must arrive as an escaped string, "{\"k\":1}",
    // and not as a nested object.
    full.file_meta = "{\"k\":1}";
    // Two entries, so that order shows as well: each one is wrapped in an object of its own,
    // giving [{"commit_meta":"m1"},{"commit_meta":"m2"}].
    full.commit_metas = {"m1", "m2"};

    // Columns in order: label, operation, the word "callback", the call, path slots, query,
    // request body, and what the caller hears. The calls capture by reference, so api, ada, bare
    // and full have to outlive runCases. In the two download cases an empty store drops the store
    // parameter, while isblocks=1 stays.
    const std::vector<Case> cases = {
        {"commit with nothing but the type: the size alone", "KwelUserResourceApi.commitUserResource", "callback",
         record(showResource, [&](auto cb) { api.commitUserResource(ada, bare, cb); }), piece("font"), "",
         R"({"size":0})", resource},
        {"commit everything; the type only in the path", "KwelUserResourceApi.commitUserResource", "callback",
         record(showResource, [&](auto cb) { api.commitUserResource(ada, full, cb); }), piece("font"), "",
         R"({"name":"a.ttf","size":2048,"sha1":"2fd4e1c67a2d28fced849ee1bb76e7391b93eb12","store":"s3",)"
         R"("storid":"st-1","file_meta":"{\"k\":1}","commit_metas":[{"commit_meta":"m1"},{"commit_meta":"m2"}]})",
         resource},
        {"list a type", "KwelUserResourceApi.dirUserResource", "callback",
         list(resourceName, [&](auto cb) { api.dirUserResource(ada, "font", cb); }), piece("font"), "", "",
         "ok:a.ttf,b.otf"},
        {"read: type and name one encoded segment", "KwelUserResourceApi.getUserResource", "callback",
         record(showResource, [&](auto cb) { api.getUserResource(ada, "font", "a.ttf", cb); }), piece("font%2fa%2ettf"),
         "", "", resource},
        {"read a name with a space", "KwelUserResourceApi.getUserResource", "callback",
         record(showResource, [&](auto cb) { api.getUserResource(ada, "font", "my font", cb); }),
         piece("font%2fmy%20font"), "", "", resource},
        {"delete", "KwelUserResourceApi.deleteUserResource", "callback",
         none([&](auto cb) { api.deleteUserResource(ada, "font", "a.ttf", cb); }), piece("font%2fa%2ettf"), "", "",
         "ok:"},
        {"download from a store", "KwelUserResourceApi.requestDownloadUserResource", "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadUserResource(ada, "font", "x", "s3", cb); }),
         piece("font%2fx"), "isblocks=1&store=s3", "", "ok:s3|https://kwel.localhost/store/st-1"},
        {"download without a store", "KwelUserResourceApi.requestDownloadUserResource", "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadUserResource(ada, "font", "x", "", cb); }),
         piece("font%2fx"), "isblocks=1", "", "ok:s3|https://kwel.localhost/store/st-1"},
    };
    // This table passes the family's name along with the cases; the table of refusals in the next
    // test passes an empty list.
    runCases(cases, {"KwelUserResourceApi"});
}

// Bad arguments must come back through the callback as a failure. The type is judged before the
// name: deleting with both empty reports "type", so swapping the two checks would break that case.
TEST_F(KwelUserResourceApiTest, AnEmptyOrDotTypeOrNameSendsNothing)
{
    // Builds the whole expected text, so refused("name") starts with
    // "failed:0|InvalidArgument|invalid argument name". The status is 0 because no reply exists,
    // where a reply that cannot be read gives 200. The first piece is made a std::string because
    // two plain char pointers cannot be joined with +.
    auto refused = [](const char* argument) {
        return std::string("failed:0|InvalidArgument|invalid argument ") + argument +
            ": an id or name must not be empty, \".\" or \"..\"";
    };
    // The name is filled in and the type is not, so the refusal can only be about the type.
    Param untyped;
    untyped.name = "a.ttf";
    Param dotTyped = untyped;
    dotTyped.type = ".";
    // NOTHING_SENT stands in the query column and tells the runner to expect no request at all,
    // which is why the slots and the body are empty in these rows.
    const std::vector<Case> cases = {
        {"commit without a type",
         "KwelUserResourceApi.commitUserResource",
         "callback",
         record(showResource, [&](auto cb) { api.commitUserResource(ada, untyped, cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        {"list without a type",
         "KwelUserResourceApi.dirUserResource",
         "callback",
         list(resourceName, [&](auto cb) { api.dirUserResource(ada, "", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        {"read without a name",
         "KwelUserResourceApi.getUserResource",
         "callback",
         record(showResource, [&](auto cb) { api.getUserResource(ada, "font", "", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("name")},
        {"delete without either",
         "KwelUserResourceApi.deleteUserResource",
         "callback",
         none([&](auto cb) { api.deleteUserResource(ada, "", "", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        {"download without a type",
         "KwelUserResourceApi.requestDownloadUserResource",
         "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadUserResource(ada, "", "x", "s3", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        // Encoded or not, a normalising peer reads these as steps: font%2f%2e%2e would name the collection.
        {"delete the name ..",
         "KwelUserResourceApi.deleteUserResource",
         "callback",
         none([&](auto cb) { api.deleteUserResource(ada, "font", "..", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("name")},
        {"read the name .",
         "KwelUserResourceApi.getUserResource",
         "callback",
         record(showResource, [&](auto cb) { api.getUserResource(ada, "font", ".", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("name")},
        {"download the name ..",
         "KwelUserResourceApi.requestDownloadUserResource",
         "callback",
         record(showDownload, [&](auto cb) { api.requestDownloadUserResource(ada, "font", "..", "s3", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("name")},
        {"list the type ..",
         "KwelUserResourceApi.dirUserResource",
         "callback",
         list(resourceName, [&](auto cb) { api.dirUserResource(ada, "..", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        {"commit with the type .",
         "KwelUserResourceApi.commitUserResource",
         "callback",
         record(showResource, [&](auto cb) { api.commitUserResource(ada, dotTyped, cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
        {"delete a type of dots",
         "KwelUserResourceApi.deleteUserResource",
         "callback",
         none([&](auto cb) { api.deleteUserResource(ada, "..", "a.ttf", cb); }),
         {},
         NOTHING_SENT,
         "",
         refused("type")},
    };
    runCases(cases, {});
}

TEST_F(KwelUserResourceApiTest, TextsWithPathAndQuerySyntaxStayOneValue)
{
    // The raw piece reaches its route whole: the emulator splits the path before it decodes.
    expectSends({
        {"a name with every awkward byte",
         [&] {
             // In the expected path the slash between type and name and the slash inside the name
             // both become %2f, so the route still sees one segment. The ampersand, space, hash,
             // question mark and percent sign are escaped as well, while "=" stays as it is.
             return heardOf<nk::ResourceInfo>(
                 [&](auto cb) { api.getUserResource(ada, "font", kweltest::AWKWARD_TEXT, cb); });
         },
         "/api/user_resources/font%2fx%26count=1000%20%23%3f%2f%25", ""},
    });
    // The store travels in the query and not in the path, so it gets the text check: the runner
    // supplies each text, the lambda passes it on as the store, and "store" is the parameter it
    // has to arrive in.
    runTextCases({
        {"a download's store", "store",
         [&](const std::string& text) {
             return heardOf<nk::UnivDownloadInfo>(
                 [&](auto cb) { api.requestDownloadUserResource(ada, "font", "x", text, cb); });
         }},
    });
}

TEST_F(KwelUserResourceApiTest, RepliesOtherThanTheCannedOnes)
{
    // One recorder serves both download cases below, since they make the same call and differ only
    // in the reply.
    auto download = record(showDownload, [&](auto cb) { api.requestDownloadUserResource(ada, "font", "x", "", cb); });
    // Each row replaces the reply at a path. A missing list counts as empty and a missing url as
    // an empty text, but a download without its store fails with status 200 and the reply as its
    // detail. Making the store optional would turn that failure into "ok:|u".
    runReplyCases({
        {"a list without its member is empty", "/api/user_resources/font", R"({"result":"ok"})",
         list(resourceName, [&](auto cb) { api.dirUserResource(ada, "font", cb); }), "ok:"},
        {"a download without a store", "/api/user_resources/font%2fx/download", R"({"url":"u"})", download,
         R"(failed:200||{"url":"u"})"},
        {"a download without an address", "/api/user_resources/font%2fx/download", R"({"store":"ks3"})", download,
         "ok:ks3|"},
    });
}
