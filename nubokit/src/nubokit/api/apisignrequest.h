#ifndef NUBOKIT_API_APISIGNREQUEST_H
#define NUBOKIT_API_APISIGNREQUEST_H

// The base of every API class. An operation makes a builder with createReqBuilder, fills it with the
// builder's helpers and hands it to one execute form:
//
//   std::unique_ptr<SignReqBuilder> builder = createReqBuilder(SignReqBuilder::GET, &session);
//   builder->addPath("/api/v3/files/").addPathSegment("fileId", fileId);
//   execute(*builder, new ApiTaskResultFromJson<nubokit::FileInfoV3>(callback));
//
// Blocking forms run everything on the calling thread and throw the NuboException family. Callback forms
// build and sign on the calling thread, then run the attempts as a task: on the SDK pool of the object's
// task type when the adapter's isTaskAsync() is true, else at once on the calling thread, so that the
// callback has been called when execute returns. An API object holds only its task type and may be used
// by several threads at once.

#include <memory>
#include <string>

#include "nubokit/api/apirequest.h"
#include "nubokit/api/sign/signreqbuilder.h"
#include "nubokit/task/nubotasktype.h"

template <typename T> class ApiTaskCallback;
class JsonQtDoc;
class JsonQtValue;
class NuboTask;
class Request;

namespace nubokit {
class ICancelRooter;
class Session;
class SignKeyPair;
} // namespace nubokit

class ApiSignRequest : public ApiRequest {
public:
    // Signs requests built without a session: they carry no "Authorization" header.
    static const nubokit::SignKeyPair EMPTY_KEY_PAIR;

    explicit ApiSignRequest(nubokit::TaskType type);
    ~ApiSignRequest() override;

    // The base URL of the family's server.
    virtual std::string getServer() = 0;

    nubokit::TaskType taskType() const { return m_type; }

    // A builder for getServer() or `server`, signed with the session's key pair, or with EMPTY_KEY_PAIR
    // when `session` is null.
    std::unique_ptr<SignReqBuilder> createReqBuilder(SignReqBuilder::Req method, const nubokit::Session* session);
    std::unique_ptr<SignReqBuilder> createReqBuilder(const std::string& server, SignReqBuilder::Req method,
                                                     const nubokit::Session* session);

    // Blocking: builds the request (a refused path segment throws its NuboResultException here, before
    // anything is sent), runs the attempts and leaves the accepted reply in `doc`. ipListRetry: 6
    // address-list targets instead of 2.
    void execute(SignReqBuilder& builder, JsonQtDoc& doc);
    void execute(SignReqBuilder& builder, bool ipListRetry, nubokit::ICancelRooter& rooter, JsonQtDoc& doc);

    // Callback forms. They take the adapter at once: the task owns it from then on, and it is deleted also
    // when building throws. A refused path segment sends nothing and reaches the adapter as
    // onFailed(0, "InvalidArgument", message) under the usual threading rule; any other failure while
    // building is thrown to the caller, and the callback is then not called.
    void execute(SignReqBuilder& builder, ApiTaskCallback<JsonQtValue>* callback);
    void execute(SignReqBuilder& builder, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback);
    // Takes the request and the adapter.
    void execute(Request* request, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback);
    // A request task of this object's type over the request and the adapter (also its cancel query); for
    // operations that adjust the task before it runs (the account login sets its sub type).
    NuboTask* createTask(Request* request, bool ipListRetry, ApiTaskCallback<JsonQtValue>* callback);
    // Takes the task: queues it on the SDK pools when the adapter asks for it, else runs it here and
    // deletes it, also when the run throws.
    void execute(NuboTask* task, ApiTaskCallback<JsonQtValue>* callback);

private:
    nubokit::TaskType m_type;
};

#endif
