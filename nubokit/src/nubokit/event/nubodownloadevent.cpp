/*
 * Reports how each step of a download ended by turning its arguments into an ordered list of texts
 * and handing that to the shared sender under a fixed event name. The first text travels as p4,
 * the next as p5 and so on, so the order within each list is part of the format. Failure lists put
 * the three texts of appendFailure after the step's own fields.
 */
#include "nubokit/event/nubodownloadevent.h"

#include "nubokit/event/eventparams.h"

using namespace eventparams;

void NuboDownloadEvent::downloadRequestSuccess(const std::string& localPath, unsigned long start,
                                               const std::string* proxy)
{
    send("public_nubokit_download_request_success", {pathMd5(localPath), proxyFlag(proxy), duration(start)});
}

void NuboDownloadEvent::downloadRequestFail(const NuboException& e, const std::string& localPath, unsigned long start,
                                            const std::string* proxy)
{
    Params params{pathMd5(localPath), proxyFlag(proxy), duration(start)};
    appendFailure(params, e);
    send("public_nubokit_download_request_fail", params);
}

void NuboDownloadEvent::downloadFileSuccess(const std::string& localPath, bool resumed, const std::string& storeType,
                                            unsigned long start, const std::string* proxy)
{
    send("public_nubokit_download_file_success",
         {pathMd5(localPath), proxyFlag(proxy), duration(start), storeType, flag(resumed), fileLength(localPath)});
}

void NuboDownloadEvent::downloadFileFail(const NuboException& e, const std::string& localPath, bool resumed,
                                         const std::string& storeType, unsigned long start,
                                         const std::string& downloadUrl, const std::string* proxy)
{
    // No file length here, so p9 is the fail type, whereas p9 of the success event is the length;
    // the host comes last, as p12.
    Params params{pathMd5(localPath), proxyFlag(proxy), duration(start), storeType, flag(resumed)};
    appendFailure(params, e);
    params.push_back(NuboEvent::getUrlHost(downloadUrl));
    send("public_nubokit_download_file_fail", params);
}

// Neither check event carries a path, so p4 is the store type.
void NuboDownloadEvent::verifyFileSuccess(const std::string& storeType, bool resumed)
{
    send("public_nubokit_download_verify_success", {storeType, flag(resumed)});
}

void NuboDownloadEvent::verifyFileFail(const std::string& storeType, bool resumed)
{
    send("public_nubokit_download_verify_fail", {storeType, flag(resumed)});
}
