#pragma once
// The files of emulator/pages/ as replies. Page names are flat: letters, digits, ".", "-" and "_", never
// starting with ".", so a request cannot reach outside the folder.

#include "http/http_message.h"

#include <optional>
#include <string>

namespace emulator {

// The page with its content type by extension; nullopt when the name is refused or there is no such file.
std::optional<HttpResponse> pageReply(const std::string& name);
// The page, or the plain 404 page.
HttpResponse pageOrNotFound(const std::string& name);
// A plain-text page with `status`: what a browser shows for a request a page endpoint refuses.
HttpResponse textPage(int status, const std::string& message);

} // namespace emulator
