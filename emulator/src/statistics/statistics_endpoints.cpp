// The statistics server of the usage-statistics library, on the roles "statistics" (plain HTTP) and
// "statisticsTls" (https), and its control endpoints:
//
//   POST   /api/dynamicParam/v1/app/{token}   the parameter document for the client's request
//   POST   /upload/{name}                     an event batch; decoded and recorded, answered 200 with no body
//   PUT    /statistics/config                 (control) the parameter document to hand out from now on
//   GET    /statistics/uploads                (control) {"uploads": [...]}: the decoded batches in arrival order
//   DELETE /statistics/uploads                (control) forget them

#include "core/replies.h"
#include "core/router.h"
#include "core/services.h"

#include <QDateTime>
#include <QJsonArray>

namespace emulator {

namespace {

const char* const STATISTICS_ROLES[] = {"statistics", "statisticsTls"};

// The members of the client's parameter request, every one a string.
const char* const REQUEST_MEMBERS[] = {
    "appToken",
    "appVersion",
    "channel",
    "point",
    "brand",
    "model",
    "os",
    "osVersion",
    "netType",
    "gid",
    "carrier",
    "countryCode",
    "sendUrlVersion",
    "transportControlVersion",
    "eventsVersion",
    "abTestVersion",
    "abTestName",
    "abTestGroupId",
};

bool isJsonContentType(const HttpRequest& request)
{
    const std::string type = request.headerOr("Content-Type");
    return equalsIgnoreCase(trim(type.substr(0, type.find(';'))), "application/json");
}

// Until a test sets one: uploads go to this role's own upload endpoint, on the server's clock.
QJsonObject defaultConfig(const Call& call)
{
    const QString base = qs(call.services.roleUrl(call.request.role));
    return QJsonObject{
        {"serverTime", static_cast<double>(QDateTime::currentMSecsSinceEpoch())},
        {"sendUrls",
         QJsonObject{{"version", 1}, {"urls", base + "/upload/events"}, {"debugUrls", base + "/upload/debug"}}},
        {"uploadStrategy",
         QJsonObject{{"version", 1}, {"transportControl", QJsonObject{{"gzipSize", 20}, {"splitSize", 50}}}}},
    };
}

HttpResponse dynamicParam(Call& call)
{
    if (call.parameter("token") != StatisticsServer::TOKEN)
        return errorReply(404, "NotFound", "no application with that token");
    if (!isJsonContentType(call.request))
        return errorReply(400, "InvalidArgument", "the content type is not application/json");
    const auto body = jsonBody(call.request);
    if (!body || call.request.body.empty())
        return errorReply(400, "InvalidArgument", "the body is not a JSON object");
    for (const char* member : REQUEST_MEMBERS) {
        if (!body->value(member).isString())
            return errorReply(400, "InvalidArgument", std::string("\"") + member + "\" is not a string");
    }
    if (body->size() != static_cast<int>(std::size(REQUEST_MEMBERS)))
        return errorReply(400, "InvalidArgument", "the body has members besides the request's");
    return jsonReply(call.services.statistics.config().value_or(defaultConfig(call)));
}

HttpResponse upload(Call& call)
{
    const bool gzip = equalsIgnoreCase(trim(call.request.headerOr("Content-Encoding")), "gzip");
    call.services.statistics.recordUpload(call.parameter("name"), gzip, call.request.body);
    return HttpResponse{};
}

HttpResponse setConfig(Call& call)
{
    const auto body = jsonBody(call.request);
    if (!body)
        return errorReply(400, "InvalidArgument", "the body is not a JSON object");
    call.services.statistics.setConfig(*body);
    return okReply();
}

void registerStatisticsEndpoints(Router& router)
{
    for (const char* role : STATISTICS_ROLES) {
        router.add(role, "POST", "/api/dynamicParam/v1/app/{token}", Signing::None, dynamicParam);
        router.add(role, "POST", "/upload/{name}", Signing::None, upload);
    }
    router.add("control", "PUT", "/statistics/config", Signing::None, setConfig);
    router.add("control", "GET", "/statistics/uploads", Signing::None, [](Call& call) {
        return jsonReply(QJsonObject{{"uploads", call.services.statistics.uploads()}});
    });
    router.add("control", "DELETE", "/statistics/uploads", Signing::None, [](Call& call) {
        call.services.statistics.clearUploads();
        return okReply();
    });
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerStatisticsEndpoints);

} // namespace emulator
