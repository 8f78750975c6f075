#ifndef APP_UI_LOGIN_LOGIN_LOG_H
#define APP_UI_LOGIN_LOGIN_LOG_H

#include <QLoggingCategory>

// Diagnostics of the login window and its tabs. Nothing depends on them; tickets, codes and query values never
// reach them.
Q_DECLARE_LOGGING_CATEGORY(lcLogin)

#endif
