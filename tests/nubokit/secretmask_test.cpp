#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>

#include "nubokit/secretmask.h"

namespace {

// The secret of every row; "keep" stands outside it and must survive.
const std::string SECRET = "S3cr3t";

struct Spelling {
    const char* what;
    std::string text;
    // What maskSecretText and maskedReplyExcerpt make of it.
    std::string masked;
    // What maskSecretUrlParts(text, '#') makes of it: the text itself where it holds no URL form.
    std::string urlMasked;
};

const Spelling SPELLINGS[] = {
    {"a JSON name with \\u escapes", R"({"\u0074oken":"S3cr3t","keep":1})", R"({"\u0074oken":"***","keep":1})",
     R"({"\u0074oken":"S3cr3t","keep":1})"},
    {"a JSON name with upper-case hex escapes and an object value", R"({"p\u0061SSW\u006Frd":{"v":"S3cr3t"},"keep":1})",
     R"({"p\u0061SSW\u006Frd":"***","keep":1})", R"({"p\u0061SSW\u006Frd":{"v":"S3cr3t"},"keep":1})"},
    {"surrogate pairs and short escapes before, in and after the value",
     R"({"\ud83d\ude00\n":"keep","secretkey":"\ud83d\ude00S3cr3t\"\\\/","\u00e9":"keep"})",
     R"({"\ud83d\ude00\n":"keep","secretkey":"***","\u00e9":"keep"})",
     R"({"\ud83d\ude00\n":"keep","secretkey":"\ud83d\ude00S3cr3t\"\\\/","\u00e9":"keep"})"},
    {"a URL inside a JSON string, '&' written \\u0026",
     R"({"cb":"https:\/\/h\/cb?a=1\u0026access_token=S3cr3t\u0026keep=1"})",
     R"({"cb":"https:\/\/h\/cb?a=1\u0026access_token=******\u0026keep=1"})",
     R"({"cb":"https:\/\/h\/cb?a=1\u0026access_token=######\u0026keep=1"})"},
    {"a query value with '/' written \\/ in a JSON string", R"({"cb":"https:\/\/h\/cb?sid=S3cr3t\/2\u0026keep=1"})",
     R"({"cb":"https:\/\/h\/cb?sid=*********\u0026keep=1"})", R"({"cb":"https:\/\/h\/cb?sid=#########\u0026keep=1"})"},
    {"a URL fragment", "https://h/cb#access_token=S3cr3t&token_type=bearer&keep=1",
     "https://h/cb#access_token=******&token_type=bearer&keep=1",
     "https://h/cb#access_token=######&token_type=bearer&keep=1"},
    {"parameters after ';'", "https://h/cb;keep=1;refresh_token=S3cr3t", "https://h/cb;keep=1;refresh_token=******",
     "https://h/cb;keep=1;refresh_token=######"},
    {"names at the start of lines, after an empty one and after a masked value",
     "x\n\ntoken=S3cr3t\nsid=S3cr3t\nkeep=1", "x\n\ntoken=******\nsid=******\nkeep=1",
     "x\n\ntoken=######\nsid=######\nkeep=1"},
    {"a URL in XML text, '&' written &amp;", "<Url>https://h/cb?keep=1&amp;UpToken=S3cr3t&amp;b=2</Url>",
     "<Url>https://h/cb?keep=1&amp;UpToken=******&amp;b=2</Url>",
     "<Url>https://h/cb?keep=1&amp;UpToken=######&amp;b=2</Url>"},
    {"query names with %-escapes", "GET /cb?tok%65n=S3cr3t&x-amz-security%2Dtoken=S3cr3t&keep=1",
     "GET /cb?tok%65n=******&x-amz-security%2Dtoken=******&keep=1",
     "GET /cb?tok%65n=######&x-amz-security%2Dtoken=######&keep=1"},
    {"a '+' in a query name is a space", "/cb?access+token=keep&zorv%5Fsid=S3cr3t",
     "/cb?access+token=keep&zorv%5Fsid=******", "/cb?access+token=keep&zorv%5Fsid=######"},
    {"JSON escaped in a JSON string twice", R"({"a":"{\"b\":\"{\\\"token\\\":\\\"S3cr3t\\\",\\\"keep\\\":1}\"}"})",
     R"({"a":"{\"b\":\"{\\\"token\\\":\\\"***\\\",\\\"keep\\\":1}\"}"})",
     R"({"a":"{\"b\":\"{\\\"token\\\":\\\"S3cr3t\\\",\\\"keep\\\":1}\"}"})"},
    {"JSON escaped three times, the name with escapes",
     R"({"a":"{\"b\":\"{\\\"c\\\":\\\"{\\\\\\\"\\\\\\\\u0073id\\\\\\\":\\\\\\\"S3cr3t\\\\\\\"}\\\",\\\"keep\\\":1}\"}"})",
     R"({"a":"{\"b\":\"{\\\"c\\\":\\\"{\\\\\\\"\\\\\\\\u0073id\\\\\\\":\\\\\\\"***\\\\\\\"}\\\",\\\"keep\\\":1}\"}"})",
     R"({"a":"{\"b\":\"{\\\"c\\\":\\\"{\\\\\\\"\\\\\\\\u0073id\\\\\\\":\\\\\\\"S3cr3t\\\\\\\"}\\\",\\\"keep\\\":1}\"}"})"},
    {"JSON in a string with its quotes written \\u0022",
     R"({"a":"{\u0022mac_key\u0022:\u0022S3cr3t\u0022,\u0022appkey\u0022:[\u0022S3cr3t\u0022],\u0022keep\u0022:1}"})",
     R"({"a":"{\u0022mac_key\u0022:\u0022***\u0022,\u0022appkey\u0022:\u0022***\u0022,\u0022keep\u0022:1}"})",
     R"({"a":"{\u0022mac_key\u0022:\u0022S3cr3t\u0022,\u0022appkey\u0022:[\u0022S3cr3t\u0022],\u0022keep\u0022:1}"})"},
    {"JSON in strings twice, every quote written \\u0022",
     R"({"a":"{\u0022b\u0022:\u0022{\\u0022token\\u0022:\\u0022S3cr3t\\u0022,\\u0022keep\\u0022:1}\u0022}"})",
     R"({"a":"{\u0022b\u0022:\u0022{\\u0022token\\u0022:\\u0022***\\u0022,\\u0022keep\\u0022:1}\u0022}"})",
     R"({"a":"{\u0022b\u0022:\u0022{\\u0022token\\u0022:\\u0022S3cr3t\\u0022,\\u0022keep\\u0022:1}\u0022}"})"},
    {"JSON in strings twice, a backslash written \\u005c",
     R"({"a":"{\u0022b\u0022:\u0022{\u005c\u0022sid\u005c\u0022:\u005c\u0022S3cr3t\u005c\u0022}\u0022}","keep":1})",
     R"({"a":"{\u0022b\u0022:\u0022{\u005c\u0022sid\u005c\u0022:\u005c\u0022***\u005c\u0022}\u0022}","keep":1})",
     R"({"a":"{\u0022b\u0022:\u0022{\u005c\u0022sid\u005c\u0022:\u005c\u0022S3cr3t\u005c\u0022}\u0022}","keep":1})"},
    {"pretty-printed JSON in a string", R"({"a":"{\n  \"smscode\" : \"S3cr3t\",\n  \"keep\": 1\n}"})",
     R"({"a":"{\n  \"smscode\" : \"***\",\n  \"keep\": 1\n}"})",
     R"({"a":"{\n  \"smscode\" : \"S3cr3t\",\n  \"keep\": 1\n}"})"},
    {"an XML element with a namespace prefix", "<ns:Token>S3cr3t</ns:Token><Keep>keep</Keep>",
     "<ns:Token>***</ns:Token><Keep>keep</Keep>", "<ns:Token>S3cr3t</ns:Token><Keep>keep</Keep>"},
    {"XML start tags with white space and attributes",
     "<Token\tx=\"1\">S3cr3t</Token><a:SessionToken xmlns:a=\"urn:x\" >S3cr3t</a:SessionToken><Keep>keep</Keep>",
     "<Token\tx=\"***\">***</Token><a:SessionToken xmlns:a=\"urn:x\" >***</a:SessionToken><Keep>keep</Keep>",
     "<Token\tx=\"1\">S3cr3t</Token><a:SessionToken xmlns:a=\"urn:x\" >S3cr3t</a:SessionToken><Keep>keep</Keep>"},
    {"CDATA and comments in a secret element", "<Token><![CDATA[S3<cr>3t]]><!-- <x> -->S3cr3t</Token><Keep>keep</Keep>",
     "<Token>***</Token><Keep>keep</Keep>", "<Token><![CDATA[S3<cr>3t]]><!-- <x> -->S3cr3t</Token><Keep>keep</Keep>"},
    {"a broken JSON string that runs into an XML start tag",
     R"({"password":"p\" <Token b="2">S3cr3t</Token><Keep>keep</Keep>)",
     R"({"password":"***"***">***</Token><Keep>keep</Keep>)",
     R"({"password":"p\" <Token b="2">S3cr3t</Token><Keep>keep</Keep>)"},
    {"an empty secret element", "<Token/><Keep>keep</Keep>", "<Token/><Keep>keep</Keep>", "<Token/><Keep>keep</Keep>"},
    {"no secret in any of the forms",
     R"({"\u0074ype":"t\u00e9","to\/ken":"keep","cb":"https:\/\/h\/?a=1\u0026keep=2#c=3;d=4","x":"<ns:Keep a=\"1\"><![CDATA[k]]></ns:Keep>"})",
     R"({"\u0074ype":"t\u00e9","to\/ken":"keep","cb":"https:\/\/h\/?a=1\u0026keep=2#c=3;d=4","x":"<ns:Keep a=\"1\"><![CDATA[k]]></ns:Keep>"})",
     R"({"\u0074ype":"t\u00e9","to\/ken":"keep","cb":"https:\/\/h\/?a=1\u0026keep=2#c=3;d=4","x":"<ns:Keep a=\"1\"><![CDATA[k]]></ns:Keep>"})"},
};

void PrintTo(const Spelling& row, std::ostream* out)
{
    *out << row.what;
}

class SecretSpellings : public ::testing::TestWithParam<Spelling> {};

TEST_P(SecretSpellings, AreMaskedByEachFunction)
{
    const Spelling& row = GetParam();
    EXPECT_EQ(row.masked, nubokit::maskSecretText(row.text));
    EXPECT_EQ(row.masked, nubokit::maskedReplyExcerpt(row.text));
    EXPECT_EQ(row.urlMasked, nubokit::maskSecretUrlParts(row.text, '#'));
}

// The head of a long reply ends inside the secret: what is left of the secret is masked to the cut.
TEST_P(SecretSpellings, AreMaskedWhenTheExcerptCutsTheSecret)
{
    const Spelling& row = GetParam();
    if (row.masked == row.text) {
        return; // nothing to mask
    }
    const size_t secret = row.text.find(SECRET);
    ASSERT_NE(std::string::npos, secret);
    std::string reply = std::string(nubokit::REPLY_EXCERPT_BYTES - secret - 3, ' ') + row.text;
    reply += std::string(nubokit::REPLY_EXCERPT_BYTES, ' ');
    const std::string excerpt = nubokit::maskedReplyExcerpt(reply);
    EXPECT_EQ(std::string::npos, excerpt.find(SECRET.substr(0, 3)))
        << excerpt.substr(nubokit::REPLY_EXCERPT_BYTES - 100);
    EXPECT_NE(std::string::npos, excerpt.find(" ... (" + std::to_string(reply.size()) + " bytes)"));
}

// A key whose value the end of the text cuts off entirely: the mask stands for the value, and nothing follows.
TEST(SecretMask, AKeyAtTheEndOfACutTextIsMasked)
{
    EXPECT_EQ(R"({"keep":1,"token":"***")", nubokit::maskSecretText(R"({"keep":1,"token":)"));
    const std::string head = std::string(nubokit::REPLY_EXCERPT_BYTES - 18, ' ') + R"({"keep":1,"token":)";
    EXPECT_EQ(head + R"("***" ... (5000 bytes))",
              nubokit::maskedReplyExcerpt(head + std::string(5000 - head.size(), 'S')));
}

INSTANTIATE_TEST_SUITE_P(Forms, SecretSpellings, ::testing::ValuesIn(SPELLINGS),
                         [](const ::testing::TestParamInfo<Spelling>& info) {
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c) {
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             }
                             return name;
                         });

} // namespace
