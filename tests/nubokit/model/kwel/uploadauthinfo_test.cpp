/*
 * Checks how upload authorisations and upload results are read from JSON replies for several
 * storage back ends. UnivUploadAuthInfo works in two stages: building it settles the store and the
 * flags and keeps the uploadinfo part as JSON text, and its getters later parse that text into an
 * S3, SX3 or Qiniu record. Wrong or absent credentials therefore surface at the getter and not
 * while the record is built. The other tests feed the single records directly, first with a
 * complete reply and then with one member changed or removed, and compare the field values or the
 * failure message.
 */
#include "nubokit/model/kwel/jvuploadblocksinfo.h"
#include "nubokit/model/kwel/qiniuupload.h"
#include "nubokit/model/kwel/uploadauthinfo.h"

#include "exception/nuboexception.h"

#include "recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

namespace {

// Runs the getter and turns its outcome into text that a test can compare. A NuboException gives
// its bare message, another std::exception gets a prefix that marks the wrong type, and a normal
// return gives a fixed marker. Handlers are tried in order, so NuboException has to be named
// before the more general type.
template <typename Getter> std::string getterFailure(Getter getter)
{
    try {
        getter();
    } catch (const NuboException& error) {
        // A wrong code is recorded without leaving the function, so the caller still gets the
        // message to compare.
        EXPECT_EQ(0, error.getCode());
        return error.what();
    } catch (const std::exception& error) {
        return std::string("not a NuboException: ") + error.what();
    }
    return "<no failure>";
}

// Complete SX3 reply that the tests vary one member at a time, so it must stay valid as it stands.
// The last flag is the text "TRUE" and not a JSON bool, which lets the plain reading test cover
// the text form as well.
const std::string kSx3 =
    R"({"upload_url":"https://sx3/up","authorization":"SX3 a:b","bucket_name":"bk","object_key":"ok",)"
    R"("date":"Tue, 15 Dec 2026 01:42:40 GMT","content_type":"application/octet-stream",)"
    R"("x-sxs-newfilename-in-body":"TRUE"})";
// Complete S3 credentials, used both bare and nested under uptoken. There is no store key in it,
// so a test that uses it directly as uploadinfo has to pass the store as the default.
const std::string kS3 =
    R"({"accesskey":"AK","secretkey":"SK","sessiontoken":"ST","bucket":"b","expires":600,"key":"k/1"})";

} // namespace

// With a default store given, exist is read from the root of the reply, while store, exist_fname
// and fname are read from inside uploadinfo. The uploadinfo value is kept as text whatever its
// JSON type is.
TEST(UnivUploadAuthInfo, StoreFlagsAndNameComeFromTheirLevels)
{
    struct Case {
        const char* name;
        const char* reply;
        // The store named in uploadinfo, or the default "qiniu" when that key is absent or null.
        const char* store;
        // Both flags are lenient: the number 1 and the text "yes" read as false instead of
        // failing.
        bool exist;
        bool existFname;
        // Also lenient: the number 7 arrives as the text "7", and an absent name as an empty
        // string.
        const char* fname;
        // The text is written out again, not copied from the reply, so its form can differ. Store,
        // exist_fname, fname come back as exist_fname, fname, store, and the number 5 comes back
        // as 5.000000.
        const char* kept;
    };
    // The row with keys at the other level swaps them on purpose: exist_fname and fname at the
    // root and exist inside uploadinfo must leave all three fields at their defaults.
    const Case cases[] = {
        {"named store", R"({"exist":true,"uploadinfo":{"store":"s3","exist_fname":"True","fname":"a.txt"}})", "s3",
         true, true, "a.txt", R"({"exist_fname":"True","fname":"a.txt","store":"s3"})"},
        {"no store", R"({"uploadinfo":{"token":"t"}})", "qiniu", false, false, "", R"({"token":"t"})"},
        {"null store", R"({"exist":"false","uploadinfo":{"store":null}})", "qiniu", false, false, "",
         R"({"store":null})"},
        {"keys at the other level are ignored", R"({"exist_fname":true,"fname":"x","uploadinfo":{"exist":true}})",
         "qiniu", false, false, "", R"({"exist":true})"},
        {"flags that are not bools", R"({"exist":1,"uploadinfo":{"exist_fname":"yes","fname":7}})", "qiniu", false,
         false, "7", R"({"exist_fname":"yes","fname":7})"},
        {"uploadinfo as text", R"({"uploadinfo":"abc"})", "qiniu", false, false, "", R"("abc")"},
        {"uploadinfo as number", R"({"uploadinfo":5})", "qiniu", false, false, "", "5.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnivUploadAuthInfo info = UnivUploadAuthInfo::fromJsonObject(*json(c.reply), "qiniu");
        EXPECT_EQ(c.store, info.store);
        EXPECT_EQ(c.exist, info.exist);
        EXPECT_EQ(c.existFname, info.exist_fname);
        EXPECT_EQ(c.fname, info.fname);
        EXPECT_EQ(c.kept, info.uploadinfo);
    }
    // Store is stricter than fname: null falls back to the default, but a number fails and is not
    // turned into text.
    EXPECT_EQ(kNotString,
              failureOf([] { UnivUploadAuthInfo::fromJsonObject(*json(R"({"uploadinfo":{"store":5}})"), "q"); }));
    // This form requires uploadinfo. A store at the root does not replace it, and a null
    // uploadinfo counts as missing.
    EXPECT_EQ(kMissingKey,
              failureOf([] { UnivUploadAuthInfo::fromJsonObject(*json(R"({"exist":true,"store":"s3"})"), "q"); }));
    EXPECT_EQ(kMissingKey, failureOf([] { UnivUploadAuthInfo::fromJsonObject(*json(R"({"uploadinfo":null})"), "q"); }));

    // Without a default store the reply is read differently: store is required at the root. The
    // exist_fname and fname beside it are not picked up, so those fields keep their defaults.
    const UnivUploadAuthInfo one =
        UnivUploadAuthInfo::fromJsonObject(*json(R"({"store":"sx3","exist_fname":true,"fname":"f"})"));
    EXPECT_EQ("sx3", one.store);
    EXPECT_FALSE(one.exist_fname);
    EXPECT_EQ("", one.fname);
    EXPECT_EQ(kMissingKey, failureOf([] { UnivUploadAuthInfo::fromJsonObject(*json(R"({"fname":"f"})")); }));
}

// Each getter parses the kept text and accepts more than one layout where the store has one. S3
// credentials may sit under uptoken or directly in uploadinfo, and SX3 ones under put_auth or
// directly.
TEST(UnivUploadAuthInfo, GettersReadTheKeptPart)
{
    const UnivUploadAuthInfo s3 =
        UnivUploadAuthInfo::fromJsonObject(*json(R"({"uploadinfo":{"store":"s3","uptoken":)" + kS3 + "}}"), "d");
    EXPECT_EQ("SK", s3.getS3UploadAuthInfo().secretkey);
    const UnivUploadAuthInfo flatS3 = UnivUploadAuthInfo::fromJsonObject(*json(R"({"uploadinfo":)" + kS3 + "}"), "s3");
    EXPECT_EQ("AK", flatS3.getS3UploadAuthInfo().accesskey);

    const std::string outer = withMember(kSx3, "upload_url", "\"https://outer\"");
    const UnivUploadAuthInfo putAuth = UnivUploadAuthInfo::fromJsonObject(
        *json(R"({"uploadinfo":)" + withMember(outer, "put_auth", kSx3.c_str()) + "}"), "sx3");
    EXPECT_EQ("https://sx3/up", putAuth.getSX3UploadAuthInfo().upload_url) << "put_auth wins over the outer keys";
    // A null pointer leaves put_auth out and "null" writes a JSON null; in both cases the outer
    // keys must be used. The cast is needed because a bare nullptr and a string literal give the
    // list no common element type to deduce.
    for (const char* putAuthValue : {static_cast<const char*>(nullptr), "null"}) {
        const UnivUploadAuthInfo flat = UnivUploadAuthInfo::fromJsonObject(
            *json(R"({"uploadinfo":)" + withMember(outer, "put_auth", putAuthValue) + "}"), "sx3");
        EXPECT_EQ("https://outer", flat.getSX3UploadAuthInfo().upload_url);
    }

    // Here expires is sent as text, and "60" must still arrive as the number 60.
    const UnivUploadAuthInfo qiniu = UnivUploadAuthInfo::fromJsonObject(
        *json(R"({"uploadinfo":{"token":"t","upload_url":"https://up","expires":"60"}})"), "qiniu");
    const QiNiuUploadInfo token = qiniu.getQiNiuUploadInfo();
    EXPECT_EQ("t", token.token);
    EXPECT_EQ("https://up", token.upload_url);
    EXPECT_EQ(60, token.expires);
}

// Errors held back while the record was built must come out of the getters as NuboException. Each
// row calls the SX3 getter twice, because a failed read must neither change the kept text nor make
// a later call succeed.
TEST(UnivUploadAuthInfo, GettersFailAsNuboExceptionAndLeaveTheRecordAlone)
{
    struct Case {
        const char* name;
        const char* reply;
        // Expected message, or null where the wording is left open and just the exception type is
        // checked.
        const char* s3;
        const char* sx3;
    };
    // Text and array take different paths: "abc" is reported as a missing key, but [1] as not
    // being an object. In the last row expires is above 9223372036854775807, the largest signed
    // 64-bit value, so S3 fails on the number, while SX3 fails because its own keys are absent.
    const Case cases[] = {
        {"uploadinfo as text", R"({"uploadinfo":"abc"})", kMissingKey, kMissingKey},
        {"uploadinfo as array", R"({"uploadinfo":[1]})", kNotObject, kNotObject},
        {"missing credentials", R"({"uploadinfo":{"store":"s3","accesskey":"a"}})", kMissingKey, kMissingKey},
        {"expires beyond 64 bits",
         R"({"uploadinfo":{"store":"s3","accesskey":"a","secretkey":"s","sessiontoken":"t","bucket":"b","expires":"99999999999999999999"}})",
         nullptr, kMissingKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const UnivUploadAuthInfo info = UnivUploadAuthInfo::fromJsonObject(*json(c.reply), "qiniu");
        // Copied before the getters run, so that the last check of the loop can show they left the
        // text unchanged.
        const std::string kept = info.uploadinfo;
        const std::string s3 = getterFailure([&] { info.getS3UploadAuthInfo(); });
        if (c.s3) {
            EXPECT_EQ(c.s3, s3);
        } else {
            // The prefix comes from getterFailure and would show that a different exception type,
            // such as one from a number conversion, had escaped.
            EXPECT_EQ(std::string::npos, s3.find("not a NuboException")) << s3;
            EXPECT_NE("<no failure>", s3);
        }
        EXPECT_EQ(c.sx3, getterFailure([&] { info.getSX3UploadAuthInfo(); }));
        EXPECT_EQ(c.sx3, getterFailure([&] { info.getSX3UploadAuthInfo(); })) << "read again, fails again";
        EXPECT_EQ(kept, info.uploadinfo);
    }
    const UnivUploadAuthInfo text = UnivUploadAuthInfo::fromJsonObject(*json(R"({"uploadinfo":"abc"})"), "qiniu");
    EXPECT_EQ("", text.getQiNiuUploadInfo().token) << "the Qiniu authorisation has only optional keys";
    // A record that was never filled behaves like one without credentials: the S3 and SX3 getters
    // throw, while the Qiniu getter returns defaults.
    const UnivUploadAuthInfo empty;
    EXPECT_EQ(kMissingKey, getterFailure([&] { empty.getS3UploadAuthInfo(); }));
    EXPECT_EQ(kMissingKey, getterFailure([&] { empty.getSX3UploadAuthInfo(); }));
    EXPECT_EQ(0, empty.getQiNiuUploadInfo().expires);
}

// Four of the keys are required and must be text. The bucket, the object key and the flag may be
// absent.
TEST(SX3UploadAuthInfo, KeysInReadOrder)
{
    const SX3UploadAuthInfo info = SX3UploadAuthInfo::fromJsonObject(*json(kSx3));
    EXPECT_EQ("https://sx3/up", info.upload_url);
    EXPECT_EQ("SX3 a:b", info.authorization);
    EXPECT_EQ("bk", info.bucket_name);
    EXPECT_EQ("ok", info.object_key);
    EXPECT_EQ("Tue, 15 Dec 2026 01:42:40 GMT", info.date);
    EXPECT_EQ("application/octet-stream", info.content_type);
    EXPECT_TRUE(info.newfilename_in_body);
    // Drops the parsed record, since the shared checks need just the success or the failure of the
    // read.
    const auto read = [](const JsonQtValue& v) { SX3UploadAuthInfo::fromJsonObject(v); };
    // Each entry holds a key, a bad value for it and the failure which that value must cause.
    expectRequiredKeys(kSx3,
                       {{"upload_url", "5", kNotString},
                        {"authorization", "5", kNotString},
                        {"date", "5", kNotString},
                        {"content_type", "5", kNotString}},
                       read);
    expectOptionalKeys(kSx3, {"bucket_name", "object_key", "x-sxs-newfilename-in-body"}, read);
    // Unlike the text "TRUE" in the base reply, these values read as false, and none of them
    // throws.
    for (const char* flag : {"1", "\"yes\"", "null"}) {
        SCOPED_TRACE(flag);
        EXPECT_FALSE(SX3UploadAuthInfo::fromJsonObject(*json(withMember(kSx3, "x-sxs-newfilename-in-body", flag)))
                         .newfilename_in_body);
    }
    // An optional text key converts a number, so 12 becomes "12"; a required one such as
    // upload_url refuses it.
    EXPECT_EQ("12", SX3UploadAuthInfo::fromJsonObject(*json(withMember(kSx3, "bucket_name", "12"))).bucket_name);
}

// The object key is read from the root and the other fields from uploadinfo. Both levels carry an
// object_key here, so reading the wrong one would give "inner" instead of "root-key".
TEST(Sx3BlockUploadInfo, ObjectKeyComesFromTheRoot)
{
    const Sx3BlockUploadInfo info = Sx3BlockUploadInfo::fromJsonObject(*json(
        R"({"object_key":"root-key","uploadinfo":{"authorization":"a","bucket_name":"b","content_type":"c","date":"d","url":"u","object_key":"inner"}})"));
    EXPECT_EQ("a", info.authorization);
    EXPECT_EQ("b", info.bucket_name);
    EXPECT_EQ("c", info.content_type);
    EXPECT_EQ("d", info.date);
    EXPECT_EQ("root-key", info.object_key);
    EXPECT_EQ("u", info.url);
    // The inner key is no fallback either: without one at the root the field stays empty.
    EXPECT_EQ("", Sx3BlockUploadInfo::fromJsonObject(*json(R"({"uploadinfo":{"object_key":"inner"}})")).object_key);
    // Text in place of the object is accepted and leaves the fields empty, whereas an absent or
    // null uploadinfo throws.
    EXPECT_EQ("", Sx3BlockUploadInfo::fromJsonObject(*json(R"({"uploadinfo":"text"})")).url);
    EXPECT_EQ(kMissingKey, failureOf([] { Sx3BlockUploadInfo::fromJsonObject(*json(R"({"object_key":"k"})")); }));
    EXPECT_EQ(kMissingKey, failureOf([] { Sx3BlockUploadInfo::fromJsonObject(*json(R"({"uploadinfo":null})")); }));
}

// An absent key, an array and a bare number all give an empty name, so a caller has to test for
// the empty string and cannot rely on an exception.
TEST(Sx3UploadResult, NeverFails)
{
    EXPECT_EQ("n.txt", Sx3UploadResult::fromJsonObject(*json(R"({"newfilename":"n.txt"})")).newfilename);
    EXPECT_EQ("", Sx3UploadResult::fromJsonObject(*json("{}")).newfilename);
    EXPECT_EQ("", Sx3UploadResult::fromJsonObject(*json("[1]")).newfilename);
    EXPECT_EQ("", Sx3UploadResult::fromJsonObject(JsonQtValue(5)).newfilename);
}

// When uptoken holds an object, the credentials come from it, and the accesskey beside it is
// ignored.
TEST(S3UploadAuthInfo, UptokenWrapperAndKeyOrder)
{
    const S3UploadAuthInfo wrapped =
        S3UploadAuthInfo::fromJsonObject(*json(R"({"accesskey":"outer","uptoken":)" + kS3 + "}"));
    EXPECT_EQ("AK", wrapped.accesskey);
    EXPECT_EQ("SK", wrapped.secretkey);
    EXPECT_EQ("ST", wrapped.sessiontoken);
    EXPECT_EQ("b", wrapped.bucket);
    EXPECT_EQ(600, wrapped.expires);
    EXPECT_EQ("k/1", wrapped.key);
    // A null uptoken counts as absent, so the flat keys are read.
    EXPECT_EQ("AK", S3UploadAuthInfo::fromJsonObject(*json(withMember(kS3, "uptoken", "null"))).accesskey);

    struct Case {
        const char* value;
        long long expires;
    };
    // A JSON number with a fraction is cut, 2.5 to 2, and true becomes 1. Text must be a whole
    // number: "600" is accepted, while "2.5" in the list below fails.
    for (const Case& c : {Case{"\"600\"", 600}, Case{"2.5", 2}, Case{"true", 1}}) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.expires, S3UploadAuthInfo::fromJsonObject(*json(withMember(kS3, "expires", c.value))).expires);
    }
    expectRequiredKeys(kS3,
                       {{"accesskey", "5", kNotString},
                        {"secretkey", "5", kNotString},
                        {"sessiontoken", "5", kNotString},
                        {"bucket", "5", kNotString},
                        {"expires", "\"2.5\"", kNotInt64},
                        {"key", "5", kNotString}},
                       [](const JsonQtValue& v) { S3UploadAuthInfo::fromJsonObject(v); });
}

// The Qiniu records differ in strictness: QiNiuUploadInfo falls back to defaults,
// CreateBlockResponse tolerates a bad or absent offset but nothing else, and QiNiuUploadResult
// requires both of its keys. QiNiuUploadState parses nothing and collects block contexts over
// several calls.
TEST(QiNiuUploadRecords, AnswersAndState)
{
    const QiNiuUploadInfo empty = QiNiuUploadInfo::fromJson(*json("{}"));
    EXPECT_EQ("", empty.token);
    EXPECT_EQ("", empty.upload_url);
    EXPECT_EQ(0, empty.expires);
    // A number is taken as text for the token, while expires text that is no number becomes 0.
    const QiNiuUploadInfo odd = QiNiuUploadInfo::fromJson(*json(R"({"token":12,"expires":"soon"})"));
    EXPECT_EQ("12", odd.token);
    EXPECT_EQ(0, odd.expires);
    EXPECT_EQ("", QiNiuUploadInfo::fromJson(*json("[]")).token);

    // The crc32 is 2^32 - 1, the largest unsigned 32-bit value; a signed 32-bit field would turn
    // it into -1.
    const std::string block =
        R"({"ctx":"c1","host":"https://up2","crc32":4294967295,"checksum":"ck","offset":4194304})";
    const CreateBlockResponse created = CreateBlockResponse::fromJson(*json(block));
    EXPECT_EQ("c1", created.ctx);
    EXPECT_EQ("https://up2", created.host);
    EXPECT_EQ(4294967295LL, created.crc32) << "kept whole above 2^31";
    EXPECT_EQ("ck", created.checksum);
    EXPECT_EQ(4194304, created.offset);
    EXPECT_EQ(123, CreateBlockResponse::fromJson(*json(withMember(block, "crc32", "\"123\""))).crc32);
    // Absent and unreadable offsets both give 0, so 0 does not prove that the reply contained one.
    EXPECT_EQ(0, CreateBlockResponse::fromJson(*json(withMember(block, "offset", nullptr))).offset);
    EXPECT_EQ(0, CreateBlockResponse::fromJson(*json(withMember(block, "offset", "\"x\""))).offset);
    expectRequiredKeys(block,
                       {{"ctx", "5", kNotString},
                        {"host", "5", kNotString},
                        {"crc32", "\"1.5\"", kNotInt64},
                        {"checksum", "5", kNotString}},
                       [](const JsonQtValue& v) { CreateBlockResponse::fromJson(v); });

    const QiNiuUploadResult made = QiNiuUploadResult::fromJson(*json(R"({"hash":"h","sha1":"s"})"));
    EXPECT_EQ("h", made.hash);
    EXPECT_EQ("s", made.sha1);
    expectRequiredKeys(R"({"hash":"h","sha1":"s"})", {{"hash", "5", kNotString}, {"sha1", "5", kNotString}},
                       [](const JsonQtValue& v) { QiNiuUploadResult::fromJson(v); });
    // An array is refused here, although QiNiuUploadInfo above reads the same input as an empty
    // record.
    EXPECT_EQ(kNotObject, failureOf([] { QiNiuUploadResult::fromJson(*json("[]")); }));

    // Contexts are joined with commas in the order of the calls, so the caller must add them in
    // block order.
    QiNiuUploadState state;
    EXPECT_EQ(0, state.offset);
    EXPECT_EQ("", state.getCtxs());
    state.addCtxs("c1");
    EXPECT_EQ("c1", state.getCtxs());
    state.addCtxs("c2");
    EXPECT_EQ("c1,c2", state.getCtxs());
    // An empty context still takes a place in the list: "a" followed by "" gives "a,".
    QiNiuUploadState withEmpty;
    withEmpty.addCtxs("a");
    withEmpty.addCtxs("");
    EXPECT_EQ("a,", withEmpty.getCtxs());
}

// A reply holds either the id of a stored object or the plan for uploading blocks, and stoid
// decides which. Once stoid is present as text, the plan keys are not read and their fields stay
// empty.
TEST(JVUploadBlocksInfo, StoredObjectOrPlan)
{
    // The second block leaves out both meta texts, which are optional, and sends is_existed as a
    // bool, which must read as 1.
    const std::string plan =
        R"({"file_meta":"fm","secure_key":"sk","node_urls":["n1","n2"],)"
        R"("block_metas":[{"block_meta":"b","commit_meta":"c","is_existed":0},{"is_existed":true}]})";
    const JVUploadBlocksInfo full = JVUploadBlocksInfo::fromJsonObject(*json(plan));
    EXPECT_EQ("", full.stoid);
    EXPECT_EQ("fm", full.file_meta);
    EXPECT_EQ("sk", full.secure_key);
    EXPECT_EQ((std::vector<std::string>{"n1", "n2"}), full.node_urls);
    ASSERT_EQ(2u, full.block_metas.size());
    EXPECT_EQ("b", full.block_metas[0].block_meta);
    EXPECT_EQ("c", full.block_metas[0].commit_meta);
    EXPECT_EQ(0, full.block_metas[0].is_existed);
    EXPECT_EQ("", full.block_metas[1].block_meta);
    EXPECT_EQ(1, full.block_metas[1].is_existed);

    // The number 5 would fail as node_urls if it were looked at, so a successful read shows that
    // the plan is skipped.
    const JVUploadBlocksInfo stored =
        JVUploadBlocksInfo::fromJsonObject(*json(withMember(withMember(plan, "stoid", "\"abc\""), "node_urls", "5")));
    EXPECT_EQ("abc", stored.stoid);
    EXPECT_EQ("", stored.file_meta);
    EXPECT_EQ("", stored.secure_key);
    EXPECT_TRUE(stored.node_urls.empty());
    EXPECT_TRUE(stored.block_metas.empty());
    // Presence counts and not content: an empty stoid also skips the plan, while null counts as
    // absent and lets the plan be read.
    EXPECT_EQ("", JVUploadBlocksInfo::fromJsonObject(*json(withMember(plan, "stoid", "\"\""))).file_meta);
    EXPECT_EQ("fm", JVUploadBlocksInfo::fromJsonObject(*json(withMember(plan, "stoid", "null"))).file_meta);
    EXPECT_EQ(kNotString,
              failureOf([&] { JVUploadBlocksInfo::fromJsonObject(*json(withMember(plan, "stoid", "12"))); }));

    // The base plan has no stoid, which makes these four keys required.
    expectRequiredKeys(plan,
                       {{"file_meta", "5", kNotString},
                        {"secure_key", "5", kNotString},
                        {"node_urls", "\"n\"", kNotArray},
                        {"block_metas", "{}", kNotArray}},
                       [](const JsonQtValue& v) { JVUploadBlocksInfo::fromJsonObject(v); });
    struct Case {
        const char* name;
        const char* key;
        const char* value;
        const char* failure;
    };
    // Inside a block is_existed is required and follows the whole number rule: the text "1" passes
    // and "1.0" fails. A null block is reported as a missing key, a text block as not being an
    // object.
    const Case cases[] = {
        {"empty lists", "node_urls", "[]", "<no failure>"},
        {"a node url that is not text", "node_urls", R"(["u1",5])", kNotString},
        {"a block without is_existed", "block_metas", R"([{"block_meta":"m"}])", kMissingKey},
        {"is_existed as digits", "block_metas", R"([{"is_existed":"1"}])", "<no failure>"},
        {"is_existed as a fraction text", "block_metas", R"([{"is_existed":"1.0"}])", kNotInt64},
        {"a null block", "block_metas", "[null]", kMissingKey},
        {"a block that is text", "block_metas", R"(["b"])", kNotObject},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.failure,
                  failureOf([&] { JVUploadBlocksInfo::fromJsonObject(*json(withMember(plan, c.key, c.value))); }));
    }
    // A default-constructed value is reported as a missing key, an array as not being an object.
    EXPECT_EQ(kMissingKey, failureOf([] { JVUploadBlocksInfo::fromJsonObject(JsonQtValue()); }));
    EXPECT_EQ(kNotObject, failureOf([] { JVUploadBlocksInfo::fromJsonObject(*json("[]")); }));
}
