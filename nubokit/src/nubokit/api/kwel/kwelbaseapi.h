#ifndef NUBOKIT_API_KWEL_KWELBASEAPI_H
#define NUBOKIT_API_KWEL_KWELBASEAPI_H

// The base of every API family of the document service (files, folders, groups, remarks, the v3
// families): document-service tasks on the configured Kwel server, signed with the caller's session. An
// operation is its path, query and body, then one send helper of its result kind:
//
//   std::unique_ptr<SignReqBuilder> builder = createBuilder(session, SignReqBuilder::GET);
//   builder->addPath("/api/files").addPathSegment("fileId", fileId).addPath("/metadata");
//   sendRecord(*builder, Targets::IpList, callback);
//
// Callback forms (send...) report through the caller's callback, on an SDK pool thread or, for a
// callback that is not asynchronous, on the calling thread before they return. Blocking forms (fetch...)
// run on the calling thread, return the record and throw the NuboException family; a reply that does not
// give the record throws NuboJsonException with the reply's text, secrets masked.
//
// An object holds only its constant retry flag: any thread may call any operation, also at the same time,
// and the object may go while its requests still run.

#include <memory>
#include <string>
#include <vector>

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "nubokit/api/apisignrequest.h"
#include "nubokit/api/apitaskresult.h"
#include "nubokit/api/jsonresultparser.h"
#include "nubokit/inubocallback.h"
#include "nubokit/secretvalues.h"

namespace nubokit {
class Session;
} // namespace nubokit

class KwelBaseApi : public ApiSignRequest {
public:
    // The address targets of one operation: fixed per operation, never per call.
    enum class Targets {
        Default, // two targets of the server's host
        IpList,  // up to six targets of the host's managed address list
    };

    KwelBaseApi();
    ~KwelBaseApi() override;

    // The document-service server of the SDK configuration, read afresh on every call.
    std::string getServer() override;

    // A new builder for getServer() and the verb, signed with the session's key pair.
    std::unique_ptr<SignReqBuilder> createBuilder(const nubokit::Session& session, SignReqBuilder::Req req);

    // The items, each followed by the separator, without the last one; nothing is escaped, so an item
    // holding the separator, or an empty item, passes as it is.
    std::string join(const std::vector<std::string>& items, const char& separator) const;

protected:
    using TextGetter = std::string (*)(const JsonQtValue&, const char*);
    using TextMemberParser = JsonResultParser<TextGetter, std::string>;
    using NumberGetter = long long (*)(const JsonQtValue&, const char*, long long);
    using NumberMemberParser = JsonResultDefValParser<NumberGetter, long long>;

    // The files of a v3 batch: "fileids", each id as its leading decimal number (0 when it has none), [] for
    // an empty list.
    static void addFileIds(SignReqBuilder& builder, const std::vector<std::string>& fileIds);
    // "/api/v3/groups/<group id><suffix>": the v3 group space, which several families address.
    std::unique_ptr<SignReqBuilder> v3GroupRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                   const std::string& groupId, const char* suffix = "");
    // The v3 download information of a file and of one of its history versions ("isblocks" as "true" or
    // "false"); the file API's blocking members and the v3 file API send the same requests.
    std::unique_ptr<SignReqBuilder> v3FileDownloadRequest(const nubokit::Session& session, const std::string& groupId,
                                                          const std::string& fileId, bool isblocks, const char* store);
    std::unique_ptr<SignReqBuilder> v3HistoryDownloadRequest(const nubokit::Session& session, const std::string& fileId,
                                                             const std::string& groupId, const std::string& historyId,
                                                             bool isblocks, const char* store);
    // A request of "<prefix>/<id><suffix>", the id one path segment; `idName` names it in a refusal.
    std::unique_ptr<SignReqBuilder> itemRequest(const nubokit::Session& session, SignReqBuilder::Req verb,
                                                const char* prefix, const char* idName, const std::string& id,
                                                const char* suffix = "");

    // A free text of the caller as one query value (SignReqBuilder::addQueryValue), left out when empty.
    static void addQueryText(SignReqBuilder& builder, const std::string& key, const std::string& text);
    // The page of a file or folder listing, in the order the service reads it: "filter", "offset", "count",
    // "orderby", "order", each left out when empty or null.
    static void addFilePage(SignReqBuilder& builder, const std::string& filter, const long long* offset,
                            const long long* count, const std::string& orderby, const std::string& order);

    // Callback forms, one per result kind. Each takes the builder's request at once; the builder stays the
    // caller's.

    // Any accepted reply is a success.
    void sendVoid(SignReqBuilder& builder, Targets targets, const std::weak_ptr<nubokit::INuboCallbackVoid>& callback)
    {
        send(builder, targets, new ApiTaskResultVoid(callback));
    }

    // T::fromJsonObject(reply).
    template <typename T>
    void sendRecord(SignReqBuilder& builder, Targets targets, const std::weak_ptr<nubokit::INuboCallback<T>>& callback)
    {
        send(builder, targets, new ApiTaskResultFromJson<T>(callback));
    }

    // T::fromJsonObject(reply, argument), the adapter keeping its own copy of the argument: the store asked
    // for, which stands in when the reply names none; the file id a reading position belongs to.
    template <typename T>
    void sendRecord(SignReqBuilder& builder, Targets targets, const std::weak_ptr<nubokit::INuboCallback<T>>& callback,
                    const std::string& argument)
    {
        send(builder, targets, new ApiTaskResultFromJsonArg<T, std::string>(callback, argument));
    }

    // List::fromJsonObject(reply, list) on an empty list.
    template <typename List, typename T>
    void sendList(SignReqBuilder& builder, Targets targets,
                  const std::weak_ptr<nubokit::INuboCallback<std::vector<T>>>& callback)
    {
        send(builder, targets, new ApiTaskResultFromJsons<List, std::vector<T>>(callback));
    }

    // The reply's member `key` as nubokit::optString reads it: numbers and booleans as text, the empty
    // text when it is missing or null.
    void sendText(SignReqBuilder& builder, Targets targets,
                  const std::weak_ptr<nubokit::INuboCallback<std::string>>& callback, const char* key)
    {
        send(builder, targets,
             new ApiTaskJsonResult<std::string, TextMemberParser>(
                 callback, TextMemberParser(key, static_cast<TextGetter>(nubokit::optString))));
    }

    // The reply's member `key` as nubokit::optInt64 reads it: 0 when it is missing or not an integer.
    void sendNumber(SignReqBuilder& builder, Targets targets,
                    const std::weak_ptr<nubokit::INuboCallback<long long>>& callback, const char* key)
    {
        send(builder, targets,
             new ApiTaskJsonResult<long long, NumberMemberParser>(
                 callback, NumberMemberParser(key, static_cast<NumberGetter>(nubokit::optInt64))));
    }

    // Blocking forms: never cancelled, never asked about the SDK's abort flag.

    template <typename T> T fetchRecord(SignReqBuilder& builder, Targets targets)
    {
        // The reply is read within the call: a record that does not read is masked by the call's values too.
        const nubokit::CallSecretScope secrets(builder.secretValues());
        JsonQtDoc reply;
        fetch(builder, targets, reply);
        return ApiRequest::fromJson<T>(reply);
    }

    template <typename T> T fetchRecord(SignReqBuilder& builder, Targets targets, const std::string& store)
    {
        const nubokit::CallSecretScope secrets(builder.secretValues());
        JsonQtDoc reply;
        fetch(builder, targets, reply);
        return ApiRequest::fromJsonArg<T, std::string>(reply, store);
    }

private:
    void send(SignReqBuilder& builder, Targets targets, ApiTaskCallback<JsonQtValue>* adapter);
    void fetch(SignReqBuilder& builder, Targets targets, JsonQtDoc& reply);

    // Set once and never changed: the operations that ask for the address list always get it.
    bool m_ipListRetry;
};

#endif
