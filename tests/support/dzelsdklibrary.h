#ifndef TESTS_SUPPORT_DZELSDKLIBRARY_H
#define TESTS_SUPPORT_DZELSDKLIBRARY_H

#include "dzelsdk_functions.h"

#include <QLibrary>
#include <QString>

namespace testsupport {

// libdzelsdk.so loaded by path, as a host loads it, with its eight entry points bound through the table beside
// its C header. A library that does not load, or lacks an entry point, leaves error() set and the missing
// pointers null.
class DzelsdkLibrary : public DcFunctions {
public:
    explicit DzelsdkLibrary(const QString& path = QStringLiteral(OSTREL_DZELSDK_LIBRARY_PATH));
    // Unloads the library.
    ~DzelsdkLibrary();
    DzelsdkLibrary(const DzelsdkLibrary&) = delete;
    DzelsdkLibrary& operator=(const DzelsdkLibrary&) = delete;

    // Empty when every entry point is bound.
    QString error() const { return m_error; }

private:
    QLibrary m_library;
    QString m_error;
};

// A QString's UTF-16 as the library takes texts; valid while `text` lives unchanged.
inline const char16_t* utf16(const QString& text)
{
    return reinterpret_cast<const char16_t*>(text.utf16());
}

} // namespace testsupport

#endif
