#include "core/router.h"

#include "core/replies.h"

namespace emulator {

namespace {

std::vector<std::string> splitPath(const std::string& path)
{
    std::vector<std::string> segments;
    size_t start = 1; // past the leading "/"
    if (path.empty() || path[0] != '/')
        return {path};
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        segments.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return segments;
}

bool isParameter(const std::string& segment)
{
    return segment.size() > 2 && segment.front() == '{' && segment.back() == '}';
}

std::vector<EndpointFamilies::Register>& families()
{
    static std::vector<EndpointFamilies::Register> list;
    return list;
}

bool signerAccepted(Signing signing, SignerKind kind)
{
    switch (signing) {
    case Signing::None:
    case Signing::HttpDns:
        return true;
    case Signing::App:
        return kind == SignerKind::App;
    case Signing::Session:
        return kind == SignerKind::Session;
    case Signing::Vas:
        return kind == SignerKind::Vas;
    }
    return false;
}

SignatureVerdict verifySigning(Signing signing, const HttpRequest& request, const Services& services)
{
    if (signing == Signing::HttpDns)
        return checkHttpDnsSignature(request, services.httpDnsKeyPair, services.now());
    SignatureVerdict verdict = checkServiceSignature(
        request, [&services](const std::string& id) { return services.findSigner(id); }, services.now());
    if (verdict.signer && !signerAccepted(signing, verdict.signer->kind))
        return {std::nullopt, "this access id may not call " + request.path()};
    return verdict;
}

} // namespace

std::string Call::parameter(const std::string& name) const
{
    auto found = parameters.find(name);
    return found == parameters.end() ? std::string() : found->second;
}

void Router::add(const std::string& role, const std::string& method, const std::string& pattern, Signing signing,
                 EndpointHandler handler)
{
    Endpoint endpoint;
    endpoint.role = role;
    endpoint.method = method;
    endpoint.segments = splitPath(pattern);
    for (const auto& segment : endpoint.segments)
        if (!isParameter(segment))
            ++endpoint.literalCount;
    endpoint.signing = signing;
    endpoint.handler = std::move(handler);
    endpoints_.push_back(std::move(endpoint));
}

void Router::addRole(const std::string& role, EndpointHandler handler)
{
    roleHandlers_[role] = std::move(handler);
}

HttpResponse Router::dispatch(HttpRequest& request, Services& services) const
{
    auto roleHandler = roleHandlers_.find(request.role);
    if (roleHandler != roleHandlers_.end()) {
        Call call{request, services, {}, std::nullopt};
        return roleHandler->second(call);
    }
    std::vector<std::string> segments = splitPath(request.path());
    const Endpoint* best = nullptr;
    std::map<std::string, std::string> bestParameters;
    bool pathKnown = false;
    for (const auto& endpoint : endpoints_) {
        if (endpoint.role != request.role || endpoint.segments.size() != segments.size())
            continue;
        std::map<std::string, std::string> parameters;
        bool matched = true;
        for (size_t i = 0; i < segments.size() && matched; ++i) {
            const std::string& expected = endpoint.segments[i];
            if (isParameter(expected)) {
                if (segments[i].empty())
                    matched = false;
                else
                    parameters[expected.substr(1, expected.size() - 2)] = percentDecode(segments[i], false);
            } else {
                matched = expected == segments[i];
            }
        }
        if (!matched)
            continue;
        pathKnown = true;
        if (endpoint.method != request.method)
            continue;
        if (!best || endpoint.literalCount > best->literalCount) {
            best = &endpoint;
            bestParameters = std::move(parameters);
        }
    }
    if (!best) {
        if (pathKnown)
            return errorReply(405, "MethodNotAllowed", request.method + " is not allowed on " + request.path());
        return notFoundPage();
    }

    Call call{request, services, std::move(bestParameters), std::nullopt};
    if (best->signing != Signing::None) {
        SignatureVerdict verdict = verifySigning(best->signing, request, services);
        if (!verdict.signer)
            return errorReply(401, "InvalidAccessId", verdict.failure);
        call.signer = std::move(verdict.signer);
    }
    return best->handler(call);
}

bool EndpointFamilies::add(Register family)
{
    families().push_back(family);
    return true;
}

void EndpointFamilies::registerAll(Router& router)
{
    for (auto family : families())
        family(router);
}

} // namespace emulator
