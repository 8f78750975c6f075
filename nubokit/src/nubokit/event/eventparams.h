#ifndef NUBOKIT_EVENT_EVENTPARAMS_H
#define NUBOKIT_EVENT_EVENTPARAMS_H

// The parameter texts that the file-transfer events share; used only by their sources.

#include <string>
#include <vector>

#include "exception/nuboexception.h"
#include "nubokit/event/nuboevent.h"
#include "nubokit/event/nuboinfocollectbase.h"
#include "utils/fileutil.h"
#include "utils/stringutil.h"

namespace eventparams {

using Params = std::vector<std::string>;

inline std::string flag(bool value)
{
    return value ? "true" : "false";
}

// Only whether the attempt went through a proxy; the proxy's text is never sent.
inline std::string proxyFlag(const std::string* proxy)
{
    return flag(proxy != nullptr);
}

// The path itself is never sent.
inline std::string pathMd5(const std::string& localPath)
{
    return nubokit::md5(localPath);
}

inline std::string duration(unsigned long start)
{
    return nubokit::toString(NuboEvent::getDuration(start));
}

// Read now: after a download, the length of what arrived.
inline std::string fileLength(const std::string& localPath)
{
    return nubokit::toString(static_cast<long long>(nubokit::getFileLength(localPath)));
}

// Fail type, error code, fail detail.
inline void appendFailure(Params& params, const NuboException& e)
{
    params.push_back(NuboEvent::getFailType(e));
    params.push_back(nubokit::toString(e.getCode()));
    params.push_back(NuboEvent::getFailDetail(e));
}

inline void send(const char* event, const Params& params)
{
    NuboInfoCollectBase::instance()->sendInfo(event, params);
}

} // namespace eventparams

#endif
