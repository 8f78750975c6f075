// The document service's API families, served from the Kwel operation table: every row is a route on its
// roles under a session's key pair, or unsigned for a public read. Rows with one verb and path share a route
// (the download-information requests, the block-plan requests); the request must fit one of them, and their
// common reply answers.

#include "core/replies.h"
#include "core/router.h"
#include "kwel/operation_table.h"

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace emulator {

namespace {

using Rows = std::vector<const KwelOperation*>;

HttpResponse serveRows(const Rows& rows, Call& call)
{
    const KwelOperation* fitting = nullptr;
    std::string misfit;
    for (const KwelOperation* row : rows) {
        misfit = row->misfit(call.request);
        if (misfit.empty()) {
            fitting = row;
            break;
        }
    }
    if (!fitting)
        return errorReply(400, "InvalidArgument", misfit);
    if (const KwelHandler* handler = KwelHandlers::find(fitting->handler))
        return (*handler)(call, *fitting);
    return jsonReply(fitting->replyDocument());
}

void registerKwelOperations(Router& router)
{
    std::map<std::pair<std::string, std::string>, Rows> routes; // (verb, path) -> rows
    for (const KwelOperation& row : kwelOperations()) {
        Rows& shared = routes[{row.verb, row.path}];
        if (!shared.empty() &&
            (shared.front()->reply != row.reply || shared.front()->handler != row.handler ||
             shared.front()->roles != row.roles || shared.front()->signedBySession != row.signedBySession))
            throw std::runtime_error("operations: " + row.name() + " shares " + row.verb + " " + row.path + " with " +
                                     shared.front()->name() + " but not its reply, handler, roles or signing");
        shared.push_back(&row);
    }
    for (const auto& route : routes) {
        auto rows = std::make_shared<Rows>(route.second);
        const Signing signing = rows->front()->signedBySession ? Signing::Session : Signing::None;
        for (const std::string& role : rows->front()->roles)
            router.add(role, route.first.first, route.first.second, signing,
                       [rows](Call& call) { return serveRows(*rows, call); });
    }
}

} // namespace

EMULATOR_ENDPOINT_FAMILY(registerKwelOperations);

} // namespace emulator
