/*
 * Collects the notice settings of a reply: reads the required "result", then copies the members of
 * "values" into a map sorted by key.
 */
#include "nubokit/model/notice/noticeconfig.h"

#include "json/jsonutil.h"

namespace nubokit {

NoticeConfig NoticeConfig::fromJsonObject(const JsonQtValue& reply)
{
    NoticeConfig config;
    config.result = getInt64(reply, "result");
    const JsonQtValue values = reply.value("values");
    for (auto it = values.memberBegin(), end = values.memberEnd(); it != end; ++it) {
        config.values[it.key()] = it.value().toString(std::string());
    }
    return config;
}

} // namespace nubokit
