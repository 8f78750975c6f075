#include "nubokit/file/readersteps.h"

#include <exception>

#include "nubokit/event/nuboreaderwriterevent.h"
#include "nubokit/file/proxywalk.h"
#include "nubokit/nuboconfig.h"
#include "utils/fileutil.h"

namespace nubokit {

void readWithProxyRetry(const std::string& localPath, const std::function<int(std::string* proxy)>& attempt)
{
    try {
        int result = TRANSFER_NO_ROUTE;
        try {
            result = attempt(nullptr);
        } catch (const NuboException& e) {
            if (e.needRetry() && NuboConfig::instance()->supportHttpProxy()) {
                result = walkProxies(attempt);
            }
            if (result == TRANSFER_NO_ROUTE) {
                NuboReaderWriterEvent::readFileFail(localPath, e);
                throw;
            }
        }
        if (result == TRANSFER_DONE) {
            NuboReaderWriterEvent::readFileSuccess(localPath);
        } else {
            NuboReaderWriterEvent::readFileFail(localPath, result);
        }
    } catch (const NuboException&) {
        throw;
    } catch (const std::exception& e) {
        NuboReaderWriterEvent::readerWriterThrowable("readFile", e);
        throw;
    }
}

void transferWithEvents(const std::string& localPath, const std::string& storeType, const std::string& url,
                        std::string* proxy, const ReaderCheck& check, const StoreTransfer& transfer)
{
    const unsigned long start = stepStart();
    const bool existed = getFileLength(localPath) > 0;
    bool checkFailed = false;
    const std::function<void(std::string & path)> checkBeforeMove = [&](std::string& path) {
        try {
            check(path, existed);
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

} // namespace nubokit
