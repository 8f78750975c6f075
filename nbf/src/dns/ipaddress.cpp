/*
 * Checks texts for strict IPv4 address and endpoint forms and filters vectors by those checks. One
 * digit parser serves address parts and ports, and one four-part scan serves both forms because it
 * is told where the address ends.
 */
#include "dns/ipaddress.h"

#include <algorithm>

namespace nubokit {

namespace {

// A decimal number in [1, max] or 0, without leading zeros, over text[begin, end).
bool isDecimal(const std::string& text, size_t begin, size_t end, long max)
{
    // An empty part, as between two adjacent dots, is refused here. Five digits at most keep the
    // value below 100000, so the sum cannot overflow.
    if (begin >= end || end - begin > 5 || (text[begin] == '0' && end - begin > 1)) {
        return false;
    }
    long value = 0;
    for (size_t i = begin; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        value = value * 10 + (text[i] - '0');
    }
    return value <= max;
}

bool isAddressPart(const std::string& text, size_t end)
{
    size_t begin = 0;
    for (int part = 0; part < 4; ++part) {
        // The fourth part runs to `end`, so in "1.2.3.4.5" it is "4.5" and fails on the dot.
        const size_t dot = part < 3 ? text.find('.', begin) : end;
        if (dot == std::string::npos || dot > end || !isDecimal(text, begin, dot, 255)) {
            return false;
        }
        begin = dot + 1;
    }
    return true;
}

} // namespace

bool isIpv4Address(const std::string& text)
{
    return text.size() <= 15 && isAddressPart(text, text.size());
}

bool isIpv4Endpoint(const std::string& text)
{
    const size_t colon = text.find(':');
    // The longest address has 15 characters: four times three digits and three dots.
    if (colon == std::string::npos || colon > 15 || !isAddressPart(text, colon)) {
        return false;
    }
    // The parser accepts 0, so port 0 is excluded separately; "00" has already failed as a leading
    // zero.
    return isDecimal(text, colon + 1, text.size(), 65535) && text.compare(colon + 1, std::string::npos, "0") != 0;
}

void keepIpv4Addresses(std::vector<std::string>& entries)
{
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const std::string& entry) { return !isIpv4Address(entry); }),
        entries.end());
}

void keepIpv4Endpoints(std::vector<std::string>& entries)
{
    entries.erase(
        std::remove_if(entries.begin(), entries.end(), [](const std::string& entry) { return !isIpv4Endpoint(entry); }),
        entries.end());
}

} // namespace nubokit
