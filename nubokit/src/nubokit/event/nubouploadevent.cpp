/*
 * Reports the three steps of an upload, the request, the transfer and the commit, each as an
 * ordered list of texts passed to the shared sender. Request and transfer events begin with the
 * path's MD5, proxy flag, duration and file length; commit events have their own layout. Failure
 * lists repeat the fields of the matching success event and then add those of appendFailure, so a
 * shared field keeps its number in both.
 */
#include "nubokit/event/nubouploadevent.h"

#include "nubokit/event/eventparams.h"

using namespace eventparams;

void NuboUploadEvent::uploadRequstSuccess(const std::string& localPath, unsigned long start, const std::string* proxy)
{
    send("public_nubokit_upload_request_success",
         {pathMd5(localPath), proxyFlag(proxy), duration(start), fileLength(localPath)});
}

void NuboUploadEvent::uploadRequstFail(const NuboException& e, const std::string& localPath, unsigned long start,
                                       const std::string* proxy)
{
    Params params{pathMd5(localPath), proxyFlag(proxy), duration(start), fileLength(localPath)};
    appendFailure(params, e);
    send("public_nubokit_upload_request_fail", params);
}

void NuboUploadEvent::uploadFileSuccess(const std::string& localPath, const std::string& storeType, unsigned long start,
                                        bool resumed, const std::string* proxy)
{
    send("public_nubokit_upload_file_success",
         {pathMd5(localPath), proxyFlag(proxy), duration(start), fileLength(localPath), storeType, flag(resumed)});
}

void NuboUploadEvent::uploadFileFail(const NuboException& e, std::string localPath, const std::string& uploadUrl,
                                     const std::string& storeType, unsigned long start, bool resumed,
                                     const std::string* proxy)
{
    // Six texts here, three from appendFailure and the host make ten, p4 to p13, which is the most
    // that packCollectInfoUrl accepts; one more would make it throw.
    Params params{pathMd5(localPath),    proxyFlag(proxy), duration(start),
                  fileLength(localPath), storeType,        flag(resumed)};
    appendFailure(params, e);
    params.push_back(NuboEvent::getUrlHost(uploadUrl));
    send("public_nubokit_upload_file_fail", params);
}

void NuboUploadEvent::uploadCommitSuccess(std::string store, unsigned long start, bool roaming, bool exists,
                                          std::string idText, std::string sha1, const std::string* proxy)
{
    // The SHA-1 argument stands at p4 in place of a path's MD5, and no length is sent, so p7 is
    // the store.
    send("public_nubokit_upload_commit_success",
         {sha1, proxyFlag(proxy), duration(start), store, flag(roaming), flag(exists), idText});
}

void NuboUploadEvent::uploadCommitFail(const NuboException& e, std::string store, unsigned long start, bool roaming,
                                       bool exists, std::string idText, std::string sha1, const std::string* proxy)
{
    // Seven texts and the three of appendFailure fill the limit of ten as well: the fail type is
    // p11, the code p12 and the detail p13.
    Params params{sha1, proxyFlag(proxy), duration(start), store, flag(roaming), flag(exists), idText};
    appendFailure(params, e);
    send("public_nubokit_upload_commit_fail", params);
}
