/*
 * Checks how a finished HTTP reply becomes either a JSON document or a typed exception. A table
 * pairs replies, given by status and body, with the expected outcome. For each row the test builds
 * a Response, passes it to ApiRequestResult::parseResponse and compares the document's text, or
 * the exception's exact type, code, result, message and retry flag. The texts also pin down which
 * parts of a reply are masked and where a long one is cut.
 */
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "exception/nuboexception.h"
#include "http/response.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apirequestresult.h"

namespace {

// Builds a reply without any network, in the order of a real transfer: first the body, then the
// end with its two codes.
Response reply(int status, const std::string& body, int curlCode = 0)
{
    Response response;
    // Element size and count are passed as in a libcurl write callback. An empty body becomes a
    // write of zero bytes.
    response.writeResponseData(body.data(), 1, body.size());
    response.requestFinish(curlCode, status);
    return response;
}

// An accepted reply can leave two kinds of document: an empty body gives the object {}, while a
// quoted ok gives a null document.
enum class Outcome { Accepted, AcceptedNull, Plain, Json, Result, Xml, Html };

const char* name(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Accepted:
        return "accepted";
    case Outcome::AcceptedNull:
        return "accepted, null document";
    case Outcome::Plain:
        return "NuboException";
    case Outcome::Json:
        return "NuboJsonException";
    case Outcome::Result:
        return "NuboResultException";
    case Outcome::Xml:
        return "NuboXmlException";
    case Outcome::Html:
        return "NuboHtmlException";
    }
    // Reached only by a value outside the enum. Leaving default out of the switch lets a compiler
    // warn when a new enumerator has no name here.
    return "?";
}

// Compares the dynamic type exactly, so a derived exception is not taken for its base and the
// order of the checks does not matter. This needs the exception by reference, as a copy would be
// sliced to NuboException. A type not listed here comes out as Plain.
Outcome outcomeOf(const NuboException& e)
{
    const std::type_info& type = typeid(e);
    if (type == typeid(NuboXmlException))
        return Outcome::Xml;
    if (type == typeid(NuboHtmlException))
        return Outcome::Html;
    if (type == typeid(NuboResultException))
        return Outcome::Result;
    if (type == typeid(NuboJsonException))
        return Outcome::Json;
    return Outcome::Plain;
}

// For accepted replies code, result and retried are never read and hold fillers; for a null
// document the message is not read either.
struct Case {
    const char* what;
    int status;
    std::string body;
    Outcome outcome;
    // For an exception: its code, result and message. For an accepted reply: the document's text.
    int code;
    std::string result;
    std::string message;
    // True in the table only for XML replies without a Code element and for HTML pages; a reply
    // that names its error is not worth another attempt.
    bool retried;
};

// The final > matters here and in HTML_502: the rows show that a page is taken as XML when it ends
// in > and as HTML when a newline follows.
const std::string XML_403 =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Error><Code>AccessDenied</Code><Message>no</Message></Error>";
const std::string HTML_502 = "<html><body><h1>502 Bad Gateway</h1></body></html>";

// Replies far larger than a message holds: the message is their head, masked and cut at a whole character,
// and their length.
const std::string LARGE_INVALID = R"({"token":"T0K","pad":")" + std::string(100000, 'x');
// Repeats whole pieces, so a multi-byte character is never split; zero times gives an empty
// string.
std::string repeatedText(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}
// The repeated character takes two bytes in UTF-8, so the text has 1 + 2 * 3000 = 6001 bytes. The
// single "a" shifts the characters so that the limit of 4096 falls inside one; the cut then keeps
// 1 + 2 * 2047 = 4095 bytes.
const std::string LONG_MESSAGE = "a" + repeatedText("\u00e9", 3000);

// The strings used here must stay defined above, because namespace-scope objects of one file are
// initialised in order. LARGE_INVALID has 22 bytes before its padding, 100022 in all, and the mask
// *** is as long as T0K, so 4096 - 22 padding characters remain in the message. In JSON errors
// "result" wins over "code", a null result counts as missing, and a numeric code such as 40001
// becomes text.
const Case CASES[] = {
    {"2xx JSON", 200, R"({"b":1,"a":"x"})", Outcome::Accepted, 0, "", R"({"a":"x","b":1})", false},
    {"2xx empty body is an empty object", 200, "", Outcome::Accepted, 0, "", "{}", false},
    {"204 empty body is an empty object", 204, "", Outcome::Accepted, 0, "", "{}", false},
    {"2xx null is an empty object", 200, "null", Outcome::Accepted, 0, "", "{}", false},
    {"2xx JSON error members are not read", 200, R"({"result":"error","msg":"m"})", Outcome::Accepted, 0, "",
     R"({"msg":"m","result":"error"})", false},
    {"2xx quoted ok", 200, "\"ok\"", Outcome::AcceptedNull, 0, "", "", false},
    {"2xx quoted ok in another case", 200, "\"OK\"", Outcome::AcceptedNull, 0, "", "", false},
    {"2xx XML ending in >", 200, "<?xml version=\"1.0\"?><Done/>", Outcome::AcceptedNull, 0, "", "", false},
    {"2xx XML with a trailing newline", 200, "<?xml version=\"1.0\"?><Done/>\n", Outcome::Json, 200, "",
     "<?xml version=\"1.0\"?><Done/>\n", false},
    {"2xx invalid JSON", 200, "{\"a\":", Outcome::Json, 200, "", "{\"a\":", false},
    {"XML with a Code element", 403, XML_403, Outcome::Xml, 403, "AccessDenied", XML_403, false},
    {"XML without a Code element", 500, "<?xml version=\"1.0\"?><Error></Error>", Outcome::Xml, 500, "",
     "<?xml version=\"1.0\"?><Error></Error>", true},
    {"HTML page ending in > is taken as XML", 502, HTML_502, Outcome::Xml, 502, "", HTML_502, true},
    {"HTML page with a trailing newline", 502, HTML_502 + "\n", Outcome::Html, 502, "", HTML_502 + "\n", true},
    {"HTML prefix is case-sensitive", 502, "<HTML>down\n", Outcome::Json, 502, "", "<HTML>down\n", false},
    {"404 page", 404, "404 page not found", Outcome::Plain, 404, "", "404 page not found", false},
    {"404 with other text", 404, "Not Found", Outcome::Json, 404, "", "Not Found", false},
    {"JSON error with result", 400, R"({"result":"Denied"})", Outcome::Result, 400, "Denied", "", false},
    {"JSON error with code and msg", 400, R"({"code":40001,"msg":"bad"})", Outcome::Result, 400, "40001", "bad", false},
    {"result null falls back to code", 403, R"({"result":null,"code":"Expired","msg":"m"})", Outcome::Result, 403,
     "Expired", "m", false},
    {"JSON error without result or code, secrets masked", 401, R"({"error":"x","token":"T"})", Outcome::Result, 401, "",
     R"({"error":"x","token":"***"})", false},
    // Reply texts in messages keep no secret, whatever their form.
    {"2xx broken JSON with secrets", 200, R"({"token":"T0K","k":{"secretkey":"S)", Outcome::Json, 200, "",
     R"({"token":"***","k":{"secretkey":"***")", false},
    {"XML with a secret element", 403,
     "<?xml version=\"1.0\"?><Error><Code>Denied</Code><SessionToken>ST</SessionToken></Error>", Outcome::Xml, 403,
     "Denied", "<?xml version=\"1.0\"?><Error><Code>Denied</Code><SessionToken>***</SessionToken></Error>", false},
    {"HTML page with a secret query value", 502, "<html><a href=\"/cb?access_token=AT1&k=1\">x</a>\n", Outcome::Html,
     502, "", "<html><a href=\"/cb?access_token=***&k=1\">x</a>\n", true},
    {"JSON error whose message holds a secret query value", 400, R"({"result":"Denied","msg":"see /cb?ssid=S1"})",
     Outcome::Result, 400, "Denied", "see /cb?ssid=**", false},
    {"a large invalid reply: its masked head and its length", 200, LARGE_INVALID, Outcome::Json, 200, "",
     R"({"token":"***","pad":")" + std::string(4096 - 22, 'x') + " ... (100022 bytes)", false},
    {"a long message cut at a whole character", 400, R"({"result":"Denied","msg":")" + LONG_MESSAGE + "\"}",
     Outcome::Result, 400, "Denied", "a" + repeatedText("\u00e9", 2047) + " ... (6001 bytes)", false},
    {"non-2xx empty body", 500, "", Outcome::Json, 500, "", "", false},
    {"non-2xx null", 500, "null", Outcome::Json, 500, "", "null", false},
    {"non-2xx quoted ok", 500, "\"ok\"", Outcome::Result, 500, "", "", false},
    {"transport failure without status", 0, "", Outcome::Json, 0, "", "", false},
};

} // namespace

TEST(ApiRequestResultTest, RepliesBecomeDocumentsOrExceptions)
{
    for (const Case& c : CASES) {
        SCOPED_TRACE(c.what);
        // Status 0 stands for a transfer that got no reply, so it is paired with a non-zero curl
        // code.
        const Response response = reply(c.status, c.body, c.status == 0 ? 7 : 0);
        // A new document for each row, so that no content is left over from the row before.
        JsonQtDoc doc;
        try {
            ApiRequestResult::parseResponse(response, doc);
            // ASSERT ends the whole test at the first reply that is wrongly accepted, whereas the
            // EXPECT checks let later rows run.
            ASSERT_TRUE(c.outcome == Outcome::Accepted || c.outcome == Outcome::AcceptedNull)
                << "accepted, expected " << name(c.outcome);
            if (c.outcome == Outcome::AcceptedNull) {
                EXPECT_TRUE(doc.isNull());
            } else {
                // The text lists members by key: {"b":1,"a":"x"} is expected back with "a" first.
                EXPECT_EQ(c.message, nubokit::toString(doc));
            }
        } catch (const NuboException& e) {
            // Compares names rather than enum values so that a failure prints the exception class.
            // A row that should be accepted but throws also fails here.
            EXPECT_STREQ(name(c.outcome), name(outcomeOf(e)));
            EXPECT_EQ(c.code, e.getCode());
            // The std::string on the left makes this a comparison of text and not of pointers.
            EXPECT_EQ(c.result, e.getResult());
            EXPECT_EQ(c.message, e.what());
            EXPECT_EQ(c.retried, e.needRetry());
        }
    }
}
