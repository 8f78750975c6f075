/*
 * Turns a file name into an HTTP reply read from the pages folder. pageReply checks the name,
 * reads the file and labels it by extension; pageOrNotFound wraps it for handlers that must answer
 * something, and textPage builds its reply without the disk. Nothing is cached, so each request
 * reads the file again.
 */
#include "pages/pages.h"

#include "core/files.h"
#include "core/replies.h"

#include <cctype>

#ifndef OSTREL_EMULATOR_PAGES_DIR
#define OSTREL_EMULATOR_PAGES_DIR ""
#endif

namespace emulator {

namespace {

bool isPageName(const std::string& name)
{
    if (name.empty() || name[0] == '.')
        return false;
    // Slashes and backslashes fail here, so ".." can only sit inside a name, as in "a..b". The
    // cast is needed because isalnum is undefined for a negative char.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '_')
            return false;
    return true;
}

std::string contentType(const std::string& name)
{
    static const std::pair<const char*, const char*> types[] = {
        {".html", "text/html; charset=utf-8"},
        {".js", "application/javascript; charset=utf-8"},
        {".css", "text/css; charset=utf-8"},
        {".json", "application/json; charset=utf-8"},
        {".png", "image/png"},
        {".ico", "image/x-icon"},
        {".svg", "image/svg+xml"},
    };
    for (const auto& [extension, type] : types) {
        std::string suffix = extension;
        // For "drive.html", 10 characters, the last 5 are compared with ".html". Case counts:
        // "a.PNG" gets the default type.
        if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
            return type;
    }
    return "application/octet-stream";
}

} // namespace

std::optional<HttpResponse> pageReply(const std::string& name)
{
    // Only a string so far: the name check below must stay ahead of fileExists, so a refused name
    // never reaches the disk.
    std::string path = std::string(OSTREL_EMULATOR_PAGES_DIR) + "/" + name;
    if (!isPageName(name) || !fileExists(path))
        return std::nullopt;
    HttpResponse response;
    response.setHeader("Content-Type", contentType(name));
    response.setHeader("Cache-Control", "no-store");
    response.body = readWholeFile(path);
    return response;
}

HttpResponse pageOrNotFound(const std::string& name)
{
    auto reply = pageReply(name);
    return reply ? *reply : notFoundPage();
}

HttpResponse textPage(int status, const std::string& message)
{
    HttpResponse response;
    response.status = status;
    response.setHeader("Content-Type", "text/plain; charset=utf-8");
    response.body = message + "\n";
    return response;
}

} // namespace emulator
