// The card and remark family against the emulator's Kwel operation table.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "nubokit/api/kwel/kwelremarkapi.h"

#include "kwelapitest.h"
#include "kwelfamilytest.h"

using kweltest::Case;
using kweltest::heardOf;
using operationtest::adaSession;
using operationtest::heardFromVoid;

namespace nk = nubokit;
using Param = nk::IKwelRemarkApi::GetRemarkParam;

namespace {

// These ids also appear written out in the reply cases, as /api/cards/c-1 and /api/remarks/r-1,
// and in the expected JSON bodies. Changing one here means changing those texts too.
const std::string CARD = "c-1";
const std::string REMARK = "r-1";

// Reaches into the nested file, editor and last remark, so a card prints correctly when all three
// were read: "c-1|report.docx|Grace|Looks good".
std::string showCard(const nk::CardInfo& card)
{
    return card.id + "|" + card.file.fname + "|" + card.editor.nickname + "|" + card.last_remark.content;
}

// The pin state is appended as the text it is held as, which is why a remark that is not pinned
// ends in "|0". An empty parent would leave two bars side by side.
std::string showRemark(const nk::RemarkInfo& remark)
{
    return remark.id + "|" + remark.parentid + "|" + remark.creator.nickname + "|" + remark.content + "|" +
        remark.istop;
}

// Short form for lists: the id and the pin state are enough to tell the records and their order
// apart, as in "r-1:1,r-2:0".
std::string remarkPin(const nk::RemarkInfo& remark)
{
    return remark.id + ":" + remark.istop;
}

class KwelRemarkApiTest : public kweltest::KwelFamilyTest {
protected:
    // Google Test builds a new fixture for each test, so this object is not shared between tests.
    // The lambdas reach it through the fixture and must run before the test ends.
    KwelRemarkApi api;
    const nk::Session ada = adaSession();
};

} // namespace

TEST_F(KwelRemarkApiTest, EveryOperationSendsItsRequestAndReadsTheReply)
{
    const std::string cardReply = "ok:c-1|report.docx|Grace|Looks good";
    // The parent r-1 comes from the canned reply, not from the request. The case that creates a
    // remark without a parent therefore expects this same text, and what was sent is checked
    // through the body column instead.
    const std::string remarkReply = "ok:r-2|r-1|Ada|Thanks|0";
    const std::string listed = "ok:r-1:1,r-2:0";
    const std::map<std::string, std::string> onCard = {{"cardid", CARD}};
    const std::map<std::string, std::string> onRemark = {{"remarkid", REMARK}};
    // A pointer to zero is not the same as no pointer: with this address the query is "count=0",
    // and with the pointer left null the count is missing from the query.
    const long long zero = 0;
    const long long twenty = 20;
    Param bare;
    bare.cardid = CARD;
    // The variants start from a copy of bare so that they keep its card id. That id goes into the
    // path, so it does not show up in the expected queries.
    Param counted = bare;
    counted.count = &twenty;
    Param none0 = bare;
    none0.count = &zero;
    Param full = bare;
    // The space and the ampersand must be escaped, giving "a%20b%26c". A bare ampersand would end
    // the filter and start another query parameter named c.
    full.filter = "a b&c";
    full.id = "r-9";
    full.count = &twenty;

    // The columns after the call are path values, query, body and the printed result. Reading
    // operations put the card or remark id in the path, while createRemark puts the ids in the
    // body and drops empty texts: with no parent two keys remain, and with nothing given there is
    // no body at all instead of an empty object.
    const std::vector<Case> cases = {
        {"card without a filter: no query", "KwelRemarkApi.getCard", "callback",
         record(showCard, [&](auto cb) { api.getCard(ada, CARD, "", cb); }), onCard, "", "", cardReply},
        {"card with a filter", "KwelRemarkApi.getCard", "callback",
         record(showCard, [&](auto cb) { api.getCard(ada, CARD, "recent", cb); }), onCard, "filter=recent", "",
         cardReply},
        {"remarks, no query", "KwelRemarkApi.getRemarks", "callback",
         list(remarkPin, [&](auto cb) { api.getRemarks(ada, bare, cb); }), onCard, "", "", listed},
        {"remarks, count alone", "KwelRemarkApi.getRemarks", "callback",
         list(remarkPin, [&](auto cb) { api.getRemarks(ada, counted, cb); }), onCard, "count=20", "", listed},
        {"remarks, a count of 0 still goes", "KwelRemarkApi.getRemarks", "callback",
         list(remarkPin, [&](auto cb) { api.getRemarks(ada, none0, cb); }), onCard, "count=0", "", listed},
        {"remarks, every parameter; the filter one encoded value", "KwelRemarkApi.getRemarks", "callback",
         list(remarkPin, [&](auto cb) { api.getRemarks(ada, full, cb); }), onCard, "filter=a%20b%26c&id=r-9&count=20",
         "", listed},
        {"reply to a remark",
         "KwelRemarkApi.createRemark",
         "callback",
         record(showRemark, [&](auto cb) { api.createRemark(ada, CARD, REMARK, "Thanks", cb); }),
         {},
         "",
         R"({"cardid":"c-1","parentid":"r-1","content":"Thanks"})",
         remarkReply},
        {"a remark of its own: no parent",
         "KwelRemarkApi.createRemark",
         "callback",
         record(showRemark, [&](auto cb) { api.createRemark(ada, CARD, "", "Thanks", cb); }),
         {},
         "",
         R"({"cardid":"c-1","content":"Thanks"})",
         remarkReply},
        {"nothing given: no body",
         "KwelRemarkApi.createRemark",
         "callback",
         record(showRemark, [&](auto cb) { api.createRemark(ada, "", "", "", cb); }),
         {},
         "",
         "",
         remarkReply},
        {"delete", "KwelRemarkApi.deleteRemark", "callback", none([&](auto cb) { api.deleteRemark(ada, REMARK, cb); }),
         onRemark, "", "", "ok:"},
        {"conversation", "KwelRemarkApi.getConversations", "callback",
         list(remarkPin, [&](auto cb) { api.getConversations(ada, REMARK, cb); }), onRemark, "", "", listed},
        {"pin with digits: a JSON string", "KwelRemarkApi.setTopRemark", "callback",
         none([&](auto cb) { api.setTopRemark(ada, REMARK, "1", cb); }), onRemark, "", R"({"istop":"1"})", "ok:"},
        {"an empty pin state: no body", "KwelRemarkApi.setTopRemark", "callback",
         none([&](auto cb) { api.setTopRemark(ada, REMARK, "", cb); }), onRemark, "", "", "ok:"},
    };
    runCases(cases, {"KwelRemarkApi"});
}

TEST_F(KwelRemarkApiTest, EveryIdIsOneSegmentAndEmptyOrDotIdsSendNothing)
{
    using Id = const std::string&;
    // The second and third texts of a row look alike but are not interchangeable: getRemarks has
    // "cardid" in both places, while the others change the case of one letter. Each call is made
    // inside its lambda with the id handed in, and heardOf or heardFromVoid returns what the
    // callback received.
    runIdCases({
        {"KwelRemarkApi.getCard",
         "cardid",
         "cardId",
         {},
         "",
         [&](Id id) { return heardOf<nk::CardInfo>([&](auto cb) { api.getCard(ada, id, "", cb); }); }},
        {"KwelRemarkApi.getRemarks",
         "cardid",
         "cardid",
         {},
         "",
         [&](Id id) {
             // Here the id travels inside the parameter set, so it is the struct field, not a
             // direct argument, that has to be refused when it is empty or a dot segment. The
             // count and filter stay unset to keep the query empty.
             Param param;
             param.cardid = id;
             return heardOf<std::vector<nk::RemarkInfo>>([&](auto cb) { api.getRemarks(ada, param, cb); });
         }},
        {"KwelRemarkApi.deleteRemark",
         "remarkid",
         "remarkId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.deleteRemark(ada, id, cb); }); }},
        {"KwelRemarkApi.getConversations",
         "remarkid",
         "remarkId",
         {},
         "",
         [&](Id id) {
             return heardOf<std::vector<nk::RemarkInfo>>([&](auto cb) { api.getConversations(ada, id, cb); });
         }},
        {"KwelRemarkApi.setTopRemark",
         "remarkid",
         "remarkId",
         {},
         "",
         [&](Id id) { return heardFromVoid([&](auto cb) { api.setTopRemark(ada, id, "", cb); }); }},
    });
}

TEST_F(KwelRemarkApiTest, RepliesWithoutTheirListOrRecord)
{
    // Operations without a result accept whatever comes with a good status, so a pin answered with
    // {"istop":5} and a delete answered with nothing are both "ok:". Those that return data are
    // strict: a missing list, a pin state sent as the number 1 instead of a text, or a card
    // without its editor is reported as failed even though the status is 200.
    runReplyCases({
        {"a conversation without its list", "/api/remarks/r-1/conversation", R"({"result":"ok"})",
         list(remarkPin, [&](auto cb) { api.getConversations(ada, REMARK, cb); }), R"(failed:200||{"result":"ok"})"},
        {"a pin answered with anything", "/api/remarks/r-1", R"({"istop":5})",
         none([&](auto cb) { api.setTopRemark(ada, REMARK, "1", cb); }), "ok:"},
        {"a delete answered with an empty body", "/api/remarks/r-1", "",
         none([&](auto cb) { api.deleteRemark(ada, REMARK, cb); }), "ok:"},
        {"a remark whose pin state is a number", "/api/remarks",
         R"({"remark":{"id":"r","parentid":"","userid":"u","creator":{"nickname":"A","pic":"","userid":"u",)"
         R"("utype":"w"},"cardid":"c","content":"x","ctime":1,"istop":1,"actions":[]}})",
         record(showRemark, [&](auto cb) { api.createRemark(ada, CARD, "", "x", cb); }), "failed:200||*"},
        {"a card without its editor", "/api/cards/c-1", R"({"card":{"actions":[],"creator":{}}})",
         record(showCard, [&](auto cb) { api.getCard(ada, CARD, "", cb); }), "failed:200||*"},
    });
}
