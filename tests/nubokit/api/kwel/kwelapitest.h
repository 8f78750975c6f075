#ifndef TESTS_NUBOKIT_API_KWEL_KWELAPITEST_H
#define TESTS_NUBOKIT_API_KWEL_KWELAPITEST_H

// The Kwel API families against the emulator's Kwel operation table (emulator/operations/*.json, the very
// files the emulator serves). A family's test is one table of cases, each naming its row and form: the
// row gives the verb, the path template and the retry flag that the request must show, the case the
// arguments, the path segments and query as they must arrive, the body and what the caller hears. Every
// row and form needs a case, and every case a row.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "exception/nuboexception.h"

#include "../operationtest.h"

namespace kweltest {

const std::string KWEL_HOST = "kwel.localhost";

// One row of the table, as far as the client can see it.
struct Row {
    std::string api;
    std::string operation;
    std::vector<std::string> forms;
    std::string verb;
    std::string path; // with "{slot}" segments
    bool ipListRetry = false;
    std::string role;            // the first role that serves the row, whose requests the test reads
    bool signedBySession = true; // false for a public read ("signing": "none")

    std::string name() const { return api + "." + operation; }
};

// Every row of the data files, by "<api>.<operation>".
inline std::map<std::string, Row> readRows()
{
    std::map<std::string, Row> rows;
    const QDir folder(QString(OSTREL_SOURCE_DIR) + "/emulator/operations");
    for (const QString& name : folder.entryList({"*.json"}, QDir::Files)) {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        const QJsonObject table = QJsonDocument::fromJson(file.readAll()).object();
        for (const QJsonValue& value : table.value("rows").toArray()) {
            const QJsonObject object = value.toObject();
            Row row;
            row.api = object.value("api").toString(table.value("api").toString()).toStdString();
            row.operation = object.value("operation").toString().toStdString();
            for (const QJsonValue& form : object.value("forms").toArray(QJsonArray{"callback"})) {
                row.forms.push_back(form.toString().toStdString());
            }
            row.verb = object.value("verb").toString().toStdString();
            row.path = object.value("path").toString().toStdString();
            row.ipListRetry = object.value("ipListRetry").toBool();
            const QJsonArray roles = object.value("roles").toArray(table.value("roles").toArray());
            row.role = roles.first().toString().toStdString();
            row.signedBySession = object.value("signing").toString() != "none";
            rows[row.name()] = row;
        }
    }
    return rows;
}

// The path template with each "{slot}" replaced by the segment as it must arrive (encoded).
inline std::string fillPath(const std::string& path, const std::map<std::string, std::string>& segments)
{
    std::string filled = path;
    for (const auto& segment : segments) {
        const std::string slot = "{" + segment.first + "}";
        const size_t at = filled.find(slot);
        EXPECT_NE(std::string::npos, at) << slot << " in " << path;
        if (at != std::string::npos) {
            filled.replace(at, slot.size(), segment.second);
        }
    }
    EXPECT_EQ(std::string::npos, filled.find('{')) << "a slot left open in " << filled;
    return filled;
}

// What a blocking member gives, in the heardFrom form: "ok:<answer>" or "failed:<code>|<result>|<message>".
template <typename T, typename Call> std::string heardFromBlocking(std::function<std::string(const T&)> show, Call call)
{
    try {
        return "ok:" + show(call());
    } catch (const NuboException& error) {
        return "failed:" + std::to_string(error.getCode()) + "|" + error.getResult() + "|" + error.what();
    }
}

// One operation call and what it must do.
struct Case {
    std::string name;
    std::string row;  // "<api>.<operation>"
    std::string form; // "callback" (run inline) or "blocking"
    std::function<std::string()> run;
    std::map<std::string, std::string> segments; // slot -> the segment as it must arrive
    std::string query;                           // the raw query after "?", "" for none
    std::string body;                            // JSON, "" for no content
    std::string heard;                           // may end in "*": then a prefix
};

// A refused argument: nothing is sent.
const std::string NOTHING_SENT = "(nothing sent)";

// One call that must succeed with exactly this request: the edges of what an operation leaves out.
struct Edge {
    std::string name;
    std::function<std::string()> run;
    std::string target;
    std::string body;          // JSON, "" for no content
    std::string role = "kwel"; // the role that serves `target`
};

class KwelApiTest : public operationtest::OperationTest {
protected:
    static void SetUpTestSuite()
    {
        OperationTest::SetUpTestSuite();
        // Eight addresses on the document service's managed list: six targets with the retry flag.
        emulator->setDnsAnswer(KWEL_HOST,
                               "127.0.0.2;127.0.0.3;127.0.0.4;127.0.0.5;127.0.0.6;127.0.0.7;127.0.0.8;127.0.0.9", 600);
    }

    // Runs every case: once against the emulator (wire and what the caller hears), then with every
    // connection to its path broken. Then checks that the cases cover every row and form of the APIs named
    // in `apis` and name no other row.
    void runCases(const std::vector<Case>& cases, const std::set<std::string>& apis)
    {
        const std::map<std::string, Row> rows = readRows();
        std::set<std::string> covered;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            auto found = rows.find(c.row);
            if (found == rows.end()) {
                ADD_FAILURE() << "no row " << c.row;
                continue;
            }
            const Row& row = found->second;
            const std::vector<std::string>& forms = row.forms;
            EXPECT_NE(forms.end(), std::find(forms.begin(), forms.end(), c.form)) << c.row << " has no " << c.form;
            covered.insert(c.row + " " + c.form);

            emulator->clearRequests();
            expectHeard(c.heard, c.run());
            const auto received = emulator->requests(row.role);
            if (c.query == NOTHING_SENT) {
                EXPECT_TRUE(received.empty());
                continue;
            }
            const std::string path = fillPath(row.path, c.segments);
            ASSERT_EQ(1u, received.size());
            expectRequest(row, path + (c.query.empty() ? "" : "?" + c.query), c.body, received[0]);

            // The document service's host has a managed address list; the drive's host has none.
            const size_t attempts = attemptsWhenConnectionsBreak(row.role, path, c.run);
            EXPECT_EQ(row.ipListRetry ? 7u : row.role == "kwel" ? 3u : 2u, attempts) << "attempts";
            // The next case may take the same path.
            emulator->clearFaults();
        }
        for (const auto& row : rows) {
            if (apis.count(row.second.api) == 0) {
                continue;
            }
            for (const std::string& form : row.second.forms) {
                EXPECT_EQ(1u, covered.count(row.first + " " + form)) << "no case for " << row.first << " " << form;
            }
        }
    }

    static void expectSends(const std::vector<Edge>& edges)
    {
        for (const Edge& edge : edges) {
            SCOPED_TRACE(edge.name);
            emulator->clearRequests();
            const std::string heard = edge.run();
            EXPECT_EQ(0u, heard.find("ok:")) << heard;
            const auto received = emulator->requests(edge.role);
            ASSERT_EQ(1u, received.size());
            EXPECT_EQ(edge.target, received[0].target);
            expectBody(edge.body, received[0].body);
        }
    }

    static void expectBody(const std::string& expected, const std::string& sent)
    {
        if (expected.empty()) {
            EXPECT_EQ("", sent);
        } else {
            EXPECT_EQ(QJsonDocument::fromJson(QByteArray::fromStdString(expected)),
                      QJsonDocument::fromJson(QByteArray::fromStdString(sent)))
                << sent;
        }
    }

    static void expectRequest(const Row& row, const std::string& target, const std::string& body,
                              const testsupport::RecordedRequest& sent)
    {
        EXPECT_EQ(row.verb, sent.method);
        EXPECT_EQ(target, sent.target);
        expectBody(body, sent.body);
        const std::string* authorization = sent.header("Authorization");
        if (!row.signedBySession) {
            EXPECT_EQ(nullptr, authorization) << *authorization;
            EXPECT_NE(nullptr, sent.header("Date"));
            EXPECT_NE(nullptr, sent.header("Content-MD5"));
            return;
        }
        // Signed with the session's pair: the emulator refuses anything else with 401.
        ASSERT_NE(nullptr, authorization);
        EXPECT_EQ(0u, authorization->find("ZORV-2:" + operationtest::adaSession().getKeyPair().getAccessId() + ":"))
            << *authorization;
    }
};

} // namespace kweltest

#endif
