#ifndef NBF_HTTP_RESETHOST_H
#define NBF_HTTP_RESETHOST_H

#include <string>

// The URL of a request, whose host an attempt can replace by another name or an address.
// Belongs to its request and is used by one thread at a time.
class ResetHost {
public:
    virtual ~ResetHost() = default;

    std::string getUrl() const { return m_url; }
    // Replaces the first host-like run of the URL (see getHostFromUrl) by `host`, taken literally; a URL
    // without one stays unchanged.
    void resetHost(const std::string& host);

    // The first run of labels of word characters or dashes, each followed by a dot, and a final label of
    // word characters (the pattern ((\w|-)+\.)+\w+ searched for); empty when there is none. A match needs
    // a dot and never takes in a port, a path or user information.
    static std::string getHostFromUrl(const std::string& url);

protected:
    void setUrl(const std::string& url) { m_url = url; }

private:
    std::string m_url;
};

#endif
