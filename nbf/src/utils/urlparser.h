#ifndef NBF_UTILS_URLPARSER_H
#define NBF_UTILS_URLPARSER_H

#include <string>

// A forgiving split of a URL text into its scheme and host; it never fails and leaves a part empty
// when it cannot be found. The host is nubokit::getHostFromUrl of the whole text.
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

namespace nubokit {

// The first run of labels of word characters or dashes, each followed by a dot, and a final label of word
// characters (the pattern ((\w|-)+\.)+\w+ searched for): its place in `text`, or false when there is none.
// A match needs a dot and never takes in a port, a path or user information.
bool findHostInUrl(const std::string& text, size_t& begin, size_t& length);
// The text that findHostInUrl finds, or empty.
std::string getHostFromUrl(const std::string& url);

// "localhost", a name under ".localhost", "[::1]" or a dotted 127.x address; `host` in lower case, without
// a port.
bool isLoopbackHost(const std::string& host);
// A server address with plain "http://" turned into "https://" unless its host is a loopback host; any
// other address unchanged. Plain HTTP is spoken only towards this machine.
std::string secureServerUrl(const std::string& address);

} // namespace nubokit

#endif
