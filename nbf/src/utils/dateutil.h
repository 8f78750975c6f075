#ifndef NBF_UTILS_DATEUTIL_H
#define NBF_UTILS_DATEUTIL_H

#include <ctime>
#include <string>

// Calendar dates in the local time zone, for the names of the task log's daily files. Any thread.
class DateUtil {
public:
    // strftime of `time` in local time; the empty text when the result needs 64 bytes or more.
    static std::string getDateFormat(time_t time, const std::string& format);
    // "%Y-%m-%d".
    static std::string getLogDateFormat(time_t time);
};

#endif
