/*
 * Defines the logging category, whose name Qt's logging rules can filter by.
 */
#include "ui/login/login_log.h"

Q_LOGGING_CATEGORY(lcLogin, "ostrel.ui.login")
