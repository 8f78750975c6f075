/*
 * Reports the overall result of reading or writing one file, with the path's MD5 as the first
 * text. A failure reaches the same event name by two routes: an exception adds its fail type as
 * the second text, while withResultCode turns a result code into a fixed word in that place.
 */
#include "nubokit/event/nuboreaderwriterevent.h"

#include "nubokit/event/eventparams.h"

using namespace eventparams;

namespace {

const int RESULT_FAIL = -1;
const int RESULT_CANCEL = -2;

// Just two codes add a second text: for a write, -1 sends the MD5 and "upload_fail", whereas 0
// sends the MD5 alone, so these events have one or two parameters.
Params withResultCode(const std::string& localPath, int resultCode, const char* failText, const char* cancelText)
{
    Params params{pathMd5(localPath)};
    if (resultCode == RESULT_FAIL) {
        params.push_back(failText);
    } else if (resultCode == RESULT_CANCEL) {
        params.push_back(cancelText);
    }
    return params;
}

} // namespace

void NuboReaderWriterEvent::writeFileSuccess(const std::string& localPath)
{
    send("public_nubokit_write_file_success", {pathMd5(localPath)});
}

void NuboReaderWriterEvent::writeFileFail(const std::string& localPath, const NuboException& e)
{
    send("public_nubokit_write_file_fail", {pathMd5(localPath), NuboEvent::getFailType(e)});
}

void NuboReaderWriterEvent::writeFileFail(const std::string& localPath, int resultCode)
{
    send("public_nubokit_write_file_fail", withResultCode(localPath, resultCode, "upload_fail", "upload_cancel"));
}

void NuboReaderWriterEvent::readFileSuccess(const std::string& localPath)
{
    send("public_nubokit_read_file_success", {pathMd5(localPath)});
}

void NuboReaderWriterEvent::readFileFail(const std::string& localPath, const NuboException& e)
{
    send("public_nubokit_read_file_fail", {pathMd5(localPath), NuboEvent::getFailType(e)});
}

void NuboReaderWriterEvent::readFileFail(const std::string& localPath, int resultCode)
{
    send("public_nubokit_read_file_fail", withResultCode(localPath, resultCode, "download_fail", "download_cancel"));
}

void NuboReaderWriterEvent::readerWriterThrowable(const std::string& where, const std::exception& e)
{
    // A plain std::exception carries no error code, so its message is all that describes the
    // failure.
    send("public_nubokit_reader_writer_throwable", {where, NuboEvent::getFailDetail(e)});
}
