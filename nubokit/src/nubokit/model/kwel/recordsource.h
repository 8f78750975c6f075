#ifndef NUBOKIT_MODEL_KWEL_RECORDSOURCE_H
#define NUBOKIT_MODEL_KWEL_RECORDSOURCE_H

// Steps that many record readers share. Include from record sources only; the record headers stay free of
// JSON headers.

#include "exception/nuboexception.h"
#include "json/jsonqtdoc.h"

#include <exception>
#include <string>

namespace nubokit {

// The wrapper member `key` of `value` when it is present and not JSON null, else `value` itself, so that
// one reader serves a wrapped reply, a list element and a nested object. Throws "must be json object or
// null!" when `value` is neither an object nor null.
JsonQtValue memberOrSelf(const JsonQtValue& value, const char* key);

// Parses JSON text that a record keeps and reads it with `read` (a record's static reader). The text is
// parsed again on every call. Text that does not parse leaves a null root, which the reader then
// rejects. Every failure on the way reaches the caller as a NuboException with the same message and
// code 0, whatever its original type.
template <typename Read> auto readKeptJson(const std::string& text, Read read) -> decltype(read(JsonQtValue()))
{
    try {
        JsonQtDoc document;
        document.parse(text);
        return read(document);
    } catch (const std::exception& error) {
        throw NuboException(error.what());
    }
}

} // namespace nubokit

#endif
