#ifndef APP_UI_LOGIN_LOGIN_MESSAGES_H
#define APP_UI_LOGIN_LOGIN_MESSAGES_H

#include <QString>

// The message the login window shows for a failed sign-in: the text of the code's row (exact, case-sensitive
// comparison), else the message that came with the failure. Any thread.
QString loginErrorMessage(const QString& code, const QString& taskMessage);

// Whether an account text is an e-mail address (the whole text, white space allowed around it) rather than a
// phone number. Any thread.
bool isEmailAccount(const QString& account);

#endif
