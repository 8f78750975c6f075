#include "ui/login/login_messages.h"

#include "core/login/custom_login_err_code.h"

#include <QHash>
#include <QRegularExpression>

QString loginErrorMessage(const QString& code, const QString& taskMessage)
{
    // Codes left out (the sign-in's own codes, "needRigister", "userNotLogin", any other code of the service)
    // show the failure's own message.
    static const QHash<QString, QString> messages = {
        {CustomLoginErrCode::WrongPassword, QString::fromUtf8("账号或密码错误")},
        {CustomLoginErrCode::InvalidAccount, QString::fromUtf8("账号或密码错误")},
        {CustomLoginErrCode::InvalidCallback, QString::fromUtf8("无效的回调地址")},
        {CustomLoginErrCode::InvalidCaptcha, QString::fromUtf8("验证码错误")},
        {CustomLoginErrCode::UserNotExists, QString::fromUtf8("账号或密码错误")},
        {CustomLoginErrCode::UserIsBanned, QString::fromUtf8("账号涉嫌违规已被封号")},
        {CustomLoginErrCode::InvalidRole, QString::fromUtf8("无效的权限参数")},
        {CustomLoginErrCode::UserNotActive, QString::fromUtf8("账号未激活")},
        {CustomLoginErrCode::UserSuspend, QString::fromUtf8("账号已被冻结，解封请联系客服")},
        {CustomLoginErrCode::UserIsLimited, QString::fromUtf8("账号功能受限")},
        {CustomLoginErrCode::UserIsDeleted, QString::fromUtf8("账号已经被删除")},
        {CustomLoginErrCode::permissionDenied, QString::fromUtf8("请使用企业管理员账号登录")},
        {CustomLoginErrCode::apiRateLimitExceede, QString::fromUtf8("您的操作频率过快，请稍后重试")},
        {CustomLoginErrCode::CorpUserDenied, QString::fromUtf8("该功能暂未向企业用户开放")},
        {CustomLoginErrCode::SecondVerifyFail, QString::fromUtf8("验证失败")},
        {CustomLoginErrCode::UnKnownError, QString::fromUtf8("网络连接异常，请稍后重试")},
    };
    return messages.value(code, taskMessage);
}

bool isEmailAccount(const QString& account)
{
    // Name: a word character, then word characters, hyphens and single dots, not ending in a dot. Domain: letters
    // and digits in parts joined by "-" or ".", then a dot and letters. Written without nested repeats, so a long
    // text that fails cannot make the match backtrack for long.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^\s*\w[\w-]*(\.[\w-]+)*@[A-Za-z0-9]+([-.][A-Za-z0-9]+)*\.[A-Za-z]+\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    return pattern.match(account).hasMatch();
}
