// The control interface that tests use: plain HTTP JSON on its own port, never recorded and never faulted.
//
//   GET    /requests[?role=R]   recorded requests in arrival order
//   DELETE /requests            forget them
//   GET    /hits                {"hits": {role: {address: count}}}
//   DELETE /hits                reset the counts
//   GET    /faults              the active fault rules
//   POST   /faults              add one rule; answers {"id": n}
//   DELETE /faults              remove every rule (and release the holds)
//   POST   /faults/{id}/release let the requests that a "hold" rule holds go on
//   POST   /reset               forget requests and hits, remove every rule and the upload switches
//   POST   /users               add a user (the fixture's user form)
//   POST   /sessions            add a session; missing ids and keys are made up; answers the session record
//   DELETE /sessions/{sid}      end a session
//   POST   /tickets             add a sign-in ticket; answers it
//   PUT    /dns/{host}          set the HTTP-DNS answer for a host: {"ip": "a;b", "ttl": seconds}
//   PUT    /iplist              replace the address list file

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>

namespace emulator {

namespace {

// Text survives a round trip through UTF-16 only when it was valid UTF-8.
bool isUtf8(const std::string& bytes)
{
    QByteArray raw = QByteArray::fromStdString(bytes);
    return QString::fromUtf8(raw).toUtf8() == raw;
}

QJsonObject recordJson(const RecordedRequest& record)
{
    const HttpRequest& request = record.request;
    QJsonArray headers;
    for (const auto& [name, value] : request.headers)
        headers.append(QJsonArray{qs(name), qs(value)});
    QJsonObject json{
        {"sequence", static_cast<double>(record.sequence)},
        {"role", qs(request.role)},
        {"address", qs(request.localAddress)},
        {"port", request.localPort},
        {"tls", request.tls},
        {"method", qs(request.method)},
        {"target", qs(request.target)},
        {"version", qs(request.version)},
        {"headers", headers},
    };
    if (isUtf8(request.body))
        json["body"] = qs(request.body);
    else
        json["bodyBase64"] = qs(base64Encode(request.body));
    return json;
}

HttpResponse badControlRequest(const std::string& message)
{
    return errorReply(400, "InvalidArgument", message);
}

HttpResponse listRequests(Call& call)
{
    QJsonArray list;
    for (const auto& record : call.services.log.requests(call.request.queryParameters()["role"]))
        list.append(recordJson(record));
    return jsonReply(QJsonObject{{"requests", list}});
}

HttpResponse listHits(Call& call)
{
    QJsonObject byRole;
    for (const auto& [key, count] : call.services.log.hits()) {
        QJsonObject byAddress = byRole.value(qs(key.first)).toObject();
        byAddress[qs(key.second)] = static_cast<double>(count);
        byRole[qs(key.first)] = byAddress;
    }
    return jsonReply(QJsonObject{{"hits", byRole}});
}

HttpResponse addFault(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return badControlRequest("the body is not a JSON object");
    std::string error;
    auto rule = FaultRule::fromJson(*body, error);
    if (!rule)
        return badControlRequest(error);
    return jsonReply(QJsonObject{{"result", "ok"}, {"id", call.services.faults.add(*rule)}});
}

HttpResponse addUser(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return badControlRequest("the body is not a JSON object");
    std::string error = call.services.store.addUser(*body);
    return error.empty() ? okReply() : badControlRequest(error);
}

HttpResponse addSession(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return badControlRequest("the body is not a JSON object");
    std::string error;
    auto session = call.services.store.addSession(*body, error);
    if (!session)
        return badControlRequest(error);
    return okReply(session->toJson());
}

HttpResponse addTicket(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return badControlRequest("the body is not a JSON object");
    std::string error;
    auto ticket = call.services.store.addTicket(*body, error);
    if (!ticket)
        return badControlRequest(error);
    return okReply(ticket->toJson());
}

HttpResponse setDnsAnswer(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body || !body->value("ip").isString())
        return badControlRequest("the body is {\"ip\": \"a;b\", \"ttl\": seconds}");
    call.services.dns.setAnswer(call.parameter("host"),
                                DnsAnswer{body->value("ip").toString().toStdString(), body->value("ttl").toInt(600)});
    return okReply();
}

HttpResponse setIpList(Call& call)
{
    auto body = jsonBody(call.request);
    if (!body)
        return badControlRequest("the body is not a JSON object");
    call.services.dns.setIpList(*body);
    return okReply();
}

void registerControlEndpoints(Router& router)
{
    const std::string role = "control";
    const Signing none = Signing::None;
    router.add(role, "GET", "/requests", none, listRequests);
    router.add(role, "DELETE", "/requests", none, [](Call& call) {
        call.services.log.clearRequests();
        return okReply();
    });
    router.add(role, "GET", "/hits", none, listHits);
    router.add(role, "DELETE", "/hits", none, [](Call& call) {
        call.services.log.clearHits();
        return okReply();
    });
    router.add(role, "GET", "/faults", none, [](Call& call) {
        return jsonReply(QJsonObject{{"faults", call.services.faults.toJson()}});
    });
    router.add(role, "POST", "/faults", none, addFault);
    router.add(role, "DELETE", "/faults", none, [](Call& call) {
        call.services.faults.clear();
        return okReply();
    });
    router.add(role, "POST", "/faults/{id}/release", none, [](Call& call) {
        const QString id = QString::fromStdString(call.parameter("id"));
        bool number = false;
        const int value = id.toInt(&number);
        return number && call.services.faults.release(value)
            ? okReply()
            : errorReply(404, "NotFound", "no hold rule " + call.parameter("id"));
    });
    router.add(role, "POST", "/reset", none, [](Call& call) {
        call.services.faults.clear();
        call.services.uploads.resetSwitches();
        call.services.log.clearRequests();
        call.services.log.clearHits();
        return okReply();
    });
    router.add(role, "POST", "/users", none, addUser);
    router.add(role, "POST", "/sessions", none, addSession);
    router.add(role, "DELETE", "/sessions/{sid}", none, [](Call& call) {
        return call.services.store.removeSession(call.parameter("sid"))
            ? okReply()
            : errorReply(404, "NotFound", "no session " + call.parameter("sid"));
    });
    router.add(role, "POST", "/tickets", none, addTicket);
    router.add(role, "PUT", "/dns/{host}", none, setDnsAnswer);
    router.add(role, "PUT", "/iplist", none, setIpList);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerControlEndpoints);

} // namespace emulator
