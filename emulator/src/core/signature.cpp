#include "core/signature.h"

#include "core/crypto.h"

#include <cctype>
#include <cstring>

namespace emulator {

namespace {

std::string lower(std::string text)
{
    for (auto& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool isLowerHex(const std::string& text, size_t size)
{
    if (text.size() != size)
        return false;
    for (char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)) && !(c >= 'a' && c <= 'f'))
            return false;
    return true;
}

// The checks shared by both forms: Date window, Content-MD5, then the hash under `secretKey`.
std::string checkSignedParts(const HttpRequest& request, const std::string& secretKey, const std::string& hash,
                             std::time_t now)
{
    const std::string* date = request.header("Date");
    if (!date)
        return "missing Date";
    auto sent = parseHttpDate(*date);
    if (!sent)
        return "malformed Date";
    if (*sent < now - signatureDateWindowSeconds || *sent > now + signatureDateWindowSeconds)
        return "Date outside the accepted window";

    const std::string* contentMd5 = request.header("Content-MD5");
    if (!contentMd5)
        return "missing Content-MD5";
    const std::string& hashed = request.body.empty() ? request.target : request.body;
    if (lower(*contentMd5) != md5Hex(hashed))
        return request.body.empty() ? "Content-MD5 does not match the request target"
                                    : "Content-MD5 does not match the body";

    std::string contentType = request.headerOr("Content-Type");
    std::string expected = signatureHash(secretKey, *contentMd5, contentType, *date);
    if (!constantTimeEquals(lower(hash), expected))
        return "signature does not match";
    return {};
}

} // namespace

std::string signatureHash(const std::string& secretKey, const std::string& contentMd5, const std::string& contentType,
                          const std::string& date)
{
    return sha1Hex(secretKey + contentMd5 + contentType + date);
}

std::optional<std::time_t> parseHttpDate(const std::string& text)
{
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // "Www, DD Mon YYYY HH:MM:SS GMT"
    if (text.size() != 29 || text[3] != ',' || text[4] != ' ' || text[7] != ' ' || text[11] != ' ' || text[16] != ' ' ||
        text[19] != ':' || text[22] != ':' || text.compare(25, 4, " GMT") != 0)
        return std::nullopt;
    auto number = [&text](size_t at, size_t width) -> int {
        int value = 0;
        for (size_t i = at; i < at + width; ++i) {
            if (!std::isdigit(static_cast<unsigned char>(text[i])))
                return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    std::tm parts{};
    parts.tm_mday = number(5, 2);
    parts.tm_year = number(12, 4) - 1900;
    parts.tm_hour = number(17, 2);
    parts.tm_min = number(20, 2);
    parts.tm_sec = number(23, 2);
    parts.tm_mon = -1;
    for (int month = 0; month < 12; ++month)
        if (text.compare(8, 3, months[month]) == 0)
            parts.tm_mon = month;
    if (parts.tm_mday < 1 || parts.tm_mday > 31 || parts.tm_year < 70 || parts.tm_hour < 0 || parts.tm_hour > 23 ||
        parts.tm_min < 0 || parts.tm_min > 59 || parts.tm_sec < 0 || parts.tm_sec > 60 || parts.tm_mon < 0)
        return std::nullopt;
    return ::timegm(&parts);
}

SignatureVerdict checkServiceSignature(const HttpRequest& request, const SignerLookup& lookup, std::time_t now)
{
    const std::string* authorization = request.header("Authorization");
    if (!authorization)
        return {std::nullopt, "missing Authorization"};
    // "ZORV-2:<access id>:<hash>"
    const std::string prefix = "zorv-2:";
    if (lower(authorization->substr(0, prefix.size())) != prefix)
        return {std::nullopt, "Authorization is not of the form ZORV-2:<access id>:<signature>"};
    size_t secondColon = authorization->find(':', prefix.size());
    if (secondColon == std::string::npos || secondColon == prefix.size())
        return {std::nullopt, "Authorization is not of the form ZORV-2:<access id>:<signature>"};
    std::string accessId = authorization->substr(prefix.size(), secondColon - prefix.size());
    std::string hash = authorization->substr(secondColon + 1);
    if (!isLowerHex(lower(hash), 40))
        return {std::nullopt, "the signature is not 40 hex digits"};
    auto signer = lookup(accessId);
    if (!signer)
        return {std::nullopt, "unknown access id"};
    std::string failure = checkSignedParts(request, signer->keyPair.secretKey, hash, now);
    if (!failure.empty())
        return {std::nullopt, failure};
    return {signer, {}};
}

SignatureVerdict checkHttpDnsSignature(const HttpRequest& request, const KeyPair& keyPair, std::time_t now)
{
    const std::string* authorization = request.header("Authorization");
    if (!authorization)
        return {std::nullopt, "missing Authorization"};
    size_t colon = authorization->find(':');
    if (colon == std::string::npos)
        return {std::nullopt, "Authorization is not of the form <access id>:<signature>"};
    std::string accessId = authorization->substr(0, colon);
    std::string hash = authorization->substr(colon + 1);
    if (keyPair.accessId.empty() || accessId != keyPair.accessId)
        return {std::nullopt, "unknown access id"};
    if (!isLowerHex(lower(hash), 40))
        return {std::nullopt, "the signature is not 40 hex digits"};
    std::string failure = checkSignedParts(request, keyPair.secretKey, hash, now);
    if (!failure.empty())
        return {std::nullopt, failure};
    return {Signer{SignerKind::HttpDns, keyPair, {}}, {}};
}

} // namespace emulator
