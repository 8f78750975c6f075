// The address services: HTTP-DNS, which answers a host's addresses enciphered for the client, and the
// downloadable address list.

#include "core/crypto.h"
#include "core/replies.h"
#include "core/router.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace emulator {

namespace {

// The answer travels AES-256-CBC enciphered under a fresh key whose first half is also the IV; the key travels
// RSA-wrapped (PKCS#1 v1.5) for the client's private key.
HttpResponse httpDnsQuery(Call& call)
{
    std::string body = call.request.body;
    if (body.rfind("domain=", 0) != 0 || body.size() == 7)
        return errorReply(400, "InvalidArgument", "the body is domain=<host>");
    std::string host = percentDecode(body.substr(7), true);
    DnsAnswer answer = call.services.dns.answer(host).value_or(DnsAnswer{"", 0});
    QJsonArray list{QJsonObject{{"ip", qs(answer.ip)}, {"ttl", answer.ttl}}};
    std::string plain = QJsonDocument(list).toJson(QJsonDocument::Compact).toStdString();

    std::string key = randomBytes(32);
    std::string cipher = aes256CbcEncrypt(plain, key, key.substr(0, 16));
    std::string wrapped = call.services.httpDnsKey.encryptPkcs1(key);

    return jsonReply(QJsonObject{
        {"result", "ok"},
        {"data", QJsonObject{{"sign", qs(base64Encode(wrapped))}, {"list", qs(base64Encode(cipher))}}},
    });
}

HttpResponse addressList(Call& call)
{
    return jsonReply(call.services.dns.ipList());
}

void registerAddressEndpoints(Router& router)
{
    router.add("httpDns", "POST", "/httpdns/v1", Signing::HttpDns, httpDnsQuery);
    router.add("ipList", "GET", "/account/iplist.json", Signing::None, addressList);
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerAddressEndpoints);

} // namespace emulator
