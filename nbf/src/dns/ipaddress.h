#ifndef NBF_DNS_IPADDRESS_H
#define NBF_DNS_IPADDRESS_H

#include <string>
#include <vector>

namespace nubokit {

// Four decimal numbers from 0 to 255 joined by dots, without signs, blanks or leading zeros.
bool isIpv4Address(const std::string& text);
// An IPv4 address, a colon and a port from 1 to 65535 in decimal.
bool isIpv4Endpoint(const std::string& text);

// Drop every entry that is not of the form, keeping the order of the rest. Addresses from outside (the
// HTTP-DNS service, the downloaded list) end up in URLs and proxy settings, so nothing else gets through.
void keepIpv4Addresses(std::vector<std::string>& entries);
void keepIpv4Endpoints(std::vector<std::string>& entries);

// The most an HTTP-DNS answer or a downloaded address list may weigh: a few addresses need far less.
const long long ADDRESS_REPLY_LIMIT = 1LL << 20;

} // namespace nubokit

#endif
