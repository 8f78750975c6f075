#ifndef NBF_JSON_JSONUTIL_H
#define NBF_JSON_JSONUTIL_H

// Typed readers of JSON members, used by every record reader:
// - get family: for members the record cannot do without; std::runtime_error with a fixed message when
//   the member is missing, JSON null or of the wrong kind;
// - to family: the get conversion of a value, or a default on any failure;
// - opt family: for optional members; a default instead of any failure.
// Numbers sent as strings of digits and booleans sent as "true"/"false" in any case are accepted.
// Keys are NUL-terminated UTF-8. Pure functions, callable from any thread.

#include "json/jsonqtvalue.h"

#include <string>
#include <vector>

namespace nubokit {

// The member; throws "Null key.", "json object don't has the key!" (missing or JSON null) or
// "must be json object or null!".
JsonQtValue get(const JsonQtValue& v, const char* key);
// The member, or a null value when `v` is not an object or lacks it. `key` must not be null.
JsonQtValue opt(const JsonQtValue& v, const char* key);

bool getBool(const JsonQtValue& v);
bool getBool(const JsonQtValue& v, const char* key);
std::string getString(const JsonQtValue& v, const char* key);
// Booleans give 0/1, numbers are truncated toward zero, strings must be decimal integers without a point.
long long getInt64(const JsonQtValue& v);
long long getInt64(const JsonQtValue& v, const char* key);
// The low 32 bits of getInt64, without a range check.
int getInt(const JsonQtValue& v);
int getInt(const JsonQtValue& v, const char* key);
double getDouble(const JsonQtValue& v);
double getDouble(const JsonQtValue& v, const char* key);
JsonQtValue getArray(const JsonQtValue& v, const char* key);
// Appends to `out` (never cleared); elements before a failing one stay appended.
void getStrArray(const JsonQtValue& v, const char* key, std::vector<std::string>& out);

template <typename T> void getObjArray(const JsonQtValue& v, const char* key, std::vector<T>& out)
{
    const JsonQtValue array = getArray(v, key);
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        out.push_back(T::fromJsonObject(*it));
    }
}

bool toBool(const JsonQtValue& v, bool def);
long long toInt64(const JsonQtValue& v, long long def);
int toInt(const JsonQtValue& v, int def);
double toDouble(const JsonQtValue& v, double def);

// toString of the member; the empty text when missing or for a null key.
std::string optString(const JsonQtValue& v, const char* key);
bool optBool(const JsonQtValue& v, const char* key, bool def = false);
long long optInt64(const JsonQtValue& v, const char* key, long long def = 0);
int optInt(const JsonQtValue& v, const char* key, int def = 0);
double optDouble(const JsonQtValue& v, const char* key, double def = 0.0);
// Appends toString of every element when the member is an array.
void optStrArray(const JsonQtValue& v, const char* key, std::vector<std::string>& out);
// Appends toInt64(element, 0) of every element when the member is an array.
void optInt64Array(const JsonQtValue& v, const char* key, std::vector<long long>& out);

// Appends T::fromJsonObject of every element when the member is an array; an element's failure passes on.
template <typename T> void optObjArray(const JsonQtValue& v, const char* key, std::vector<T>& out)
{
    if (!key) {
        return;
    }
    const JsonQtValue array = opt(v, key);
    for (auto it = array.begin(), end = array.end(); it != end; ++it) {
        out.push_back(T::fromJsonObject(*it));
    }
}

// The text of any value: null empty, a string raw, integral numbers in decimal, other numbers "%f",
// containers as compact JSON.
std::string toString(const JsonQtValue& v);

} // namespace nubokit

#endif
