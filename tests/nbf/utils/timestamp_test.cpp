#include "utils/dateutil.h"
#include "utils/timestamp.h"

#include <QDateTime>

#include <gtest/gtest.h>

#include <ctime>
#include <string>

namespace {

QDateTime local(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec), Qt::LocalTime);
}

TEST(TimeStamp, ReadableTimeHasBareMilliseconds)
{
    struct Case {
        int msec;
        const char* text;
    };
    for (const Case& c : {Case{45, "24-03-05 14:07:09.45"}, Case{450, "24-03-05 14:07:09.450"},
                          Case{5, "24-03-05 14:07:09.5"}, Case{0, "24-03-05 14:07:09.0"}}) {
        EXPECT_EQ(c.text, TimeStamp(local(2024, 3, 5, 14, 7, 9, c.msec)).toReadableTime());
    }
}

TEST(TimeStamp, PassedTime)
{
    const TimeStamp start(local(2024, 3, 5, 10, 0, 0, 0));
    EXPECT_EQ("1250", start.toReadablePassedTime(TimeStamp(local(2024, 3, 5, 10, 0, 1, 250))));
    EXPECT_EQ("0", start.toReadablePassedTime(start));
    EXPECT_EQ("-1250", TimeStamp(local(2024, 3, 5, 10, 0, 1, 250)).toReadablePassedTime(start));
    EXPECT_EQ(
        "day_passed:1,2000",
        TimeStamp(local(2024, 3, 5, 23, 59, 59, 0)).toReadablePassedTime(TimeStamp(local(2024, 3, 6, 0, 0, 1, 0))));
    EXPECT_EQ("day_passed:1,90000000", start.toReadablePassedTime(TimeStamp(local(2024, 3, 6, 11, 0, 0, 0))));

    TimeStamp now;
    const QDateTime before = QDateTime::currentDateTime();
    now.setToCurrentTime();
    const long long msecs = std::stoll(TimeStamp(before).toReadablePassedTime(now));
    EXPECT_GE(msecs, 0);
}

TEST(DateUtil, LocalDates)
{
    std::tm noon{};
    noon.tm_year = 2025 - 1900;
    noon.tm_mon = 0;
    noon.tm_mday = 9;
    noon.tm_hour = 12;
    noon.tm_isdst = -1;
    const time_t when = std::mktime(&noon);
    EXPECT_EQ("2025-01-09", DateUtil::getLogDateFormat(when));
    EXPECT_EQ("09/01/2025 12", DateUtil::getDateFormat(when, "%d/%m/%Y %H"));
    EXPECT_EQ(std::string(63, 'x'), DateUtil::getDateFormat(when, std::string(63, 'x')));
    EXPECT_EQ("", DateUtil::getDateFormat(when, std::string(64, 'x')));
}

} // namespace
