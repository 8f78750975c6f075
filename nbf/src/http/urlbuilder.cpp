/*
 * Gathers server, path and query in separate strings and joins them on request. The path is kept
 * as given until buildUri() has checkUrlPath() tidy it, and the m_normalised flag spares repeating
 * that until addPath changes the path. The query is never normalised, so slashes inside parameter
 * values survive.
 */
#include "http/urlbuilder.h"

#include "utils/stringutil.h"

URLBuilder::URLBuilder() : m_normalised(false)
{}

URLBuilder& URLBuilder::server(const std::string& url)
{
    m_server = url;
    return *this;
}

URLBuilder& URLBuilder::addPath(const std::string& text)
{
    m_path += text;
    m_normalised = false;
    return *this;
}

URLBuilder& URLBuilder::addPath(const char* text)
{
    if (text) {
        addPath(std::string(text));
    }
    return *this;
}

URLBuilder& URLBuilder::addPath(long long n)
{
    return addPath(nubokit::toString(n));
}

URLBuilder& URLBuilder::addParameter(const std::string& key, const std::string& value)
{
    m_query.reserve(m_query.size() + key.size() + value.size() + 2);
    // An empty m_query marks the first parameter: a=1 then b=2 gives "?a=1&b=2".
    m_query += m_query.empty() ? '?' : '&';
    m_query += key;
    m_query += '=';
    m_query += value;
    return *this;
}

URLBuilder& URLBuilder::addParameter(const std::string& key, long value)
{
    return addParameter(key, nubokit::toString(value));
}

URLBuilder& URLBuilder::addParameter(const std::string& key, int value)
{
    return addParameter(key, nubokit::toString(value));
}

URLBuilder& URLBuilder::addParameter(const std::string& key, long long value)
{
    return addParameter(key, nubokit::toString(value));
}

URLBuilder& URLBuilder::addParameter(const std::string& key, bool value)
{
    return addParameter(key, nubokit::toString(value));
}

URLBuilder& URLBuilder::addParameter(const std::string& key, const char* value)
{
    return addParameter(key, nubokit::toString(value));
}

void URLBuilder::checkUrlPath()
{
    if (m_normalised) {
        return;
    }
    size_t position = m_path.find("//");
    while (position != std::string::npos) {
        m_path.erase(position, 1);
        // Searching again from the same position catches longer runs: "/a///b//" becomes
        // "/a//b//", "/a/b//" and "/a/b/", and the step below leaves "/a/b".
        position = m_path.find("//", position);
    }
    if (!m_path.empty() && m_path.back() == '/') {
        m_path.pop_back();
    }
    m_normalised = true;
}

std::string URLBuilder::buildUri()
{
    std::string uri = "/";
    if (!m_path.empty()) {
        checkUrlPath();
        // Emptiness is tested again because normalising turns "/" into "". Skipping a leading
        // slash keeps the result from starting with two.
        uri.append(m_path, !m_path.empty() && m_path[0] == '/' ? 1 : 0, std::string::npos);
    }
    uri += m_query;
    return uri;
}

std::string URLBuilder::build()
{
    std::string url;
    if (!m_server.empty()) {
        // buildUri() supplies the slash in between.
        url.append(m_server, 0, m_server.back() == '/' ? m_server.size() - 1 : m_server.size());
    }
    url += buildUri();
    return url;
}
