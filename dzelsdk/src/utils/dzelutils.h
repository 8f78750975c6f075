#ifndef DZELSDK_UTILS_DZELUTILS_H
#define DZELSDK_UTILS_DZELUTILS_H

#include <QString>

namespace dzelsdk {
namespace utils {

// Milliseconds since the Unix epoch.
long long currentTimestampLL();
// The same number in decimal.
QString currentTimestampStr();
// "yyyy-MM-dd hh:mm:ss.zzz +0800": the instant `ms` in the fixed offset UTC+08:00 that the suffix names,
// whatever the machine's zone.
QString timestamp2Time(long long ms);
// The time text of now.
QString currentTime();
// Always 8.
int currentTimeZone();
// Always "CN".
QString currentCountryCode();

} // namespace utils
} // namespace dzelsdk

#endif
