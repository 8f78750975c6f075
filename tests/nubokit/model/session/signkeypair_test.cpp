/*
 * Checks how a key pair signs a request. A digest of the body or the URI goes with the content
 * type and date into a SHA-1 hash, which is put behind a prefix and the access id. Expected
 * digests come from toolDigest, so they do not depend on the class under test. Further tests cover
 * recognising such a signature and masking it for display.
 */
#include <gtest/gtest.h>

#include <string>

#include "http/requestbody.h"
#include "nubokit/model/session/signkeypair.h"
#include "support/nubokittest.h"

using nubokit::SignKeyPair;
using nubokittest::toolDigest;

TEST(SignKeyPairTest, ContentMd5HashesTheBodyOrElseTheUri)
{
    const SignKeyPair pair("AK", "SK");
    const std::string json = R"({"ssid":"abc"})";
    const std::string uri = "/api/v3/files/12?name=a%20b&x=1";

    // With a body present the URI plays no part in the digest.
    EXPECT_EQ(toolDigest("md5sum", json),
              pair.getContentMd5(RequestBody(MEDIA_TYPE_JSON, json, RequestBody::BODY_TYPE_DATA), uri));
    EXPECT_EQ(toolDigest("md5sum", uri), pair.getContentMd5(RequestBody(), uri));
    // A borrowed buffer counts only the bytes it reports.
    EXPECT_EQ(toolDigest("md5sum", "abc"),
              pair.getContentMd5(RequestBody("text/plain", "abcdef", 3, RequestBody::BODY_TYPE_FILE), uri));
    // A length of 0 counts as no body even though the buffer holds text, so the URI is hashed.
    EXPECT_EQ(toolDigest("md5sum", uri),
              pair.getContentMd5(RequestBody("text/plain", "abc", 0, RequestBody::BODY_TYPE_FILE), uri));
    // With neither body nor URI the result is empty text and not the digest of an empty input.
    EXPECT_EQ("", pair.getContentMd5(RequestBody(), ""));
}

TEST(SignKeyPairTest, SignatureIsSha1OfSecretMd5TypeAndDateInThatOrder)
{
    const SignKeyPair pair("AKOSTRELTEST00000001", "6fdb45b37024710a15fdf748053253b0");
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const std::string type = "application/json; charset=utf-8";
    const std::string date = "Tue, 15 Dec 2026 01:42:40 GMT";
    // The parts are joined without separators, and the digest comes before the type although
    // getSignatureHash takes the type first.
    const std::string hash = toolDigest("sha1sum", pair.getSecretKey() + md5 + type + date);

    EXPECT_EQ(hash, pair.getSignatureHash(type, md5, date));
    EXPECT_EQ("ZORV-2:AKOSTRELTEST00000001:" + hash, pair.getSignature(type, md5, date));
    EXPECT_EQ(toolDigest("sha1sum", pair.getSecretKey() + md5 + date), pair.getSignatureHash("", md5, date));
}

TEST(SignKeyPairTest, APairWithAnEmptyTextSignsNothing)
{
    // One empty half is enough to get an empty signature, without even the prefix.
    for (const SignKeyPair& pair : {SignKeyPair(), SignKeyPair("AK", ""), SignKeyPair("", "SK")}) {
        EXPECT_EQ("", pair.getSignature("t", "m", "d"));
    }
}

TEST(SignKeyPairTest, MaybeZorvSignedLooksForThePrefixAtTheStart)
{
    struct Case {
        const char* value;
        bool signed_;
    };
    // Case is ignored and the version is not needed, as "ZoRv-" shows, but a single space in front
    // is enough for a no.
    const Case cases[] = {
        {"ZORV-2:AK:abc", true},   {"zorv-2:AK:abc", true}, {"ZoRv-", true},
        {" ZORV-2:AK:abc", false}, {"Bearer x", false},     {"", false},
        {"xZORV-", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.signed_, SignKeyPair::maybeZorvSigned(c.value)) << c.value;
    }
}

TEST(SignKeyPairTest, ConfuseSignatureLeavesOnlyTheAccessIdReadable)
{
    const std::string hash(40, 'f');
    struct Case {
        const char* name;
        std::string value;
        bool invalidAccess;
        std::string expected;
    };
    // The long value has 7 characters of prefix, 20 of access id, a colon and 40 of hash. Normally
    // 17 are masked, the last ten of the id stay, and the remaining 41 are masked; for an invalid
    // id only the first 7 are masked before it. An id as short as "short" is hidden completely. If
    // nothing follows the second colon, that colon stays readable.
    const Case cases[] = {
        {"empty", "", false, ""},
        {"no prefix", "Bearer abcdefghijklmnop", false, std::string(23, '*')},
        {"short access id", "ZORV-2:short:" + hash, false, std::string(13 + 40, '*')},
        {"last ten characters of the access id", "ZORV-2:AKOSTRELTEST00000001:" + hash, false,
         std::string(17, '*') + "ST00000001" + std::string(41, '*')},
        {"whole access id for an invalid one", "ZORV-2:AKOSTRELTEST00000001:" + hash, true,
         std::string(7, '*') + "AKOSTRELTEST00000001" + std::string(41, '*')},
        {"ends at the second colon", "ZORV-2:AKOSTRELTEST00000001:", false, std::string(17, '*') + "ST00000001:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.expected, SignKeyPair::getConfuseSignature(c.value, '*', c.invalidAccess));
    }
}
