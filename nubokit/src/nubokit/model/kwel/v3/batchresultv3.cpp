/*
 * Reads three independent replies of the v3 batch operations, each through a static function that
 * fills a fresh record with optional reads. A missing key leaves an empty text, an empty list, 0
 * or false.
 */
#include "nubokit/model/kwel/v3/batchresultv3.h"

#include "json/jsonutil.h"

namespace nubokit {

BatchSyncResultV3 BatchSyncResultV3::fromJsonObject(const JsonQtValue& reply)
{
    BatchSyncResultV3 info;
    optInt64Array(reply, "fileids", info.fileids);
    return info;
}

BatchResultV3 BatchResultV3::fromJsonObject(const JsonQtValue& reply)
{
    BatchResultV3 info;
    info.result = optString(reply, "result");
    info.taskid = optString(reply, "taskid");
    return info;
}

BatchProgress BatchProgress::fromJsonObject(const JsonQtValue& reply)
{
    BatchProgress info;
    info.done = optBool(reply, "done", false);
    info.progress = optInt64(reply, "progress", 0);
    return info;
}

} // namespace nubokit
