/*
 * Builds the JSON settings that tell a client where the emulated services listen and which keys to
 * use. It reads ports, key pairs and the HTTP-DNS key from Services, so it must run after all of
 * these are set. Ordinary services are collected by walking the role table, while the special ones
 * are placed by hand under their own settings.
 */
#include "core/deployment.h"

#include "core/replies.h"
#include "core/roles.h"

#include <QJsonArray>

namespace emulator {

namespace {

QJsonObject keyPairJson(const KeyPair& pair)
{
    return QJsonObject{{"accessId", qs(pair.accessId)}, {"secretKey", qs(pair.secretKey)}};
}

// Roles whose addresses the client learns from other settings or from the service's answers.
bool isServerRole(const RoleSpec& role)
{
    // A role added to the role table lands under "servers" unless its name is listed here.
    for (const char* other : {"httpDns", "ipList", "provider", "membershipWeb", "sx3", "qiniu", "qiniuUp", "s3", "jv",
                              "proxy", "statistics", "statisticsTls"})
        if (role.name == other)
            return false;
    return true;
}

} // namespace

// Only builds the object; the caller writes it to disk. The result contains secret keys and a
// private key, so that file needs narrow permissions.
QJsonObject deploymentJson(const Services& services, const std::string& caFile)
{
    QJsonObject servers;
    for (const auto& role : roleSpecs())
        if (isServerRole(role))
            servers[qs(role.name)] = qs(services.roleUrl(role.name));

    // Bare host names without scheme or port. findRole's result is dereferenced unchecked, so
    // these roles must stay in the role table.
    QJsonObject managedHosts{
        {"account", qs(findRole("account")->host)},
        {"kwel", qs(findRole("kwel")->host)},
        {"proxy", "proxy.kwel.localhost"},
    };

    QJsonArray fallbackIps;
    for (const auto& address : fallbackAddresses())
        fallbackIps.append(qs(address));

    // Extends the key pair object with the address and the private key, so "httpDns" holds four
    // members in all.
    QJsonObject httpDns = keyPairJson(services.httpDnsKeyPair);
    httpDns["url"] = qs(services.roleUrl("httpDns"));
    httpDns["privateKey"] = qs(services.httpDnsKey.privateKeyPkcs1Pem());

    return QJsonObject{
        {"servers", servers},
        {"managedHosts", managedHosts},
        {"appKeyPair", keyPairJson(services.appKeyPair)},
        {"vasKeyPair", keyPairJson(services.vasKeyPair)},
        {"httpDns", httpDns},
        {"ipListUrl", qs(services.roleUrl("ipList"))},
        {"fallbackIps", fallbackIps},
        {"fallbackProxies", proxyEndpoints(services)},
        {"s3Endpoint", qs(findRole("s3")->host + ":" + std::to_string(services.ports.at("s3")))},
        {"addressListTimeoutSeconds", 15},
        {"caFile", qs(caFile)},
        {"cookieDomain", ".kwel.localhost"},
        {"webOrigins",
         QJsonArray{qs(services.roleUrl("kwel")), qs(services.roleUrl("account")), qs(services.roleUrl("drive")),
                    qs(services.roleUrl("membershipWeb"))}},
        {"statistics", services.statistics.deploymentJson(services.roleUrl("statisticsTls"))},
        {"app",
         QJsonObject{
             {"accountWeb", qs(services.roleUrl("account"))},
             {"driveHome", qs(services.roleUrl("drive") + "/")},
             {"membershipWeb", qs(services.roleUrl("membershipWeb"))},
             {"feedbackMail", "feedback@kwel.localhost"},
             {"qrAccessId", "804391527"},
             {"preferenceKey", "q7Lr2VxN9cTw4hZp8mKd3sYbF"},
         }},
    };
}

// Pairs each fallback address with the proxy's one port: two addresses and port 4000 would give
// two entries ending in ":4000". The at() call throws std::out_of_range if the proxy's port has
// not been recorded yet.
QJsonArray proxyEndpoints(const Services& services)
{
    QJsonArray endpoints;
    for (const auto& address : fallbackAddresses())
        endpoints.append(qs(address + ":" + std::to_string(services.ports.at("proxy"))));
    return endpoints;
}

} // namespace emulator
