/*
 * Loads the operation rows from JSON resources, checks each one as it is read, and later judges
 * requests against them. The first call to kwelOperations() runs loadOperations(), which passes
 * each row through readRow() and stops at the first bad one. After that the table does not change,
 * so callers may keep pointers to its rows. misfit() relies on the type names readRow() let
 * through, while reply files are read afresh for each answer. Handlers sit in a separate
 * name-to-function map that is looked up per request, so a row may name one that was never added.
 */
#include "kwel/operation_table.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/replies.h"

namespace emulator {

namespace {

const char* const OPERATIONS_FOLDER = ":/operations";
const char* const FIXTURES_FOLDER = ":/fixtures/kwel/";

const std::vector<std::string> FORMS = {"callback", "blocking"};
const std::vector<std::string> VERBS = {"GET", "PUT", "POST", "DELETE"};
// Each name here needs its branch in hasType(), whose last line accepts any array for a type it
// has not matched.
const std::vector<std::string> BODY_TYPES = {"string", "integer",       "boolean",        "object",
                                             "array",  "array<string>", "array<integer>", "array<object>"};

bool contains(const std::vector<std::string>& list, const std::string& item)
{
    return std::find(list.begin(), list.end(), item) != list.end();
}

QJsonDocument readResource(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    QJsonParseError error{};
    QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError)
        throw std::runtime_error(path.toStdString() + ": " + error.errorString().toStdString());
    return document;
}

// An empty array passes and gives an empty list; one item that is not a text refuses the whole
// list.
std::vector<std::string> texts(const QJsonValue& value, const std::string& what)
{
    if (!value.isArray())
        throw std::runtime_error(what + " must be a list of texts");
    std::vector<std::string> list;
    for (const QJsonValue& item : value.toArray()) {
        if (!item.isString())
            throw std::runtime_error(what + " must be a list of texts");
        list.push_back(item.toString().toStdString());
    }
    return list;
}

// Optional means the key may be absent, which gives an empty string. A key that is present must
// still hold a non-empty text, so "handler": "" is refused.
std::string text(const QJsonObject& row, const char* key, bool required)
{
    QJsonValue value = row.value(key);
    if (value.isUndefined() && !required)
        return {};
    if (!value.isString() || value.toString().isEmpty())
        throw std::runtime_error(std::string("\"") + key + "\" must be a non-empty text");
    return value.toString().toStdString();
}

// A row with the file's defaults ("api", "roles") filled in.
KwelOperation readRow(const std::string& family, const QJsonObject& file, const QJsonObject& row)
{
    KwelOperation operation;
    operation.family = family;
    // The row's own member wins whenever it is present, even if it is invalid; the file's default
    // is not a fallback for a bad value.
    operation.api = text(row.contains("api") ? row : file, "api", true);
    operation.operation = text(row, "operation", true);
    operation.forms =
        row.contains("forms") ? texts(row.value("forms"), "\"forms\"") : std::vector<std::string>{"callback"};
    for (const std::string& form : operation.forms)
        if (!contains(FORMS, form))
            throw std::runtime_error("unknown form " + form);
    operation.roles = texts((row.contains("roles") ? row : file).value("roles"), "\"roles\"");
    operation.verb = text(row, "verb", true);
    if (!contains(VERBS, operation.verb))
        throw std::runtime_error("unknown verb " + operation.verb);
    operation.path = text(row, "path", true);
    // text() has already refused an empty path, so front() has a character to read.
    if (operation.path.front() != '/')
        throw std::runtime_error("a path starts with \"/\"");
    if (row.contains("query"))
        operation.query = texts(row.value("query"), "\"query\"");
    // Without a "body" this is an empty object, and misfit() then refuses every body member.
    const QJsonObject body = row.value("body").toObject();
    for (auto member = body.begin(); member != body.end(); ++member) {
        const std::string type = member.value().toString().toStdString();
        if (!contains(BODY_TYPES, type))
            throw std::runtime_error("unknown type \"" + type + "\" of " + member.key().toStdString());
        operation.body[member.key().toStdString()] = type;
    }
    if (!row.value("ipListRetry").isBool())
        throw std::runtime_error("\"ipListRetry\" must be true or false");
    operation.ipListRetry = row.value("ipListRetry").toBool();
    operation.reply = text(row, "reply", true);
    operation.handler = text(row, "handler", false);
    const std::string signing = text(row, "signing", false);
    if (!signing.empty() && signing != "session" && signing != "none")
        throw std::runtime_error("\"signing\" must be \"session\" or \"none\"");
    // An absent "signing" arrives here as an empty string and counts as "session"; only an
    // explicit "none" turns the signature off.
    operation.signedBySession = signing != "none";
    // Called for its exception alone, so a missing or malformed reply file fails the load instead
    // of the first request that needs it.
    operation.replyDocument(); // the reply file must be there
    return operation;
}

std::vector<KwelOperation> loadOperations()
{
    std::vector<KwelOperation> operations;
    // Sorting by name fixes the order of the table, and with it which of several rows on one route
    // is tried first.
    const QStringList files = QDir(OPERATIONS_FOLDER).entryList({"*.json"}, QDir::Files, QDir::Name);
    for (const QString& name : files) {
        const std::string family = QFileInfo(name).completeBaseName().toStdString();
        const QJsonObject file = readResource(QString(OPERATIONS_FOLDER) + "/" + name).object();
        int index = 0;
        for (const QJsonValue& row : file.value("rows").toArray()) {
            try {
                operations.push_back(readRow(family, file, row.toObject()));
            } catch (const std::exception& error) {
                // readRow() knows only what is wrong, so the place is added here; rows count from
                // 0.
                throw std::runtime_error("operations/" + name.toStdString() + ", row " + std::to_string(index) + ": " +
                                         error.what());
            }
            ++index;
        }
    }
    return operations;
}

bool hasType(const QJsonValue& value, const std::string& type)
{
    // JSON numbers are tested by value, not by spelling: 3 and 3.0 pass, while 3.5 differs from
    // its whole-number conversion and fails. The isDouble() test comes first so that the text "3"
    // is not converted and accepted.
    auto isInteger = [](const QJsonValue& number) {
        return number.isDouble() && number.toDouble() == static_cast<double>(number.toVariant().toLongLong());
    };
    // True for an empty array, so [] fits every array type.
    auto allItems = [](const QJsonValue& array, const std::function<bool(const QJsonValue&)>& check) {
        const QJsonArray items = array.toArray();
        return std::all_of(items.begin(), items.end(), check);
    };
    if (type == "string")
        return value.isString();
    if (type == "integer")
        return isInteger(value);
    if (type == "boolean")
        return value.isBool();
    if (type == "object")
        return value.isObject();
    if (!value.isArray())
        return false;
    if (type == "array<string>")
        return allItems(value, [](const QJsonValue& item) { return item.isString(); });
    if (type == "array<integer>")
        return allItems(value, isInteger);
    if (type == "array<object>")
        return allItems(value, [](const QJsonValue& item) { return item.isObject(); });
    return true; // "array"
}

// A local static is built on first use, so handlers added by static initialisers in other source
// files find the map ready whatever order those files initialise in.
std::map<std::string, KwelHandler>& handlers()
{
    static std::map<std::string, KwelHandler> byName;
    return byName;
}

} // namespace

// An array document gives an empty object here; replyDocument() keeps it whole.
QJsonObject KwelOperation::fixture() const
{
    return replyDocument().object();
}

QJsonDocument KwelOperation::replyDocument() const
{
    return readResource(QString(FIXTURES_FOLDER) + QString::fromStdString(reply));
}

// Parameters and members that are absent are not reported; only what the request does carry is
// judged. With a row query of a, b, c, "a=1&c=2" fits: a moves next to 1 and c moves it to 3. A
// following b has index 1, below 3, and is refused, as a second c (index 2) would be.
std::string KwelOperation::misfit(const HttpRequest& request) const
{
    const std::string rawQuery = request.rawQuery();
    size_t next = 0; // the first index of `query` that may still come
    size_t start = 0;
    // The bound includes the size itself, so "a=1&" yields one more, empty pair, which is refused
    // as an unknown name unless the row lists it. After the last pair start is size + 1 and the
    // loop ends.
    while (!rawQuery.empty() && start <= rawQuery.size()) {
        size_t end = rawQuery.find('&', start);
        if (end == std::string::npos)
            end = rawQuery.size();
        const std::string pair = rawQuery.substr(start, end - start);
        // Decoding follows the splitting, so an encoded "&" or "=" stays part of the name. A pair
        // without "=" is all name.
        const std::string key = percentDecode(pair.substr(0, pair.find('=')), true);
        auto found = std::find(query.begin(), query.end(), key);
        if (found == query.end())
            return "unknown query parameter \"" + key + "\"";
        const size_t index = static_cast<size_t>(found - query.begin());
        if (index < next)
            return "query parameter \"" + key + "\" out of order or repeated";
        next = index + 1;
        start = end + 1;
    }

    std::optional<QJsonObject> members = jsonBody(request);
    if (!members)
        return "the body is not a JSON object";
    for (auto member = members->begin(); member != members->end(); ++member) {
        auto expected = body.find(member.key().toStdString());
        if (expected == body.end())
            return "unknown body member \"" + member.key().toStdString() + "\"";
        if (!hasType(member.value(), expected->second))
            return "body member \"" + member.key().toStdString() + "\" is not of type " + expected->second;
    }
    return {};
}

const std::vector<KwelOperation>& kwelOperations()
{
    // If loading throws, the static stays uninitialised and the next call loads again.
    static const std::vector<KwelOperation> operations = loadOperations();
    return operations;
}

// A later handler of the same name replaces the earlier one. The result is always true and exists
// so that EMULATOR_KWEL_HANDLER can register while initialising a static.
bool KwelHandlers::add(const std::string& name, KwelHandler handler)
{
    handlers()[name] = std::move(handler);
    return true;
}

const KwelHandler* KwelHandlers::find(const std::string& name)
{
    auto found = handlers().find(name);
    return found == handlers().end() ? nullptr : &found->second;
}

} // namespace emulator
