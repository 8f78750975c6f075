/*
 * Holds a moment as milliseconds since the epoch, which are the same in every time zone, and
 * applies the machine's local zone only while it makes the text.
 */
#include "utils/timestamp.h"

#include "utils/stringutil.h"

#include <QDateTime>

namespace {

// Qt 5.15's "z" pads to three digits; the dump's format wants the bare number, so it is appended by hand.
const char* const DATE_TIME_FORMAT = "yy-MM-dd HH:mm:ss.";

QDateTime localMoment(long long msecsSinceEpoch)
{
    return QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch, Qt::LocalTime);
}

} // namespace

TimeStamp::TimeStamp() : m_msecsSinceEpoch(QDateTime::currentMSecsSinceEpoch())
{}

TimeStamp::TimeStamp(const QDateTime& moment) : m_msecsSinceEpoch(moment.toMSecsSinceEpoch())
{}

void TimeStamp::setToCurrentTime()
{
    m_msecsSinceEpoch = QDateTime::currentMSecsSinceEpoch();
}

std::string TimeStamp::toReadableTime() const
{
    const QDateTime moment = localMoment(m_msecsSinceEpoch);
    const QString text = moment.toString(QLatin1String(DATE_TIME_FORMAT)) + QString::number(moment.time().msec());
    return text.toLocal8Bit().toStdString();
}

std::string TimeStamp::toReadablePassedTime(const TimeStamp& other) const
{
    const QDateTime from = localMoment(m_msecsSinceEpoch);
    const QDateTime to = localMoment(other.m_msecsSinceEpoch);
    // daysTo compares local calendar dates, not 24-hour spans, while msecs below is the whole
    // distance, not the rest after the days: 23:59:59.900 to 00:00:00.100 on the next date gives
    // "day_passed:1,200".
    const int days = static_cast<int>(from.daysTo(to));
    const long long msecs = from.msecsTo(to);
    std::string text;
    // An earlier `other` gives zero or negative days, so no prefix.
    if (days > 0) {
        text = "day_passed:" + nubokit::toString(days) + ",";
    }
    return text + nubokit::toString(msecs);
}
