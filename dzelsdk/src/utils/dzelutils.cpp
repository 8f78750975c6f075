#include "utils/dzelutils.h"

#include <QDateTime>

#include <cstdio>

namespace dzelsdk {
namespace utils {

namespace {

const int ZONE_HOURS = 8;

} // namespace

long long currentTimestampLL()
{
    return QDateTime::currentMSecsSinceEpoch();
}

QString currentTimestampStr()
{
    return QString::number(currentTimestampLL());
}

QString timestamp2Time(long long ms)
{
    // The server reads the suffix as the text's offset, so the text is formatted in that offset rather than in
    // local time. Plain arithmetic rather than QDateTime: Qt 5.15 sets up its calendars on first use without a
    // guard, and the first events of a host's threads, formatted at once, met a half-made calendar there
    // ("pure virtual method called").
    const long long msPerDay = 86400000LL;
    const long long local = ms + ZONE_HOURS * 3600000LL;
    long long days = local / msPerDay;
    long long inDay = local % msPerDay;
    if (inDay < 0) {
        inDay += msPerDay;
        --days;
    }
    // Days since 1970-01-01 to a civil date (the proleptic Gregorian calendar, as QDateTime has it).
    const long long z = days + 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long dayOfEra = z - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld %02lld:%02lld:%02lld.%03lld +%04d", year, month, day,
                  inDay / 3600000, inDay / 60000 % 60, inDay / 1000 % 60, inDay % 1000, ZONE_HOURS * 100);
    return QString::fromLatin1(text);
}

QString currentTime()
{
    return timestamp2Time(currentTimestampLL());
}

int currentTimeZone()
{
    return ZONE_HOURS;
}

QString currentCountryCode()
{
    return QStringLiteral("CN");
}

} // namespace utils
} // namespace dzelsdk
