// The JSON accessors over arbitrary text: every getter of JsonQtValue and every get, to and opt reader, on
// every value of the document, under members that exist and members that do not.

#include "fuzzsupport.h"
#include "jsonerrors.h"

#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"

#include <string>
#include <typeinfo>
#include <vector>

namespace {

// Nothing depends on the name being absent: a document that does hold this member simply has it
// looked up like the others.
const char* const MISSING = "no such member";

// Runs one accessor; only the expected errors may come out of it.
template <typename Call> void guarded(Call call)
{
    // Catching by const reference keeps the dynamic type, which the check needs for its
    // dynamic_cast and typeid comparison; a copy into std::exception would lose both type and
    // text.
    try {
        call();
    } catch (const std::exception& error) {
        if (!fuzz::isExpectedJsonError(error)) {
            std::fprintf(stderr, "unexpected %s: %s\n", typeid(error).name(), error.what());
            std::abort();
        }
    }
}

void readMember(const JsonQtValue& value, const char* key)
{
    // Each reader has a guard of its own, because a throw ends the lambda it happens in: if
    // getBool rejects a string member, getString still runs on it.
    guarded([&] { nubokit::get(value, key); });
    guarded([&] { nubokit::opt(value, key); });
    guarded([&] { nubokit::getBool(value, key); });
    guarded([&] { nubokit::getString(value, key); });
    guarded([&] { nubokit::getInt64(value, key); });
    guarded([&] { nubokit::getInt(value, key); });
    guarded([&] { nubokit::getDouble(value, key); });
    guarded([&] { nubokit::getArray(value, key); });
    guarded([&] {
        std::vector<std::string> out;
        nubokit::getStrArray(value, key, out);
    });
    guarded([&] { nubokit::optString(value, key); });
    guarded([&] { nubokit::optBool(value, key); });
    guarded([&] { nubokit::optInt64(value, key); });
    guarded([&] { nubokit::optInt(value, key); });
    guarded([&] { nubokit::optDouble(value, key); });
    guarded([&] {
        std::vector<std::string> out;
        nubokit::optStrArray(value, key, out);
    });
    guarded([&] {
        std::vector<long long> out;
        nubokit::optInt64Array(value, key, out);
    });
    guarded([&] { value.hasKey(key); });
    guarded([&] { value.value(key); });
}

void readValue(const JsonQtValue& value, int depth)
{
    // These calls share one guard, so the first that throws skips those after it for this value; a
    // call added here that may throw can hide the ones below it.
    guarded([&] {
        value.type();
        value.isInt();
        value.isUInt();
        value.isInt64();
        value.isUInt64();
        value.isDouble();
        value.toBool(false);
        value.toDouble(0);
        value.toInt(0);
        value.toUInt(0);
        value.toInt64(0);
        value.toUInt64(0);
        value.toString(std::string());
        value.memberSize();
        value.size();
        value.serialize();
    });
    guarded([&] { nubokit::getBool(value); });
    guarded([&] { nubokit::getInt64(value); });
    guarded([&] { nubokit::getInt(value); });
    guarded([&] { nubokit::getDouble(value); });
    guarded([&] {
        nubokit::toBool(value, false);
        nubokit::toInt64(value, 0);
        nubokit::toInt(value, 0);
        nubokit::toDouble(value, 0);
        nubokit::toString(value);
    });
    guarded([&] { nubokit::get(value, nullptr); });
    readMember(value, MISSING);
    guarded([&] { JsonQtValue copy(value, nullptr); });

    // Deep documents are walked only near the top: their values were already read on the way down.
    if (depth > 32) {
        // The root is depth 0, so values down to depth 33 are read and nothing below them. This
        // also bounds the recursion and the repeated serialize() of nested values.
        return;
    }
    if (value.isObject()) {
        for (auto it = value.memberBegin(), end = value.memberEnd(); it != end; ++it) {
            // The named string keeps the characters alive while c_str() is in use. The readers
            // take a C string, so a key with a NUL byte is looked up only by the part before it.
            const std::string key = it.key();
            readMember(value, key.c_str());
            readValue(it.value(), depth + 1);
        }
    } else if (value.isArray()) {
        for (auto it = value.begin(), end = value.end(); it != end; ++it) {
            readValue(*it, depth + 1);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::quietQtLogging();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    JsonQtDoc doc;
    // The explicit length keeps NUL bytes inside the text. An expected parse error is swallowed
    // here, and the walk then starts from doc in whatever state parse left it.
    guarded([&] { doc.parse(std::string(reinterpret_cast<const char*>(data), size)); });
    guarded([&] { doc.isEmpty(); });
    readValue(doc, 0);
    return 0;
}
