/*
 * Formats a time as local calendar text; localtime_r fills a struct of the caller's, so threads
 * share no result buffer.
 */
#include "utils/dateutil.h"

namespace {

const std::string logDateFormat = "%Y-%m-%d";

} // namespace

std::string DateUtil::getDateFormat(time_t time, const std::string& format)
{
    std::tm local;
    if (!localtime_r(&time, &local)) {
        return std::string();
    }
    char buffer[64];
    // strftime returns 0 when the text does not fit, which makes the string empty.
    const size_t length = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    return std::string(buffer, length);
}

std::string DateUtil::getLogDateFormat(time_t time)
{
    return getDateFormat(time, logDateFormat);
}
