/*
 * Checks how a notice reply is turned into a number and a map of texts. The table runs whole
 * replies through the reader and compares both parts, then separate checks cover the replies that
 * must fail.
 */
#include "nubokit/model/notice/noticeconfig.h"

#include "../kwel/recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using nubokit::NoticeConfig;

TEST(NoticeConfig, ResultAndStringValues)
{
    struct Case {
        const char* reply;
        long long result;
        std::map<std::string, std::string> values;
    };
    // A value that is not text keeps its key but becomes empty, as "b":2 does. The result is
    // converted: "3" gives 3, 2.7 is cut to 2 and true gives 1. Escaped characters arrive as UTF-8
    // bytes.
    const Case cases[] = {
        {R"({"result":0,"values":{"a":"1","b":2,"c":true,"d":null,"e":{"x":1}}})",
         0,
         {{"a", "1"}, {"b", ""}, {"c", ""}, {"d", ""}, {"e", ""}}},
        {R"({"result":"3","values":{}})", 3, {}},
        {R"({"result":1,"values":["a"]})", 1, {}},
        {R"({"result":1,"values":null})", 1, {}},
        {R"({"result":2.7,"values":"a"})", 2, {}},
        {R"({"result":true,"values":{"key with space":"v w","\u4e2d":"\u6587"}})",
         1,
         {{"key with space", "v w"}, {"\xe4\xb8\xad", "\xe6\x96\x87"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const NoticeConfig config = NoticeConfig::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.result, config.result);
        EXPECT_EQ(c.values, config.values);
    }

    expectRequiredKeys(R"({"result":0,"values":{}})", {{"result", "\"ok\"", kNotInt64}},
                       [](const JsonQtValue& v) { NoticeConfig::fromJsonObject(v); });
    // Good values do not make up for a missing result.
    EXPECT_EQ(kMissingKey, failureOf([] { NoticeConfig::fromJsonObject(*json(R"({"values":{"a":"1"}})")); }));
    EXPECT_EQ(kNotObject, failureOf([] { NoticeConfig::fromJsonObject(*json("[]")); }));
}
