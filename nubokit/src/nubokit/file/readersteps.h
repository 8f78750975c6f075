#ifndef NUBOKIT_FILE_READERSTEPS_H
#define NUBOKIT_FILE_READERSTEPS_H

// The steps that both reader generations (FileReader, v2; FileV3Reader, v3) take alike, each with its usage
// events: the question where the file lies, and one store's transfer with the
// check that runs before the file replaces its target.

#include <functional>
#include <string>

#include "exception/nuboexception.h"
#include "nubokit/event/nubodownloadevent.h"
#include "nubokit/store/storetransfer.h"
#include "nubokit/task/nubotask.h"

namespace nubokit {

// The start mark of a step's usage event.
inline unsigned long stepStart()
{
    return static_cast<unsigned long>(NuboTaskEcho::getTickCount());
}

// Runs `request` (the file API's download-information request) with the download-request events; `proxy`
// only names the attempt.
template <typename Info>
Info askWithEvents(const std::string& localPath, std::string* proxy, const std::function<Info()>& request)
{
    const unsigned long start = stepStart();
    try {
        Info info = request();
        NuboDownloadEvent::downloadRequestSuccess(localPath, start, proxy);
        return info;
    } catch (const NuboException& e) {
        NuboDownloadEvent::downloadRequestFail(e, localPath, start, proxy);
        throw;
    }
}

// Checks a finished download before it replaces the target; `existed` tells whether a non-empty file stood at
// the target when the step began.
using ReaderCheck = std::function<void(const DownloadedFile& file, bool existed)>;
// Runs a store client with the check it must hand its download.
using StoreTransfer = std::function<void(const DownloadCheck& check)>;

// One store's transfer with the download-file events; `url` names the store in the failure event. A refused
// check is the check's failure, not the transfer's: the transfer counts as a success in the events.
void transferWithEvents(const std::string& localPath, const std::string& storeType, const std::string& url,
                        std::string* proxy, const ReaderCheck& check, const StoreTransfer& transfer);

// Checks the SHA-1 that a finished download took of its bytes against `sha1`, with the verify-file events of
// `storeType`; a mismatch throws.
void verifyWithEvents(const std::string& sha1, const std::string& storeType, const DownloadedFile& file, bool existed);

} // namespace nubokit

#endif
