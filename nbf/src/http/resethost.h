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

    // nubokit::getHostFromUrl: the first host-like run of the URL, or empty.
    static std::string getHostFromUrl(const std::string& url);

protected:
    void setUrl(const std::string& url) { m_url = url; }

private:
    std::string m_url;
};

#endif
