/*
 * Converts a session to JSON text and back, and tests whether it is complete. Both directions
 * share the member names below, so renaming one makes texts already stored lose that value on
 * reading. Reading reports no error: unusable text gives a session with empty ids, which
 * checkSessionValid then turns down.
 */
#include "core/preference/session_json.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString ACCESS_ID = QStringLiteral("access_id");
const QString SECRET_KEY = QStringLiteral("secret_key");
const QString ZORV_ID = QStringLiteral("zorv_id");
const QString USER_ID = QStringLiteral("user_id");
const QString FIRST_LOGIN = QStringLiteral("first_login");
const QString LOGIN_TOKEN = QStringLiteral("login_token");

std::string textOf(const QJsonObject& object, const QString& key)
{
    // A missing member gives an undefined value, which is not a string either, so both cases end
    // as "".
    const QJsonValue value = object.value(key);
    return value.isString() ? value.toString().toStdString() : std::string();
}

} // namespace

std::string SessionJson::toJsonStr(const nubokit::Session& session)
{
    const QJsonObject object{
        {ACCESS_ID, QString::fromStdString(session.getKeyPair().getAccessId())},
        {SECRET_KEY, QString::fromStdString(session.getKeyPair().getSecretKey())},
        {ZORV_ID, QString::fromStdString(session.getZorvSid())},
        {USER_ID, QString::fromStdString(session.getUserId())},
        {FIRST_LOGIN, session.isFirstLogin()},
        {LOGIN_TOKEN, QString::fromStdString(session.getLoginToken())},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

nubokit::Session SessionJson::fromJsonStr(const std::string& json)
{
    const QJsonObject object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    // Only a real JSON boolean is taken: the text "false" in quotes still reads as true.
    const QJsonValue firstLogin = object.value(FIRST_LOGIN);
    return nubokit::Session(textOf(object, ACCESS_ID), textOf(object, SECRET_KEY), textOf(object, ZORV_ID),
                            textOf(object, USER_ID), firstLogin.isBool() ? firstLogin.toBool() : true,
                            textOf(object, LOGIN_TOKEN));
}

bool SessionJson::checkSessionValid(const nubokit::Session& session)
{
    // A text holding only "access_id" and "secret_key" parses without complaint but fails here,
    // because the user id and session id come out empty.
    return !session.getKeyPair().getAccessId().empty() && !session.getKeyPair().getSecretKey().empty() &&
        !session.getUserId().empty() && !session.getZorvSid().empty();
}
