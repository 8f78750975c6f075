#pragma once
// The emulator's checks are tested with an independent client: requests go out through the curl tool, and
// digests, signatures and ciphers are computed with the openssl tool, never with our own code.

#include "support/emulator.h"

#include <QJsonObject>

#include <ctime>
#include <optional>
#include <string>
#include <vector>

namespace emulatortest {

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs a program with `input` on its standard input and collects both outputs.
ToolResult runTool(const std::vector<std::string>& argv, const std::string& input = {});

// Lower-case hex, as openssl takes keys and initialisation vectors.
std::string hexOf(const std::string& bytes);

std::string opensslMd5Hex(const std::string& data);
std::string opensslSha1Hex(const std::string& data);
// The account server's text cipher through "openssl enc": AES-256-ECB keyed by the ASCII MD5 hex of the
// secret, URL-safe Base64.
std::string opensslTextCipher(const std::string& plain, const std::string& secret);

// "Thu, 01 Jan 1970 00:00:00 GMT", independent of the locale.
std::string httpDate(std::time_t when);

struct KeyPair {
    std::string accessId;
    std::string secretKey;
};

struct Signature {
    std::string contentMd5;
    std::string date;
    std::string authorization;
};

// `prefix` is "ZORV-2:" for the service's requests and "" for HTTP-DNS. The Content-MD5 covers the body, or
// the request target when the body is empty.
Signature sign(const std::string& prefix, const KeyPair& keyPair, const std::string& target, const std::string& body,
               const std::string& contentType, std::time_t date);

struct CurlRequest {
    std::string method = "GET";
    std::string url;
    std::optional<std::string> body;
    std::string contentType;          // sent with a body; empty sends none
    std::vector<std::string> headers; // "Name: value"
    std::vector<std::string> options; // further curl options
};

struct CurlReply {
    int exitCode = -1; // curl's: 0, or 52 empty reply, 56 receive failure, 18 partial body, 60 bad certificate
    int status = 0;
    std::string httpVersion;
    std::string contentEncoding;
    std::string body;
    std::string error;

    QJsonObject json() const;
};

CurlReply runCurl(const testsupport::EmulatorProcess& emulator, const CurlRequest& request);

// Signs the request with the key pair over its path and query (or its body) and sends it.
CurlReply signedCurl(const testsupport::EmulatorProcess& emulator, CurlRequest request, const KeyPair& keyPair);

// The fixture's key pairs, read from the emulator's deployment file.
KeyPair appKeyPair(const testsupport::EmulatorProcess& emulator);
KeyPair vasKeyPair(const testsupport::EmulatorProcess& emulator);
KeyPair httpDnsKeyPair(const testsupport::EmulatorProcess& emulator);

// The request target of a URL: everything from the first "/" after the host.
std::string targetOf(const std::string& url);

} // namespace emulatortest
