#ifndef NBF_UTILS_TIMESTAMP_H
#define NBF_UTILS_TIMESTAMP_H

#include <string>

class QDateTime;

// A moment to the millisecond, rendered in the machine's local time zone: when a transfer began and
// ended, for the request dump.
class TimeStamp {
public:
    // Now.
    TimeStamp();
    explicit TimeStamp(const QDateTime& moment);

    void setToCurrentTime();
    // "yy-MM-dd HH:mm:ss." followed by the milliseconds without leading zeros: 45 ms ends in ".45".
    std::string toReadableTime() const;
    // The milliseconds from this stamp to `other`, preceded by "day_passed:<days>," when midnights lie
    // between them. Negative when `other` is earlier.
    std::string toReadablePassedTime(const TimeStamp& other) const;

private:
    long long m_msecsSinceEpoch;
};

#endif
