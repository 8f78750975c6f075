/*
 * Reads fault rules from JSON, keeps them, picks one for a request and builds the altered reply.
 * fromJson() refuses malformed rules, and the later steps lean on the ranges it checks. For a
 * request, take() hands out a copy of the matching rule, prepare() may change the request, and
 * applyFault() builds the reply, calling the normal handler when the action needs it; prepare()
 * therefore has to run first. The wait of a hold is a separate step, waitForRelease(). One mutex
 * guards the rule list, the ids and the hold state.
 */
#include "core/fault_rules.h"

#include <QJsonValue>

#include <zlib.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace emulator {

namespace {

// Serves both directions: fromJson() looks up by name, actionName() by value. An action missing
// here can't be asked for and would be listed as "?".
const std::pair<const char*, FaultAction> actionNames[] = {
    {"status", FaultAction::Status},   {"html", FaultAction::Html},       {"xml", FaultAction::Xml},
    {"empty", FaultAction::Empty},     {"null", FaultAction::Null},       {"gzip", FaultAction::Gzip},
    {"delay", FaultAction::Delay},     {"reset", FaultAction::Reset},     {"short", FaultAction::Short},
    {"close", FaultAction::Close},     {"whole", FaultAction::Whole},     {"416", FaultAction::Unsatisfiable},
    {"cut", FaultAction::Cut},         {"flip", FaultAction::Flip},       {"redirect", FaultAction::Redirect},
    {"headers", FaultAction::Headers}, {"trickle", FaultAction::Trickle}, {"hold", FaultAction::Hold},
};

const char* actionName(FaultAction action)
{
    for (const auto& [name, value] : actionNames)
        if (value == action)
            return name;
    return "?";
}

std::string defaultHtmlPage(int status)
{
    std::string title = std::to_string(status) + " " + reasonPhrase(status);
    return "<html>\r\n<head><title>" + title + "</title></head>\r\n<body>\r\n<center><h1>" + title +
        "</h1></center>\r\n</body>\r\n</html>\r\n";
}

std::string defaultXmlPage(const std::string& code)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>" + code +
        "</Code><Message>The emulator was told to fail this request.</Message><RequestId>0</RequestId></Error>";
}

// Changes the byte at `offset`, or the middle one when the offset is outside the text.
void flipByte(std::string& text, long long offset)
{
    if (text.empty())
        return;
    // The sign is tested before the cast, which would turn -1 into a huge number. With 10 bytes,
    // offsets -1 and 10 both change byte 5, while offset 9 changes the last one.
    size_t at =
        offset >= 0 && static_cast<size_t>(offset) < text.size() ? static_cast<size_t>(offset) : text.size() / 2;
    // XOR with a nonzero mask gives a different byte whatever was there, and the length stays the
    // same: 'A' (0x41) becomes 'a' (0x61).
    text[at] = static_cast<char>(text[at] ^ 0x20);
}

HttpResponse fixedReply(int status, std::string body, const std::string& contentType)
{
    HttpResponse response;
    response.status = status;
    response.body = std::move(body);
    // An empty type leaves the header out, which the 416 and redirect replies rely on.
    if (!contentType.empty())
        response.setHeader("Content-Type", contentType);
    return response;
}

} // namespace

std::optional<FaultRule> FaultRule::fromJson(const QJsonObject& json, std::string& error)
{
    FaultRule rule;
    rule.role = json.value("role").toString().toStdString();
    rule.path = json.value("path").toString().toStdString();
    std::string match = json.value("match").toString("exact").toStdString();
    rule.method = json.value("method").toString().toStdString();
    rule.address = json.value("address").toString().toStdString();
    // A missing value, or one that isn't a whole number, reads as -1: no limit.
    rule.remaining = json.value("times").toInt(-1);
    rule.skip = json.value("skip").toInt(0);
    rule.status = json.value("status").toInt(0);
    // "" counts as a given body and differs from none: for a delay it replaces the normal reply
    // with an empty one.
    if (json.value("body").isString())
        rule.body = json.value("body").toString().toStdString();
    rule.contentType = json.value("contentType").toString().toStdString();
    rule.code = json.value("code").toString("AccessDenied").toStdString();
    rule.delayMs = json.value("delayMs").toInt(0);
    rule.bytes = static_cast<long long>(json.value("bytes").toDouble(-1));
    rule.location = json.value("location").toString().toStdString();
    rule.requestOnly = json.value("requestOnly").toBool(false);
    const QJsonObject headers = json.value("headers").toObject();
    // A value that isn't a string, such as null, becomes nullopt, which makes applyFault() remove
    // the header.
    for (auto header = headers.begin(); header != headers.end(); ++header)
        rule.headers.emplace_back(header.key().toStdString(),
                                  header.value().isString()
                                      ? std::optional<std::string>(header.value().toString().toStdString())
                                      : std::nullopt);
    std::string action = json.value("action").toString().toStdString();

    if (rule.role.empty() || rule.path.empty()) {
        error = "a fault rule needs \"role\" and \"path\"";
        return std::nullopt;
    }
    if (match != "exact" && match != "prefix") {
        error = "\"match\" is \"exact\" or \"prefix\"";
        return std::nullopt;
    }
    rule.prefix = match == "prefix";
    bool known = false;
    for (const auto& [name, value] : actionNames) {
        if (action == name) {
            rule.action = value;
            known = true;
        }
    }
    if (!known) {
        error = "unknown fault action \"" + action + "\"";
        return std::nullopt;
    }
    if (rule.skip < 0) {
        error = "\"skip\" is a count";
        return std::nullopt;
    }
    // take() counts down positive numbers alone, so a stored 0 would act like no limit.
    if (rule.remaining == 0 || rule.remaining < -1) {
        error = "\"times\" is a positive count; leave it out for every request";
        return std::nullopt;
    }
    // 0 passes, as it stands for the action's default status.
    if (rule.status != 0 && (rule.status < 100 || rule.status > 599)) {
        error = "\"status\" is not an HTTP status";
        return std::nullopt;
    }
    // applyFault() casts a cut's `bytes` to size_t, where the default -1 would become a huge
    // length. 0 is accepted: the head goes out without any body.
    if ((rule.action == FaultAction::Cut && rule.bytes < 0) ||
        (rule.action == FaultAction::Redirect && rule.location.empty())) {
        error = "\"cut\" needs \"bytes\", \"redirect\" needs \"location\"";
        return std::nullopt;
    }
    // The longest accepted delay is 600000 ms, ten minutes.
    if (rule.delayMs < 0 || rule.delayMs > 10 * 60 * 1000) {
        error = "\"delayMs\" is out of range";
        return std::nullopt;
    }
    return rule;
}

// Shows the rule as it stands now: take() lowers the counts in the stored rule, so a rule added
// with skip 2 lists skip 1 after one match and no skip after two.
QJsonObject FaultRule::toJson() const
{
    QJsonObject json{
        {"id", id},
        {"role", QString::fromStdString(role)},
        {"path", QString::fromStdString(path)},
        {"match", prefix ? "prefix" : "exact"},
        {"action", actionName(action)},
        {"times", remaining},
    };
    if (skip)
        json["skip"] = skip;
    if (!method.empty())
        json["method"] = QString::fromStdString(method);
    if (!address.empty())
        json["address"] = QString::fromStdString(address);
    if (status)
        json["status"] = status;
    if (body)
        json["body"] = QString::fromStdString(*body);
    if (!contentType.empty())
        json["contentType"] = QString::fromStdString(contentType);
    if (action == FaultAction::Xml)
        json["code"] = QString::fromStdString(code);
    if (delayMs)
        json["delayMs"] = delayMs;
    if (bytes >= 0)
        json["bytes"] = static_cast<double>(bytes);
    if (!location.empty())
        json["location"] = QString::fromStdString(location);
    if (requestOnly)
        json["requestOnly"] = true;
    if (!headers.empty()) {
        QJsonObject lines;
        // A header to be removed goes out as null, which fromJson() reads back as a removal.
        for (const auto& [name, value] : headers)
            lines[QString::fromStdString(name)] = value ? QJsonValue(QString::fromStdString(*value)) : QJsonValue();
        json["headers"] = lines;
    }
    return json;
}

bool FaultRule::matches(const HttpRequest& request) const
{
    if (request.role != role)
        return false;
    if (!method.empty() && request.method != method)
        return false;
    if (!address.empty() && request.localAddress != address)
        return false;
    std::string requestPath = request.path();
    // compare() looks at no more than path.size() characters, so a request path shorter than the
    // prefix is simply unequal. The prefix is plain text, not whole segments: "/get" matches
    // "/getter" too.
    return prefix ? requestPath.compare(0, path.size(), path) == 0 : requestPath == path;
}

// Without its Range lines the request asks for the whole object; with a flip, the handler sees the
// altered body. Other actions leave the request alone.
void FaultRule::prepare(HttpRequest& request) const
{
    if (action == FaultAction::Whole) {
        request.headers.erase(std::remove_if(request.headers.begin(), request.headers.end(),
                                             [](const auto& line) { return equalsIgnoreCase(line.first, "Range"); }),
                              request.headers.end());
    } else if (action == FaultAction::Flip && !request.body.empty()) {
        flipByte(request.body, bytes);
    }
}

int FaultRules::add(FaultRule rule)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // clear() doesn't reset the counter, so an id released earlier can't let a later hold through.
    rule.id = nextId_++;
    // Kept apart from rules_, because take() may erase a used-up rule while its request still
    // waits for release().
    if (rule.action == FaultAction::Hold)
        holds_.insert(rule.id);
    rules_.push_back(std::move(rule));
    return rules_.back().id;
}

// Dropping the rules and releasing the holds happen under one lock, so a request that took its
// hold just before still gets through waitForRelease().
void FaultRules::clear()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        rules_.clear();
        // A test that ends without releasing its hold leaves nothing waiting for the next one.
        releasedHolds_ = holds_;
    }
    released_.notify_all();
}

// The condition is checked under the mutex before sleeping and after each wake, so a release that
// comes before the wait isn't missed, and a wake meant for another id puts the thread back to
// sleep. Pass a hold rule's id: any other stays blocked until releaseAll().
void FaultRules::waitForRelease(int id)
{
    std::unique_lock<std::mutex> lock(mutex_);
    released_.wait(lock, [this, id] { return stopping_ || releasedHolds_.count(id) > 0; });
}

bool FaultRules::release(int id)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!holds_.count(id))
            return false;
        releasedHolds_.insert(id);
    }
    released_.notify_all();
    return true;
}

void FaultRules::releaseAll()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Nothing sets this back, so a wait that starts later returns at once.
        stopping_ = true;
    }
    released_.notify_all();
}

QJsonArray FaultRules::toJson() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    QJsonArray list;
    for (const auto& rule : rules_)
        list.append(rule.toJson());
    return list;
}

// Rules are tried in the order they were added, and the first match settles the request even when
// it just uses up a skip; later rules aren't tried. With skip 1 and times 2, the first match
// passes as normal, the second and third get the fault, and the third erases the rule.
std::optional<FaultRule> FaultRules::take(const HttpRequest& request)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = rules_.begin(); it != rules_.end(); ++it) {
        if (!it->matches(request))
            continue;
        if (it->skip > 0) {
            --it->skip;
            return std::nullopt;
        }
        // Copied before the count goes down, since erase() destroys the stored rule and the caller
        // works on the copy after the lock is gone.
        FaultRule taken = *it;
        if (it->remaining > 0 && --it->remaining == 0)
            rules_.erase(it);
        return taken;
    }
    return std::nullopt;
}

std::string gzipCompress(const std::string& bytes)
{
    z_stream stream{};
    // 15 + 16: a gzip header and trailer around the deflate data
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip init");
    // deflateBound() leaves room for the whole result, so a single deflate() call with Z_FINISH
    // can reach Z_STREAM_END; any other result counts as a failure.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    int result = deflate(&stream, Z_FINISH);
    // Read before deflateEnd(), which itself runs ahead of the check so that zlib's memory is
    // freed on the throwing path too.
    size_t produced = stream.total_out;
    deflateEnd(&stream);
    if (result != Z_STREAM_END)
        throw std::runtime_error("gzip deflate");
    out.resize(produced);
    return out;
}

// Neither waits nor sends: the delay and the kind of delivery are just recorded in the response.
// That is why a hold looks the same as a delay here.
HttpResponse applyFault(const FaultRule& rule, const std::function<HttpResponse()>& normalReply)
{
    auto orDefault = [&rule](int fallback) { return rule.status ? rule.status : fallback; };
    auto orType = [&rule](const char* fallback) {
        return rule.contentType.empty() ? std::string(fallback) : rule.contentType;
    };
    // The given body with the given (or default) status, else the normal reply.
    auto givenOrNormal = [&]() {
        // With a given body normalReply isn't called, so the request isn't handled at all. With
        // status 503 and no body, the request is handled and then the status alone is replaced.
        if (rule.body)
            return fixedReply(orDefault(200), *rule.body, orType("application/json; charset=utf-8"));
        HttpResponse response = normalReply();
        if (rule.status)
            response.status = rule.status;
        return response;
    };

    HttpResponse response;
    switch (rule.action) {
    case FaultAction::Status:
        response = fixedReply(orDefault(500), rule.body.value_or(""), orType("application/json; charset=utf-8"));
        break;
    case FaultAction::Html:
        // The default page is built from the status that is sent, so status 503 also gives a page
        // titled 503.
        response = fixedReply(orDefault(502), rule.body.value_or(defaultHtmlPage(orDefault(502))), orType("text/html"));
        break;
    case FaultAction::Xml:
        response = fixedReply(orDefault(403), rule.body.value_or(defaultXmlPage(rule.code)), orType("application/xml"));
        break;
    case FaultAction::Empty:
        response = fixedReply(orDefault(200), "", rule.contentType);
        break;
    case FaultAction::Null:
        response = fixedReply(orDefault(200), "null", orType("application/json; charset=utf-8"));
        break;
    case FaultAction::Gzip:
        response = givenOrNormal();
        response.loadBodyFile();
        response.body = gzipCompress(response.body);
        response.setHeader("Content-Encoding", "gzip");
        break;
    case FaultAction::Delay:
    case FaultAction::Hold:
        response = givenOrNormal();
        break;
    case FaultAction::Reset:
        response = givenOrNormal();
        response.delivery = Delivery::ResetMidBody;
        break;
    case FaultAction::Short:
        response = givenOrNormal();
        response.delivery = Delivery::ShortBody;
        break;
    case FaultAction::Close:
        response.delivery = Delivery::CloseWithoutReply;
        break;
    case FaultAction::Trickle:
        response = normalReply();
        // Unlike givenOrNormal(), this handles the request even when a body is given, and keeps
        // the normal status and headers. The body file is dropped so that it can't compete with
        // the text set here.
        if (rule.body) {
            response.body = *rule.body;
            response.bodyFile.reset();
        }
        response.delivery = Delivery::Trickle;
        response.trickleRate = rule.bytes > 0 ? static_cast<size_t>(rule.bytes) : 1;
        break;
    case FaultAction::Whole:
        // Relies on prepare() having removed the Range header.
        response = normalReply();
        break;
    case FaultAction::Unsatisfiable:
        response = fixedReply(416, "", "");
        break;
    case FaultAction::Cut:
        response = givenOrNormal();
        response.delivery = Delivery::CutBody;
        response.cutAfter = static_cast<size_t>(rule.bytes);
        break;
    case FaultAction::Flip:
        response = normalReply();
        if (!rule.requestOnly) {
            response.loadBodyFile();
            flipByte(response.body, rule.bytes);
        }
        break;
    case FaultAction::Redirect:
        response = fixedReply(orDefault(302), "", "");
        response.setHeader("Location", rule.location);
        break;
    case FaultAction::Headers:
        response = normalReply();
        for (const auto& [name, value] : rule.headers) {
            auto& lines = response.headers;
            // Every line of that name goes before one is added, so repeated headers end up as a
            // single line. The capture has an initializer because C++17 lambdas can't capture a
            // structured binding directly.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [&name = name](const auto& line) { return equalsIgnoreCase(line.first, name); }),
                        lines.end());
            if (value)
                lines.emplace_back(name, *value);
        }
        break;
    }
    // Set after the switch, because the cases assign a whole response and would overwrite it. It
    // replaces any delay of the normal reply, even with 0.
    response.delay = std::chrono::milliseconds(rule.delayMs);
    return response;
}

} // namespace emulator
