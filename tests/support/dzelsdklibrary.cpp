#include "support/dzelsdklibrary.h"

namespace testsupport {

DzelsdkLibrary::DzelsdkLibrary(const QString& path) : m_library(path)
{
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return;
    }
    bind(init, "dc_Init");
    bind(uninit, "dc_Uninit");
    bind(updateAccountID, "dc_UpdateAccountID");
    bind(createDataHandle, "dc_CreateDataHandle");
    bind(closeDataHandle, "dc_CloseDataHandle");
    bind(addKeyValue, "dc_AddKeyValue");
    bind(sendInfoc, "dc_SendInfoc");
    bind(checkABTestTagExist, "dc_CheckABTestTagExist");
}

DzelsdkLibrary::~DzelsdkLibrary()
{
    m_library.unload();
}

template <typename Function> void DzelsdkLibrary::bind(Function& pointer, const char* name)
{
    pointer = reinterpret_cast<Function>(m_library.resolve(name));
    if (!pointer) {
        m_error += QStringLiteral("%1 is not exported; ").arg(QLatin1String(name));
    }
}

} // namespace testsupport
