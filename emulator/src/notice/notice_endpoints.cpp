// The notice server's settings of a user: text values by application id, group and key. The user is known by
// the session cookie alone; the requests carry no signature. Settings live in the user's "noticeSettings"
// ({"<app id>": {"<group>": {"<key>": "<value>"}}}).

#include "account/account_records.h"
#include "core/replies.h"
#include "core/router.h"

#include <cctype>

namespace emulator {

namespace {

// An optional "-" and digits, as a 64-bit number is written.
bool isDecimal(const std::string& text)
{
    size_t start = !text.empty() && text[0] == '-' ? 1 : 0;
    if (start == text.size() || text.size() - start > 19)
        return false;
    for (size_t i = start; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i])))
            return false;
    return true;
}

struct SettingAddress {
    std::string userId;
    QString appId;
    QString group;
};

// The session, a decimal "app_id" and a "group"; nullopt with `error` set to the refusal.
std::optional<SettingAddress> settingAddress(const Call& call, const std::map<std::string, std::string>& query,
                                             HttpResponse& error)
{
    auto session = sessionFromCookie(call, error);
    if (!session)
        return std::nullopt;
    auto appId = query.find("app_id");
    if (appId == query.end() || !isDecimal(appId->second)) {
        error = errorReply(400, "InvalidArgument", "\"app_id\" must be a decimal number");
        return std::nullopt;
    }
    auto group = query.find("group");
    if (group == query.end() || group->second.empty()) {
        error = missingArgument("group");
        return std::nullopt;
    }
    return SettingAddress{session->userId, qs(appId->second), qs(group->second)};
}

HttpResponse getSetting(Call& call)
{
    HttpResponse error;
    auto query = call.request.queryParameters();
    auto address = settingAddress(call, query, error);
    if (!address)
        return error;
    auto user = knownUser(call, address->userId, error);
    if (!user)
        return error;
    QJsonObject group =
        user->value("noticeSettings").toObject().value(address->appId).toObject().value(address->group).toObject();
    auto key = query.find("key");
    if (key != query.end()) {
        QJsonObject one;
        if (group.contains(qs(key->second)))
            one[qs(key->second)] = group.value(qs(key->second));
        group = one;
    }
    return jsonReply(QJsonObject{{"result", 0}, {"values", group}});
}

HttpResponse putSetting(Call& call)
{
    HttpResponse error;
    auto query = call.request.queryParameters();
    auto address = settingAddress(call, query, error);
    if (!address)
        return error;
    auto key = query.find("key");
    if (key == query.end() || key->second.empty())
        return missingArgument("key");
    auto value = query.find("value");
    bool known = call.services.store.updateUser(address->userId, [&](QJsonObject& user) {
        QJsonObject settings = user.value("noticeSettings").toObject();
        QJsonObject app = settings.value(address->appId).toObject();
        QJsonObject group = app.value(address->group).toObject();
        // A setting without a value is cleared.
        if (value == query.end())
            group.remove(qs(key->second));
        else
            group[qs(key->second)] = qs(value->second);
        app[address->group] = group;
        settings[address->appId] = app;
        user["noticeSettings"] = settings;
    });
    if (!known)
        return errorReply(403, "UserNotExists", "no user " + address->userId);
    return jsonReply(QJsonObject{{"result", 0}});
}

void registerNoticeEndpoints(Router& router)
{
    router.add("notice", "GET", "/p/setting", Signing::None, getSetting);
    router.add("notice", "PUT", "/p/setting", Signing::None, putSetting);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerNoticeEndpoints);

} // namespace emulator
