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

} // namespace

QJsonObject deploymentJson(const Services& services, const std::string& caFile)
{
    QJsonObject servers;
    for (const auto& role : roleSpecs())
        if (role.name != "httpDns" && role.name != "ipList" && role.name != "provider")
            servers[qs(role.name)] = qs(services.roleUrl(role.name));

    QJsonObject managedHosts{
        {"account", qs(findRole("account")->host)},
        {"kwel", qs(findRole("kwel")->host)},
        {"proxy", "proxy.kwel.localhost"},
    };

    QJsonArray fallbackIps;
    QJsonArray fallbackProxies;
    for (const auto& address : fallbackAddresses()) {
        fallbackIps.append(qs(address));
        // The proxy endpoints keep the client's fixed proxy port; no emulated proxy listens there yet.
        fallbackProxies.append(qs(address + ":37070"));
    }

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
        {"fallbackProxies", fallbackProxies},
        {"addressListTimeoutSeconds", 15},
        {"caFile", qs(caFile)},
        {"cookieDomain", ".kwel.localhost"},
        {"webOrigins",
         QJsonArray{qs(services.roleUrl("kwel")), qs(services.roleUrl("account")), qs(services.roleUrl("drive"))}},
        {"statistics", QJsonObject{{"token", "7c2f90ae61b3d0f4"}}},
        {"app",
         QJsonObject{
             {"accountWeb", qs(services.roleUrl("account"))},
             {"driveHome", qs(services.roleUrl("drive") + "/")},
             {"feedbackMail", "feedback@kwel.localhost"},
             {"qrAccessId", "804391527"},
             {"preferenceKey", "q7Lr2VxN9cTw4hZp8mKd3sYbF"},
         }},
    };
}

} // namespace emulator
