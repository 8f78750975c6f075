#ifndef NBF_UTILS_NBFLOG_H
#define NBF_UTILS_NBFLOG_H

#include <QLoggingCategory>

// The foundation's diagnostics ("ostrel.nbf"); its debug level is off unless QT_LOGGING_RULES turns it on.
// The category is made on first use and never destroyed, so that pool threads may still log at exit.
const QLoggingCategory& lcNbf();

#endif
