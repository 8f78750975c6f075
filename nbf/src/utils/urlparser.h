#ifndef NBF_UTILS_URLPARSER_H
#define NBF_UTILS_URLPARSER_H

#include <string>

// A forgiving split of a URL text into its scheme and host; it never fails and leaves a part empty
// when it cannot be found. The host is ResetHost::getHostFromUrl of the whole text.
class UrlParser {
public:
    explicit UrlParser(const std::string& url);

    // The scheme in lower case, or empty.
    const std::string& getProtocol() const { return m_protocol; }
    const std::string& getHost() const { return m_host; }

private:
    static bool isValidProtocol(const std::string& scheme);

    std::string m_protocol;
    std::string m_host;
};

#endif
