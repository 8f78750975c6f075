// The progress of a v3 batch task: a task id's first poll answers not done, every later poll done, so that
// a client's polling loop goes round once before it ends.

#include "core/replies.h"
#include "kwel/operation_table.h"

#include <mutex>
#include <set>
#include <string>

namespace emulator {

namespace {

HttpResponse batchProgress(Call& call, const KwelOperation& operation)
{
    static std::mutex mutex;
    static std::set<std::string> polled;
    const std::string taskId = call.request.queryParameters()["taskid"];
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(mutex);
        done = !polled.insert(taskId).second;
    }
    QJsonObject reply = operation.fixture();
    reply["done"] = done;
    return jsonReply(reply);
}

} // namespace

EMULATOR_KWEL_HANDLER("batchProgress", batchProgress);

} // namespace emulator
