// The S3 client: its signature against AWS's published examples and the openssl tool, the request on the wire
// at the emulator (which checks signature, token, date and digest with code of its own), uploads to s3rver
// directly and through an HTTP/2 front, and downloads.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "exception/nuboexception.h"
#include "http/httpconfig.h"
#include "nubokit/api/apiprocessresult.h"
#include "nubokit/log/tasklog/defaultdumphandlerimpl.h"
#include "nubokit/log/tasklog/defaultlogwriter.h"
#include "nubokit/log/tasklog/nubologtask.h"
#include "nubokit/log/tasklog/nubotasklog.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/store/s3api.h"
#include "nubokit/task/thread/nubothreadpoolmanager.h"
#include "support/emulator.h"
#include "support/nginx.h"
#include "support/nubokittest.h"
#include "support/readpasses.h"
#include "support/s3rver.h"
#include "support/shell.h"
#include "support/tempdir.h"
#include "utils/deployment.h"
#include "utils/base64.h"
#include "utils/sha1.h"

using testsupport::EmulatorProcess;
using testsupport::TempDir;

namespace {

// Checks S3 signing, uploads and downloads against outside judges: openssl, md5sum, sha1sum and
// curl supply the expected values. Helpers turn the result of a call into one string, so success
// and failure are compared the same way. The deployment settings and the CA file are process-wide,
// so each suite sets them before it uploads and clears the CA file afterwards. The emulator suite
// shares one process that is reset before each test, while the s3rver suite holds a server of its
// own per test.
const std::string BUCKET = "ostrel-test";

// The tool's MAC of the text, in Base64.
std::string opensslSignature(const std::string& secret, const std::string& text)
{
    // printf '%s' adds no newline, which would change the MAC. The 20 bytes of a SHA-1 MAC make 28
    // Base64 characters, so substr cuts off the newline that base64 prints after them.
    return testsupport::runShell("printf '%s' " + testsupport::shellQuote(text) + " | openssl dgst -sha1 -hmac " +
                                 testsupport::shellQuote(secret) + " -binary | base64")
        .output.substr(0, 28);
}

std::string md5sum(const std::string& path)
{
    // The tool prints the digest and then the file name; 16 bytes make 32 hex digits.
    return testsupport::runShell("md5sum " + testsupport::shellQuote(path)).output.substr(0, 32);
}

std::string sha1sum(const std::string& path)
{
    return testsupport::runShell("sha1sum " + testsupport::shellQuote(path)).output.substr(0, 40);
}

std::string ourSignature(const std::string& secret, const std::string& text)
{
    // The MAC is raw bytes and may hold zeros, so its size is passed along with the data.
    const std::string mac = nubokit::hmacSha1(secret, text);
    return nubokit::encode(reinterpret_cast<const unsigned char*>(mac.data()), mac.size());
}

nubokit::S3UploadAuthInfo authFrom(const QJsonObject& credentials)
{
    nubokit::S3UploadAuthInfo auth;
    auth.accesskey = credentials.value("accesskey").toString().toStdString();
    auth.secretkey = credentials.value("secretkey").toString().toStdString();
    auth.sessiontoken = credentials.value("sessiontoken").toString().toStdString();
    auth.bucket = credentials.value("bucket").toString().toStdString();
    auth.key = credentials.value("key").toString().toStdString();
    return auth;
}

// "ok" when the call returned, else "<result text>|<message>" of what it threw.
std::string outcomeOf(const std::function<void()>& call)
{
    // Only a NuboException becomes text; any other exception leaves the helper and fails the test.
    try {
        call();
    } catch (const NuboException& e) {
        // An empty result text leaves the bar in front, as in "|refused". Where the message is not
        // fixed, tests compare only the start, with rfind(prefix, 0) == 0.
        return std::string(e.getResult()) + "|" + e.what();
    }
    return "ok";
}

class CancelAtOnce : public nubokit::INuboProcessCallback {
public:
    void onProcess(double, double) override {}
    void cancel()
    {
        // Without a live token this does nothing, so the tests build the ApiProcessResult over the
        // callback first and cancel after that.
        if (auto token = m_cancelLife.lock()) {
            token->canceled = true;
        }
    }
};

TEST(S3Signature, AwsExamplesAndTheToolAgree)
{
    // From AWS's documentation of signature version 2.
    const std::string secret = "wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY";
    struct Case {
        std::string toSign;
        std::string signature;
    };
    const Case cases[] = {
        {"GET\n\n\nTue, 27 Mar 2007 19:36:42 +0000\n/awsexamplebucket1/photos/puppy.jpg",
         "qgk2+6Sv9/oM7G3qLEjTH1a1l1g="},
        {"PUT\n\nimage/jpeg\nTue, 27 Mar 2007 21:15:45 +0000\n/awsexamplebucket1/photos/puppy.jpg",
         "iqRzw+ileNPu1fhspnRs8nOjjIA="},
        {"GET\n\n\nTue, 27 Mar 2007 19:42:41 +0000\n/awsexamplebucket1/", "m0WP8eCtspQl5Ahe6L1SozdX9YA="},
    };
    // Each example is held against both MACs: if only the openssl line fails, the helper's command
    // is at fault and not the client's code.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toSign);
        EXPECT_EQ(c.signature, ourSignature(secret, c.toSign));
        EXPECT_EQ(c.signature, opensslSignature(secret, c.toSign));
    }
    // Our own layout, signed by both.
    const std::string toSign =
        S3Api::makeS3CanonicalString("PUT", "1B2M2Y8AsgTpgAmY7PhCfg==", "text/plain", "Tue, 15 Dec 2026 01:42:40 GMT",
                                     "token==", BUCKET, "dir/a%20b");
    // The token line stands between the date and the resource. The key is expected in its encoded
    // form and copied as it is: "a%20b" does not become "a%2520b".
    EXPECT_EQ("PUT\n1B2M2Y8AsgTpgAmY7PhCfg==\ntext/plain\nTue, 15 Dec 2026 01:42:40 GMT\n"
              "x-amz-security-token:token==\n/ostrel-test/dir/a%20b",
              toSign);
    EXPECT_EQ(opensslSignature("s3cr3t/+=", toSign), ourSignature("s3cr3t/+=", toSign));
}

TEST(S3Signature, ObjectKeysAreEncodedSegmentBySegment)
{
    EXPECT_EQ("docs/2026/report-v1.0_final~.txt", S3Api::encodeObjectKey("docs/2026/report-v1.0_final~.txt"));
    // A slash separates segments and stays, while the space and each of the reserved characters
    // become a percent sign and two upper-case hex digits.
    EXPECT_EQ("a%20b/%2B%3F%23%25", S3Api::encodeObjectKey("a b/+?#%"));
    // The one character is three UTF-8 bytes and gives three escapes. The percent sign of a
    // literal "%2F" is escaped too, so the store does not take it for a slash.
    EXPECT_EQ("%E6%96%87/%252F..", S3Api::encodeObjectKey("\xE6\x96\x87/%2F.."));
}

class S3AtTheEmulator : public ::testing::Test {
protected:
    // Started once for the suite; what a test leaves in it is cleared by the reset in SetUp.
    static void SetUpTestSuite() { emulator = new EmulatorProcess(); }
    static void TearDownTestSuite()
    {
        delete emulator;
        emulator = nullptr;
    }
    void SetUp() override
    {
        // Tests count the recorded requests from zero, so those of the test before have to go.
        emulator->reset();
        // Loaded again for every test, because one of them replaces the settings with an empty
        // object.
        ASSERT_TRUE(Deployment::loadFrom(emulator->deploymentPath()));
        HttpConfig::setCaFile(emulator->caFile());
    }
    void TearDown() override { HttpConfig::setCaFile(""); }

    // The object as the emulated S3 store serves it.
    std::string stored(const nubokit::S3UploadAuthInfo& auth)
    {
        // curl fetches the object, so an upload is not judged by the client's own download.
        // Without -f, curl also prints the body of an error reply: a missing object gives some
        // other text, not a failure.
        return testsupport::runShell("curl -s --noproxy '*' --cacert " + testsupport::shellQuote(emulator->caFile()) +
                                     " " +
                                     testsupport::shellQuote("https://" + auth.bucket + "." + Deployment::s3Endpoint() +
                                                             "/" + S3Api::encodeObjectKey(auth.key)))
            .output;
    }

    static EmulatorProcess* emulator;
    TempDir dir;
};

EmulatorProcess* S3AtTheEmulator::emulator = nullptr;

TEST_F(S3AtTheEmulator, UploadSignsWhatItSendsAndReturnsTheEtag)
{
    const std::string content = "the file's bytes\n";
    const std::string path = dir.writeFile("upload.txt", content);
    const nubokit::S3UploadAuthInfo auth = authFrom(emulator->issueS3Credentials("dir/a b/+?#%"));
    std::string etag;
    ASSERT_EQ("ok", outcomeOf([&] { etag = S3Api().upload(auth, nubokit::File(path), nullptr); }));
    EXPECT_EQ(md5sum(path), etag);
    // Taken before stored(), whose GET goes to the same store and is not part of the upload.
    const std::vector<testsupport::RecordedRequest> requests = emulator->requests("s3");
    EXPECT_EQ(content, stored(auth));

    ASSERT_EQ(1u, requests.size());
    const testsupport::RecordedRequest& put = requests[0];
    EXPECT_EQ("PUT", put.method);
    EXPECT_EQ("/dir/a%20b/%2B%3F%23%25", put.target);
    std::vector<std::string> names;
    for (const auto& header : put.headers) {
        names.push_back(header.first);
    }
    // libcurl puts a Host line of the caller's where its own would stand, first.
    const std::vector<std::string> ours = {"Content-Type", "Date", "Content-MD5", "Authorization",
                                           "x-amz-security-token"};
    std::vector<std::string> inOrder;
    // Keeps the order on the wire and skips the headers not listed. The comparison is exact, so a
    // name in another letter case would be missing from the result and a repeated one would show
    // up twice.
    for (const std::string& name : names) {
        if (std::find(ours.begin(), ours.end(), name) != ours.end()) {
            inOrder.push_back(name);
        }
    }
    EXPECT_EQ(ours, inOrder);
    EXPECT_EQ("text/plain", *put.header("Content-Type"));
    EXPECT_EQ(auth.bucket + "." + Deployment::s3Endpoint(), *put.header("Host"));
    // Rebuilt from the headers as they arrived, so the signature must cover the very date and
    // digest that were sent. The target already starts with a slash and is encoded, hence bucket
    // and target are simply joined.
    const std::string toSign = "PUT\n" + *put.header("Content-MD5") + "\ntext/plain\n" + *put.header("Date") +
        "\nx-amz-security-token:" + auth.sessiontoken + "\n/" + auth.bucket + put.target;
    EXPECT_EQ("AWS " + auth.accesskey + ":" + opensslSignature(auth.secretkey, toSign), *put.header("Authorization"));
}

TEST_F(S3AtTheEmulator, AnEmptyFileAndAChangedByte)
{
    const std::string empty = dir.writeFile("empty", "");
    const nubokit::S3UploadAuthInfo auth = authFrom(emulator->issueS3Credentials("empty"));
    std::string etag;
    ASSERT_EQ("ok", outcomeOf([&] { etag = S3Api().upload(auth, nubokit::File(empty), nullptr); }));
    // The MD5 of no bytes at all; the Content-MD5 below is the same 16 bytes in Base64 instead of
    // hex.
    EXPECT_EQ("d41d8cd98f00b204e9800998ecf8427e", etag);
    ASSERT_EQ(1u, emulator->requests("s3").size());
    EXPECT_EQ("1B2M2Y8AsgTpgAmY7PhCfg==", *emulator->requests("s3")[0].header("Content-MD5"));
    EXPECT_EQ("", emulator->requests("s3")[0].body);

    // The rule names only this path, and the upload of the empty file is already done.
    emulator->addFault(testsupport::faultRule("s3", "/changed", "flip"));
    const nubokit::S3UploadAuthInfo changed = authFrom(emulator->issueS3Credentials("changed"));
    const std::string outcome =
        outcomeOf([&] { S3Api().upload(changed, nubokit::File(dir.writeFile("c", "bytes")), nullptr); });
    // The store's error code must come through as the result text; the message after the bar is
    // left open.
    EXPECT_EQ(0u, outcome.rfind("BadDigest|", 0)) << outcome;
}

TEST_F(S3AtTheEmulator, AnMd5TheCallerTookStandsAsContentMd5)
{
    const std::string path = dir.writeFile("hinted", "hinted bytes");
    const std::string md5 = md5sum(path);
    std::string upper = md5;
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    struct Case {
        const char* name;
        std::string md5;
        const char* outcome;
        int reads;
    };
    // One read means that the file was only sent; two mean that it was read once for its MD5 and
    // once more to send it. A hint counts only as 32 hex digits in either letter case: with 31
    // digits, or 32 times 'x', the client takes the digest itself and the upload still succeeds.
    const Case cases[] = {
        {"the file's own", md5, "ok", 1},
        {"in capitals", upper, "ok", 1},
        // Taken as given: the store refuses a body that does not fit it.
        {"another file's", "d41d8cd98f00b204e9800998ecf8427e", "BadDigest|", 1},
        {"not 32 hex digits", md5.substr(1), "ok", 2},
        {"not hex", std::string(32, 'x'), "ok", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const nubokit::S3UploadAuthInfo auth = authFrom(emulator->issueS3Credentials("hinted"));
        // Made anew for each case, and after md5sum has read the file.
        testsupport::ReadPasses reads(path);
        const std::string outcome = outcomeOf([&] { S3Api().upload(auth, nubokit::File(path), nullptr, c.md5); });
        EXPECT_EQ(0u, outcome.rfind(c.outcome, 0)) << outcome;
        EXPECT_EQ(c.reads, reads.count());
    }
}

TEST_F(S3AtTheEmulator, AnUnreadableFileAMissingEndpointOrACancelFails)
{
    const nubokit::S3UploadAuthInfo auth = authFrom(emulator->issueS3Credentials("never"));
    // A directory is tried beside the missing file because Linux lets it be opened for reading and
    // fails only at the read.
    for (const std::string& path : {dir.file("missing"), dir.path()}) {
        SCOPED_TRACE(path);
        EXPECT_EQ("|upload file cannot be read: " + path,
                  outcomeOf([&] { S3Api().upload(auth, nubokit::File(path), nullptr); }));
    }
    const std::string readable = dir.writeFile("readable", "bytes");
    // An empty object loads without error, so the failure has to come from the upload. The file is
    // readable, which rules out the failure tested above.
    ASSERT_TRUE(Deployment::loadFrom(dir.writeFile("deployment.json", "{}")));
    EXPECT_EQ("|the deployment settings name no S3 endpoint (s3Endpoint)",
              outcomeOf([&] { S3Api().upload(auth, nubokit::File(readable), nullptr); }));
    // The cancelled upload below needs the endpoint again, and so does stored(), which builds its
    // host name from it.
    ASSERT_TRUE(Deployment::loadFrom(emulator->deploymentPath()));
    // The unreadable files and the missing endpoint must fail before anything is sent.
    EXPECT_TRUE(emulator->requests("s3").empty());

    auto callback = std::make_shared<CancelAtOnce>();
    ApiProcessResult progress(callback);
    // Cancelled before the transfer starts. An upload reports this by throwing, unlike a download,
    // which returns normally.
    callback->cancel();
    EXPECT_EQ("|libcurl error 42: Callback aborted",
              outcomeOf([&] { S3Api().upload(auth, nubokit::File(dir.writeFile("f", "bytes")), &progress); }));
    EXPECT_NE("bytes", stored(auth));
}

TEST_F(S3AtTheEmulator, DownloadReplacesTheTargetOnlyWithAFileThatPassedItsCheck)
{
    const std::string content = "an object in S3";
    const std::string url = emulator
                                ->addCloudFile(QJsonObject{
                                    {"fileid", "s3file"}, {"store", "s3"}, {"bytes", QString::fromStdString(content)}})
                                .value("url")
                                .toString()
                                .toStdString();
    std::string target = dir.writeFile("doc", "old");
    // What the check throws must reach the caller unchanged.
    const nubokit::DownloadCheck refuse = [](const nubokit::DownloadedFile&) { throw NuboException("refused"); };
    std::string checked;
    nubokit::DownloadedFile streamed;
    // Reads the file while the check runs, and copies the description so that its digests can be
    // compared after the download.
    const nubokit::DownloadCheck accept = [&](const nubokit::DownloadedFile& file) {
        checked = testsupport::readFile(file.path);
        streamed = file;
    };
    auto callback = std::make_shared<CancelAtOnce>();
    ApiProcessResult cancelled(callback);
    callback->cancel();

    // S3 downloads do not resume: whichever way one ends without the file in place, nothing of it stays.
    struct Case {
        const char* name;
        std::string url;
        ApiProcessResult* progress;
        nubokit::DownloadCheck check;
        std::string outcome;
    };
    // The store's failures share one message, whatever their cause, and the check's own message
    // passes through. A cancel returns normally, so "ok" alone does not say that the target was
    // replaced; the old content below does.
    const Case cases[] = {
        {"a refused check", url, nullptr, refuse, "|refused"},
        {"a missing object", url + "-missing", nullptr, accept, "|S3 DownLoad Fail."},
        {"a URL other than https", "file:///etc/hostname", nullptr, accept, "|S3 DownLoad Fail."},
        {"a cancel", url, &cancelled, accept, "ok"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.outcome, outcomeOf([&] { S3Api().download(c.url, target, c.progress, c.check); }));
        EXPECT_EQ("old", testsupport::readFile(target));
        // The partial file may lie in the side folder or right beside the target, so both names
        // must be gone.
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".s3.sha1")));
    }

    // A partial file of an earlier attempt is emptied, not resumed.
    QDir().mkpath(QString::fromStdString(target + ".dl"));
    // These nine bytes would show a resumed download: followed by the object's bytes from the
    // tenth on, the file would read "left over in S3".
    testsupport::writeFile(target + ".dl/s3.sha1", "left over");
    EXPECT_EQ("ok", outcomeOf([&] { S3Api().download(url, target, nullptr, accept); }));
    EXPECT_EQ(content, checked);
    EXPECT_EQ(content, testsupport::readFile(target));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(target + ".dl")));
    // The check is handed the digest it asked for, of the bytes that were written.
    EXPECT_EQ(sha1sum(target), streamed.sha1);
    EXPECT_EQ("", streamed.md5);
    // Only the digest asked for is filled in, and SHA-1 is the one taken when the caller names
    // none.
    EXPECT_EQ("ok", outcomeOf([&] { S3Api().download(url, target, nullptr, accept, nubokit::DigestKind::Md5); }));
    EXPECT_EQ("", streamed.sha1);
    EXPECT_EQ(md5sum(target), streamed.md5);
}

TEST_F(S3AtTheEmulator, CredentialsNeverReachTheTaskLog)
{
    TempDir folder;
    NuboConfig::instance()->setNubokitFolder(folder.path());
    NuboLogTask::setLogWrite(std::make_shared<DefaultLogWriter>());
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_DEBUG);
    DumpHandlerImplInitor::init();
    // Debug level and full dumps make the log hold as much as it can, which is the hardest case
    // for keeping secrets out.
    NuboConfig::instance()->setNubokitLogDumpAll(true);
    const nubokit::S3UploadAuthInfo auth = authFrom(emulator->issueS3Credentials("logged"));
    std::thread([&] { S3Api().upload(auth, nubokit::File(dir.writeFile("f", "bytes")), nullptr); }).join();
    // Work still queued in the pool has to finish before the log files are read.
    NuboThreadPoolManager::instance()->waitForDone();
    // Put back before the first assertion, since a failed ASSERT leaves the test at once and these
    // settings outlive it.
    NuboConfig::instance()->setNubokitLogDumpAll(false);
    NuboTaskLog::setLogLevel(nubokit::NUBOTASK_LOG_ERR);

    std::string log;
    const QDir logs(QString::fromStdString(DefaultLogWriter::getLogFileFolderPath(folder.path())));
    for (const QString& name : logs.entryList(QDir::Files)) {
        log += testsupport::readFile(logs.filePath(name).toStdString());
    }
    // The header's name must be in the log; without a dump, the absence of the secrets below would
    // prove nothing.
    ASSERT_NE(std::string::npos, log.find("x-amz-security-token")) << "nothing was dumped";
    const std::string authorization = *emulator->requests("s3")[0].header("Authorization");
    EXPECT_EQ(std::string::npos, log.find(auth.sessiontoken));
    // The header reads "AWS <accesskey>:<signature>", and only the part after the colon is looked
    // for.
    EXPECT_EQ(std::string::npos, log.find(authorization.substr(authorization.find(':') + 1)));
    EXPECT_EQ(std::string::npos, log.find(auth.secretkey));
}

class S3AtS3rver : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(s3rver.started()) << "s3rver is a required test peer"; }
    void TearDown() override { HttpConfig::setCaFile(""); }

    // Endpoint and CA file belong to the same server and change together. Call it before an
    // upload, and again to move on to another server.
    void useEndpoint(const std::string& endpoint, const std::string& caFile)
    {
        ASSERT_TRUE(Deployment::loadFrom(dir.writeFile("deployment.json", "{\"s3Endpoint\": \"" + endpoint + "\"}")));
        HttpConfig::setCaFile(caFile);
    }

    nubokit::S3UploadAuthInfo auth(const std::string& key) const
    {
        nubokit::S3UploadAuthInfo info;
        info.accesskey = testsupport::S3rver::ACCESS_KEY;
        info.secretkey = testsupport::S3rver::SECRET_KEY;
        info.sessiontoken = "a-session-token";
        info.bucket = BUCKET;
        info.key = key;
        return info;
    }

    // The key goes into the URL as it is, so use keys that need no escaping.
    std::string get(const std::string& caFile, const std::string& endpoint, const std::string& key)
    {
        return testsupport::runShell("curl -s --noproxy '*' --cacert " + testsupport::shellQuote(caFile) + " " +
                                     testsupport::shellQuote("https://" + BUCKET + "." + endpoint + "/" + key))
            .output;
    }

    TempDir dir;
    testsupport::S3rver s3rver{BUCKET};
};

TEST_F(S3AtS3rver, EtagIsTheFilesMd5DirectlyAndThroughAnHttp2Front)
{
    const std::string content(300 * 1024, 'z');
    const std::string path = dir.writeFile("upload.bin", content);
    useEndpoint(s3rver.endpoint(), s3rver.caFile());
    std::string etag;
    ASSERT_EQ("ok", outcomeOf([&] { etag = S3Api().upload(auth("direct/upload.bin"), nubokit::File(path), nullptr); }));
    EXPECT_EQ(md5sum(path), etag);
    // Compared inside EXPECT_TRUE so that a failure does not print 300 KiB.
    EXPECT_TRUE(get(s3rver.caFile(), s3rver.endpoint(), "direct/upload.bin") == content);

    // Over HTTP/2 header names arrive in lower case.
    testsupport::Nginx front({}, "127.0.0.1", {{BUCKET + ".s3.kwel.localhost", s3rver.address()}});
    // The client puts the bucket and a dot before the endpoint, which gives the host name that the
    // front serves.
    const std::string frontEndpoint = "s3.kwel.localhost:" + std::to_string(front.tlsPort());
    useEndpoint(frontEndpoint, front.caFile());
    // Both uploads send the same file, so a value kept from the first would pass the check of the
    // second.
    etag.clear();
    ASSERT_EQ("ok", outcomeOf([&] { etag = S3Api().upload(auth("front/upload.bin"), nubokit::File(path), nullptr); }));
    EXPECT_EQ(md5sum(path), etag);
    // Stopped before its log is read, so that no entry is still to be written.
    front.stop();
    const std::vector<testsupport::Nginx::LogEntry> log = front.accessLog();
    ASSERT_EQ(1u, log.size());
    // Shows that HTTP/2 was really spoken; over HTTP/1.1 the lower-case header names would go
    // untested.
    EXPECT_EQ("HTTP/2.0", log[0].protocol);
    EXPECT_EQ("PUT", log[0].method);
}

} // namespace
