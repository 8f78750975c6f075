#ifndef NUBOKIT_API_APIREQUESTRESULT_H
#define NUBOKIT_API_APIREQUESTRESULT_H

// Judges the reply of every API attempt: a usable JSON document, or an exception of the NuboException
// family whose code is the HTTP status, whose result is the server's error identifier and whose message
// is the server's "msg" or the body. Stateless; called on the attempt's thread.

class JsonQtDoc;
class Response;

class ApiRequestResult {
public:
    // Returns only for an accepted reply, with `doc` filled (a null document for a 2xx quoted "ok" or XML
    // body); throws otherwise.
    static void parseResponse(const Response& response, JsonQtDoc& doc);
    // Throws for the error replies that are not JSON: XML (NuboXmlException), HTML (NuboHtmlException) and
    // the plain "404 page" (NuboException).
    static void parseNonJson(const Response& response);
    // Throws NuboJsonException for an unusable body and NuboResultException for every reply without a 2xx
    // status.
    static void parseJSON(const Response& response, JsonQtDoc& doc);
};

#endif
