// The batch answers read any JSON: every key optional, every bad value its default.
#include "nubokit/model/kwel/v3/batchresultv3.h"

#include "../recordcases.h"

#include <gtest/gtest.h>

using namespace recordtest;
using namespace nubokit;

// An array has none of the expected keys, so it must give the same defaults as an empty object.
TEST(BatchRecordsV3, EmptyRepliesGiveDefaults)
{
    for (const char* reply : {"{}", "[]"}) {
        SCOPED_TRACE(reply);
        EXPECT_TRUE(BatchSyncResultV3::fromJsonObject(*json(reply)).fileids.empty());
        const BatchResultV3 batch = BatchResultV3::fromJsonObject(*json(reply));
        EXPECT_EQ("", batch.taskid);
        EXPECT_EQ("", batch.result);
        const BatchProgress progress = BatchProgress::fromJsonObject(*json(reply));
        EXPECT_FALSE(progress.done) << "a missing flag keeps a polling caller polling";
        EXPECT_EQ(0, progress.progress);
    }
}

TEST(BatchRecordsV3, ValuesAndTheirFallbacks)
{
    // Elements are converted one by one and none is dropped: "x" becomes 0 and keeps its place, so
    // positions still match the reply, and 7.9 is cut to 7.
    EXPECT_EQ((std::vector<long long>{5, 6, 0, 7}),
              BatchSyncResultV3::fromJsonObject(*json(R"({"fileids":[5,"6","x",7.9]})")).fileids);
    for (const char* notArray : {R"({"fileids":"5"})", R"({"fileids":{"a":5}})"}) {
        EXPECT_TRUE(BatchSyncResultV3::fromJsonObject(*json(notArray)).fileids.empty()) << notArray;
    }

    // The id stays text, since reading "00420" as a number would lose its leading zeros; an id
    // sent as the number 42 becomes "42".
    const BatchResultV3 batch = BatchResultV3::fromJsonObject(*json(R"({"taskid":"00420","result":"ok"})"));
    EXPECT_EQ("00420", batch.taskid);
    EXPECT_EQ("ok", batch.result);
    EXPECT_EQ("42", BatchResultV3::fromJsonObject(*json(R"({"taskid":42})")).taskid);

    struct Progress {
        const char* reply;
        bool done;
        long long progress;
    };
    // The text "TRUE" counts as done but the number 1 does not. Progress text has to be a number
    // as a whole, so "5x" gives 0 and not 5.
    const Progress cases[] = {
        {R"({"done":true,"progress":100})", true, 100},
        {R"({"done":"TRUE","progress":"50"})", true, 50},
        {R"({"done":1,"progress":"5x"})", false, 0},
    };
    for (const Progress& c : cases) {
        SCOPED_TRACE(c.reply);
        const BatchProgress progress = BatchProgress::fromJsonObject(*json(c.reply));
        EXPECT_EQ(c.done, progress.done);
        EXPECT_EQ(c.progress, progress.progress);
    }
}
