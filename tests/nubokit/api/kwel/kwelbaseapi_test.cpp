// The id lists of the Kwel batch operations.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelbaseapi.h"

TEST(KwelBaseApiTest, JoinsItemsWithoutEscapingThem)
{
    const KwelBaseApi api;
    struct Join {
        std::vector<std::string> items;
        std::string joined;
    };
    // An empty list and a single empty item both join to "", and {"a,b","c"} reads like three
    // items, so the joined text cannot be split back reliably.
    const std::vector<Join> joins = {
        {{}, ""},   {{"12"}, "12"},          {{"12", "34", "56"}, "12,34,56"}, {{"12", ""}, "12,"},
        {{""}, ""}, {{"a,b", "c"}, "a,b,c"},
    };
    for (const Join& join : joins) {
        EXPECT_EQ(join.joined, api.join(join.items, ','));
    }
}
