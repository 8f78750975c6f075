#include "utils/dzelutils.h"

#include <QDateTime>
#include <QLocale>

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
    // local time; the C locale keeps the digits ASCII whatever the user's locale.
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, ZONE_HOURS * 3600);
    return QStringLiteral("%1 +%2")
        .arg(QLocale::c().toString(time, QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")))
        .arg(ZONE_HOURS * 100, 4, 10, QLatin1Char('0'));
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
