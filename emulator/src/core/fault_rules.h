#pragma once
// Faults that tests ask for: a rule matches requests by role, path (exact or prefix), and optionally method
// and listening address, and changes the reply of the next N matching requests (or of all of them).

#include "http/http_message.h"

#include <QJsonArray>
#include <QJsonObject>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace emulator {

enum class FaultAction {
    Status,  // the given status, body and content type
    Html,    // an HTML error page
    Xml,     // an XML error document with a Code element
    Empty,   // an empty body
    Null,    // the body "null"
    Gzip,    // a gzip-encoded body: the given one, else the normal reply's
    Delay,   // the normal reply, after a delay
    Hold,    // the normal reply (or the given body), once the test has released the rule
    Reset,   // the reply's head and half its body, then a connection reset
    Short,   // a Content-Length larger than the body that is sent, then the connection closes
    Close,   // the connection closes without a reply
    Trickle, // the normal reply (with the given body, if any): the head, then the body `bytes` bytes a second
             // (one when not given), then the connection closes
    // Object-store faults (the sx3, qiniu, s3 and jv roles).
    Whole,         // the whole object (200) to a request that asked for a range
    Unsatisfiable, // 416, whatever the range
    Cut,           // the head and the first `bytes` body bytes, then the connection closes
    Flip,          // one byte changed, at offset `bytes` (else in the middle), in the request body before it is
                   // handled (an upload) and, unless `requestOnly`, in the reply's body (a download)
    Redirect,      // 302 to `location`
    Headers,       // the normal reply with `headers` applied
};

struct FaultRule {
    int id = 0;
    std::string role;
    std::string path;
    bool prefix = false;
    std::string method;  // empty: any
    std::string address; // empty: any listening address
    int remaining = -1;  // -1: every matching request
    int skip = 0;        // the first `skip` matching requests pass as they are, the rule stays
    FaultAction action = FaultAction::Status;
    int status = 0; // 0: the action's default
    std::optional<std::string> body;
    std::string contentType;
    std::string code; // the Code element of an XML page
    int delayMs = 0;  // every action waits this long first
    long long bytes = -1;
    std::string location;
    bool requestOnly = false; // flip: the reply stays as the store made it
    // Headers: each name replaces the reply's lines of that name (any letter case) with its value, or, with
    // no value, removes them.
    std::vector<std::pair<std::string, std::optional<std::string>>> headers;

    // Reads the control interface's form; nullopt with `error` set when the rule is malformed.
    static std::optional<FaultRule> fromJson(const QJsonObject& json, std::string& error);
    QJsonObject toJson() const;
    bool matches(const HttpRequest& request) const;
    // Changes the request before its normal reply is made, for the actions that need it.
    void prepare(HttpRequest& request) const;
};

class FaultRules {
public:
    int add(FaultRule rule); // returns the rule's id
    // Removes every rule, and releases the holds.
    void clear();
    QJsonArray toJson() const;
    // The first rule that matches, counted as used once; nullopt when none does.
    std::optional<FaultRule> take(const HttpRequest& request);

    // A hold: blocks the request's thread until the hold rule `id` is released (release, clear) or the
    // emulator stops (releaseAll), so that a test decides when a reply leaves, not a clock.
    void waitForRelease(int id);
    // Lets the requests that the hold rule `id` holds, and those it would hold later, go on; false when no
    // hold rule has that id.
    bool release(int id);
    // For good, at the emulator's stop: nothing is held any more.
    void releaseAll();

private:
    mutable std::mutex mutex_;
    std::vector<FaultRule> rules_;
    int nextId_ = 1;
    std::condition_variable released_;
    std::set<int> holds_;         // the ids of the hold rules, used up or not
    std::set<int> releasedHolds_; // those of them that hold nothing any more
    bool stopping_ = false;
};

// Builds the faulty reply. `normalReply` answers the request as if there were no rule; it is called only for the
// actions that change or delay a normal reply.
HttpResponse applyFault(const FaultRule& rule, const std::function<HttpResponse()>& normalReply);

std::string gzipCompress(const std::string& bytes);

} // namespace emulator
