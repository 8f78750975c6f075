/*
 * Keeps the HTTP-DNS answers and the address list behind one mutex, so request threads can read
 * while tests change them. Getters return copies, which stay valid after the lock is released.
 */
#include "core/dns_directory.h"

#include "core/user_store.h"

namespace emulator {

void DnsDirectory::load(const QJsonObject& answers, const QJsonObject& ipList)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Hosts from an earlier load do not survive a new one.
    answers_.clear();
    for (auto it = answers.begin(); it != answers.end(); ++it) {
        QJsonObject entry = it.value().toObject();
        answers_[it.key().toStdString()] = DnsAnswer{memberText(entry, "ip"), entry.value("ttl").toInt(600)};
    }
    ipList_ = ipList;
}

void DnsDirectory::setAnswer(const std::string& host, const DnsAnswer& answer)
{
    std::lock_guard<std::mutex> lock(mutex_);
    answers_[host] = answer;
}

std::optional<DnsAnswer> DnsDirectory::answer(const std::string& host) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = answers_.find(host);
    // An unknown host gives nullopt, unlike a known host whose "ip" is empty.
    if (found == answers_.end())
        return std::nullopt;
    return found->second;
}

void DnsDirectory::setIpList(const QJsonObject& ipList)
{
    std::lock_guard<std::mutex> lock(mutex_);
    ipList_ = ipList;
}

QJsonObject DnsDirectory::ipList() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return ipList_;
}

} // namespace emulator
