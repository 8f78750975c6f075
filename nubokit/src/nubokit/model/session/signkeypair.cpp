/*
 * Signs an outgoing request and adds the headers that describe the application and device. sign
 * takes the MD5 from getContentMd5, has getSignature build the authorization text around the hash
 * of getSignatureHash, and then sends the same content type, MD5 and date that were hashed. The
 * application's values come from the shared NuboConfig context. Two static helpers work on
 * finished signature texts: one recognizes them, the other masks them for display.
 */
#include "nubokit/model/session/signkeypair.h"

#include <algorithm>
#include <cctype>

#include "http/request.h"
#include "http/requestbody.h"
#include "nubokit/api/sign/headervalue.h"
#include "nubokit/inubocontext.h"
#include "nubokit/nuboconfig.h"
#include "nubokit/nuboconstants.h"
#include "utils/codec.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

namespace nubokit {

namespace {

// Used both to build the signature and to find it in a text, so the two sides stay in step.
const std::string ZORV_SIGN_PREFIX = "ZORV-";

std::string orEmpty(const char* text)
{
    return text ? std::string(text) : std::string();
}

// Context values come from the application: one holding a line break would add header lines of its own.
void addHeader(Request& request, const char* name, const std::string& value)
{
    // The check comes first, so a rejected value never reaches the request.
    checkHeaderValue(name, value);
    request.addHeader(name, value);
}

std::string lowerCase(std::string text)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127. One character gives one character, so positions
    // found in the result also fit the original text.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

SignKeyPair::SignKeyPair(const std::string& accessId, const std::string& secretKey)
    : accessId(accessId), secretKey(secretKey)
{}

void SignKeyPair::sign(Request& request, const RequestBody& body, const std::string& uri) const
{
    const std::string contentType = body.contentType();
    const std::string contentMd5 = getContentMd5(body, uri);
    // Made once: every attempt of this request sends the same Date and signature.
    const std::string date = makeGMTNow();
    // Covers exactly the three texts sent as headers below. Changing one of them after this point
    // would make the headers disagree with the hash.
    const std::string signature = getSignature(contentType, contentMd5, date);
    // The key and the hash it makes are secrets of the call; the access id between them stays readable.
    request.addSecretValue(secretKey);
    // An empty signature means that the access id or the secret key is empty. There is then no
    // hash to register, and the Authorization header is left out below.
    if (!signature.empty()) {
        request.addSecretValue(getSignatureHash(contentType, contentMd5, date));
    }

    if (!contentType.empty()) {
        addHeader(request, API_KEY_CONTENT_TYPE, contentType);
    }
    addHeader(request, API_KEY_CONTENT_MD5, contentMd5);
    addHeader(request, API_KEY_DATE, date);
    if (!signature.empty()) {
        addHeader(request, API_KEY_AUTHORIZATION, signature);
    }

    // Held until the last header is added: the context's texts stay valid only while it lives.
    const std::shared_ptr<INuboContext> context = NuboConfig::instance()->getContext();
    // From here to the client version, a null text leaves its header out. The device, language and
    // platform headers further down are added even for null, with an empty value.
    const char* appVersion = context->getAppVersion();
    if (appVersion) {
        addHeader(request, API_KEY_X_SDK_VER, std::string("PC-") + appVersion);
    }
    const char* appName = context->getAppName();
    if (appName) {
        addHeader(request, API_KEY_X_APP_NAME, appName);
    }
    if (appVersion) {
        addHeader(request, API_KEY_X_APP_VERSION, appVersion);
    }
    const char* appChannel = context->getAppChannel();
    if (appChannel) {
        addHeader(request, API_KEY_X_APP_CHANNEL, appChannel);
    }
    const char* clientVersion = context->getXClientVer();
    if (clientVersion) {
        addHeader(request, API_KEY_X_CLIENT_VER, clientVersion);
    }
    // An empty value leaves a line that the transport does not send.
    addHeader(request, API_KEY_DEVICE_ID, orEmpty(context->getDeviceId()));
    addHeader(request, API_KEY_DEVICE_NAME, orEmpty(context->getDeviceName()));
    addHeader(request, API_KEY_DEVICE_TYPE, orEmpty(context->getDeviceType()));
    const std::string language = orEmpty(context->getPlatformLanguage());
    const std::string platform = orEmpty(context->getPlatform());
    addHeader(request, API_KEY_ACCEPT_LANG, language);
    addHeader(request, API_KEY_X_PLATFORM, platform);
    addHeader(request, API_KEY_X_PLATFORM_LANG, language);

    const std::string version = orEmpty(appVersion);
    // With version "1.2", platform "win", language "en" and id "u1" this gives "kwel/1.2
    // (win;U;en) Version/1.2 App/u1". Null texts leave gaps but keep the punctuation.
    const std::string userAgent = "kwel/" + version + " (" + platform + ";" + "U;" + language + ") " + "Version/" +
        version + " " + "App/" + orEmpty(context->getAppPlatformUId());
    addHeader(request, API_KEY_USER_AGENT, userAgent);

    const char* zarovo = context->getZarovoCookie();
    if (zarovo) {
        // Checks the bare value, before the cookie name and the equals sign are put in front of
        // it.
        checkCookieText("cookie value of zarovo", zarovo);
        addHeader(request, API_KEY_ZAROVO_COOKIE, std::string("zarovo=") + zarovo);
    }
}

std::string SignKeyPair::getContentMd5(const RequestBody& body, const std::string& uri) const
{
    // Without content, whether a null pointer or a size of 0, the MD5 is taken from `uri` instead,
    // so the header and the signature still depend on the request.
    if (body.content() != nullptr && body.contentSize() > 0) {
        return getMd5(reinterpret_cast<const unsigned char*>(body.content()), static_cast<size_t>(body.contentSize()));
    }
    return getMd5(uri);
}

std::string SignKeyPair::getSignature(const std::string& contentType, const std::string& contentMd5,
                                      const std::string& date) const
{
    // Both halves are needed, and the empty result is the signal by which sign sends an unsigned
    // request.
    if (accessId.empty() || secretKey.empty()) {
        return std::string();
    }
    // For the access id "id1" and the hash "ab12" the text is the prefix and version followed by
    // ":id1:ab12". getConfuseSignature relies on these two colons to find the access id.
    return ZORV_SIGN_PREFIX + SZ_SIGNATURE_VERSION + ":" + accessId + ":" +
        getSignatureHash(contentType, contentMd5, date);
}

std::string SignKeyPair::getSignatureHash(const std::string& contentType, const std::string& contentMd5,
                                          const std::string& date) const
{
    // The MD5 comes before the content type, unlike the argument order.
    SHA1 sha1;
    // The parts are hashed as one run of bytes in this order, so reordering the list changes every
    // signature. Pointers keep the strings, the secret key among them, from being copied into the
    // list.
    for (const std::string* part : {&secretKey, &contentMd5, &contentType, &date}) {
        sha1.update(reinterpret_cast<const unsigned char*>(part->data()), part->size());
    }
    return toHexString(sha1.digest(), static_cast<size_t>(sha1.digestSize()));
}

bool SignKeyPair::maybeZorvSigned(const std::string& value)
{
    // Position 0 means that the text must start with the prefix, in upper or lower case; a leading
    // space already fails. What follows the prefix isn't looked at.
    return lowerCase(value).find(lowerCase(ZORV_SIGN_PREFIX)) == 0;
}

// Returns a text of the same length in which at most the access id stays readable between masked
// ends.
std::string SignKeyPair::getConfuseSignature(const std::string& value, const char& mask, bool invalidAccess)
{
    if (value.empty()) {
        return value;
    }
    std::string result = value;
    // Unlike maybeZorvSigned, this accepts the prefix anywhere; whatever stands before it is
    // masked too.
    const size_t prefix = lowerCase(value).find(lowerCase(ZORV_SIGN_PREFIX));
    // A failed search is handed on as npos down to the one test below. Without these conditions,
    // npos + 1 would wrap to 0 and the next search would start again at the beginning of the text.
    const size_t firstColon = prefix == std::string::npos ? std::string::npos : value.find(':', prefix + 1);
    const size_t accessBegin = firstColon == std::string::npos ? std::string::npos : firstColon + 1;
    const size_t secondColon = accessBegin == std::string::npos ? std::string::npos : value.find(':', accessBegin);
    // An access id of ten characters or fewer would be shown in full by the ten-character rule, so
    // the whole text is masked instead; from eleven on, at least one character is hidden.
    if (secondColon == std::string::npos || secondColon <= accessBegin || secondColon - accessBegin <= 10) {
        return std::string(value.size(), mask);
    }
    // Only the access id (or its last ten characters) stays readable.
    const size_t readableFrom = invalidAccess ? accessBegin : secondColon - 10;
    // For "ZORV-1:abcdefghijkl:ff" and the mask 'x', the id begins at 7 and the second colon is at
    // 19, so reading starts at 9 and the result is "xxxxxxxxxcdefghijklxxx". With invalidAccess it
    // starts at 7 and all twelve letters show.
    std::fill(result.begin(), result.begin() + static_cast<std::ptrdiff_t>(readableFrom), mask);
    if (secondColon < value.size() - 1) {
        // Starts at the colon itself, so the separator and the whole hash after it are covered.
        std::fill(result.begin() + static_cast<std::ptrdiff_t>(secondColon), result.end(), mask);
    }
    return result;
}

} // namespace nubokit
