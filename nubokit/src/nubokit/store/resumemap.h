#ifndef NUBOKIT_STORE_RESUMEMAP_H
#define NUBOKIT_STORE_RESUMEMAP_H

// The resume records of a store client's failed uploads, by key (the writers use the file's SHA-1), in
// memory for the life of the process. Any thread; each call holds the map's lock for its one map operation,
// never across a request or a file read, so two uploads of one key are not coordinated: the record that the
// later of them stores is the one that stays.

#include <map>
#include <mutex>
#include <string>

namespace nubokit {

template <typename Record> class ResumeMap {
public:
    // Copies the key's record out; false when there is none.
    bool find(const std::string& key, Record& record) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_records.find(key);
        if (found == m_records.end()) {
            return false;
        }
        record = found->second;
        return true;
    }

    bool contains(const std::string& key) const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_records.count(key) != 0;
    }

    // Inserts or replaces.
    void store(const std::string& key, const Record& record)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_records[key] = record;
    }

    // Removes the key's record, handing it out when `record` is not null; false when there was none.
    bool take(const std::string& key, Record* record = nullptr)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto found = m_records.find(key);
        if (found == m_records.end()) {
            return false;
        }
        if (record) {
            *record = found->second;
        }
        m_records.erase(found);
        return true;
    }

private:
    mutable std::mutex m_mutex;
    std::map<std::string, Record> m_records;
};

} // namespace nubokit

#endif
