#ifndef APP_CORE_LOGIN_CUSTOM_LOGIN_ERR_CODE_H
#define APP_CORE_LOGIN_CUSTOM_LOGIN_ERR_CODE_H

#include <QString>

// The sign-in error codes that the services set and the windows compare and map to messages. Codes of the
// account service pass through unchanged; the sign-in chains add their own four, which come without a
// message.
namespace CustomLoginErrCode {
// Set by the sign-in chains.
inline const QString AccountSsidEmpty = QStringLiteral("AccountSsidEmpty");
inline const QString AuthUrlEmpty = QStringLiteral("AuthUrlEmpty");
inline const QString AuthUsersEmpty = QStringLiteral("AuthUsersEmpty");
inline const QString ChooseUsersEmpty = QStringLiteral("ChooseUsersEmpty");
inline const QString TwiceVerifyEmpty = QStringLiteral("TwiceVerifyEmpty");
inline const QString LoginFail = QStringLiteral("LoginFail");
// Set by the core server when a ticket's account must be registered first.
inline const QString NeedRigister = QStringLiteral("needRigister");
// The account service's own codes.
inline const QString WrongPassword = QStringLiteral("wrongPassword");
inline const QString InvalidAccount = QStringLiteral("InvalidAccount");
inline const QString InvalidCallback = QStringLiteral("InvalidCallback");
inline const QString InvalidCaptcha = QStringLiteral("InvalidCaptcha");
inline const QString UserNotExists = QStringLiteral("UserNotExists");
inline const QString UserNotLogin = QStringLiteral("userNotLogin");
inline const QString UserIsBanned = QStringLiteral("UserIsBanned");
inline const QString InvalidRole = QStringLiteral("InvalidRole");
inline const QString UserNotActive = QStringLiteral("UserNotActive");
inline const QString UserSuspend = QStringLiteral("UserSuspend");
inline const QString UserIsLimited = QStringLiteral("UserIsLimited");
inline const QString UserIsDeleted = QStringLiteral("UserIsDeleted");
inline const QString permissionDenied = QStringLiteral("permissionDenied");
inline const QString apiRateLimitExceede = QStringLiteral("apiRateLimitExceede");
inline const QString CorpUserDenied = QStringLiteral("CorpUserDenied");
inline const QString SecondVerifyFail = QStringLiteral("SecondVerifyFail");
// A failure without a code of the service: the transport failed, a reply could not be read, the SDK was
// already closed, or a sign-in chain broke off.
inline const QString UnKnownError = QStringLiteral("unKnownError");
} // namespace CustomLoginErrCode

#endif
