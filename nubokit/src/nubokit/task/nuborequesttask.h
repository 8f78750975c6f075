#ifndef NUBOKIT_TASK_NUBOREQUESTTASK_H
#define NUBOKIT_TASK_NUBOREQUESTTASK_H

// The task of one signed API request whose result goes to a callback: the attempts over the host's
// address list, then the accepted JSON reply to the listener.

#include <memory>

#include "json/jsonqtvalue.h"
#include "nubokit/task/nubotask.h"

class JsonQtDoc;
class Request;

class NuboRequestTask : public NuboTask {
public:
    // Owns the request and the listener; borrows the cancel query (null: never cancelled), which the request
    // layer takes from the listener object itself. ipListRetry: 6 address-list targets instead of 2.
    NuboRequestTask(nubokit::TaskType type, Request* request, bool ipListRetry, NuboTaskListener<JsonQtValue>* listener,
                    nubokit::ICancelRooter* rooter);
    ~NuboRequestTask() override;

    void perform() override;
    NuboTaskListener<JsonQtValue>* taskListener() const override;
    // The request's.
    std::vector<std::string> secretValues() const override;

    // Runs the attempts and leaves the accepted reply in `doc`, or throws the NuboException family.
    void execute(Request& request, nubokit::ICancelRooter& rooter, JsonQtDoc& doc);

private:
    std::unique_ptr<Request> m_request;
    bool m_ipListRetry;
};

// A task whose work fails at once with a given exception: an operation whose arguments were refused before
// anything was sent reports through it, so the failure reaches the callback on the usual thread.
class NuboFailedTask : public NuboTask {
public:
    NuboFailedTask(nubokit::TaskType type, const std::string& result, const std::string& message, int code,
                   INuboTaskListener* listener, nubokit::ICancelRooter* rooter);

    // Throws NuboResultException(result, message, code).
    void perform() override;

private:
    std::string m_result;
    std::string m_message;
    int m_code;
};

#endif
