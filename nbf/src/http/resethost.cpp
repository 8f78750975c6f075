#include "http/resethost.h"

namespace {

bool isWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool isLabelChar(char c)
{
    return isWordChar(c) || c == '-';
}

// The leftmost match of ((\w|-)+\.)+\w+ with the regex engine's greedy choices, found by hand in linear
// time: std::regex recurses per character and overflows the stack on long URLs.
// Returns false when there is none.
bool findHost(const std::string& text, size_t& begin, size_t& length)
{
    const size_t n = text.size();
    size_t start = 0;
    while (start < n) {
        if (!isLabelChar(text[start])) {
            ++start;
            continue;
        }
        // Greedy labels: each run of label characters followed by a dot.
        size_t position = start;
        size_t lastGroupEnd = std::string::npos; // just after the dot of the last label taken
        size_t firstRunEnd = std::string::npos;
        for (;;) {
            size_t runEnd = position;
            while (runEnd < n && isLabelChar(text[runEnd])) {
                ++runEnd;
            }
            if (firstRunEnd == std::string::npos) {
                firstRunEnd = runEnd;
            }
            if (runEnd == position || runEnd >= n || text[runEnd] != '.') {
                break;
            }
            position = runEnd + 1;
            lastGroupEnd = position;
        }
        if (lastGroupEnd != std::string::npos) {
            // The final label must start right after some label's dot; with fewer labels taken it starts
            // at the beginning of a later label, so walk back over the label boundaries.
            size_t groupEnd = lastGroupEnd;
            while (groupEnd > start) {
                if (groupEnd < n && isWordChar(text[groupEnd])) {
                    size_t end = groupEnd;
                    while (end < n && isWordChar(text[end])) {
                        ++end;
                    }
                    begin = start;
                    length = end - start;
                    return true;
                }
                // The previous label's dot: the boundary before it is the end of the group before.
                size_t previous = groupEnd - 1; // the dot
                while (previous > start && text[previous - 1] != '.') {
                    --previous;
                }
                if (previous == start) {
                    break;
                }
                groupEnd = previous;
            }
        }
        // No match can start anywhere inside this first run: each such start meets the same character
        // after the run and the same labels after it.
        start = firstRunEnd + 1;
    }
    return false;
}

} // namespace

void ResetHost::resetHost(const std::string& host)
{
    size_t begin = 0;
    size_t length = 0;
    if (findHost(m_url, begin, length)) {
        m_url.replace(begin, length, host);
    }
}

std::string ResetHost::getHostFromUrl(const std::string& url)
{
    size_t begin = 0;
    size_t length = 0;
    return findHost(url, begin, length) ? url.substr(begin, length) : std::string();
}
