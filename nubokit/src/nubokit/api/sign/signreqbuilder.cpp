/*
 * Gathers the pieces of one API request and turns them into a signed Request. Headers go straight
 * into the pending Request, while path and query collect in the URL builder, body members in a
 * JSON object and cookies in a sorted map. buildRequest chooses the body; build then adds cookies
 * and URL and signs, and request sets the verb and gives the Request away, so everything must be
 * added before building. Values sent as text under a secret name are also registered with the
 * Request for masking.
 */
#include "nubokit/api/sign/signreqbuilder.h"

#include "exception/nuboexception.h"
#include "http/request.h"
#include "http/requestbody.h"
#include "http/resethost.h"
#include "http/urlbuilder.h"
#include "json/jsonqtdoc.h"
#include "nubokit/api/sign/headervalue.h"
#include "nubokit/nuboconstants.h"
#include "nubokit/secretmask.h"
#include "utils/codec.h"
#include "utils/stringutil.h"

namespace {

const char* const REQUEST_NAME = "SignReqBuilder";

} // namespace

const EmptyBody EMPTY_BODY;

// The function-local static is made once even when several threads convert at the same time, and
// they all share that one const body.
EmptyBody::operator const RequestBody&() const
{
    // Never destroyed: requests are built on pool threads while the process exits.
    static const RequestBody* const body = new RequestBody;
    return *body;
}

SignReqBuilder::SignReqBuilder(const std::string& server, const nubokit::SignKeyPair& keyPair, Req method)
    : m_body(new JsonQtDoc()),
      m_request(new Request(REQUEST_NAME)),
      m_keyPair(keyPair),
      m_url(new URLBuilder()),
      m_method(method)
{
    m_url->server(server);
    addGzipHeader();
    addHostHeader(server);
    // The document has to be an object before addBody can add members to it.
    m_body->setObjectType();
}

SignReqBuilder::~SignReqBuilder() = default;

std::unique_ptr<Request> SignReqBuilder::buildRequest()
{
    // Checked before the JSON is turned into a request body. build repeats the check because it
    // can also be called directly with a body of the caller's.
    if (!m_refusal.empty()) {
        throw NuboResultException(nubokit::INVALID_ARGUMENT_RESULT, m_refusal, 0);
    }
    if (m_body->isEmpty()) {
        return build(static_cast<const RequestBody&>(EMPTY_BODY));
    }
    const RequestBody body(*m_body);
    return build(body);
}

std::unique_ptr<Request> SignReqBuilder::build(const RequestBody& body)
{
    if (!m_refusal.empty()) {
        throw NuboResultException(nubokit::INVALID_ARGUMENT_RESULT, m_refusal, 0);
    }
    // request() moves the pointer away, so null means a second build. A refused builder never gets
    // this far and reports its refusal again at each attempt.
    if (!m_request) {
        throw NuboException("the request of this builder was already built");
    }
    // Cookies and URL are in place before signing. sign receives body and URI as arguments of its
    // own, since the Request gets its verb and body only afterwards in request().
    buildCookies();
    m_request->url(m_url->build());
    m_keyPair.sign(*m_request, body, m_url->buildUri());
    return request(body);
}

std::unique_ptr<Request> SignReqBuilder::request(const RequestBody& body)
{
    std::unique_ptr<Request> built = std::move(m_request);
    // Copied after signing, so that the signature's secret values are included. m_request is null
    // from here on, and secretValues() answers from this copy while the caller owns the Request.
    m_secretValues = built->secretValues();
    switch (m_method) {
    case GET:
        // GET is the one verb that does not pass the body on, so its values have to travel in
        // path, query, headers or cookies.
        built->get();
        break;
    case PUT:
        built->put(body);
        break;
    case POST:
        built->post(body);
        break;
    case DELETE:
        // The body goes out even when it is empty.
        built->del(body);
        break;
    }
    return built;
}

SignReqBuilder& SignReqBuilder::addPath(const std::string& path)
{
    m_url->addPath(path);
    return *this;
}

SignReqBuilder& SignReqBuilder::addPath(const char* path)
{
    m_url->addPath(path);
    return *this;
}

SignReqBuilder& SignReqBuilder::addPath(long long number)
{
    m_url->addPath(number);
    return *this;
}

SignReqBuilder& SignReqBuilder::addPathSegment(const char* argumentName, const std::string& value)
{
    if (value.empty() || value == "." || value == "..") {
        // Nothing is appended and the call chain continues; the refusal takes effect when the
        // request is built.
        refuse(argumentName);
        return *this;
    }
    // The leading "/" keeps the value a segment of its own; the URL builder folds doubled slashes. A value of
    // dots only goes with its dots encoded as well, so that no peer on the way reads it as a dot segment.
    std::string segment;
    // Only texts of three or more dots can match, as shorter ones were refused above: "..."
    // becomes "%2E%2E%2E", while "a.b" takes the other branch.
    if (value.find_first_not_of('.') == std::string::npos) {
        for (size_t i = 0; i < value.size(); ++i) {
            segment += "%2E";
        }
    } else {
        segment = nubokit::encodePathSegment(value);
    }
    m_url->addPath("/" + segment);
    return *this;
}

// Appends nothing, even for an accepted value: the operation adds its own encoded piece with
// addPath.
SignReqBuilder& SignReqBuilder::refusePathId(const char* argumentName, const std::string& value)
{
    if (value.empty() || value == "." || value == "..") {
        refuse(argumentName);
    }
    return *this;
}

void SignReqBuilder::refuse(const char* argumentName)
{
    // A non-empty m_refusal is also the flag that stops both build methods. Later refusals are
    // dropped, so the message names the first argument that failed.
    if (m_refusal.empty()) {
        m_refusal =
            std::string("invalid argument ") + argumentName + ": an id or name must not be empty, \".\" or \"..\"";
    }
}

SignReqBuilder& SignReqBuilder::addSecretValue(const std::string& value)
{
    // Once the Request has been handed over there is no pending list to add to, and the call does
    // nothing.
    if (m_request) {
        m_request->addSecretValue(value);
    }
    return *this;
}

const std::vector<std::string>& SignReqBuilder::secretValues() const
{
    // Ask again after building instead of keeping an earlier reference: the Request then belongs
    // to the caller, and signing may have added values.
    return m_request ? m_request->secretValues() : m_secretValues;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, const std::string& value)
{
    // The value is registered as given, before encoding: "50%" is registered although the query
    // carries "50%25".
    if (nubokit::isSecretQueryName(key)) {
        addSecretValue(value);
    }
    if (!value.empty()) {
        m_url->addParameter(key, nubokit::urlEncode(value));
    }
    return *this;
}

// String literals select this overload. Text from outside must be encoded by the operation before
// it is passed here, as NuboNoticeApi::getSetting does.
SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, const char* value)
{
    if (value && nubokit::isSecretQueryName(key)) {
        addSecretValue(value);
    }
    if (value) {
        m_url->addParameter(key, value);
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, long value)
{
    m_url->addParameter(key, value);
    return *this;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, int value)
{
    m_url->addParameter(key, value);
    return *this;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, long long value)
{
    m_url->addParameter(key, value);
    return *this;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, const long long* value)
{
    // The number is read during the call, so the pointer need not outlive it. A pointed-to 0 is
    // still sent.
    if (value) {
        m_url->addParameter(key, *value);
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addParameter(const std::string& key, bool value)
{
    m_url->addParameter(key, value);
    return *this;
}

SignReqBuilder& SignReqBuilder::addQueryValue(const std::string& key, const char* value)
{
    if (value) {
        // The explicit std::string selects the other overload; passing the pointer itself would
        // call this one again without end.
        addQueryValue(key, std::string(value));
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addQueryValue(const std::string& key, const std::string& value)
{
    if (nubokit::isSecretQueryName(key)) {
        addSecretValue(value);
    }
    m_url->addParameter(key, nubokit::encodeQueryValue(value));
    return *this;
}

SignReqBuilder& SignReqBuilder::addHeader(const std::string& name, const std::string& value)
{
    // Checked before the append, so a refused value leaves the request unchanged.
    nubokit::checkHeaderValue(name, value);
    m_request->addHeader(name.c_str(), value);
    if (nubokit::isSecretHeaderName(name)) {
        addSecretValue(value);
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addHeader(const std::string& name, const char* value)
{
    return addHeader(name, std::string(value ? value : ""));
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const std::string& value)
{
    // Registered before the empty check and independently of it, so whether the member is sent
    // does not matter here.
    if (nubokit::isSecretName(name)) {
        addSecretValue(value);
    }
    if (!value.empty()) {
        m_body->addMember(name, value, m_body->allocator());
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const char* value)
{
    if (value && nubokit::isSecretName(name)) {
        addSecretValue(value);
    }
    if (value) {
        // Text members are built with the allocator of m_body, the document that takes them in;
        // numbers and booleans need none.
        JsonQtValue member(value, m_body->allocator());
        m_body->addMember(name, member, m_body->allocator());
    }
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, bool value)
{
    JsonQtValue member(value);
    m_body->addMember(name, member, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, int value)
{
    JsonQtValue member(value);
    m_body->addMember(name, member, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, long long value)
{
    JsonQtValue member(value);
    m_body->addMember(name, member, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const JsonQtValue& value)
{
    // The caller's value is const and may belong to another document, so a copy made with this
    // body's allocator is added instead.
    JsonQtValue member(value, m_body->allocator());
    m_body->addMember(name, member, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const std::vector<long long>& values)
{
    // The array uses the allocator of the body it joins. Values 7 and 9 under "ids" give
    // "ids":[7,9].
    JsonQtDoc array(m_body->allocator());
    array.setArrayType();
    for (long long value : values) {
        JsonQtValue element(value);
        array.append(element, m_body->allocator());
    }
    m_body->addMember(name, array, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const std::vector<std::string>& values)
{
    if (nubokit::isSecretName(name)) {
        // Each element is registered on its own, so one is masked even where it appears without
        // the others.
        for (const std::string& value : values) {
            addSecretValue(value);
        }
    }
    JsonQtDoc array(m_body->allocator());
    array.setArrayType();
    for (const std::string& value : values) {
        JsonQtValue element(value, m_body->allocator());
        array.append(element, m_body->allocator());
    }
    m_body->addMember(name, array, m_body->allocator());
    return *this;
}

// The last parameter only selects this overload; its value is not read.
SignReqBuilder& SignReqBuilder::addBody(const char* name, const std::vector<std::string>& values, ValueCvt)
{
    return addBodyInt64(name, values);
}

SignReqBuilder& SignReqBuilder::addBodyInt64(const char* name, const std::vector<std::string>& values)
{
    // Texts "12" and "x" give [12,0]: the unreadable one becomes 0 and the call does not fail.
    return addBody(name, nubokit::toIntVector(values));
}

SignReqBuilder& SignReqBuilder::addBody(const char* name, const char* itemName, const std::vector<std::string>& values)
{
    if (values.empty()) {
        return *this;
    }
    // With name "files", itemName "id" and values "a" and "b", the body gets
    // "files":[{"id":"a"},{"id":"b"}].
    JsonQtDoc array(m_body->allocator());
    array.setArrayType();
    for (const std::string& value : values) {
        JsonQtDoc item(m_body->allocator());
        item.setObjectType();
        item.addMember(itemName, value, m_body->allocator());
        array.append(item, m_body->allocator());
    }
    m_body->addMember(name, array, m_body->allocator());
    return *this;
}

SignReqBuilder& SignReqBuilder::addCookies(const std::string& name, const std::string& value)
{
    // Both checks come before the map is touched, so a throwing call records no cookie.
    nubokit::checkCookieText("cookie name", name);
    nubokit::checkCookieText("cookie value", value);
    m_cookies.emplace(name, value);
    // Also runs when an earlier cookie of that name was kept, so the value that was not recorded
    // is masked too.
    if (nubokit::isSecretName(name)) {
        addSecretValue(value);
    }
    return *this;
}

void SignReqBuilder::buildCookies()
{
    std::string cookies;
    // The map yields names in sorted order whatever the order of the calls: b=2 added before a=1
    // still gives "a=1;b=2;".
    for (const auto& cookie : m_cookies) {
        cookies += cookie.first + "=" + cookie.second + ";";
    }
    // Sent even when empty: the transport drops a header line without a value.
    m_request->addHeader(nubokit::API_KEY_COOKIE, cookies);
}

void SignReqBuilder::addGzipHeader()
{
    m_request->addHeader(nubokit::API_KEY_ACCEPT_ENCODING, "gzip");
}

void SignReqBuilder::addHostHeader(const std::string& server)
{
    m_request->addHeader(nubokit::API_KEY_HOST, ResetHost::getHostFromUrl(server));
}
