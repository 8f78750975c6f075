#ifndef TESTS_NUBOKIT_API_KWEL_KWELFAMILYTEST_H
#define TESTS_NUBOKIT_API_KWEL_KWELFAMILYTEST_H

// The callers that a Kwel family's tables run, and two more tables beside KwelApiTest's table of operations:
// - every id an operation puts into its path, tried with text that would change the path if it were not one
//   encoded segment, and with the ids that are refused; each case names its row of the Kwel operation table,
//   which gives the path the request must take;
// - replies other than the canned ones (without their list or member, of other types), and what the caller
//   hears of each.

#include <gtest/gtest.h>

#include <QStringList>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kwelapitest.h"

namespace kweltest {

// An id that would add segments, a query or a fragment, or a stray escape, were it not encoded; the segment
// decodes to the id again.
const std::string AWKWARD_ID = "a/b?c#d&e f%g";
const std::string AWKWARD_SEGMENT = "a%2Fb%3Fc%23d%26e%20f%25g";

struct IdCase {
    std::string row;                                       // "<api>.<operation>"
    std::string slot;                                      // the slot the id fills
    std::string argument;                                  // the argument a refusal names
    std::map<std::string, std::string> others;             // the other slots, filled with plain ids
    std::string query;                                     // the raw query the call always sends, "" for none
    std::function<std::string(const std::string& id)> run; // the call, heard in the heardFrom form
};

// A caller's text that would add query parameters, end the URL's query or break an escape, were it not sent
// as one encoded value.
const std::string AWKWARD_TEXT = "x&count=1000 #?/%";

// A call that puts AWKWARD_TEXT (`run`'s argument) into the query under `key`.
struct TextCase {
    std::string name;
    std::string key;
    std::function<std::string(const std::string& text)> run;
};

// Every request of `path` gets `body`; `heard` may end in "*": then a prefix.
struct ReplyCase {
    std::string name;
    std::string path;
    std::string body;
    std::function<std::string()> run;
    std::string heard;
    std::string role = "kwel"; // the role that serves `path`
};

// What a call heard in the heardFrom form, its answer left out.
template <typename T, typename Call> std::string heardOf(Call call)
{
    return operationtest::heardFrom<T>([](const T&) { return std::string(); }, call);
}

// A list shown as its elements' keys, in reply order.
template <typename T> std::function<std::string(const std::vector<T>&)> showList(std::string (*key)(const T&))
{
    return [key](const std::vector<T>& list) {
        std::vector<std::string> keys;
        for (const T& each : list) {
            keys.push_back(key(each));
        }
        return operationtest::join(keys);
    };
}

class KwelFamilyTest : public KwelApiTest {
protected:
    // A table's `run` for an operation call whose callback hears T, shown by `show`; a list shown by its
    // elements' keys; a text as it came; nothing.
    template <typename T, typename Call>
    static std::function<std::string()> record(std::string (*show)(const T&), Call call)
    {
        return [show, call] { return operationtest::heardFrom<T>(show, call); };
    }
    template <typename T, typename Call>
    static std::function<std::string()> list(std::string (*key)(const T&), Call call)
    {
        return [key, call] { return operationtest::heardFrom<std::vector<T>>(showList(key), call); };
    }
    template <typename Call> static std::function<std::string()> text(Call call)
    {
        return record(operationtest::showText, call);
    }
    template <typename Call> static std::function<std::string()> none(Call call)
    {
        return [call] { return operationtest::heardFromVoid(call); };
    }

    void runIdCases(const std::vector<IdCase>& cases)
    {
        const std::map<std::string, Row> rows = readRows();
        for (const IdCase& c : cases) {
            SCOPED_TRACE(c.row + " " + c.slot);
            auto row = rows.find(c.row);
            ASSERT_NE(rows.end(), row);

            emulator->clearRequests();
            EXPECT_EQ(0u, c.run(AWKWARD_ID).find("ok:"));
            std::map<std::string, std::string> segments = c.others;
            segments[c.slot] = AWKWARD_SEGMENT;
            const std::string path = fillPath(row->second.path, segments);
            const auto received = emulator->requests(row->second.role);
            ASSERT_EQ(1u, received.size());
            EXPECT_EQ(path + (c.query.empty() ? "" : "?" + c.query), received[0].target);

            for (const std::string& refused : {std::string(), std::string("."), std::string("..")}) {
                SCOPED_TRACE("refused \"" + refused + "\"");
                emulator->clearRequests();
                EXPECT_EQ("failed:0|InvalidArgument|invalid argument " + c.argument +
                              ": an id or name must not be empty, \".\" or \"..\"",
                          c.run(refused));
                EXPECT_TRUE(emulator->requests(row->second.role).empty());
            }
        }
    }

    // Each text arrives as the one value of its key, decoded to the caller's bytes.
    static void runTextCases(const std::vector<TextCase>& cases)
    {
        for (const TextCase& c : cases) {
            SCOPED_TRACE(c.name);
            emulator->clearRequests();
            const std::string heard = c.run(AWKWARD_TEXT);
            EXPECT_EQ(0u, heard.find("ok:")) << heard;
            const auto received = emulator->requests("kwel");
            ASSERT_EQ(1u, received.size());
            const std::string& target = received[0].target;
            const size_t mark = target.find('?');
            ASSERT_NE(std::string::npos, mark) << target;
            const QUrlQuery query(QString::fromStdString(target.substr(mark + 1)));
            const QStringList values = query.allQueryItemValues(QString::fromStdString(c.key), QUrl::FullyDecoded);
            ASSERT_EQ(1, values.size()) << target;
            EXPECT_EQ(AWKWARD_TEXT, values[0].toStdString()) << target;
        }
    }

    void runReplyCases(const std::vector<ReplyCase>& cases)
    {
        for (const ReplyCase& c : cases) {
            SCOPED_TRACE(c.name);
            answerWith(c.role, c.path, c.body);
            expectHeard(c.heard, c.run());
        }
    }
};

} // namespace kweltest

#endif
