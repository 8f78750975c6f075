/*
 * Checks the two plain value types at either end of a transfer without any network: what a request
 * body reports about its type, bytes and size, and how a response gathers a reply and judges it.
 * The response tests play the part of the transfer and call in its order: header lines, then body
 * data, then requestFinish with a curl code and an HTTP status. That last call settles the final
 * codes and ends file mode, so results are read after it.
 */
#include "http/requestbody.h"
#include "http/response.h"
#include "json/jsonqtdoc.h"
#include "support/shell.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using testsupport::TempDir;

namespace {

TEST(RequestBody, Kinds)
{
    // A body without content still reports the JSON content type, so the type does not tell
    // whether there is anything to send.
    const RequestBody empty;
    EXPECT_EQ("application/json; charset=utf-8", empty.contentType());
    EXPECT_EQ(0, empty.contentSize());
    EXPECT_FALSE(empty.isFile());

    JsonQtDoc doc;
    ASSERT_TRUE(doc.parse(std::string("{\"b\":1,\"a\":[true]}")));
    const RequestBody json(doc);
    // The keys went in as b, a and come out as a, b without spaces: the text sent is a fresh
    // serialisation, not the text that was parsed.
    EXPECT_EQ("{\"a\":[true],\"b\":1}", std::string(json.content(), json.contentSize()));
    EXPECT_EQ(MEDIA_TYPE_JSON, json.contentType());

    // A borrowed buffer reports the caller's size even when it holds more.
    const char buffer[] = "0123456789";
    const RequestBody borrowed("application/octet-stream", buffer, 4, RequestBody::BODY_TYPE_FILE);
    // The same pointer comes back, so no copy was made and the caller's buffer must outlive the
    // body.
    EXPECT_EQ(buffer, borrowed.content());
    EXPECT_EQ(4, borrowed.contentSize());
    EXPECT_TRUE(borrowed.isFile());
    EXPECT_FALSE(borrowed.isBodyTypeFileOnly());

    const RequestBody path("application/octet-stream", std::string("/tmp/a.bin"), RequestBody::BODY_TYPE_FILE_ONLY);
    // Ten is the length of the text "/tmp/a.bin", not the size of a file, and no such file has to
    // exist.
    EXPECT_EQ(10, path.contentSize());
    EXPECT_TRUE(path.isFile());
    EXPECT_TRUE(path.isBodyTypeFileOnly());
}

TEST(Response, FreshAndSuccessRange)
{
    const Response fresh;
    // -1 says that no transfer has finished; 0 could not, because it is libcurl's code for
    // success.
    EXPECT_EQ(-1, fresh.curlCode());
    EXPECT_EQ(0, fresh.httpCode());
    EXPECT_TRUE(fresh.responseHeaders().empty());
    EXPECT_EQ("", fresh.bodyString());
    EXPECT_FALSE(fresh.isSuccessful());

    struct Case {
        int curlCode;
        int status;
        bool successful;
    };
    // Success needs curl code 0 and a status from 200 to 299. The last case shows that a status of
    // 200 does not outweigh a timed-out transfer (28).
    for (const Case& c :
         {Case{0, 199, false}, Case{0, 200, true}, Case{0, 299, true}, Case{0, 300, false}, Case{28, 200, false}}) {
        SCOPED_TRACE(c.status);
        Response response;
        response.requestFinish(c.curlCode, c.status);
        EXPECT_EQ(c.successful, response.isSuccessful());
    }
}

TEST(Response, HeaderJudgement)
{
    struct Case {
        const char* line;
        // 0 when name and value match, 1 when the name matches but the value does not or is
        // missing, -1 when the line belongs to another header. Text after gzip does no harm
        // ("gzip, deflate" gives 0), but a shorter "gz" gives 1.
        int judged;
    };
    const Case cases[] = {
        {"Content-Encoding: gzip\r\n", 0},
        {"content-encoding:  GZIP\r\n", 0},
        {"Content-Encoding: gzip, deflate\r\n", 0},
        {"\t Content-Encoding::gzip\r\n", 0},
        {"Content-Encoding: deflate\r\n", 1},
        {"Content-Encoding:", 1},
        {"Content-Encoding: gz", 1},
        {"Content-Type: gzip\r\n", -1},
        {"Content-Enc", -1},
        {"Content-Encoding-X: gzip\r\n", -1},
        {"Content-EncodingX:gzip\r\n", -1},
        {"Content-Encoding", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A copy without a terminator, so that reading past the line would be caught by the sanitizers.
        const std::string line = c.line;
        std::unique_ptr<char[]> exact(new char[line.size()]);
        std::memcpy(exact.get(), line.data(), line.size());
        EXPECT_EQ(c.judged, Response::isHeaderEqual(exact.get(), line.size(), "Content-Encoding", "gzip"));
    }
}

TEST(Response, OnlyTheFirstContentEncodingCounts)
{
    const std::string gzip = testsupport::runShell("printf 'plain text' | gzip -c").output;
    struct Case {
        const char* name;
        std::vector<std::string> headers;
        std::string body;
        std::string expected;
    };
    const Case cases[] = {
        {"gzip", {"Content-Encoding: gzip\r\n"}, gzip, "plain text"},
        {"x-gzip", {"Content-Encoding: x-gzip\r\n"}, gzip, "plain text"},
        {"X-GZIP after another name's line",
         {"Content-Encoding-X: deflate\r\n", "content-encoding: X-GZIP\r\n"},
         gzip,
         "plain text"},
        {"deflate first", {"Content-Encoding: deflate\r\n", "Content-Encoding: gzip\r\n"}, "raw", "raw"},
        {"empty value first", {"Content-Encoding:\r\n", "Content-Encoding: gzip\r\n"}, "raw", "raw"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Response response;
        for (const std::string& header : c.headers) {
            // Size 1 and the length as count, the way libcurl calls its write callbacks.
            response.writeResponseHeader(header.data(), 1, header.size());
        }
        response.writeResponseData(c.body.data(), 1, c.body.size());
        response.requestFinish(0, 200);
        EXPECT_EQ(c.expected, response.bodyString());
        // Header lines are kept as they came, in order and with their line ends, including those
        // that had no say in the decoding.
        EXPECT_EQ(c.headers, response.responseHeaders());
        EXPECT_TRUE(response.isSuccessful());
    }
}

// Covers a body that is not gzip at all and one that breaks off halfway. In both, requestFinish
// turns the 0 it is given into 61, and what could be inflated from the half is thrown away.
TEST(Response, GzipThatDoesNotInflateWholeIsAnError)
{
    // Random bytes hardly shrink, so half of the output is still a proper gzip start with a long
    // stream cut short.
    const std::string gzip = testsupport::runShell("head -c 100000 /dev/urandom | gzip -c").output;
    ASSERT_GT(gzip.size(), 1000u);
    for (const std::string& body : {std::string("{}"), gzip.substr(0, gzip.size() / 2)}) {
        Response response;
        const std::string header = "Content-Encoding: gzip\r\n";
        response.writeResponseHeader(header.data(), 1, header.size());
        response.writeResponseData(body.data(), 1, body.size());
        response.requestFinish(0, 200);
        EXPECT_EQ(61, response.curlCode());
        EXPECT_EQ("", response.bodyString());
        EXPECT_FALSE(response.isSuccessful());
    }
}

TEST(Response, FileResponseAppendsAndCloses)
{
    TempDir dir;
    const std::string path = dir.writeFile("target.bin", "12345");
    Response response(path);
    EXPECT_TRUE(response.isFile());
    EXPECT_EQ(10u, response.writeResponseData("abcdefghij", 1, 10));
    // Moving hands the open file on, while the copy below gets none, so one object alone writes to
    // the file and closes it.
    Response moved(std::move(response));
    EXPECT_TRUE(moved.isFile());
    const Response copy(moved);
    EXPECT_FALSE(copy.isFile());
    // Finishing closes the file, which is why isFile turns false and why the content is read back
    // after this call.
    moved.requestFinish(0, 200);
    EXPECT_FALSE(moved.isFile());
    EXPECT_EQ("", moved.bodyString());
    EXPECT_EQ("12345abcdefghij", testsupport::readFile(path));
}

TEST(Response, FileThatCannotBeOpenedRefusesTheBody)
{
    TempDir dir;
    Response response(dir.file("missing-folder/target.bin"));
    // Taking 0 of 3 bytes is how a write callback tells libcurl to abort the transfer. The
    // constructor itself does not report that the folder is missing.
    EXPECT_EQ(0u, response.writeResponseData("abc", 1, 3));
}

} // namespace
