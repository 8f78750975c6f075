#ifndef NBF_HTTP_URLBUILDER_H
#define NBF_HTTP_URLBUILDER_H

#include <string>

// Assembles a request URL from the server (scheme, host, port, base path), the path and the query.
// Nothing is encoded here: callers encode values first. buildUri() is what signed requests hash, so its
// text is exact: "/" + the normalised path without its leading "/" + the query.
class URLBuilder {
public:
    URLBuilder();

    URLBuilder& server(const std::string& url);
    // Appended unchanged, no "/" inserted; pieces carry their own slashes.
    URLBuilder& addPath(const std::string& text);
    // A null pointer changes nothing.
    URLBuilder& addPath(const char* text);
    URLBuilder& addPath(long long n);
    // "?" before the first parameter, "&" before the others; key "=" value, neither encoded.
    URLBuilder& addParameter(const std::string& key, const std::string& value);
    URLBuilder& addParameter(const std::string& key, long value);
    URLBuilder& addParameter(const std::string& key, int value);
    URLBuilder& addParameter(const std::string& key, long long value);
    URLBuilder& addParameter(const std::string& key, bool value);
    // `value` must not be null.
    URLBuilder& addParameter(const std::string& key, const char* value);

    std::string buildUri();
    // The server without one trailing "/", then buildUri().
    std::string build();
    // Collapses runs of "/" in the path and drops one trailing "/"; once per change of the path.
    void checkUrlPath();

private:
    std::string m_server;
    std::string m_path;
    std::string m_query;
    bool m_normalised;
};

#endif
