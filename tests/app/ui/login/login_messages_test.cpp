// The login window's texts: the message for each failure code and the e-mail test of account names.

#include "ui/login/login_messages.h"

#include <gtest/gtest.h>

// Each row runs one code through loginErrorMessage together with the same fallback text. A row
// that expects a Chinese text proves the code is known; a row that expects the fallback proves it
// is passed over.
TEST(LoginErrorMessage, CodesMapToTheirTextElseTheFailuresOwnMessage)
{
    // Differs from every text in the table, so getting it back can only mean the fallback was
    // used.
    const QString own = QStringLiteral("the reply's own message");
    const struct {
        // Matched letter for letter, so odd spellings such as apiRateLimitExceede must stay the
        // same here and in the function.
        const char* code;
        QString message;
    } cases[] = {
        {"wrongPassword", QString::fromUtf8("账号或密码错误")},
        {"InvalidAccount", QString::fromUtf8("账号或密码错误")},
        {"UserNotExists", QString::fromUtf8("账号或密码错误")},
        {"InvalidCallback", QString::fromUtf8("无效的回调地址")},
        {"InvalidCaptcha", QString::fromUtf8("验证码错误")},
        {"UserIsBanned", QString::fromUtf8("账号涉嫌违规已被封号")},
        {"InvalidRole", QString::fromUtf8("无效的权限参数")},
        {"UserNotActive", QString::fromUtf8("账号未激活")},
        {"UserSuspend", QString::fromUtf8("账号已被冻结，解封请联系客服")},
        {"UserIsLimited", QString::fromUtf8("账号功能受限")},
        {"UserIsDeleted", QString::fromUtf8("账号已经被删除")},
        {"permissionDenied", QString::fromUtf8("请使用企业管理员账号登录")},
        {"apiRateLimitExceede", QString::fromUtf8("您的操作频率过快，请稍后重试")},
        {"CorpUserDenied", QString::fromUtf8("该功能暂未向企业用户开放")},
        {"SecondVerifyFail", QString::fromUtf8("验证失败")},
        {"unKnownError", QString::fromUtf8("网络连接异常，请稍后重试")},
        // The sign-in's own codes, the service's codes without a row, unknown and empty codes.
        {"LoginFail", own},
        {"AccountSsidEmpty", own},
        {"AuthUsersEmpty", own},
        {"TwiceVerifyEmpty", own},
        {"needRigister", own},
        {"userNotLogin", own},
        {"InvalidSsid", own},
        {"", own},
        // The comparison is exact.
        {"WrongPassword", own},
        {"userisbanned", own},
        {"unKnownError ", own},
    };
    for (const auto& row : cases) {
        // Names the code in a failure, since all rows share one expectation.
        SCOPED_TRACE(row.code);
        EXPECT_EQ(row.message, loginErrorMessage(row.code, own));
    }
    // The application's own codes show the task's message even when it is empty.
    EXPECT_EQ(QString(), loginErrorMessage("LoginFail", QString()));
}

TEST(IsEmailAccount, AcceptsWholeAddressesOnly)
{
    // Blanks around the address are ignored, and capitals pass. A hyphen may end the part before
    // the @, as in a-@b.cn, and digits may stand in a domain label before the last, as in h2o.io.
    for (const char* text : {"ada@example.com", "  ada@example.com\t", "a.b-c_d@mail.example.co", "a-@b.cn",
                             "Ada.Lovelace@EXAMPLE.ORG", "x@a-b.c-d.com", "u1.2.3@h2o.io"}) {
        SCOPED_TRACE(text);
        EXPECT_TRUE(isEmailAccount(text));
    }
    // Near misses of the accepted forms: -ada starts with a hyphen, c0m has a digit in the last
    // label, exa_mple has an underscore that only the part before the @ may hold, and blanks
    // inside the text are not trimmed away.
    for (const char* text :
         {"13800000001", "", "ada", "@example.com", "ada@", "ada@example", "ada@example.", ".ada@example.com",
          "ada..b@example.com", "ada.@example.com", "-ada@example.com", "ada@-example.com", "ada@example.c0m",
          "ada@example.com x", "a b@example.com", "ada@exa_mple.com", "ada@example..com"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(isEmailAccount(text));
    }
}
