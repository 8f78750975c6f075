#ifndef NUBOKIT_MODEL_NOTICE_NOTICECONFIG_H
#define NUBOKIT_MODEL_NOTICE_NOTICECONFIG_H

#include <map>
#include <string>

class JsonQtValue;

namespace nubokit {

// The notice settings of one group, as text pairs.
struct NoticeConfig {
    // "result" is required. Every member of the object "values" becomes one entry: its text when it is a
    // JSON string, else the empty text; a "values" that is missing or not an object gives no entries.
    static NoticeConfig fromJsonObject(const JsonQtValue& reply);

    long long result = 0;
    std::map<std::string, std::string> values;
};

} // namespace nubokit

#endif
