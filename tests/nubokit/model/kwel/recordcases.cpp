/*
 * Runs record readers over altered JSON text and compares their failures. Edits are made with Qt's
 * own JSON classes and turned back into text, which json() parses again into the JsonQtDoc that a
 * reader receives. failureOf turns a thrown exception into a string, so success and failure can be
 * compared in the same way. The expect functions combine these steps into the standard checks for
 * required keys, optional keys and lists.
 */
#include "recordcases.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <gtest/gtest.h>

namespace recordtest {

// These are compared in full with what the readers throw, so the wording must match character for
// character. A const at namespace scope is normally private to its source file; the extern
// declarations in recordcases.h give these external linkage, which is why that header must be
// included here.
const char* const kMissingKey = "json object don't has the key!";
const char* const kNotString = "json value is not a string.";
const char* const kNotInt64 = "json can not convert to int64.";
const char* const kNotBool = "json value is not a bool.";
const char* const kNotArray = "json is not a array.";
const char* const kNotObject = "must be json object or null!";

// Callers often write *json(...) inside a larger expression, where the document lives until that
// full expression ends. A failed parse is recorded without stopping, because gtest's fatal
// assertions cannot be used in a function that returns a value.
std::unique_ptr<JsonQtDoc> json(const std::string& text)
{
    auto document = std::make_unique<JsonQtDoc>();
    EXPECT_TRUE(document->parse(text)) << "not a JSON object or array: " << text;
    return document;
}

namespace {

QJsonValue parseValue(const char* text)
{
    // The brackets let a bare value such as 7 or "x" go through a parser that expects an object or
    // array on top: 7 becomes [7], and element 0 is the value.
    const QJsonDocument wrapped = QJsonDocument::fromJson(QByteArray("[") + text + "]");
    EXPECT_TRUE(wrapped.isArray()) << "not a JSON value: " << text;
    return wrapped.array().at(0);
}

// Walks down the path and rebuilds each level on the way back. For "card/note" the inner call
// edits the card object and returns it, and the outer call stores it under "card" again. The
// object is taken by value, so the caller's copy is untouched. An outer member that is not an
// object is replaced by a new one.
QJsonObject setMember(QJsonObject object, const QStringList& path, const char* value)
{
    const QString& key = path.front();
    if (path.size() > 1) {
        // The nested object comes out as a copy, so it has to be assigned back or the edit would
        // be lost.
        object[key] = setMember(object[key].toObject(), path.mid(1), value);
    } else if (value) {
        object[key] = parseValue(value);
    } else {
        // Only a null pointer removes the member. The text "null" takes the branch above and
        // stores a JSON null.
        object.remove(key);
    }
    return object;
}

} // namespace

std::string withMember(const std::string& object, const std::string& key, const char* value)
{
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(object));
    EXPECT_TRUE(document.isObject()) << "not a JSON object: " << object;
    // The slash is the separator, so a member whose own name contains one cannot be reached.
    const QStringList path = QString::fromStdString(key).split('/');
    return QJsonDocument(setMember(document.object(), path, value)).toJson(QJsonDocument::Compact).toStdString();
}

std::string failureOf(const std::function<void()>& parse)
{
    // Exceptions not derived from std::exception pass through to the caller.
    try {
        parse();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "<no failure>";
}

namespace {

std::string failureOn(const std::string& text, const Reader& read)
{
    // Held in a named variable so that the document outlives the read.
    const auto document = json(text);
    return failureOf([&] { read(*document); });
}

} // namespace

void expectRequiredKeys(const std::string& valid, const std::vector<RequiredKey>& keys, const Reader& read)
{
    EXPECT_EQ("<no failure>", failureOn(valid, read)) << valid;
    for (const RequiredKey& each : keys) {
        SCOPED_TRACE(each.key);
        EXPECT_EQ(kMissingKey, failureOn(withMember(valid, each.key, nullptr), read)) << "missing";
        EXPECT_EQ(kMissingKey, failureOn(withMember(valid, each.key, "null"), read)) << "null";
        EXPECT_EQ(each.wrongFailure, failureOn(withMember(valid, each.key, each.wrongValue), read))
            << "holding " << each.wrongValue;
    }
    // Checks the read order by breaking two neighbours at once. Writing the bound as i + 1 < size
    // also keeps an empty table from wrapping around, as size - 1 would.
    for (size_t i = 0; i + 1 < keys.size(); ++i) {
        const RequiredKey& first = keys[i];
        const RequiredKey& second = keys[i + 1];
        SCOPED_TRACE(std::string(first.key) + " read before " + second.key);
        // One key is mistyped and the other missing, so the two give different texts and the
        // message tells which was read first. The second pair swaps the roles: the first key is
        // missing, so kMissingKey must win over the second key's wrong value.
        const std::string firstWrong = withMember(withMember(valid, first.key, first.wrongValue), second.key, nullptr);
        EXPECT_EQ(first.wrongFailure, failureOn(firstWrong, read));
        const std::string firstMissing =
            withMember(withMember(valid, first.key, nullptr), second.key, second.wrongValue);
        EXPECT_EQ(kMissingKey, failureOn(firstMissing, read));
    }
}

void expectRequiredList(const char* key, const std::string& element, const std::string& badElement,
                        const char* badFailure, const ListReader& read)
{
    SCOPED_TRACE(key);
    const auto reply = [key](const std::string& value) { return "{\"" + std::string(key) + "\":" + value + "}"; };
    // Starts at a count that neither check expects, so a read that fails before assigning cannot
    // pass for an empty list.
    size_t count = 99;
    EXPECT_EQ("<no failure>", failureOn(reply("[]"), [&](const JsonQtValue& v) { count = read(v); }));
    EXPECT_EQ(0u, count);
    EXPECT_EQ("<no failure>",
              failureOn(reply("[" + element + "," + element + "]"), [&](const JsonQtValue& v) { count = read(v); }));
    EXPECT_EQ(2u, count);

    const auto readOnly = [&read](const JsonQtValue& v) { read(v); };
    EXPECT_EQ(kMissingKey, failureOn("{}", readOnly)) << "missing";
    EXPECT_EQ(kMissingKey, failureOn(reply("null"), readOnly)) << "null";
    EXPECT_EQ(kNotArray, failureOn(reply("{}"), readOnly)) << "object";
    // The good element comes first, which shows that an earlier success does not hide a later
    // failure.
    EXPECT_EQ(badFailure, failureOn(reply("[" + element + "," + badElement + "]"), readOnly)) << "bad element";
}

void expectOptionalKeys(const std::string& valid, const std::vector<const char*>& keys, const Reader& read)
{
    for (const char* key : keys) {
        SCOPED_TRACE(key);
        // Covers removal only; null or mistyped optional values are left to the individual tests.
        EXPECT_EQ("<no failure>", failureOn(withMember(valid, key, nullptr), read));
    }
}

} // namespace recordtest
