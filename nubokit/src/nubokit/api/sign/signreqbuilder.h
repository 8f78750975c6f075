#ifndef NUBOKIT_API_SIGN_SIGNREQBUILDER_H
#define NUBOKIT_API_SIGN_SIGNREQBUILDER_H

// Collects one signed API request (server, path, query, headers, cookies, JSON body, verb) and produces the
// finished Request, signed with the builder's key pair. A builder belongs to one thread, builds one request
// and is then destroyed by the operation that made it.
//
// Every API operation fills its builder with the same helpers:
//   builder.addPath("/api/v3/files/").addPathSegment("fileId", fileId).addPath("/versions");
//   builder.addParameter("name", name);       // std::string values are percent-encoded
//   builder.addQueryValue("filter", filter);  // free text from the caller, as one query value
//   builder.addBody("parentid", parentId);
// An id or name from outside goes into the path only through addPathSegment (nubokit::encodePathSegment),
// and a query value that the caller supplies as free text only through addQueryValue
// (nubokit::encodeQueryValue), unless the operation's own wire form asks for addParameter's urlEncode.
// When addPathSegment refuses a value, the
// builder keeps the refusal; nothing is ever sent, building throws NuboResultException(code 0, result
// "InvalidArgument"), and the executing side reports refusal() to the caller's onFailed instead.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "nubokit/model/session/signkeypair.h"

class JsonQtDoc;
class JsonQtValue;
class Request;
class RequestBody;
class URLBuilder;

// The body of requests without body members: JSON content type, no content. Made on first use, so that it
// never sees the foundation's constants before they are built.
struct EmptyBody {
    operator const RequestBody&() const;
};
extern const EmptyBody EMPTY_BODY;

class SignReqBuilder {
public:
    enum Req { GET = 0, PUT = 1, POST = 2, DELETE = 3 };
    // How addBodyInt64 converts texts: 0 sends every text as a 64-bit integer.
    enum ValueCvt { INT64 = 0 };

    // Adds "Accept-Encoding: gzip" and "host" with the server's host, which later attempts keep even when
    // they re-target the URL. Throws NuboException when a header cannot be added.
    SignReqBuilder(const std::string& server, const nubokit::SignKeyPair& keyPair, Req method);
    SignReqBuilder(const SignReqBuilder&) = delete;
    SignReqBuilder& operator=(const SignReqBuilder&) = delete;
    virtual ~SignReqBuilder();

    // Signs the collected request with `body` and hands it over: cookie header, URL, the signature headers
    // (Date made now, once), then the verb.
    virtual std::unique_ptr<Request> build(const RequestBody& body);
    // build() with the JSON body of the added members, or EMPTY_BODY without any. Throws the refusal, if
    // any, before anything is built.
    std::unique_ptr<Request> buildRequest();

    const nubokit::SignKeyPair& getKeyPair() const { return m_keyPair; }

    // Path pieces, appended unchanged: fixed texts of the operation and numbers. A null text adds nothing.
    SignReqBuilder& addPath(const std::string& path);
    SignReqBuilder& addPath(const char* path);
    SignReqBuilder& addPath(long long number);
    // One path segment from outside: "/" and nubokit::encodePathSegment of the value, so that it can never
    // name another path; a value of dots only has its dots encoded too. "", "." and ".." are refused;
    // `argumentName` names the argument in the refusal's message.
    SignReqBuilder& addPathSegment(const char* argumentName, const std::string& value);
    // Refuses what addPathSegment refuses ("", "." and ".."), for a path piece that the operation encodes
    // itself: a peer that normalises the path would otherwise read the encoded dots as a step up.
    SignReqBuilder& refusePathId(const char* argumentName, const std::string& value);
    // Empty when every segment was accepted; otherwise the message of the first refusal.
    const std::string& refusal() const { return m_refusal; }

    // Query parameters. A std::string value is percent-encoded and skipped when empty; a const char* value
    // is a fixed text of the operation, sent unchanged and skipped only when null; a null pointer to a
    // number is skipped.
    SignReqBuilder& addParameter(const std::string& key, const std::string& value);
    SignReqBuilder& addParameter(const std::string& key, const char* value);
    SignReqBuilder& addParameter(const std::string& key, long value);
    SignReqBuilder& addParameter(const std::string& key, int value);
    SignReqBuilder& addParameter(const std::string& key, long long value);
    SignReqBuilder& addParameter(const std::string& key, const long long* value);
    SignReqBuilder& addParameter(const std::string& key, bool value);
    // A query value that the caller supplies as free text, through nubokit::encodeQueryValue (commas stay).
    // A null text leaves the key out; "" sends "key=". The std::string form is always sent.
    SignReqBuilder& addQueryValue(const std::string& key, const char* value);
    SignReqBuilder& addQueryValue(const std::string& key, const std::string& value);

    // Appended to the request at once, after every earlier header; nothing is de-duplicated. A null value
    // sends the name with an empty value. Throws NuboException for a value holding CR, LF or NUL.
    SignReqBuilder& addHeader(const std::string& name, const std::string& value);
    SignReqBuilder& addHeader(const std::string& name, const char* value);

    // Members of the JSON body. An empty std::string and a null const char* are skipped; an empty const
    // char* text is sent as "".
    SignReqBuilder& addBody(const char* name, const std::string& value);
    SignReqBuilder& addBody(const char* name, const char* value);
    SignReqBuilder& addBody(const char* name, bool value);
    SignReqBuilder& addBody(const char* name, int value);
    SignReqBuilder& addBody(const char* name, long long value);
    // A deep copy of the value.
    SignReqBuilder& addBody(const char* name, const JsonQtValue& value);
    // Arrays; an empty vector gives [].
    SignReqBuilder& addBody(const char* name, const std::vector<long long>& values);
    SignReqBuilder& addBody(const char* name, const std::vector<std::string>& values);
    // An array of numbers from texts (non-numeric text gives 0).
    SignReqBuilder& addBody(const char* name, const std::vector<std::string>& values, ValueCvt cvt);
    SignReqBuilder& addBodyInt64(const char* name, const std::vector<std::string>& values);
    // An array of one-member objects {itemName: value}, in order; skipped when the vector is empty.
    SignReqBuilder& addBody(const char* name, const char* itemName, const std::vector<std::string>& values);

    // Recorded by name, sent sorted as one "cookie" header; the first value given for a name stays.
    // Throws NuboException for a name or value holding ";", CR or LF.
    SignReqBuilder& addCookies(const std::string& name, const std::string& value);

    // A secret value of the call that the request does not send as it is (the password that the body carries
    // enciphered, the session id enciphered into the path): masked wherever it stands in the call's texts
    // (Request::addSecretValue). The values that the helpers above send under a secret name (a body member, query
    // value, header or cookie), the session's and the signature's are kept without being asked.
    SignReqBuilder& addSecretValue(const std::string& value);
    // The secret values of the request, the signature's too once it is built.
    const std::vector<std::string>& secretValues() const;

protected:
    // Releases the pending request with its verb and body set.
    std::unique_ptr<Request> request(const RequestBody& body);
    void buildCookies();
    void addGzipHeader();
    void addHostHeader(const std::string& server);

private:
    // Keeps the first refusal only.
    void refuse(const char* argumentName);

    std::map<std::string, std::string> m_cookies;
    std::unique_ptr<JsonQtDoc> m_body;
    std::unique_ptr<Request> m_request;
    nubokit::SignKeyPair m_keyPair;
    std::unique_ptr<URLBuilder> m_url;
    Req m_method;
    std::string m_refusal;
    // The released request's secret values.
    std::vector<std::string> m_secretValues;
};

#endif
