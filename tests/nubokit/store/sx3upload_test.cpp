// The Sx3 client's uploads against the emulated store, which checks every signature it issued and reads the
// complete request's body exactly: the single PUT, the multipart upload with its resume records, and the
// replies that break it. Lower-case ETags also arrive through nginx's HTTP/2 front.

#include <gtest/gtest.h>

#include <QJsonObject>

#include <string>
#include <vector>

#include "nubokit/store/sx3api.h"
#include "support/nginx.h"
#include "support/randombytes.h"

#include "storeuploadtest.h"

using storetest::md5sum;
using storetest::outcomeOf;
using storetest::sha1sum;
using storetest::Tracked;

namespace {

// The sizes in the tests are picked around this part size: 12 MiB is cut into 5 + 5 + 2, 10 MiB
// falls exactly on a boundary, 11 MiB gives 5 + 5 + 1 and 6 MiB gives 5 + 1.
const long long PART = 5 * 1024 * 1024;

// The tests start with the emulator switched to the multipart store. One that calls
// emulator->reset() has to set the switches again before it uploads.
class Sx3Upload : public storetest::StoreUploadTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, so that nothing it does to the emulator can undo the
        // switches set next.
        StoreUploadTest::SetUp();
        emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    }

    // The seed fixes the content, and with it the SHA-1 under which the client keeps its resume
    // record. Tests use different seeds so that a record left by one cannot be picked up by
    // another.
    std::string writeRandom(const std::string& name, long long size, unsigned seed)
    {
        return dir.writeFile(name, testsupport::randomBytes(static_cast<size_t>(size), seed));
    }

    // EXPECT is used because ASSERT cannot return from a function with a result. A wrong store is
    // reported and the helper goes on.
    nubokit::SX3UploadAuthInfo multipartAuth(const std::string& path)
    {
        const nubokit::UnivUploadAuthInfo answer = authorise(path, "bigsx3_sx3");
        EXPECT_EQ("bigsx3", answer.store);
        return answer.getSX3UploadAuthInfo();
    }

    // Authorises anew on each call and uploads under the file's SHA-1, so a second call for the
    // same path finds the record a failed first call left. Returns "ok" or the failure as text,
    // such as "403|AccessDenied|..." or "0||message".
    std::string uploadBig(const std::string& path, ApiProcessResult* progress = nullptr)
    {
        const nubokit::SX3UploadAuthInfo auth = multipartAuth(path);
        return outcomeOf([&] { Sx3Api().uploadBigFile(ada, auth, nubokit::File(path), sha1sum(path), progress); });
    }

    // The complete body for the parts of the file, the ETags computed by md5sum.
    std::string expectedCompleteBody(const std::string& path, long long size)
    {
        const std::string bytes = testsupport::readFile(path);
        std::string body = "<CompleteMultipartUpload>";
        // For 12 MiB the offsets are 0, 5 and 10 MiB, and substr cuts the last part to 2 MiB. For
        // 10 MiB the offset 10 MiB is no longer below the size, so two parts are listed; for size
        // 0 the list stays empty.
        for (long long offset = 0, number = 1; offset < size; offset += PART, ++number) {
            // md5sum reads from a path, so the parts go through one scratch file. The sum must be
            // taken before the next turn overwrites it.
            const std::string part = dir.writeFile("part", bytes.substr(static_cast<size_t>(offset), PART));
            body += "<Part><PartNumber>" + std::to_string(number) + "</PartNumber><ETag>\"" + md5sum(part) +
                "\"</ETag></Part>";
        }
        return body + "</CompleteMultipartUpload>";
    }

    // The Sx3 requests of `method` among `requests` (by default all the store's, fetched with their bodies: a
    // test that looks more than once fetches them once).
    static std::vector<testsupport::RecordedRequest>
    withMethod(const std::string& method,
               const std::vector<testsupport::RecordedRequest>& requests = emulator->requests("sx3"))
    {
        // The matches are copied in the order of arrival. Callers rely on that: the third PUT is
        // at(2), and the last POST is the one that completes the upload. The copies also outlive
        // the temporary list of the default argument.
        std::vector<testsupport::RecordedRequest> found;
        for (const testsupport::RecordedRequest& request : requests) {
            if (request.method == method) {
                found.push_back(request);
            }
        }
        return found;
    }
};

TEST_F(Sx3Upload, SinglePutStreamsTheFileWithTheAuthorisedHeaders)
{
    // Without the switch the same request for "bigsx3_sx3" is answered with the plain "sx3" store,
    // which takes the file in one PUT.
    emulator->setUploadSwitches(QJsonObject{});
    const std::string path = writeRandom("single.bin", 300 * 1024, 1);
    const nubokit::UnivUploadAuthInfo answer = authorise(path, "bigsx3_sx3");
    ASSERT_EQ("sx3", answer.store);
    const nubokit::SX3UploadAuthInfo auth = answer.getSX3UploadAuthInfo();
    Tracked tracked;
    nubokit::Sx3UploadResult result;
    ASSERT_EQ("ok", outcomeOf([&] { result = Sx3Api().upload(auth, nubokit::File(path), &tracked.progress); }));
    EXPECT_EQ(sha1sum(path), result.newfilename);
    EXPECT_TRUE(tracked.recorder->reported(300 * 1024, 300 * 1024));

    const std::vector<testsupport::RecordedRequest> puts = withMethod("PUT");
    ASSERT_EQ(1u, puts.size());
    EXPECT_EQ(testsupport::readFile(path), puts[0].body);
    // The vector comparison below checks values, order and repetition at once: a header sent twice
    // or out of turn fails it. Names are compared with their case, and headers outside these four
    // are ignored.
    std::vector<std::string> names;
    for (const auto& header : puts[0].headers) {
        if (header.first == "Content-Type" || header.first == "date" || header.first == "authorization" ||
            header.first == "x-sxs-newfilename-in-body") {
            names.push_back(header.first + ": " + header.second);
        }
    }
    EXPECT_EQ((std::vector<std::string>{"Content-Type: " + auth.content_type, "date: " + auth.date,
                                        "authorization: " + auth.authorization, "x-sxs-newfilename-in-body: true"}),
              names);

    // Nothing is sent for a file that cannot be read.
    emulator->clearRequests();
    // The second path is a directory: it exists but has no content to read as a file. Both upload
    // calls must name the path in their error.
    for (const std::string& unreadable : {dir.file("missing"), dir.path()}) {
        EXPECT_EQ("0||upload file cannot be read: " + unreadable,
                  outcomeOf([&] { Sx3Api().upload(auth, nubokit::File(unreadable), nullptr); }));
        // The key "k" need not be a real SHA-1, because the call has to fail before a record or a
        // request is made.
        EXPECT_EQ("0||upload file cannot be read: " + unreadable,
                  outcomeOf([&] { Sx3Api().uploadBigFile(ada, auth, nubokit::File(unreadable), "k", nullptr); }));
    }
    // Neither the store nor the API host may have been asked, so the file is checked before a
    // start or a part's authorisation is requested.
    EXPECT_TRUE(emulator->requests("sx3").empty());
    EXPECT_TRUE(emulator->requests("kwel").empty());
}

TEST_F(Sx3Upload, MultipartSendsFiveMebibyteParts)
{
    struct Case {
        const char* name;
        long long size;
        std::vector<long long> parts;
    };
    const Case cases[] = {
        {"12 MiB: two whole parts and the rest", 12 * 1024 * 1024, {PART, PART, 2 * 1024 * 1024}},
        {"exactly 10 MiB: no empty third part", 10 * 1024 * 1024, {PART, PART}},
        {"empty: a start and an empty list", 0, {}},
    };
    // Each case takes its own seed, so contents, names and object keys differ from one case to the
    // next.
    unsigned seed = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the requests of the previous case, as the call list below is compared whole.
        emulator->clearRequests();
        const std::string path = writeRandom(std::string("multi-") + std::to_string(seed), c.size, seed);
        ++seed;
        Tracked tracked;
        ASSERT_EQ("ok", uploadBig(path, &tracked.progress));
        // A finished upload must remove its record, or the next upload of the same file would try
        // to resume one the store has already closed.
        EXPECT_FALSE(Sx3Api().isContinueUpload(sha1sum(path)));

        const std::string object = "/u/objects/" + sha1sum(path);
        // One POST starts the upload, one PUT follows for each part and one POST completes it:
        // five calls for 12 MiB, four for 10 MiB and two for the empty file.
        std::vector<std::string> expected = {"POST " + object};
        for (size_t i = 0; i < c.parts.size(); ++i) {
            expected.push_back("PUT " + object);
        }
        expected.push_back("POST " + object);
        const std::vector<testsupport::RecordedRequest> sx3 = emulator->requests("sx3");
        EXPECT_EQ(expected, calls(sx3));

        const std::vector<testsupport::RecordedRequest> puts = withMethod("PUT", sx3);
        long long done = 0;
        // The second bound is needed because the EXPECT above lets the test go on when a PUT is
        // missing, and puts[i] would then run past the end.
        for (size_t i = 0; i < c.parts.size() && i < puts.size(); ++i) {
            EXPECT_EQ(static_cast<size_t>(c.parts[i]), puts[i].body.size());
            // Part numbers begin at 1. The closing "&" keeps "partNumber=1" from matching a number
            // such as 10.
            EXPECT_NE(std::string::npos, puts[i].target.find("partNumber=" + std::to_string(i + 1) + "&"));
            done += c.parts[i];
            // Each part's progress counts in the whole file.
            EXPECT_TRUE(tracked.recorder->reported(c.size, done)) << done;
        }
        // The start is a POST too, so the body to compare is that of the last one.
        EXPECT_EQ(expectedCompleteBody(path, c.size), withMethod("POST", sx3).back().body);
    }
}

TEST_F(Sx3Upload, AFailedThirdPartResumesAfterTheSecondWithoutAStart)
{
    const long long size = 12 * 1024 * 1024;
    const std::string path = writeRandom("resume.bin", size, 3);
    const std::string sha1 = sha1sum(path);
    // Lets two PUTs pass and refuses the next one, so the record holds two finished parts.
    fail("sx3", "/u/", "xml", 2, 1, "PUT");
    // rfind from position 0 gives 0 only when the text begins with the prefix; the rest of the
    // message is left open.
    EXPECT_EQ(0u, uploadBig(path).rfind("403|AccessDenied|", 0));
    EXPECT_TRUE(Sx3Api().isContinueUpload(sha1));
    const std::string thirdPart = withMethod("PUT").at(2).target;
    // Takes everything from "uploadId=" to the end of the query. The resumed part is later
    // compared with it, which proves that the same upload goes on.
    const std::string uploadId = thirdPart.substr(thirdPart.find("uploadId="));

    // Forgets the requests and the fault of the first run; the switches have to be set again after
    // it. The record survives, since each call here makes a new Sx3Api and the record therefore
    // lives outside the client object.
    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
    Tracked tracked;
    ASSERT_EQ("ok", uploadBig(path, &tracked.progress));
    EXPECT_FALSE(Sx3Api().isContinueUpload(sha1));
    const std::string object = "/u/objects/" + sha1;
    const std::vector<testsupport::RecordedRequest> sx3 = emulator->requests("sx3");
    // There is no starting POST and neither of the first two parts is sent again.
    EXPECT_EQ((std::vector<std::string>{"PUT " + object, "POST " + object}), calls(sx3));
    const testsupport::RecordedRequest part = withMethod("PUT", sx3).at(0);
    EXPECT_EQ(object + "?partNumber=3&" + uploadId, part.target);
    EXPECT_EQ(static_cast<size_t>(2 * 1024 * 1024), part.body.size());
    // front() on an empty vector is undefined, so the test must stop here when nothing was
    // reported.
    ASSERT_FALSE(tracked.recorder->reports.empty());
    // The first report already includes the 10 MiB sent before the failure, so a progress bar does
    // not fall back to zero.
    EXPECT_GE(tracked.recorder->reports.front().second, 2 * PART);
    // The body lists all three parts although this run sent only one, so the ETags of parts 1 and
    // 2 must come from the record.
    EXPECT_EQ(expectedCompleteBody(path, size), withMethod("POST", sx3).at(0).body);
}

TEST_F(Sx3Upload, AFailedStartOrAReplyWithoutUploadIdLeavesNoRecord)
{
    const std::string path = writeRandom("start.bin", 1024, 4);
    struct Case {
        const char* name;
        testsupport::FaultRule rule;
        std::string outcome; // a prefix
    };
    testsupport::FaultRule refused;
    refused.action = "xml";
    // A well-formed reply with status 200 that lacks only the upload id: the status alone must not
    // count as a started upload.
    testsupport::FaultRule noId;
    noId.action = "status";
    noId.status = 200;
    noId.contentType = "application/xml";
    noId.body = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<InitiateMultipartUploadResult><Key>k</Key>"
                "</InitiateMultipartUploadResult>";
    const Case cases[] = {
        {"the store refuses the start", refused, "403|AccessDenied|"},
        {"the start's reply names no upload id", noId, "0||initMutiPartUpload: the reply names no UploadId"},
    };
    // Each case is copied because the loop fills in the rest of its rule.
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearFaults();
        emulator->clearRequests();
        c.rule.role = "sx3";
        c.rule.path = "/u/";
        c.rule.prefix = true;
        c.rule.method = "POST";
        emulator->addFault(c.rule);
        const std::string outcome = uploadBig(path);
        EXPECT_EQ(0u, outcome.rfind(c.outcome, 0)) << outcome;
        EXPECT_FALSE(Sx3Api().isContinueUpload(sha1sum(path)));
        // A single POST shows that no part is sent and the start is not repeated after either
        // failure.
        EXPECT_EQ((std::vector<std::string>{"POST /u/objects/" + sha1sum(path)}), calls("sx3"));
    }
}

TEST_F(Sx3Upload, EtagHeadersAsStoresWriteThem)
{
    const std::string path = writeRandom("etag.bin", 100 * 1024, 5);
    const std::string md5 = md5sum(path);
    struct Case {
        const char* name;
        // The name and value put into the PUT's reply; nullopt stands for a reply without that
        // header.
        std::pair<std::string, std::optional<std::string>> header;
        std::string outcome;
    };
    const Case cases[] = {
        {"a lower-case name", {"etag", "\"" + md5 + "\""}, "ok"},
        {"an unquoted value", {"ETag", md5}, "ok"},
        {"none", {"ETag", std::nullopt}, "0||uploadPart partNumber1: can't find ETag in Response Header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emulator->clearFaults();
        testsupport::FaultRule rule = testsupport::faultRule("sx3", "/u/", "headers");
        rule.prefix = true;
        rule.method = "PUT";
        rule.headers = {c.header};
        emulator->addFault(rule);
        EXPECT_EQ(c.outcome, uploadBig(path));
        // A part that fails after a successful start leaves a record to resume from, while success
        // leaves none. The failing case is last, so its record does not reach another case.
        EXPECT_EQ(c.outcome != "ok", Sx3Api().isContinueUpload(sha1sum(path)));
    }
}

TEST_F(Sx3Upload, CancelDropsTheRecordEvenWhenTheAbortFails)
{
    const std::string path = writeRandom("cancel.bin", 6 * 1024 * 1024, 6);
    const std::string sha1 = sha1sum(path);
    emulator->clearRequests();
    // Nothing has been uploaded under this key yet, so there is no upload id to abort.
    Sx3Api().cancel(ada, sha1);
    EXPECT_TRUE(emulator->requests().empty()) << "a key without a record sends nothing";

    for (const bool abortFails : {false, true}) {
        SCOPED_TRACE(abortFails ? "the abort fails" : "the abort passes");
        emulator->reset();
        emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}});
        // The file has two parts, 5 MiB and 1 MiB, and the second is refused. This also checks the
        // previous turn: had its record stayed, only part 2 would be sent, the rule would let that
        // single PUT pass and the upload would succeed.
        fail("sx3", "/u/", "xml", 1, 1, "PUT");
        EXPECT_NE("ok", uploadBig(path));
        ASSERT_TRUE(Sx3Api().isContinueUpload(sha1));
        if (abortFails) {
            fail("sx3", "/u/", "xml", 0, 0, "DELETE");
        }
        // Clears the requests of the upload, so that only those of the cancel are compared.
        emulator->clearRequests();
        Sx3Api().cancel(ada, sha1);
        EXPECT_FALSE(Sx3Api().isContinueUpload(sha1));
        // There is exactly one DELETE in both turns: a refused abort is not tried again, and the
        // record goes all the same.
        EXPECT_EQ((std::vector<std::string>{"DELETE /u/objects/" + sha1}), calls("sx3"));
    }
}

TEST_F(Sx3Upload, ARecordOfAnotherObjectKeyIsAbortedAndTheUploadStartsAfresh)
{
    const std::string path = writeRandom("moved.bin", 11 * 1024 * 1024, 7);
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}, {"objectKey", "objects/first"}});
    // Part 1 is stored under the first key before part 2 is refused, so the record has something
    // that could wrongly be reused.
    fail("sx3", "/u/", "xml", 1, 1, "PUT");
    EXPECT_NE("ok", uploadBig(path));
    ASSERT_TRUE(Sx3Api().isContinueUpload(sha1sum(path)));

    emulator->reset();
    emulator->setUploadSwitches(QJsonObject{{"sx3Store", "bigsx3"}, {"objectKey", "objects/second"}});
    ASSERT_EQ("ok", uploadBig(path));
    // The old upload is aborted under its own key before the new one starts. All three parts (5 +
    // 5 + 1 MiB) are then sent, because a part stored for one object key cannot complete an upload
    // of another.
    EXPECT_EQ((std::vector<std::string>{"DELETE /u/objects/first", "POST /u/objects/second", "PUT /u/objects/second",
                                        "PUT /u/objects/second", "PUT /u/objects/second", "POST /u/objects/second"}),
              calls("sx3"));
    EXPECT_FALSE(Sx3Api().isContinueUpload(sha1sum(path)));
}

TEST_F(Sx3Upload, LowerCaseEtagsThroughAnHttp2Front)
{
    const std::string path = writeRandom("front.bin", 200 * 1024, 8);
    testsupport::Nginx front({}, "127.0.0.1",
                             {{"sx3.kwel.localhost", "https://127.0.0.1:" + std::to_string(emulator->port("sx3"))}});
    HttpConfig::setCaFile(front.caFile());
    const std::string emulatorPort = ":" + std::to_string(emulator->port("sx3"));
    const std::string frontPort = ":" + std::to_string(front.tlsPort());
    // Only the port is swapped; host, path and query stay as authorised. The URL must contain the
    // emulator's port, otherwise find gives npos and replace throws.
    auto viaFront = [&](std::string url) {
        return url.replace(url.find(emulatorPort), emulatorPort.size(), frontPort);
    };

    // The CA file is one global setting, while the front and the emulator are verified against
    // different ones. It has to be switched before each change of peer: the emulator's for the API
    // calls, the front's for the store calls.
    HttpConfig::setCaFile(emulator->caFile());
    nubokit::SX3UploadAuthInfo auth = multipartAuth(path);
    auth.upload_url = viaFront(auth.upload_url);
    HttpConfig::setCaFile(front.caFile());
    Sx3Api client;
    std::string uploadId;
    ASSERT_EQ("ok", outcomeOf([&] { uploadId = client.initMutiPartUpload(auth); }));
    HttpConfig::setCaFile(emulator->caFile());
    nubokit::Sx3BlockUploadInfo step =
        KwelFileApi().requestSx3BlockInfo(ada, auth.object_key, "uploading", uploadId, auth.content_type, 1);
    // Both signed URLs are fetched in one go, before the part is sent, so the CA file need not be
    // switched again between the part and the completion.
    nubokit::Sx3BlockUploadInfo complete =
        KwelFileApi().requestSx3BlockInfo(ada, auth.object_key, "complete", uploadId, auth.content_type, 0);
    step.url = viaFront(step.url);
    complete.url = viaFront(complete.url);

    HttpConfig::setCaFile(front.caFile());
    const std::string bytes = testsupport::readFile(path);
    std::string etag;
    // The whole 200 KiB file goes as part 1, as it is smaller than one part.
    ASSERT_EQ("ok", outcomeOf([&] {
                  etag = client.uploadPart(step, 1, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0,
                                           static_cast<long long>(bytes.size()));
              }));
    // The returned ETag is the bare MD5, with the quotes of the header removed.
    EXPECT_EQ(md5sum(path), etag);
    EXPECT_EQ("ok", outcomeOf([&] { client.completeMutipartUpload(complete, {etag}); }));
    // The front is stopped before its log is read, so that no entry is still outstanding.
    front.stop();
    size_t http2 = 0;
    for (const testsupport::Nginx::LogEntry& entry : front.accessLog()) {
        http2 += entry.protocol == "HTTP/2.0" ? 1 : 0;
    }
    // Start, part and completion make three. A request that fell back to HTTP/1.1 would lower the
    // count, and a repeated one would raise it.
    EXPECT_EQ(3u, http2);
}

} // namespace
