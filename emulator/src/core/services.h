#pragma once
// Everything an endpoint may use: the user store, the keys, the address directory, the request log and the
// fault rules, and where each role listens. One object per emulator; its members guard themselves.

#include "core/dns_directory.h"
#include "core/fault_rules.h"
#include "core/request_log.h"
#include "core/rsa_key.h"
#include "core/signature.h"
#include "core/user_store.h"
#include "store/cloud_files.h"
#include "statistics/statistics_server.h"
#include "store/store_uploads.h"

#include <QJsonObject>

#include <ctime>
#include <map>
#include <optional>
#include <string>

namespace emulator {

struct Services {
    UserStore store;
    DnsDirectory dns;
    RequestLog log;
    FaultRules faults;
    ObjectFiles files; // opened on the state folder before the first request
    CloudFiles cloudFiles{files};
    StoreUploads uploads{files};

    KeyPair appKeyPair;
    KeyPair vasKeyPair;
    KeyPair httpDnsKeyPair;
    RsaKey httpDnsKey;
    StatisticsServer statistics;

    QJsonObject memberPrivileges; // the document service's tier limits, "config" of its reply

    std::map<std::string, int> ports; // role -> port; fixed before the first request

    // The role's URL (scheme, host, port and the role's path), as deployment.json gives it.
    std::string roleUrl(const std::string& role) const;
    std::time_t now() const { return std::time(nullptr); }
    // The key pairs the service signature accepts: the application's, the VAS pair, and every live session's.
    std::optional<Signer> findSigner(const std::string& accessId) const;
};

} // namespace emulator
