// The usage-event server: one plain-HTTP GET, unsigned, whose "d" parameter carries the Base64 of the
// event's own query text ("p0=...&p3=<event>&p4=...&pnum=...&action=...&dm=..."). Tests read what arrived
// from the recorded requests and decode "d" themselves.

#include "core/replies.h"
#include "core/router.h"

#include <QByteArray>

#include <set>

namespace emulator {

namespace {

// The members that every event's query carries besides its numbered parameters.
const char* const FIXED_KEYS[] = {"p0", "p1", "p2", "p3", "pnum", "action", "dm"};

// The keys of the decoded query. The client does not escape values, so a value may hold "&" or "=": only
// the presence of the keys is checked, never the values.
std::set<std::string> keysOf(const std::string& query)
{
    std::set<std::string> keys;
    size_t begin = 0;
    while (begin <= query.size()) {
        size_t end = query.find('&', begin);
        if (end == std::string::npos)
            end = query.size();
        const std::string pair = query.substr(begin, end - begin);
        keys.insert(pair.substr(0, pair.find('=')));
        begin = end + 1;
    }
    return keys;
}

HttpResponse usageEvent(Call& call)
{
    const std::map<std::string, std::string> parameters = call.request.queryParameters();
    const auto v = parameters.find("v");
    const auto d = parameters.find("d");
    if (v == parameters.end() || v->second != "D1S1E1")
        return errorReply(400, "InvalidArgument", "\"v\" must be D1S1E1");
    if (d == parameters.end() || d->second.empty())
        return missingArgument("d");
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        QByteArray::fromStdString(d->second), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return errorReply(400, "InvalidArgument", "\"d\" is not Base64");
    const std::set<std::string> keys = keysOf(decoded.decoded.toStdString());
    for (const char* key : FIXED_KEYS) {
        if (!keys.count(key))
            return errorReply(400, "InvalidArgument", std::string("the event lacks ") + key);
    }
    return okReply();
}

void registerEventEndpoints(Router& router)
{
    router.add("usageEvents", "GET", "/zorvv6internet/infos.ads", Signing::None, usageEvent);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerEventEndpoints);

} // namespace emulator
