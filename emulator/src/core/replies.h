#pragma once
// The reply shapes every endpoint shares.

#include "http/http_message.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>

namespace emulator {

HttpResponse jsonReply(const QJsonObject& object, int status = 200);
// An object or an array.
HttpResponse jsonReply(const QJsonDocument& document, int status = 200);
// The record with "result": "ok" added; alone, the bare success reply.
HttpResponse okReply(QJsonObject record = {});
// The service's error form: {"result": <code>, "msg": <message>}.
HttpResponse errorReply(int status, const std::string& result, const std::string& message);
// 400 "InvalidArgument" for a member, query value or header that must be given.
HttpResponse missingArgument(const std::string& name);
// What the service's web servers answer for an unknown path.
HttpResponse notFoundPage();

// The request's JSON object body; an empty body reads as {}. nullopt when the body is not a JSON object.
std::optional<QJsonObject> jsonBody(const HttpRequest& request);

inline QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace emulator
