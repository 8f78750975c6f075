#ifndef NUBOKIT_MODEL_KWEL_QRLOGININFO_H
#define NUBOKIT_MODEL_KWEL_QRLOGININFO_H

#include <string>

class JsonQtValue;

namespace nubokit {

// The answer of the QR-code login step: what the service wants done next.
struct QrLoginInfo {
    // Requires the string "action" at the reply root.
    static QrLoginInfo fromJsonObject(const JsonQtValue& reply);

    std::string action;
};

} // namespace nubokit

#endif
