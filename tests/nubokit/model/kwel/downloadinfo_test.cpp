/*
 * Checks the download records: the plain one, four store-specific ones, the block plan and
 * UnivDownloadInfo. The last keeps the fileinfo member as JSON text and parses that text again
 * when a getter asks for a specific record. Reading therefore has two stages, and a key missing
 * from the kept object may surface only at the getter. The store readers differ in whether they
 * look inside a fileinfo wrapper, which the cases show by giving the root and the wrapper
 * different values.
 */
#include "nubokit/model/kwel/downloadinfo.h"

#include "exception/nuboexception.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// The getters' failures must reach the caller as NuboException with code 0 and the reader's text.
template <typename Getter> std::string getterFailure(Getter getter)
{
    // Handlers are tried in order, so the specific type stands before the general one. EXPECT_EQ
    // does not stop the test, so the failure text is returned even if the code is wrong.
    try {
        getter();
    } catch (const NuboException& error) {
        EXPECT_EQ(0, error.getCode());
        return error.what();
    } catch (const std::exception& error) {
        // The prefix marks a failure of another type. It makes comparisons with a reader's text
        // fail, and the last test searches for it.
        return std::string("not a NuboException: ") + error.what();
    }
    return "<no failure>";
}

// The second block gives its size as text and has no urls, which covers number conversion and the
// empty list in one sample.
const std::string kBlocks =
    R"({"blocks":[{"sha1":"b1","size":4194304,"urls":["u1","u2"]},{"sha1":"b2","size":"10","urls":[]}],)"
    R"("secure_key":"k","sha1":"whole"})";

} // namespace

// DownloadInfo insists on the wrapper: the same keys at the root count as missing, and so does a
// null fileinfo. The slash in the table's keys names a member inside a nested object.
TEST(DownloadInfo, RequiresTheFileinfoObject)
{
    const std::string reply = R"({"fileinfo":{"url":"https://h/f","sha1":"aa","store":"sx3"}})";
    const DownloadInfo info = DownloadInfo::fromJsonObject(*json(reply));
    EXPECT_EQ("https://h/f", info.url);
    EXPECT_EQ("aa", info.sha1);
    EXPECT_EQ("sx3", info.store);
    expectRequiredKeys(
        reply,
        {{"fileinfo/url", "5", kNotString}, {"fileinfo/sha1", "5", kNotString}, {"fileinfo/store", "5", kNotString}},
        [](const JsonQtValue& value) { DownloadInfo::fromJsonObject(value); });
    EXPECT_EQ(kMissingKey,
              failureOf([] { DownloadInfo::fromJsonObject(*json(R"({"url":"u","sha1":"s","store":"x"})")); }))
        << "no fallback to the root";
    EXPECT_EQ(kMissingKey, failureOf([] { DownloadInfo::fromJsonObject(*json(R"({"fileinfo":null})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { DownloadInfo::fromJsonObject(*json(R"({"fileinfo":"x"})")); }));
}

// JVDownloadInfo and S3DownloadInfo prefer a fileinfo wrapper and fall back to the root.
// SX3DownloadInfo and QiNiuDownloadInfo read the root even when a wrapper is there.
TEST(StoreDownloadInfos, WrapperRuleAndKeyOrder)
{
    const std::string jv = R"({"url":"root","sha1":"rs","fileinfo":{"url":"inner","sha1":"is"}})";
    const JVDownloadInfo wrapped = JVDownloadInfo::fromJsonObject(*json(jv));
    EXPECT_EQ("inner", wrapped.url);
    EXPECT_EQ("is", wrapped.sha1);
    // A null wrapper means the root is read, but any other value that is not an object, such as 5,
    // fails.
    EXPECT_EQ("root", JVDownloadInfo::fromJsonObject(*json(withMember(jv, "fileinfo", "null"))).url);
    EXPECT_EQ(kNotObject, failureOf([&] { JVDownloadInfo::fromJsonObject(*json(withMember(jv, "fileinfo", "5"))); }));

    const std::string s3 = R"({"fileinfo":{"url":"inner","md5":"m5"}})";
    EXPECT_EQ("m5", S3DownloadInfo::fromJsonObject(*json(s3)).md5);
    EXPECT_EQ("root", S3DownloadInfo::fromJsonObject(*json(R"({"url":"root","md5":"m"})")).url);

    const std::string flat = R"({"url":"u","sha1":"s","fileinfo":{"url":"x","sha1":"y"}})";
    EXPECT_EQ("u", SX3DownloadInfo::fromJsonObject(*json(flat)).url) << "no wrapper";
    EXPECT_EQ("s", QiNiuDownloadInfo::fromJsonObject(*json(flat)).sha1) << "no wrapper";

    // Three of the readers need the same two keys in the same order. S3DownloadInfo has its own
    // table below because it needs md5 in place of sha1.
    const std::vector<RequiredKey> urlSha1 = {{"url", "5", kNotString}, {"sha1", "true", kNotString}};
    expectRequiredKeys(R"({"url":"u","sha1":"s"})", urlSha1,
                       [](const JsonQtValue& v) { JVDownloadInfo::fromJsonObject(v); });
    expectRequiredKeys(R"({"url":"u","sha1":"s"})", urlSha1,
                       [](const JsonQtValue& v) { SX3DownloadInfo::fromJsonObject(v); });
    expectRequiredKeys(R"({"url":"u","sha1":"s"})", urlSha1,
                       [](const JsonQtValue& v) { QiNiuDownloadInfo::fromJsonObject(v); });
    expectRequiredKeys(R"({"url":"u","md5":"m"})", {{"url", "5", kNotString}, {"md5", "{}", kNotString}},
                       [](const JsonQtValue& v) { S3DownloadInfo::fromJsonObject(v); });
}

// The plan goes through the wrapper here, while the key checks below pass kBlocks bare, so both
// positions are covered.
TEST(JVDownloadBlocksInfo, ReadsThePlan)
{
    const JVDownloadBlocksInfo plan = JVDownloadBlocksInfo::fromJsonObject(*json(R"({"fileinfo":)" + kBlocks + "}"));
    EXPECT_EQ("k", plan.secure_key);
    EXPECT_EQ("whole", plan.sha1);
    ASSERT_EQ(2u, plan.blocks.size());
    EXPECT_EQ("b1", plan.blocks[0].sha1);
    EXPECT_EQ(4194304, plan.blocks[0].size);
    EXPECT_EQ((std::vector<std::string>{"u1", "u2"}), plan.blocks[0].urls);
    EXPECT_EQ(10, plan.blocks[1].size);
    EXPECT_TRUE(plan.blocks[1].urls.empty());

    // "blocks" is read before "secure_key" and "sha1".
    expectRequiredKeys(kBlocks,
                       {{"blocks", "{}", kNotArray}, {"secure_key", "5", kNotString}, {"sha1", "5", kNotString}},
                       [](const JsonQtValue& v) { JVDownloadBlocksInfo::fromJsonObject(v); });
    // An empty block list is a valid plan, but secure_key and sha1 are still needed.
    const JVDownloadBlocksInfo empty = JVDownloadBlocksInfo::fromJsonObject(*json(withMember(kBlocks, "blocks", "[]")));
    EXPECT_TRUE(empty.blocks.empty());
    EXPECT_EQ(kMissingKey, failureOf([] { JVDownloadBlocksInfo::fromJsonObject(*json(R"({"blocks":[]})")); }));
}

// A numeric size loses its fraction, so 4194304.9 becomes 4194304, and whole-number text is
// accepted. The text "4.0" is refused.
TEST(JVDownloadBlockInfo, BlockKeys)
{
    const std::string block = R"({"sha1":"b","size":4194304.9,"urls":["u"]})";
    EXPECT_EQ(4194304, JVDownloadBlockInfo::fromJsonObject(*json(block)).size);
    EXPECT_EQ(4194304, JVDownloadBlockInfo::fromJsonObject(*json(withMember(block, "size", "\"4194304\""))).size);
    expectRequiredKeys(block, {{"sha1", "5", kNotString}, {"size", "\"4.0\"", kNotInt64}, {"urls", "\"u\"", kNotArray}},
                       [](const JsonQtValue& v) { JVDownloadBlockInfo::fromJsonObject(v); });
    EXPECT_EQ(kNotString,
              failureOf([&] { JVDownloadBlockInfo::fromJsonObject(*json(withMember(block, "urls", R"(["u",5])"))); }));
    // A bad element fails the whole plan: the number 5 is not an object, and null counts as
    // missing.
    EXPECT_EQ(kNotObject, failureOf([] {
                  JVDownloadBlocksInfo::fromJsonObject(*json(R"({"blocks":[5],"secure_key":"k","sha1":"s"})"));
              }));
    EXPECT_EQ(kMissingKey, failureOf([] {
                  JVDownloadBlocksInfo::fromJsonObject(*json(R"({"blocks":[null],"secure_key":"k","sha1":"s"})"));
              }));
}

// The second argument supplies the store when the reply has none. The kept text is compact JSON
// with its members sorted by name, so url and sha1 come back in swapped order.
TEST(UnivDownloadInfo, StoreFallbackAndKeptText)
{
    struct Case {
        const char* name;
        const char* reply;
        const char* store;
        const char* url;
        const char* kept;
    };
    // A missing or null store takes the default, but an empty one is a real value and stays. A url
    // of 5 reads as "5" while the kept text still holds the number. A fileinfo that is a text is
    // kept with its quotes and gives an empty url.
    const Case cases[] = {
        {"no store", R"({"fileinfo":{"url":"u","sha1":"s"}})", "default", "u", R"({"sha1":"s","url":"u"})"},
        {"null store", R"({"fileinfo":{"store":null,"sha1":"s"}})", "default", "", R"({"sha1":"s","store":null})"},
        {"named store", R"({"fileinfo":{"store":"qiniu","url":5}})", "qiniu", "5", R"({"store":"qiniu","url":5})"},
        {"empty store stays empty", R"({"fileinfo":{"store":""}})", "", "", R"({"store":""})"},
        {"fileinfo as text", R"({"fileinfo":"plain"})", "default", "", R"("plain")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnivDownloadInfo info = UnivDownloadInfo::fromJsonObject(*json(c.reply), "default");
        EXPECT_EQ(c.store, info.store);
        EXPECT_EQ(c.url, info.url);
        EXPECT_EQ(c.kept, info.fileinfo);
    }
    // The store may be left out, but when given it must be a text. The default does not cover a
    // wrong kind, nor a missing or null fileinfo.
    EXPECT_EQ(kNotString,
              failureOf([] { UnivDownloadInfo::fromJsonObject(*json(R"({"fileinfo":{"store":5}})"), "d"); }));
    EXPECT_EQ(kMissingKey, failureOf([] { UnivDownloadInfo::fromJsonObject(*json(R"({"fileinfo":null})"), "d"); }));
    EXPECT_EQ(kMissingKey, failureOf([] { UnivDownloadInfo::fromJsonObject(*json("{}"), "d"); }));

    // Without a default store the record is read from the root, and store becomes a required key.
    const UnivDownloadInfo one = UnivDownloadInfo::fromJsonObject(*json(R"({"store":"s3","url":"u"})"));
    EXPECT_EQ("s3", one.store);
    EXPECT_EQ("u", one.url);
    EXPECT_EQ(kMissingKey, failureOf([] { UnivDownloadInfo::fromJsonObject(*json(R"({"url":"u"})")); }));
}

// The getters do not look at the store: a record marked s3 still answers for SX3 and QiNiu when
// the kept object has their keys.
TEST(UnivDownloadInfo, GettersReadTheKeptObjectAgain)
{
    const UnivDownloadInfo s3 =
        UnivDownloadInfo::fromJsonObject(*json(R"({"fileinfo":{"store":"s3","url":"u","md5":"m"}})"), "d");
    EXPECT_EQ("m", s3.getS3DownloadInfo().md5);
    // The kept object has a fileinfo member of its own. The S3 getter unwraps it and finds "wm",
    // while the flat readers stay on the outer "o".
    const UnivDownloadInfo wrappedS3 = UnivDownloadInfo::fromJsonObject(
        *json(R"({"fileinfo":{"url":"o","sha1":"os","md5":"o","fileinfo":{"url":"w","md5":"wm"}}})"), "s3");
    EXPECT_EQ("wm", wrappedS3.getS3DownloadInfo().md5);
    EXPECT_EQ("o", wrappedS3.getSX3DownloadInfo().url);
    EXPECT_EQ("o", wrappedS3.getQiNiuDownloadInfo().url);

    const UnivDownloadInfo jv =
        UnivDownloadInfo::fromJsonObject(*json(R"({"fileinfo":)" + withMember(kBlocks, "store", "\"jv\"") + "}"), "d");
    EXPECT_EQ(2u, jv.getJVDownloadLBlocksInfo().blocks.size());

    // Reading succeeds without sha1, since the first stage does not need it. The getter is where
    // the missing key shows.
    const UnivDownloadInfo noSha =
        UnivDownloadInfo::fromJsonObject(*json(R"({"fileinfo":{"store":"qiniu","url":"u"}})"), "d");
    EXPECT_EQ(kMissingKey, getterFailure([&] { noSha.getQiNiuDownloadInfo(); }));
    EXPECT_EQ(kMissingKey, getterFailure([&] { noSha.getQiNiuDownloadInfo(); })) << "nothing is cached";
}

// Whatever the kept text is, a getter must fail with NuboException and let no other exception type
// through.
TEST(UnivDownloadInfo, GettersFailAsNuboException)
{
    UnivDownloadInfo kept;
    struct Case {
        const char* name;
        std::string text;
        const char* failure;
    };
    // Empty text, unparsable text and a lone JSON text are all reported as a missing key. A null
    // failure marks rows where the four getters fail for different reasons, so only the exception
    // type is checked: with the oversized size, the block getter stops at the number and the
    // others at the absent url.
    const Case cases[] = {
        {"default record", "", kMissingKey},
        {"text that does not parse", "{oops", kMissingKey},
        {"a JSON text", "\"plain\"", kMissingKey},
        {"an array", "[1]", kNotObject},
        {"size beyond 64 bits",
         R"({"blocks":[{"sha1":"b","size":"99999999999999999999","urls":[]}],"secure_key":"k","sha1":"s"})", nullptr},
        {"a wrong kind", R"({"url":5,"sha1":"s","md5":"m","blocks":"x"})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same record is reused with new text in each round, so a getter that remembered an
        // earlier parse would give itself away here.
        kept.fileinfo = c.text;
        // The four getters run, in this order, while the list is being built. The loop body then
        // only compares the collected texts.
        for (const std::string& failure :
             {getterFailure([&] { kept.getJVDownloadLBlocksInfo(); }),
              getterFailure([&] { kept.getQiNiuDownloadInfo(); }), getterFailure([&] { kept.getS3DownloadInfo(); }),
              getterFailure([&] { kept.getSX3DownloadInfo(); })}) {
            if (c.failure) {
                EXPECT_EQ(c.failure, failure);
            } else {
                EXPECT_NE("<no failure>", failure);
                EXPECT_EQ(std::string::npos, failure.find("not a NuboException")) << failure;
            }
        }
    }
}
