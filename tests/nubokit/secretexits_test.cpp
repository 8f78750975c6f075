// Every way a text leaves the SDK, each fed the forms that secrets take: the task log, each part of a request
// dump, an exception's message and result, what a task's listener hears and a usage event's fields. No form's
// secret may come out of any of them, the word "keep" outside it must, and a text without a secret comes out
// of the log, the messages and the events exactly as it went in.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception/nuboexception.h"
#include "http/reqresdumper.h"
#include "http/response.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/apirequestresult.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "support/nubokittest.h"
#include "support/nubotasktest.h"

using nubotasktest::ScopedCapture;

namespace {

const std::string SECRET = "Zq7Secret9";
const std::string KEEP = "keep";

struct Form {
    const char* what;
    std::string text;
};

const Form FORMS[] = {
    {"URL user information", "moved to https://ada:Zq7Secret9@kwel.localhost/p?k=keep"},
    {"URL user information %-encoded in a query", "/cb?next=https%3A%2F%2Fada%3AZq7Secret9%40h%2Fp&k=keep"},
    {"an XML error body", "<Error><SessionToken>Zq7Secret9</SessionToken><Message>keep</Message></Error>"},
    {"a Token-N element", "<Error><Code>InvalidToken</Code><Token-0>Zq7Secret9</Token-0><M>keep</M></Error>"},
    {"the security token line of a string to sign",
     "<Error><StringToSign>PUT\n\ntext/plain\nx-amz-security-token:Zq7Secret9\n/b/k</StringToSign><M>keep</M></Error>"},
    {"a secret element with a child element", "<Token><Value>Zq7Secret9</Value></Token><K>keep</K>"},
    {"a secret element with an attribute", "<Auth><Token value=\"Zq7Secret9\"/></Auth><K>keep</K>"},
    {"a broken JSON string that runs into a secret element",
     R"({"password":"x <Token b="2">Zq7Secret9</Token><K>keep</K>)"},
    {"a header name ending in a secret word", "X-Auth-Token: Zq7Secret9\nX-Keep: keep"},
    {"a vendor's security token header", "x-oss-security-token:Zq7Secret9\nX-Keep: keep"},
    {"comma-joined cookies", "Set-Cookie: lang=zh, zorv_sid=Zq7Secret9; Path=/\nX-Keep: keep"},
    {"a header value on a continuation line", "X-Session-Token: part\r\n Zq7Secret9\r\nX-Keep: keep"},
    {"a session path with escaped slashes", R"({"next":"https:\/\/h\/api\/session\/Zq7Secret9\/detail","k":"keep"})"},
    {"a session path with %-spelled slashes", "/cb?next=%2Fapi%2Fsession%2FZq7Secret9%2Fdetail&k=keep"},
    {"a name: value line of a text page", "<html><body><pre>\ntoken: Zq7Secret9\nkeep</pre></body></html>\n"},
    {"a name = value after white space", "request refused, password = Zq7Secret9\nkeep"},
    {"a name = value line whose text runs on to a secret header's name and colon",
     "keep password = Zq7Secret9, zorv_sid: x"},
    {"a secret member without quotes whose removal stops inside a URL's user information",
     R"({"password": https://kwel.localhost/cb?next=https%3A%2F%2Fada,x%3AZq7Secret9%40h%2Fp&k=keep)"},
    {"a query of a %-encoded URL in a query value",
     "/login?redirect=https%3A%2F%2Fh%2Fcb%3Faccess_token%3DZq7Secret9%26k%3D1&keep=1"},
    {"presigned URL credentials",
     "https://b.s3.localhost/k?X-Amz-Credential=Zq7Secret9&X-Amz-Signature=Zq7Secret9&keep=1"},
    {"a query signature", "https://b.localhost/k?AWSAccessKeyId=AK1&Signature=Zq7Secret9&Expires=1&keep=1"},
    {"JSON held in a member's string", R"({"msg":"{\"token\":\"Zq7Secret9\"}","k":"keep"})"},
    {"a URL with a secret query value in a member's string",
     R"({"msg":"see https://h/cb?access_token=Zq7Secret9","k":"keep"})"},
};

// Texts without a secret: they leave the log, messages and events unchanged.
const std::string PLAIN_TEXTS[] = {
    "AccessDenied",
    "the file keep.docx was moved: see https://kwel.localhost/p?id=12&k=keep",
    "<Error><Code>NoSuchKey</Code><Message>keep</Message><Key>a/b</Key></Error>",
    "Content-Type: text/plain\nX-Keep: keep = 1\n",
    R"({"keep":"name: value","msg":"token_type","n":40001})",
};

Response reply(int status, const std::string& body)
{
    Response response;
    response.writeResponseData(body.data(), 1, body.size());
    response.requestFinish(0, status);
    return response;
}

// The exception an error reply becomes.
std::pair<std::string, std::string> resultAndMessage(int status, const std::string& body)
{
    JsonQtDoc doc;
    try {
        ApiRequestResult::parseResponse(reply(status, body), doc);
    } catch (const NuboException& e) {
        return {e.getResult(), e.what()};
    }
    ADD_FAILURE() << "accepted: " << body;
    return {};
}

std::string jsonString(const std::string& text)
{
    QJsonObject object{{"v", QString::fromStdString(text)}};
    const std::string json = QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
    return json.substr(5, json.size() - 6);
}

class SecretExits : public ::testing::Test {
protected:
    // One exit: the texts that `text` becomes on its way out, each of which must keep "keep".
    struct Exit {
        const char* name;
        std::function<std::vector<std::string>(const std::string&)> pass;
        // Whether a text without a secret leaves unchanged; a dump writes its parts its own way.
        bool unchanged;
    };

    std::vector<Exit> exits()
    {
        return {
            {"task log line",
             [this](const std::string& text) {
                 const std::string marker = "log-" + std::to_string(++m_serial);
                 NuboTaskLog::onTaskDetail(marker, nubokit::NUBOTASK_LOG_ERR);
                 NuboTaskLog::onTaskDetail(text, nubokit::NUBOTASK_LOG_ERR);
                 NuboTaskLog::onTaskDetailDone();
                 return std::vector<std::string>{
                     between(capture.writer->waitForBlock(marker), marker + "\n", "\n<--task")};
             },
             true},
            {"request dump",
             [this](const std::string& text) {
                 ReqResDumper::DumpInfo info;
                 info.nonHttpInfo.name = "dump-" + std::to_string(++m_serial);
                 info.url = text;
                 info.method = "POST";
                 info.httpCode = 500;
                 info.curlCode = 7;
                 info.curlErrBufferData = text;
                 info.debugInfo = text;
                 info.reqBody = text;
                 info.resBody = text;
                 info.reqHeaders = lines(text);
                 info.resHeaders = lines(text);
                 DefaultDumpHandlerImpl handler;
                 std::thread([&] { handler.handleDumpInfo(info); }).join();
                 const std::string block = capture.writer->waitForBlock("from[" + info.nonHttpInfo.name + "]");
                 return std::vector<std::string>{between(block, "debug_info:-{", "}-"),
                                                 between(block, "\nurl:", "\nmethod:"),
                                                 between(block, "headers:-{", "}-"),
                                                 between(block, "body:-{", "}-"),
                                                 between(block, "curlErrBufferData:", "\n\nres_headers:-{"),
                                                 between(block, "res_headers:-{", "}-"),
                                                 between(block, "res_body:-{", "}-")};
             },
             false},
            {"exception message",
             [](const std::string& text) { return std::vector<std::string>{resultAndMessage(500, text).second}; },
             true},
            {"exception result from a reply's result",
             [](const std::string& text) {
                 return std::vector<std::string>{
                     resultAndMessage(400, "{\"result\":" + jsonString(text) + ",\"msg\":\"m\"}").first};
             },
             true},
            {"exception result from an XML code",
             [](const std::string& text) {
                 if (text.find("</Code>") != std::string::npos) {
                     return std::vector<std::string>{}; // the first Code element would end early
                 }
                 return std::vector<std::string>{
                     resultAndMessage(403, "<?xml version=\"1.0\"?><Error><Code>" + text + "</Code></Error>").first};
             },
             true},
            {"task listener",
             [](const std::string& text) {
                 auto heard = std::make_shared<nubotasktest::Heard>();
                 nubotasktest::FunctionTask task(
                     nubokit::TASK_TYPE_KWEL, [text] { throw NuboResultException(text, text, 500); }, heard);
                 task.run();
                 const std::vector<std::string> calls = heard->snapshot();
                 if (calls.size() != 1) {
                     ADD_FAILURE() << calls.size() << " calls";
                     return std::vector<std::string>{};
                 }
                 // "failed:<code>|<result>|<message>", the result and the message alike.
                 const std::string heardText = calls[0].substr(std::string("failed:500|").size());
                 const size_t half = heardText.size() / 2;
                 return std::vector<std::string>{heardText.substr(0, half), heardText.substr(half + 1)};
             },
             true},
            {"usage event field",
             [](const std::string& text) {
                 NuboInfoCollectBase sender;
                 const std::string query =
                     QByteArray::fromBase64(QByteArray::fromStdString(sender.packCollectInfoUrl("ev", {text})))
                         .toStdString();
                 return std::vector<std::string>{between(query, "&p4=", "&pnum=")};
             },
             true},
        };
    }

    static std::vector<std::string> lines(const std::string& text)
    {
        std::vector<std::string> found;
        size_t begin = 0;
        while (begin < text.size()) {
            const size_t end = text.find('\n', begin);
            found.push_back(text.substr(begin, end == std::string::npos ? end : end - begin + 1));
            begin = end == std::string::npos ? text.size() : end + 1;
        }
        return found;
    }

    static std::string between(const std::string& text, const std::string& open, const std::string& close)
    {
        const size_t begin = text.find(open);
        if (begin == std::string::npos) {
            ADD_FAILURE() << "no " << open << " in " << text;
            return std::string();
        }
        const size_t from = begin + open.size();
        return text.substr(from, text.find(close, from) - from);
    }

    nubokittest::ScopedContext context{nubokittest::TestContext::full()};
    ScopedCapture capture;
    int m_serial = 0;
};

} // namespace

TEST_F(SecretExits, NoFormOfASecretLeavesAnyExit)
{
    for (const Exit& exit : exits()) {
        for (const Form& form : FORMS) {
            SCOPED_TRACE(std::string(exit.name) + ": " + form.what);
            for (const std::string& out : exit.pass(form.text)) {
                EXPECT_EQ(std::string::npos, out.find(SECRET)) << out;
                EXPECT_NE(std::string::npos, out.find(KEEP)) << out;
            }
        }
    }
}

TEST_F(SecretExits, TextsWithoutSecretsLeaveUnchanged)
{
    for (const Exit& exit : exits()) {
        for (const std::string& text : PLAIN_TEXTS) {
            SCOPED_TRACE(std::string(exit.name) + ": " + text);
            for (const std::string& out : exit.pass(text)) {
                if (exit.unchanged) {
                    EXPECT_EQ(text, out);
                } else if (text.find(KEEP) != std::string::npos) {
                    EXPECT_NE(std::string::npos, out.find(KEEP)) << out;
                }
            }
        }
    }
}
