/*
 * Lists the files under a label and attaches or removes labels, each by one request through
 * KwelBaseApi. Setting and removing a label on a single file share fileLabelRequest and differ in
 * the verb. Removal from several files takes another path, with the label in the address and the
 * file ids in the body.
 */
#include "nubokit/api/kwel/v3/kwelv3filelabelsapi.h"

#include "utils/stringutil.h"

namespace nk = nubokit;

KwelV3FileLabelsApi::KwelV3FileLabelsApi() = default;

KwelV3FileLabelsApi::~KwelV3FileLabelsApi() = default;

void KwelV3FileLabelsApi::getFiles(const nk::Session& session, const std::string& label, const long long* offset,
                                   const long long* count,
                                   std::weak_ptr<nk::INuboCallback<std::vector<nk::FileInfoV3>>> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::GET);
    // Label "work" gives "api/v3/labels/work/files"; the label is its own segment, set between two
    // fixed parts.
    builder->addPath("api/v3/labels").addPathSegment("label", label).addPath("/files");
    // Both paging values are passed as pointers and are not dereferenced here.
    builder->addParameter("offset", offset).addParameter("count", count);
    // The reply is read as FileInfosV3, while the callback receives a vector of single file
    // records.
    sendList<FileInfosV3>(*builder, Targets::Default, callback);
}

void KwelV3FileLabelsApi::labelFile(const nk::Session& session, const std::string& fileId, const std::string& label,
                                    const std::string& groupId, std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // PUT sets the label; the body carries just the group, as file and label are in the path.
    auto builder = fileLabelRequest(session, SignReqBuilder::PUT, fileId, label, groupId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3FileLabelsApi::cancelLabelFile(const nk::Session& session, const std::string& fileId,
                                          const std::string& label, const std::string& groupId,
                                          std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    // This DELETE also carries a body, because fileLabelRequest puts the group there for either
    // verb.
    auto builder = fileLabelRequest(session, SignReqBuilder::DELETE, fileId, label, groupId);
    sendVoid(*builder, Targets::Default, callback);
}

void KwelV3FileLabelsApi::cancelLabelFile(const nk::Session& session, const std::string& label,
                                          const std::vector<std::string>& fileIds,
                                          std::weak_ptr<nk::INuboCallbackVoid> callback)
{
    auto builder = createBuilder(session, SignReqBuilder::POST);
    // A POST to "/batch/delete" does the removal. The label precedes the ids in this overload, and
    // no group is sent.
    builder->addPath("api/v3/files/labels").addPathSegment("label", label).addPath("/batch/delete");
    addFileIds(*builder, fileIds);
    sendVoid(*builder, Targets::Default, callback);
}

std::unique_ptr<SignReqBuilder>
KwelV3FileLabelsApi::fileLabelRequest(const nk::Session& session, SignReqBuilder::Req verb, const std::string& fileId,
                                      const std::string& label, const std::string& groupId)
{
    auto builder = createBuilder(session, verb);
    builder->addPath("api/v3/files").addPathSegment("fileId", fileId).addPath("/labels").addPathSegment("label", label);
    // The group id is converted to a number, unlike the file id and label, which stay text in the
    // path.
    builder->addBody("groupid", nk::str2Int64(groupId));
    return builder;
}
