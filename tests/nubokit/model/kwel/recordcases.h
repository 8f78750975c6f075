#ifndef TESTS_NUBOKIT_MODEL_KWEL_RECORDCASES_H
#define TESTS_NUBOKIT_MODEL_KWEL_RECORDCASES_H

// Table helpers for the record reader tests: replies are written as JSON text and varied one member at a
// time, and a reader's failure is compared by its exact text.

#include "json/jsonqtdoc.h"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace recordtest {

// `text` parsed into a document; fails the test when it does not parse (top level must be an object or
// an array).
std::unique_ptr<JsonQtDoc> json(const std::string& text);

// `object` (JSON text of an object) with member `key` set to the JSON text `value`, or removed when
// `value` is null. `key` may name a member of a nested object as "outer/inner".
std::string withMember(const std::string& object, const std::string& key, const char* value);

// The text of the std::exception that `parse` throws, or "<no failure>".
std::string failureOf(const std::function<void()>& parse);

// A required key in the order the reader reads it, with a value of the wrong kind and the failure it gives.
struct RequiredKey {
    const char* key;
    const char* wrongValue;
    const char* wrongFailure;
};

// The reader under test, run on one reply.
using Reader = std::function<void(const JsonQtValue&)>;

// Checks that `read` accepts `valid`; that each key in `keys`, missing, null or of the wrong kind,
// makes it fail with the exact text; and, for every two neighbouring keys, that the one read first decides
// the failure when both are bad. `valid` must hold every key.
void expectRequiredKeys(const std::string& valid, const std::vector<RequiredKey>& keys, const Reader& read);

// Checks that `read` still accepts `valid` with each of `keys` removed.
void expectOptionalKeys(const std::string& valid, const std::vector<const char*>& keys, const Reader& read);

// The number of elements a list reader appended to a new list.
using ListReader = std::function<size_t(const JsonQtValue&)>;

// The ListReader of a list holder such as GroupInfos.
template <typename Holder, typename Record> ListReader listReader()
{
    return [](const JsonQtValue& reply) {
        std::vector<Record> out;
        Holder::fromJsonObject(reply, out);
        return out.size();
    };
}

// Checks a reader of the required array `key`: an empty array gives no element and two copies of
// `element` give two; a missing or null array fails with kMissingKey and an object with kNotArray; and
// `badElement` after a good one fails the whole list with `badFailure`.
void expectRequiredList(const char* key, const std::string& element, const std::string& badElement,
                        const char* badFailure, const ListReader& read);

extern const char* const kMissingKey;
extern const char* const kNotString;
extern const char* const kNotInt64;
extern const char* const kNotBool;
extern const char* const kNotArray;
extern const char* const kNotObject;

} // namespace recordtest

#endif
