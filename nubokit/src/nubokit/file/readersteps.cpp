/*
 * Wraps a store download and its digest check in usage events. The check is passed into the
 * transfer and runs before the file is moved, so both kinds of failure come out of the same call;
 * a flag set by the check tells them apart.
 */
#include "nubokit/file/readersteps.h"

#include <exception>

#include "nubokit/store/storetransfer.h"
#include "utils/fileutil.h"

namespace nubokit {

void transferWithEvents(const std::string& localPath, const std::string& storeType, const std::string& url,
                        std::string* proxy, const ReaderCheck& check, const StoreTransfer& transfer)
{
    const unsigned long start = stepStart();
    // Measured before the transfer, which may replace the target; an empty file counts as not
    // existing.
    const bool existed = getFileLength(localPath) > 0;
    bool checkFailed = false;
    const DownloadCheck checkBeforeMove = [&](const DownloadedFile& file) {
        try {
            check(file, existed);
        } catch (...) {
            checkFailed = true;
            throw;
        }
    };
    try {
        transfer(checkBeforeMove);
    } catch (const NuboException& e) {
        if (checkFailed) {
            NuboDownloadEvent::downloadFileSuccess(localPath, existed, storeType, start, proxy);
        } else {
            NuboDownloadEvent::downloadFileFail(e, localPath, existed, storeType, start, url, proxy);
        }
        throw;
    }
    NuboDownloadEvent::downloadFileSuccess(localPath, existed, storeType, start, proxy);
}

void verifyWithEvents(const std::string& sha1, const std::string& storeType, const DownloadedFile& file, bool existed)
{
    try {
        // Compares the digest taken during the download, so the file is not read again.
        checkSha1(file.sha1, sha1);
    } catch (const NuboException&) {
        NuboDownloadEvent::verifyFileFail(storeType, existed);
        throw;
    }
    NuboDownloadEvent::verifyFileSuccess(storeType, existed);
}

} // namespace nubokit
