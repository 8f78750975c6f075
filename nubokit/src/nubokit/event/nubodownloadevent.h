#ifndef NUBOKIT_EVENT_NUBODOWNLOADEVENT_H
#define NUBOKIT_EVENT_NUBODOWNLOADEVENT_H

// The usage events of a download's steps: the download authorisation request, the transfer from the
// object store and the check of the downloaded file. Arguments as for NuboUploadEvent; `resumed` tells a
// download continued into a partly written file. Each operation sends one event and throws what
// NuboInfoCollectBase::sendInfo throws. Any thread.

#include <string>

class NuboException;

class NuboDownloadEvent {
public:
    // path MD5, proxy, duration
    static void downloadRequestSuccess(const std::string& localPath, unsigned long start, const std::string* proxy);
    // ..., fail type, error code, fail detail
    static void downloadRequestFail(const NuboException& e, const std::string& localPath, unsigned long start,
                                    const std::string* proxy);
    // path MD5, proxy, duration, store type, resumed, file length
    static void downloadFileSuccess(const std::string& localPath, bool resumed, const std::string& storeType,
                                    unsigned long start, const std::string* proxy);
    // path MD5, proxy, duration, store type, resumed, fail type, error code, fail detail, URL host
    static void downloadFileFail(const NuboException& e, const std::string& localPath, bool resumed,
                                 const std::string& storeType, unsigned long start, const std::string& downloadUrl,
                                 const std::string* proxy);
    // store type, resumed
    static void verifyFileSuccess(const std::string& storeType, bool resumed);
    static void verifyFileFail(const std::string& storeType, bool resumed);
};

#endif
