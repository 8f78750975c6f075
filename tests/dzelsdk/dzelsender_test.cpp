/*
 * Checks how a URL expression becomes an ordered list of address groups, and how a sender posts to
 * those groups one at a time. The parser tests feed in text and compare the groups rendered as
 * strings. The wire tests post to an emulator: each completion of the current sender's connections
 * appends its state to a static list, which the test bodies wait on. Moving to the next group
 * after a failure is the caller's step, so the fallback test makes that call itself.
 */
#include "dzeldeployment.h"
#include "dzelsender.h"

#include "dzeltest.h"
#include "support/emulator.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <string>

using dzelsdk::DzelExpGroup;
using dzelsdk::DzelHttpConnect;
using dzelsdk::DzelSender;
using dzelsdk::DzelSendParam;

namespace {

// Addresses within a group are joined by "|" and groups by a space, so one string pins both
// orders; no groups give "".
QString groupsText(const QList<DzelExpGroup>& groups)
{
    QStringList texts;
    for (const DzelExpGroup& group : groups) {
        texts.append("[" + group.join("|") + "]");
    }
    return texts.join(" ");
}

TEST(DzelSender, ExpressionsExpandIntoUrlGroupsRightOperandFirst)
{
    struct Case {
        const char* expression;
        const char* groups; // "" when the expression yields none
        // Independent of `groups`: " and " parses yet yields no group, while ")" does not parse at
        // all.
        bool parses;
    };
    // "and" binds tighter than "or", and the right operand leads on both levels: "(X or Y) and Z"
    // pairs Z with Y, then Z with X, giving "[Z|Y] [Z|X]". Operators are lower case with one space
    // on each side; further spaces stay in the address, as in "[X ]".
    const Case cases[] = {
        {"X", "[X]", true},
        {"X or Y", "[Y] [X]", true},
        {"X and Y", "[Y|X]", true},
        {"(X and Y) or Z", "[Z] [Y|X]", true},
        {"X or Y or Z", "[Z] [Y] [X]", true},
        {"X or Y and Z", "[Z|Y] [X]", true},
        {"(X or Y) and Z", "[Z|Y] [Z|X]", true},
        {"X and Y and Z", "[Z|Y|X]", true},
        {"(X)", "[X]", true},
        {"((X)", "[(]", true},
        {"X)", "[X]", true},
        {"(X and Y", "[(]", true},
        {")", "", false},
        {"", "", false},
        {" and ", "", true},
        {"X or ", "", true},
        {"X AND Y", "[X AND Y]", true},
        {"X OR Y", "[X OR Y]", true},
        {" X or Y", "[Y] [ X]", true},
        {"X  or Y", "[Y] [X ]", true},
        {"( X ) or Y", "[Y] [ X ]", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        DzelSender sender;
        EXPECT_EQ(c.parses, sender.parseExpUrls(c.expression));
        EXPECT_EQ(c.groups, groupsText(sender.getUrlGroups()));
    }
}

// The server's expression cannot make the library build more than 1024 addresses: "and" multiplies groups, and
// 22 "(a or b)" joined by "and" (281 characters, found by the statistics fuzz target) would need gigabytes.
TEST(DzelSender, AnExpressionThatExpandsBeyond1024AddressesYieldsNoGroups)
{
    // n terms expand to 2^n groups of n addresses. Seven make 128 * 7 = 896, within the bound of
    // 1024; eight make 256 * 8 = 2048, beyond it although there are only 256 groups.
    const auto pairs = [](int n) {
        QStringList terms;
        for (int i = 0; i < n; ++i) {
            terms.append(QStringLiteral("(a or b)"));
        }
        return terms.join(QStringLiteral(" and "));
    };
    DzelSender fits;
    EXPECT_TRUE(fits.parseExpUrls(pairs(7))); // 128 groups of 7
    EXPECT_EQ(128, fits.getUrlGroups().size());
    for (const int n : {8, 22}) {
        SCOPED_TRACE(n);
        DzelSender sender;
        sender.parseExpUrls(pairs(n));
        EXPECT_TRUE(sender.getUrlGroups().isEmpty());
    }
    DzelSender ors;
    QStringList urls;
    // One address past the bound through "or" alone; equal addresses count separately.
    for (int i = 0; i < 1025; ++i) {
        urls.append(QStringLiteral("u"));
    }
    ors.parseExpUrls(urls.join(QStringLiteral(" or ")));
    EXPECT_TRUE(ors.getUrlGroups().isEmpty());
}

// Senders against the emulator's statistics role; the test plays the session, reading the state after every
// completion as the session does.
class DzelSenderWire : public ::testing::Test {
protected:
    void SetUp() override
    {
        dzeltest::ensureApplication();
        const std::string path = dir.writeFile("deployment.json", "{\"statistics\": {\"timeoutSeconds\": 30}}");
        ASSERT_TRUE(dzelsdk::DzelDeployment::loadFrom(QString::fromStdString(path)));
        // The statics outlive each fixture object, so a test would otherwise start with its
        // predecessor's states and sender.
        states.clear();
        current = nullptr;
    }

    QString url(const char* name) const
    {
        return QString::fromStdString(emulator.url("statistics")) + "/upload/" + name;
    }

    // Static, so it reaches the sender through `current`; completions of connections that sender
    // does not contain are dropped.
    static void onCompletion(DzelHttpConnect* connection)
    {
        if (current && current->contain(connection)) {
            states.append(current->state());
        }
    }

    std::unique_ptr<DzelSender> start(const QString& expression)
    {
        DzelSendParam param;
        param.urlExpression = expression;
        param.body = "e30=";
        param.callback = onCompletion;
        auto sender = std::make_unique<DzelSender>();
        // Set before sending, so that a completion can already be matched to its sender. The
        // pointer does not own: the caller holds the sender.
        current = sender.get();
        EXPECT_TRUE(sender->send(param));
        return sender;
    }

    // The upload names the emulator received, in order.
    QStringList received() const
    {
        QStringList names;
        for (const auto& request : emulator.requests("statistics")) {
            names.append(QString::fromStdString(request.target).section('/', -1));
        }
        return names;
    }

    void failing(const char* name, int delayMs = 0) const
    {
        // A nonzero delay holds the reply back; zero answers with status 500 at once.
        testsupport::FaultRule rule =
            testsupport::faultRule("statistics", std::string("/upload/") + name, delayMs ? "delay" : "status");
        rule.status = 500;
        rule.delayMs = delayMs;
        emulator.addFault(rule);
    }

    testsupport::EmulatorProcess emulator;
    testsupport::TempDir dir;
    // As the tests read them: 0 while the group still waits for a reply, 1 once all its posts
    // succeeded, 2 once one failed.
    static QList<int> states;
    static DzelSender* current;
};

QList<int> DzelSenderWire::states;
DzelSender* DzelSenderWire::current = nullptr;

TEST_F(DzelSenderWire, AndPostsToBothAndSucceedsWhenBothDo)
{
    auto sender = start(url("x") + " and " + url("y"));
    ASSERT_TRUE(dzeltest::waitUntil([] { return states.size() == 2; }));
    EXPECT_EQ((QList<int>{0, 1}), states);
    QStringList names = received();
    // The two posts of one group may arrive in either order.
    names.sort();
    EXPECT_EQ((QStringList{"x", "y"}), names);
    EXPECT_FALSE(sender->hasNextUrlGroup());
}

TEST_F(DzelSenderWire, OneFailureFailsTheGroupAndTheLateReplyIsIgnored)
{
    failing("x");
    failing("y", 1000);
    auto sender = start(url("x") + " and " + url("y"));
    // The failure of x can be reported before y has reached the emulator, so both are awaited.
    ASSERT_TRUE(dzeltest::waitUntil([this] { return !states.isEmpty() && received().size() == 2; }));
    EXPECT_EQ(QList<int>{2}, states);
    // The session drops the sender, and with it the request still waiting.
    sender.reset();
    // The pointer would dangle after the reset.
    current = nullptr;
    // Passes by running out: 1500 outlasts the 1000 ms delay on y.
    EXPECT_FALSE(dzeltest::waitUntil([] { return states.size() > 1; }, 1500));
}

TEST_F(DzelSenderWire, OrFallsBackInTurn)
{
    failing("y");
    failing("x");
    auto sender = start(url("x") + " or " + url("y") + " or " + url("z"));
    // The right operand first: z, then y, then x.
    ASSERT_TRUE(dzeltest::waitUntil([] { return states.size() == 1; }));
    EXPECT_EQ(QList<int>{1}, states);
    EXPECT_EQ(QStringList{"z"}, received());

    // Clears the recorded requests and the rules, so the second half sets its own faults and
    // counts from z again.
    emulator.reset();
    failing("z");
    failing("y");
    states.clear();
    auto second = start(url("x") + " or " + url("y") + " or " + url("z"));
    // z fails, y fails, x succeeds: states 2, 2, 1. Each failure must leave a further group, which
    // is posted only on request.
    for (int expected = 1; expected <= 3; ++expected) {
        ASSERT_TRUE(dzeltest::waitUntil([expected] { return states.size() == expected; }));
        if (states.last() == 2) {
            ASSERT_TRUE(second->hasNextUrlGroup());
            second->sendNextUrlGroup();
        }
    }
    EXPECT_EQ((QList<int>{2, 2, 1}), states);
    EXPECT_EQ((QStringList{"z", "y", "x"}), received());
    EXPECT_FALSE(second->hasNextUrlGroup());
}

TEST(DzelSender, AnExpressionWithoutUrlGroupsPostsNothing)
{
    // The middle expression parses, yet sending still returns false because there is no group to
    // post to.
    for (const QString& expression : {QString(")"), QString(" and "), QString()}) {
        SCOPED_TRACE(expression.toStdString());
        DzelSendParam param;
        param.urlExpression = expression;
        DzelSender sender;
        EXPECT_FALSE(sender.send(param));
        EXPECT_FALSE(sender.hasNextUrlGroup());
        EXPECT_FALSE(sender.contain(nullptr));
    }
}

} // namespace
