// The message family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelmessageapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using operationtest::adaSession;

namespace nk = nubokit;

namespace {

// Takes one value from the message itself and one from each of its two nested records, so a reader
// that skipped the sender or the card would show up. "m-1:Grace:c-1" is message m-1, sent by
// Grace, with card c-1.
std::string senderAndCard(const nk::MessageInfo& message)
{
    return message.id + ":" + message.creator.nickname + ":" + message.card.id;
}

class KwelMessageApiTest : public kweltest::KwelFamilyTest {
protected:
    KwelMessageApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelMessageApiTest, BothListsSendTheirQueryAndReadTheMessages)
{
    const std::string listed = "ok:m-1:Grace:c-1,m-2:Ada:c-2";
    const long long zero = 0;
    const long long ten = 10;
    // Empty strings and a null count are left out of the query, but a pointer to 0 still sends
    // "count=0". Parameters go out as filter, id, count, the order the last row fixes. The id "m
    // 1&x" must arrive as "m%201%26x", or its ampersand would split the query.
    const std::vector<Case> cases = {
        {"received, no query",
         "KwelMessageApi.getReceivedMessages",
         "callback",
         list(senderAndCard, [&](auto cb) { api.getReceivedMessages(ada, "", "", nullptr, cb); }),
         {},
         "",
         "",
         listed},
        {"received from an id, encoded",
         "KwelMessageApi.getReceivedMessages",
         "callback",
         list(senderAndCard, [&](auto cb) { api.getReceivedMessages(ada, "", "m 1&x", nullptr, cb); }),
         {},
         "id=m%201%26x",
         "",
         listed},
        {"received, a count of 0 still goes",
         "KwelMessageApi.getReceivedMessages",
         "callback",
         list(senderAndCard, [&](auto cb) { api.getReceivedMessages(ada, "", "", &zero, cb); }),
         {},
         "count=0",
         "",
         listed},
        {"sent, every parameter in order",
         "KwelMessageApi.getSentMessages",
         "callback",
         list(senderAndCard, [&](auto cb) { api.getSentMessages(ada, "remark", "m-9", &ten, cb); }),
         {},
         "filter=remark&id=m-9&count=10",
         "",
         listed},
    };
    runCases(cases, {"KwelMessageApi"});
}

TEST_F(KwelMessageApiTest, ListsWithoutMessagesOrWithABadOne)
{
    // One stored call serves all three rows, and only the reply changes between them. A single
    // message without its sender fails the whole list; it is not skipped.
    const auto sent = list(senderAndCard, [&](auto cb) { api.getSentMessages(ada, "", "", nullptr, cb); });
    runReplyCases({
        {"an empty list", "/api/messages/sent", R"({"messages":[]})", sent, "ok:"},
        {"no list", "/api/messages/sent", R"({"result":"ok"})", sent, R"(failed:200||{"result":"ok"})"},
        {"a message without its sender", "/api/messages/sent",
         R"({"messages":[{"content":"c","ctime":1,"group_name":"g","mtype":"t","id":"m",)"
         R"("card":{"target_id":"t","id":"c","ctype":"file"}}]})",
         sent, "failed:200||*"},
    });
}

// The count is read while the operation runs: a request that waits on the pool still sends it.
TEST_F(KwelMessageApiTest, TheCountMayGoOnceTheOperationReturns)
{
    // The operation is given only a weak pointer, so this shared pointer must stay in scope to
    // keep the recorder alive until its outcome is read.
    auto recorder = std::make_shared<operationtest::Recorder<std::vector<nk::MessageInfo>>>(
        true, kweltest::showList(senderAndCard));
    {
        // The count is 7 for the call, is overwritten with 99 right after it, and is freed at the
        // end of the block. An operation that kept the pointer would send 99 or read freed memory;
        // one that took the value sends 7.
        auto count = std::make_unique<long long>(7);
        api.getReceivedMessages(ada, "", "", count.get(),
                                std::weak_ptr<nk::INuboCallback<std::vector<nk::MessageInfo>>>(recorder));
        *count = 99;
    }
    EXPECT_EQ("ok m-1:Grace:c-1,m-2:Ada:c-2", recorder->outcome.line());
    const auto received = emulator->requests("kwel");
    // An assertion that stops the test, because the next line reads the first element and there
    // may be none.
    ASSERT_EQ(1u, received.size());
    EXPECT_EQ("/api/messages/received?count=7", received[0].target);
}
