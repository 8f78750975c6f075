#ifndef NUBOKIT_EVENT_NUBOUPLOADEVENT_H
#define NUBOKIT_EVENT_NUBOUPLOADEVENT_H

// The usage events of an upload's steps: the upload authorisation request, the transfer to the object
// store and the commit. Local paths are sent only as the MD5 of their text; `start` is the start mark
// (NuboTaskEcho::getTickCount()) taken when the step began; `proxy` is the proxy of the attempt, null for
// a direct one (only whether there was one is sent). The file length is read when the event is sent.
// Each operation sends one event and throws what NuboInfoCollectBase::sendInfo throws. Any thread.

#include <string>

class NuboException;

class NuboUploadEvent {
public:
    // path MD5, proxy, duration, file length
    static void uploadRequstSuccess(const std::string& localPath, unsigned long start, const std::string* proxy);
    // ..., fail type, error code, fail detail
    static void uploadRequstFail(const NuboException& e, const std::string& localPath, unsigned long start,
                                 const std::string* proxy);
    // path MD5, proxy, duration, file length, store type, resumed
    static void uploadFileSuccess(const std::string& localPath, const std::string& storeType, unsigned long start,
                                  bool resumed, const std::string* proxy);
    // ..., fail type, error code, fail detail, URL host of the upload URL
    static void uploadFileFail(const NuboException& e, std::string localPath, const std::string& uploadUrl,
                               const std::string& storeType, unsigned long start, bool resumed,
                               const std::string* proxy);
    // SHA-1, proxy, duration, store, roaming, exists, id text
    static void uploadCommitSuccess(std::string store, unsigned long start, bool roaming, bool exists,
                                    std::string idText, std::string sha1, const std::string* proxy);
    // ..., fail type, error code, fail detail
    static void uploadCommitFail(const NuboException& e, std::string store, unsigned long start, bool roaming,
                                 bool exists, std::string idText, std::string sha1, const std::string* proxy);
};

#endif
