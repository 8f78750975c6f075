#pragma once
// What the emulated address services hand out: the HTTP-DNS answer per host name and the downloadable
// address list. Tests change both through the control interface.

#include <QJsonObject>

#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace emulator {

struct DnsAnswer {
    std::string ip; // one or more addresses (or proxy endpoints) joined by ";"
    int ttl = 600;  // seconds
};

class DnsDirectory {
public:
    // `answers`: host name -> {"ip": text, "ttl": seconds}; `ipList`: the list file, served as it is.
    void load(const QJsonObject& answers, const QJsonObject& ipList);

    void setAnswer(const std::string& host, const DnsAnswer& answer);
    std::optional<DnsAnswer> answer(const std::string& host) const;

    void setIpList(const QJsonObject& ipList);
    QJsonObject ipList() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, DnsAnswer> answers_;
    QJsonObject ipList_;
};

} // namespace emulator
