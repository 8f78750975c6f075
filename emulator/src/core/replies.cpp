/*
 * Builds the common replies, with the JSON ones meeting in the QJsonDocument overload of
 * jsonReply(), and parses JSON request bodies.
 */
#include "core/replies.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace emulator {

HttpResponse jsonReply(const QJsonObject& object, int status)
{
    return jsonReply(QJsonDocument(object), status);
}

HttpResponse jsonReply(const QJsonDocument& document, int status)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "application/json; charset=utf-8");
    response.body = document.toJson(QJsonDocument::Compact).toStdString();
    return response;
}

// Takes the record by value, so the caller's object stays unchanged; a "result" already in it is
// overwritten.
HttpResponse okReply(QJsonObject record)
{
    record["result"] = "ok";
    return jsonReply(record);
}

HttpResponse errorReply(int status, const std::string& result, const std::string& message)
{
    return jsonReply(QJsonObject{{"result", qs(result)}, {"msg", qs(message)}}, status);
}

HttpResponse missingArgument(const std::string& name)
{
    return errorReply(400, "InvalidArgument", "\"" + name + "\" is required");
}

HttpResponse notFoundPage()
{
    HttpResponse response;
    response.status = 404;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = "404 page not found\n";
    return response;
}

// Callers must tell nullopt from an empty object: no body gives {}, while "[]", "null" and broken
// JSON give nullopt.
std::optional<QJsonObject> jsonBody(const HttpRequest& request)
{
    if (request.body.empty())
        return QJsonObject();
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(request.body), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

} // namespace emulator
