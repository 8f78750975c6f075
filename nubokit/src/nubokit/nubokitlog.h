#ifndef NUBOKIT_NUBOKITLOG_H
#define NUBOKIT_NUBOKITLOG_H

#include <QLoggingCategory>

// The SDK's diagnostics ("ostrel.nubokit"); its debug level is off unless QT_LOGGING_RULES turns it on.
// The category is made on first use and never destroyed, so that pool threads may still log at exit.
const QLoggingCategory& lcNubokit();

#endif
