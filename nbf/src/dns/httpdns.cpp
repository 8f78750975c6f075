/*
 * Obtains a host's addresses or proxy endpoints through a signed HTTP query and caches the answer
 * in one file per host. The create calls try the file first and query when it gives no usable
 * entry. A reply is decrypted, parsed as JSON, split into entries and written back to the file.
 * The file holds an absolute expiry time while the lists take the seconds left, so the reading and
 * writing conversions must stay in step. The functions keep no mutable state in memory: results
 * travel through the out parameters.
 */
#include "dns/httpdns.h"

#include "dns/iplist.h"
#include "dns/ipaddress.h"
#include "dns/proxylist.h"
#include "http/request.h"
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "utils/base64.h"
#include "utils/codec.h"
#include "utils/fileutil.h"
#include "utils/nbflog.h"
#include "utils/sha1.h"
#include "utils/stringutil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <climits>
#include <ctime>
#include <iterator>
#include <memory>

namespace {

// The RSA padding of the key unwrap: PKCS#1 v1.5.
const int padding = RSA_PKCS1_PADDING;

const char* const FORM_CONTENT_TYPE = "application/x-www-form-urlencoded";

long long nowSeconds()
{
    return static_cast<long long>(std::time(nullptr));
}

// The hash input order differs from the argument order, as the service expects.
std::string getSignatureHash(const std::string& secretKey, const std::string& contentType,
                             const std::string& contentMd5, const std::string& date)
{
    // The four parts are joined without separators, so a changed order or an added character gives
    // a different signature.
    const std::string text = secretKey + contentMd5 + contentType + date;
    class SHA1 sha1; // the class, not OpenSSL's function of that name
    sha1.update(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    return nubokit::toHexString(sha1.digest(), sha1.digestSize());
}

std::string getSignature(const std::string& accessId, const std::string& hash)
{
    return accessId + ":" + hash;
}

// Every byte, trailing zero bytes included: a wrapped key or a ciphertext may end in one.
std::string decodeExactly(const std::string& text)
{
    // The padding signs are taken off first because the output size is worked out from the data
    // characters alone: "QUI=" has n = 3 and decodes to the two bytes "AB". The buffer is then cut
    // to the count the decoder reports.
    size_t n = text.size();
    while (n > 0 && text[n - 1] == '=') {
        --n;
    }
    std::string out(nubokit::calcDecodedSize(n), '\0');
    out.resize(nubokit::decodeBytes(text.data(), n, out));
    return out;
}

// These deleters let unique_ptr release the OpenSSL objects on the early returns as well as on
// success.
struct BioDeleter {
    void operator()(BIO* bio) const { BIO_free(bio); }
};
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct KeyContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
struct CipherContextDeleter {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

std::unique_ptr<EVP_PKEY, KeyDeleter> createRSA(const std::string& pem)
{
    // The BIO reads the text in place, so `pem` must outlive it. The length -1 makes OpenSSL
    // measure the text up to its zero byte.
    std::unique_ptr<BIO, BioDeleter> bio(BIO_new_mem_buf(pem.c_str(), -1));
    if (!bio) {
        qCDebug(lcNbf) << "HTTP-DNS: the private key cannot be read";
        return nullptr;
    }
    // No pass phrase: a callback that gives none, so OpenSSL never prompts on a terminal.
    pem_password_cb* const noPassPhrase = [](char*, int, int, void*) { return 0; };
    std::unique_ptr<EVP_PKEY, KeyDeleter> key(PEM_read_bio_PrivateKey(bio.get(), nullptr, noPassPhrase, nullptr));
    if (!key) {
        qCDebug(lcNbf) << "HTTP-DNS: the private key is not a PEM private key";
    }
    return key;
}

// The RSA private-key decryption (its historic name notwithstanding). The number of bytes produced, or
// -1.
int public_decrypt(const unsigned char* data, size_t length, const std::string& pem, std::string& out)
{
    const std::unique_ptr<EVP_PKEY, KeyDeleter> key = createRSA(pem);
    if (!key) {
        return -1;
    }
    std::unique_ptr<EVP_PKEY_CTX, KeyContextDeleter> context(EVP_PKEY_CTX_new(key.get(), nullptr));
    size_t size = 0;
    // The EVP_PKEY_decrypt call with a null output only reports the largest possible size; nothing
    // is decrypted yet. Initialisation and the padding choice have to come before it.
    if (!context || EVP_PKEY_decrypt_init(context.get()) <= 0 ||
        EVP_PKEY_CTX_set_rsa_padding(context.get(), padding) <= 0 ||
        EVP_PKEY_decrypt(context.get(), nullptr, &size, data, length) <= 0) {
        return -1;
    }
    out.assign(size, '\0');
    // `size` goes in as the room available and comes out as the true length. With a 2048-bit key
    // the buffer has 256 bytes, and a wrapped 32-byte key leaves 32 after the resize. On failure
    // `out` keeps its full-size buffer, so a caller must test the result before using it.
    if (EVP_PKEY_decrypt(context.get(), reinterpret_cast<unsigned char*>(&out[0]), &size, data, length) <= 0) {
        return -1;
    }
    out.resize(size);
    return static_cast<int>(size);
}

bool rsa_decrypt(const std::string& data, std::string& out)
{
    return public_decrypt(reinterpret_cast<const unsigned char*>(data.data()), data.size(),
                          HttpDns::PRIVATE_KEY.value(), out) != -1;
}

// The first element of `array` that is an object; false when there is none.
bool firstObject(const JsonQtValue& array, JsonQtValue& object)
{
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        JsonQtValue element = *it;
        // Elements of other types are skipped: in [1, {...}] the second element is taken. Without
        // a match `object` is left as it was.
        if (element.isObject()) {
            object = std::move(element);
            return true;
        }
    }
    return false;
}

int clampToInt(long long value)
{
    // Limits the value instead of letting the cast wrap, which could turn a very distant expiry
    // into a negative lifetime.
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : static_cast<int>(value);
}

} // namespace

const DeploymentSetting<std::string> HttpDns::SERVICE_URL(&Deployment::httpDnsUrl);
const DeploymentSetting<std::string> HttpDns::ACCESS_ID(&Deployment::httpDnsAccessId);
const DeploymentSetting<std::string> HttpDns::SECRET_KEY(&Deployment::httpDnsSecretKey);
const DeploymentSetting<std::string> HttpDns::PRIVATE_KEY(&Deployment::httpDnsPrivateKey);

IPList* HttpDns::createIPList(const std::string& host, const std::string& folder)
{
    std::vector<std::string> ips;
    int ttl = 0;
    // A successful read only means that the file is well-formed and still valid. Its entries are
    // stored unfiltered, so they are checked here, and a file without any IPv4 address leads on to
    // the query.
    if (readHttpDns(host, ips, ttl, folder)) {
        nubokit::keepIpv4Addresses(ips);
        if (!ips.empty()) {
            return new IPList(host, ips, ttl);
        }
    }
    // The query appends to the vector, so it has to start empty.
    ips.clear();
    if (httpDnsApi(host, ips, ttl, folder)) {
        nubokit::keepIpv4Addresses(ips);
        if (!ips.empty()) {
            return new IPList(host, ips, ttl);
        }
    }
    return nullptr;
}

ProxyList* HttpDns::createProxyList(const std::string& folder)
{
    const std::string host = ProxyList::PROXY_DOMAIN.value();
    // With no proxy host there is nothing to ask for, and the cache path would be the bare folder.
    if (host.empty()) {
        return nullptr;
    }
    std::vector<std::string> proxies;
    int ttl = 0;
    // The steps match those for plain hosts, but the filter wants a port too: an address alone is
    // dropped, and if nothing else remains the query runs.
    if (readHttpDns(host, proxies, ttl, folder)) {
        nubokit::keepIpv4Endpoints(proxies);
        if (!proxies.empty()) {
            return new ProxyList(proxies, ttl);
        }
    }
    proxies.clear();
    if (httpDnsApi(host, proxies, ttl, folder)) {
        nubokit::keepIpv4Endpoints(proxies);
        if (!proxies.empty()) {
            return new ProxyList(proxies, ttl);
        }
    }
    return nullptr;
}

bool HttpDns::readHttpDns(const std::string& host, std::vector<std::string>& ips, int& ttl, const std::string& folder)
{
    std::string path;
    getCachePath(folder, host, path);
    std::string text;
    if (!nubokit::travelFileContent(path, nubokit::strVisitor, &text)) {
        return false;
    }
    JsonQtDoc doc;
    doc.parse(text);
    if (!doc.isArray()) {
        return false;
    }
    JsonQtValue entry;
    if (!firstObject(doc, entry)) {
        return false;
    }
    // In the file "ttl" is the Unix time at which the entry expires, not a duration as in the
    // service's reply.
    const long long expiry = nubokit::str2Int64(nubokit::optString(entry, "ttl"));
    const long long now = nowSeconds();
    // An entry that expires in the current second is already too old, so the lifetime computed
    // below is at least 1.
    if (expiry <= now) {
        return false;
    }
    // With an expiry of 5000 and a clock at 4400 the list gets 600 seconds, so reading the file
    // never extends the life of the original answer.
    ttl = clampToInt(expiry - now);
    nubokit::split(nubokit::optString(entry, "ip"), ';', std::back_inserter(ips));
    return true;
}

bool HttpDns::httpDnsApi(const std::string& host, std::vector<std::string>& ips, int& ttl, const std::string& folder)
{
    const std::string body = "domain=" + host;
    const std::string contentMd5 = nubokit::getMd5(body);
    const std::string date = nubokit::makeGMTNow();
    // The MD5 and the date are computed once and used for both the hash and the headers. A second
    // clock reading could fall in the next second, and the signature would no longer match the
    // Date header.
    const std::string hash = getSignatureHash(SECRET_KEY.value(), FORM_CONTENT_TYPE, contentMd5, date);
    const std::string authorization = getSignature(ACCESS_ID.value(), hash);
    std::string replyText;
    try {
        Request request("");
        request.url(SERVICE_URL.value());
        request.setTimeOut(Deployment::addressListTimeoutSeconds());
        request.setBodyLimit(nubokit::ADDRESS_REPLY_LIMIT);
        request.addHeader("Content-Type", FORM_CONTENT_TYPE)
            .addHeader("Date", date)
            .addHeader("Authorization", authorization)
            .addHeader("Content-MD5", contentMd5);
        request.post(RequestBody(FORM_CONTENT_TYPE, body, RequestBody::BODY_TYPE_DATA));
        // The access id stays readable in the dump; the key and the hash it made do not.
        request.addSecretValue(SECRET_KEY.value()).addSecretValue(hash);
        const Response response = request.execute();
        if (!response.isSuccessful()) {
            return false;
        }
        replyText = response.bodyString();
    } catch (...) {
        return false;
    }
    std::string ipText;
    if (!readReply(replyText, ipText, ttl)) {
        return false;
    }
    nubokit::split(ipText, ';', std::back_inserter(ips));
    // An answer without entries is not cached, so the next build asks again. The write's result is
    // ignored because the entries are already in hand; a failed write costs only a later query.
    // With a ttl of 0 the file counts as expired at the next read.
    if (!ips.empty()) {
        writeHttpDns(host, ipText, ttl, folder);
    }
    return true;
}

bool HttpDns::readReply(const std::string& replyText, std::string& ipText, int& ttl)
{
    JsonQtDoc reply;
    reply.parse(replyText);
    // The outer reply is readable JSON, {"data": {"list": ..., "sign": ...}}. The decrypted text
    // is a second JSON document, an array such as [{"ip": "a;b", "ttl": "600"}], of which the
    // first object is used.
    const JsonQtValue data = nubokit::opt(reply, "data");
    const std::string list = nubokit::optString(data, "list");
    const std::string sign = nubokit::optString(data, "sign");
    std::string plain;
    if (!decryptHttpDns(list, sign, plain)) {
        return false;
    }
    JsonQtDoc answer;
    answer.parse(plain);
    if (!answer.isArray()) {
        return false;
    }
    JsonQtValue entry;
    if (!firstObject(answer, entry)) {
        return false;
    }
    ipText = nubokit::optString(entry, "ip");
    ttl = nubokit::str2Int(nubokit::optString(entry, "ttl"));
    return true;
}

bool HttpDns::writeHttpDns(const std::string& host, const std::string& ipText, int ttl, const std::string& folder)
{
    std::string path;
    getCachePath(folder, host, path);
    // Widened before the addition, so a large ttl cannot overflow int. A ttl of 600 at time 4400
    // is stored as 5000, written as a string because the reader fetches it as text.
    const long long expiry = static_cast<long long>(ttl) + nowSeconds();
    // Written by a JSON writer, never spliced from the reply's text, and replaced whole: a reader never sees
    // half a file.
    const QJsonObject entry{{"ip", QString::fromStdString(ipText)},
                            {"domain", QString::fromStdString(host)},
                            {"ttl", QString::number(expiry)}};
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(QJsonDocument(QJsonArray{entry}).toJson(QJsonDocument::Compact));
    // QSaveFile writes to a temporary file, and commit puts it in place of the old one. If a write
    // failed before, commit returns false and the old file stays.
    return file.commit();
}

bool HttpDns::getCachePath(const std::string& folder, const std::string& host, std::string& path)
{
    // No separator is inserted, so the folder must already end with one; otherwise its last name
    // and the host would merge into one file name.
    path = folder + host;
    return true;
}

bool HttpDns::decryptHttpDns(const std::string& list, const std::string& sign, std::string& out)
{
    const std::string ciphertext = decodeExactly(list);
    const std::string wrappedKey = decodeExactly(sign);
    std::string unwrapped;
    if (!rsa_decrypt(wrappedKey, unwrapped)) {
        qCDebug(lcNbf) << "HTTP-DNS: the answer's key cannot be decrypted";
        return false;
    }
    // A shorter key is completed with zero bytes; the first half of the key is also the IV.
    unsigned char key[32] = {0};
    // Bytes beyond the 32nd are dropped, so a longer unwrapped key cannot overrun the array.
    std::copy_n(unwrapped.begin(), std::min<size_t>(unwrapped.size(), sizeof key), key);
    unsigned char iv[16];
    std::copy_n(key, sizeof iv, iv);

    const size_t n = ciphertext.size();
    // CBC works on whole 16-byte blocks, so a ragged tail is left out: for n = 50 only 48 bytes
    // are decrypted. The last two bytes of `plain` stay zero, and the padding step then finds a
    // count of 0 and drops nothing.
    const size_t whole = n / 16 * 16;
    // Sized from the input, with a zero byte behind it so the text always ends inside.
    std::string plain(n + 1, '\0');
    if (whole > 0) {
        std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
        int produced = 0;
        // With padding on, OpenSSL would hold back the last block for a final call that is not
        // made here. With it off, the update delivers all the blocks and the padding is removed by
        // hand below.
        if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key, iv) != 1 ||
            EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
            EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(&plain[0]), &produced,
                              reinterpret_cast<const unsigned char*>(ciphertext.data()),
                              static_cast<int>(whole)) != 1) {
            return false;
        }
    }
    if (n > 0) {
        // The peer's padding rule: the last byte, when at most 16, counts the bytes to drop; they are not
        // checked against each other.
        const size_t pad = static_cast<unsigned char>(plain[n - 1]);
        // For n = 32 and a last byte of 5, bytes 27 to 31 are zeroed and the text ends at 27. A
        // last byte of 65 is above 16, so it is kept as text. The test against n keeps the start
        // of the range inside the buffer.
        if (pad <= 16 && pad <= n) {
            std::fill(plain.begin() + static_cast<long>(n - pad), plain.begin() + static_cast<long>(n), '\0');
        }
    }
    // Going through c_str() ends the text at the first zero byte, which is how the zeroed padding
    // disappears. `out` is appended to, so the caller passes it empty.
    out.append(plain.c_str());
    return true;
}

bool HttpDns::isContainsLocalAccessId(const std::string& text)
{
    return text.find(ACCESS_ID.value()) != std::string::npos;
}
