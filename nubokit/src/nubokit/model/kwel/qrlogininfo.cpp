/*
 * Reads the required "action" string of a QR login reply into a record.
 */
#include "nubokit/model/kwel/qrlogininfo.h"

#include "json/jsonutil.h"

namespace nubokit {

QrLoginInfo QrLoginInfo::fromJsonObject(const JsonQtValue& reply)
{
    QrLoginInfo info;
    info.action = getString(reply, "action");
    return info;
}

} // namespace nubokit
