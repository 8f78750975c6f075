#pragma once
// The Kwel operation table: one row per operation of the document service's API families, read from the
// data files emulator/operations/*.json that are compiled into the emulator (README.md, "Kwel operation
// table", gives the format). The tests read the same files, so a row is at once the emulator's route and
// the client's expected request.

#include "core/router.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace emulator {

struct KwelOperation {
    std::string family;             // the data file's name without ".json", for example "kwel-file"
    std::string api;                // the client class, for example "KwelFileApi"
    std::string operation;          // its member, for example "getFileInfo"
    std::vector<std::string> forms; // "callback", "blocking"
    std::vector<std::string> roles;
    std::string verb;
    std::string path;                        // with "{slot}" segments
    std::vector<std::string> query;          // the names the request may carry, in this order
    std::map<std::string, std::string> body; // member -> JSON type
    bool ipListRetry = false;
    std::string reply;           // a file under emulator/fixtures/kwel/
    std::string handler;         // empty, or the handler that answers in place of the reply
    bool signedBySession = true; // false: "signing": "none", served without a signature check

    std::string name() const { return api + "." + operation; }
    // The reply file's JSON object. Throws std::runtime_error when it is missing.
    QJsonObject fixture() const;
    // The reply file as it stands, an object or an array. Throws std::runtime_error when it is missing.
    QJsonDocument replyDocument() const;
    // Empty when the request fits this row: its query names known, each once and in the row's order, and
    // every body member known and of its type. Otherwise why not.
    std::string misfit(const HttpRequest& request) const;
};

// Every row of every data file, in file and row order. Loaded once; throws std::runtime_error naming the
// file and row when a file does not read.
const std::vector<KwelOperation>& kwelOperations();

// A handler answers a row in place of its reply file. Families that keep state (stored files, upload
// authorisations) supply them; a row whose handler no family supplies answers its reply file. A handler
// answers fixture() for ids it does not know, so the table's canned cases keep their replies.
using KwelHandler = std::function<HttpResponse(Call& call, const KwelOperation& operation)>;

class KwelHandlers {
public:
    static bool add(const std::string& name, KwelHandler handler);
    // nullptr when no family supplies `name`.
    static const KwelHandler* find(const std::string& name);
};

#define EMULATOR_KWEL_HANDLER(name, function)                                                                          \
    [[maybe_unused]] static const bool function##KwelHandlerAdded = ::emulator::KwelHandlers::add(name, function)

} // namespace emulator
