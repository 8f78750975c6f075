#ifndef NUBOKIT_MODEL_KWEL_FAILINFO_H
#define NUBOKIT_MODEL_KWEL_FAILINFO_H

#include <string>
#include <vector>

class JsonQtValue;

namespace nubokit {

// One item of a batch file operation that the service did not carry out.
struct FailInfo {
    // Reads `value` itself; "result" and "msg" are required.
    static FailInfo fromJsonObject(const JsonQtValue& value);

    std::string fileid;
    std::string result;
    std::string fname;
    std::string msg;
};

} // namespace nubokit

class FailInfos {
public:
    // Appends one item per element of the array "faillist"; a missing, null or non-array "faillist" adds
    // nothing: every item succeeded.
    static void fromJsonObject(const JsonQtValue& reply, std::vector<nubokit::FailInfo>& out);
};

#endif
