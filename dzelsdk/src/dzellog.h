#ifndef DZELSDK_DZELLOG_H
#define DZELSDK_DZELLOG_H

#include <QLoggingCategory>

namespace dzelsdk {

// The library's diagnostics. Event payloads, per-event keys and the store key never reach it.
Q_DECLARE_LOGGING_CATEGORY(lcDzelsdk)

} // namespace dzelsdk

#endif
