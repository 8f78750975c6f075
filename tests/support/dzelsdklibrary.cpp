/*
 * Loads a shared library at construction and resolves each name that bind asks for; names without
 * an export pile up in one error text while binding goes on.
 */
#include "support/dzelsdklibrary.h"

namespace testsupport {

DzelsdkLibrary::DzelsdkLibrary(const QString& path) : m_library(path)
{
    if (!m_library.load()) {
        m_error = m_library.errorString();
        return;
    }
    bind([this](const char* name) {
        const QFunctionPointer function = m_library.resolve(name);
        if (!function) {
            m_error += QStringLiteral("%1 is not exported; ").arg(QLatin1String(name));
        }
        return function;
    });
}

DzelsdkLibrary::~DzelsdkLibrary()
{
    m_library.unload();
}

} // namespace testsupport
