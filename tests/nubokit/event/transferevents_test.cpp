// The upload, download and reader/writer events: each operation sends one event whose parameters come in a
// fixed order, the local path only as its MD5 (checked against md5sum), the proxy only as a flag, the file
// length as the file has it when the event is sent.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "eventtest.h"
#include "exception/nubohttpexception.h"
#include "exception/nuboexception.h"
#include "nubokit/event/nubodownloadevent.h"
#include "nubokit/event/nuboreaderwriterevent.h"
#include "nubokit/event/nubouploadevent.h"
#include "nubokit/task/nubotask.h"

using eventtest::Event;
using eventtest::EventTest;
using Texts = std::vector<std::string>;

namespace {

// Stands for the duration, which is checked to be a small number of milliseconds.
const char* const DURATION = "<duration>";

// Fixture for events that name a local file: it offers one existing file of known length, and the
// digest that events are expected to carry in place of its path.
class TransferEventTest : public EventTest {
protected:
    void SetUp() override
    {
        // This override replaces the base's set-up, so the base version has to be called
        // explicitly or it would not run.
        EventTest::SetUp();
        // The 1234 bytes are what the expected lists below mean by "1234"; changing the size means
        // changing those lists.
        path = folder.writeFile("Report 2026.docx", std::string(1234, 'r'));
        pathMd5 = nubokittest::toolDigest("md5sum", path);
    }

    // Given to the senders as the local path, and also searched for in each sent query, where it
    // must not turn up.
    std::string path;
    std::string pathMd5;
};

} // namespace

TEST_F(TransferEventTest, EachOperationSendsItsParametersInOrder)
{
    // The proxy flag follows the pointer, not the text: nullptr gives "false", while a pointer
    // gives "true" even when it points to the empty string below.
    const std::string proxyText = "127.0.0.2:37070";
    const std::string emptyProxy;
    // Failure events that carry all three values put them in the order result, code, message:
    // "InvalidAccount", "403", "no access".
    const NuboResultException refused("InvalidAccount", "no access", 403);
    // The events report this one as "socket_timeout", "0", "timed out": the number sent is the 0
    // given here, not curl's own error code.
    const NuboHttpException timeout(NuboHttpException::SOCKET_TIMEOUT, CURLE_OPERATION_TIMEDOUT, 0, "timed out");
    // Taken once, before the table is built, so the durations grow from case to case and the last
    // one covers nearly the whole loop.
    const unsigned long start = NuboTaskEcho::getTickCount();
    // The commit events take no path; their first parameter is this digest, exactly as the caller
    // passes it.
    const std::string sha1 = "0123456789abcdef0123456789abcdef01234567";
    const std::string& md5 = pathMd5;
    struct Case {
        const char* event;
        std::function<void()> send;
        Texts params;
    };
    // The lambdas hold references to the locals above and run only in the loop, so those locals
    // must live until it ends. Each list starts at p4. In the reader/writer failures a number
    // selects the reason: -1 gives "upload_fail" or "download_fail", -2 the cancel text, and 0
    // (write) or 1 (read) adds no reason at all, leaving the digest alone.
    const Case cases[] = {
        {"public_nubokit_upload_request_success",
         [&] { NuboUploadEvent::uploadRequstSuccess(path, start, nullptr); },
         {md5, "false", DURATION, "1234"}},
        {"public_nubokit_upload_request_fail",
         [&] { NuboUploadEvent::uploadRequstFail(refused, path, start, &proxyText); },
         {md5, "true", DURATION, "1234", "InvalidAccount", "403", "no access"}},
        {"public_nubokit_upload_file_success",
         [&] { NuboUploadEvent::uploadFileSuccess(path, "qn", start, true, &emptyProxy); },
         {md5, "true", DURATION, "1234", "qn", "true"}},
        {"public_nubokit_upload_file_fail",
         [&] {
             NuboUploadEvent::uploadFileFail(timeout, path, "https://up.qn.localhost:8443/mkblk/4?x=1", "qn", start,
                                             false, nullptr);
         },
         {md5, "false", DURATION, "1234", "qn", "false", "socket_timeout", "0", "timed out",
          "https://up.qn.localhost"}},
        {"public_nubokit_upload_file_fail",
         [&] { NuboUploadEvent::uploadFileFail(refused, path, "", "s3", start, false, nullptr); },
         {md5, "false", DURATION, "1234", "s3", "false", "InvalidAccount", "403", "no access", "://"}},
        {"public_nubokit_upload_commit_success",
         [&] { NuboUploadEvent::uploadCommitSuccess("sx3", start, true, false, "file-77", sha1, nullptr); },
         {sha1, "false", DURATION, "sx3", "true", "false", "file-77"}},
        {"public_nubokit_upload_commit_fail",
         [&] { NuboUploadEvent::uploadCommitFail(refused, "sx3", start, false, true, "file-77", sha1, &proxyText); },
         {sha1, "true", DURATION, "sx3", "false", "true", "file-77", "InvalidAccount", "403", "no access"}},
        {"public_nubokit_download_request_success",
         [&] { NuboDownloadEvent::downloadRequestSuccess(path, start, nullptr); },
         {md5, "false", DURATION}},
        {"public_nubokit_download_request_fail",
         [&] { NuboDownloadEvent::downloadRequestFail(refused, path, start, &proxyText); },
         {md5, "true", DURATION, "InvalidAccount", "403", "no access"}},
        {"public_nubokit_download_file_success",
         [&] { NuboDownloadEvent::downloadFileSuccess(path, true, "jv", start, nullptr); },
         {md5, "false", DURATION, "jv", "true", "1234"}},
        {"public_nubokit_download_file_fail",
         [&] {
             // The flag is passed before the store name but sent after it. The address again loses
             // its port, path and query, so "sig=1" is not sent. Unlike the success event, this
             // one carries no file length.
             NuboDownloadEvent::downloadFileFail(timeout, path, false, "sx3", start, "http://dl.localhost:81/o?sig=1",
                                                 nullptr);
         },
         {md5, "false", DURATION, "sx3", "false", "socket_timeout", "0", "timed out", "http://dl.localhost"}},
        {"public_nubokit_download_verify_success",
         [&] { NuboDownloadEvent::verifyFileSuccess("qn", true); },
         {"qn", "true"}},
        {"public_nubokit_download_verify_fail",
         [&] { NuboDownloadEvent::verifyFileFail("s3", false); },
         {"s3", "false"}},
        {"public_nubokit_write_file_success", [&] { NuboReaderWriterEvent::writeFileSuccess(path); }, {md5}},
        {"public_nubokit_write_file_fail",
         [&] { NuboReaderWriterEvent::writeFileFail(path, refused); },
         {md5, "InvalidAccount"}},
        {"public_nubokit_write_file_fail",
         [&] { NuboReaderWriterEvent::writeFileFail(path, -1); },
         {md5, "upload_fail"}},
        {"public_nubokit_write_file_fail",
         [&] { NuboReaderWriterEvent::writeFileFail(path, -2); },
         {md5, "upload_cancel"}},
        {"public_nubokit_write_file_fail", [&] { NuboReaderWriterEvent::writeFileFail(path, 0); }, {md5}},
        {"public_nubokit_read_file_success", [&] { NuboReaderWriterEvent::readFileSuccess(path); }, {md5}},
        {"public_nubokit_read_file_fail",
         [&] { NuboReaderWriterEvent::readFileFail(path, timeout); },
         {md5, "socket_timeout"}},
        {"public_nubokit_read_file_fail",
         [&] { NuboReaderWriterEvent::readFileFail(path, -1); },
         {md5, "download_fail"}},
        {"public_nubokit_read_file_fail",
         [&] { NuboReaderWriterEvent::readFileFail(path, -2); },
         {md5, "download_cancel"}},
        {"public_nubokit_read_file_fail", [&] { NuboReaderWriterEvent::readFileFail(path, 1); }, {md5}},
        {"public_nubokit_reader_writer_throwable",
         [&] { NuboReaderWriterEvent::readerWriterThrowable("writeFile", std::runtime_error("disk full")); },
         {"writeFile", "disk full"}},
    };
    // Several cases share an event name, so the trace needs a number to tell them apart.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE("case " + std::to_string(n++) + ": " + c.event);
        // Has to come before the send, so that the event of the previous case is not found
        // together with this one.
        emulator->clearRequests();
        c.send();
        const Event event = onlyEvent();
        EXPECT_EQ(c.event, event.name());
        // p0 to p3 are counted too: a case with four parameters expects pnum "8".
        EXPECT_EQ(std::to_string(4 + c.params.size()), event.value("pnum"));
        const Texts params = event.params();
        // Stops the test on a different length, because the loop below indexes the expected list
        // by the received one.
        ASSERT_EQ(c.params.size(), params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            if (c.params[i] == DURATION) {
                // A negative duration fails as well: stoul turns "-5" into a huge unsigned number,
                // far above the limit.
                EXPECT_LT(std::stoul(params[i]), 60000u) << params[i];
            } else {
                // The first list entry is p4, hence the offset in the message.
                EXPECT_EQ(c.params[i], params[i]) << "p" << i + 4;
            }
        }
        // The query is searched as decoded text, so a path or proxy address in clear would be
        // found.
        EXPECT_EQ(event.query.find(path), std::string::npos);
        EXPECT_EQ(event.query.find(proxyText), std::string::npos);
    }
}

// A download's file event carries the length that arrived; whether it continued a partly written file is the
// caller's flag.
TEST_F(TransferEventTest, TheFileLengthIsReadWhenTheEventIsSent)
{
    // Nothing has been written under this name yet, and the event is still sent, with "0" as its
    // length.
    const std::string target = folder.file("growing.bin");
    NuboDownloadEvent::downloadFileSuccess(target, false, "sx3", NuboTaskEcho::getTickCount(), nullptr);
    EXPECT_EQ("0", onlyEvent().params().back());
    emulator->clearRequests();
    testsupport::writeFile(target, std::string(70000, 'x'));
    NuboDownloadEvent::downloadFileSuccess(target, true, "sx3", NuboTaskEcho::getTickCount(), nullptr);
    const Texts params = onlyEvent().params();
    // The order is digest, proxy flag, duration, store, flag, length, so index 4 is the caller's
    // flag and index 5 the length just written.
    EXPECT_EQ("true", params[4]);
    EXPECT_EQ("70000", params[5]);
}
