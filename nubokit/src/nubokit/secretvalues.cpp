#include "nubokit/secretvalues.h"

#include <algorithm>
#include <cstdlib>

#include "http/httpconfig.h"
#include "utils/stringutil.h"

namespace nubokit {

// An Aho-Corasick automaton over the values: every value is found in one pass over a stream of bytes, whatever
// else the stream holds.
struct SecretValues::Matcher {
    struct Node {
        std::vector<std::pair<unsigned char, int>> next;
        int fail = 0;
        // The length of the longest value that ends here.
        size_t found = 0;
    };

    explicit Matcher(const std::vector<std::string>& values)
    {
        nodes.emplace_back();
        for (const std::string& value : values) {
            int node = 0;
            for (const char c : value) {
                int next = child(node, static_cast<unsigned char>(c));
                if (next < 0) {
                    next = static_cast<int>(nodes.size());
                    nodes[node].next.emplace_back(static_cast<unsigned char>(c), next);
                    nodes.emplace_back();
                }
                node = next;
            }
            nodes[node].found = value.size();
            longest = std::max(longest, value.size());
            moves[static_cast<unsigned char>(value[0])] = true;
        }
        moves[static_cast<unsigned char>('%')] = moves[static_cast<unsigned char>('+')] =
            moves[static_cast<unsigned char>('\\')] = true;
        // Breadth first: a node's fail link is known before its children's.
        std::vector<int> queue;
        for (const auto& edge : nodes[0].next) {
            queue.push_back(edge.second);
        }
        for (size_t i = 0; i < queue.size(); ++i) {
            const int node = queue[i];
            for (const auto& edge : nodes[node].next) {
                const int target = edge.second;
                nodes[target].fail = step(nodes[node].fail, edge.first);
                nodes[target].found = std::max(nodes[target].found, nodes[nodes[target].fail].found);
                queue.push_back(target);
            }
        }
    }

    int child(int node, unsigned char c) const
    {
        for (const auto& edge : nodes[node].next) {
            if (edge.first == c) {
                return edge.second;
            }
        }
        return -1;
    }

    int step(int state, unsigned char c) const
    {
        for (;;) {
            const int next = child(state, c);
            if (next >= 0) {
                return next;
            }
            if (state == 0) {
                return 0;
            }
            state = nodes[state].fail;
        }
    }

    std::vector<Node> nodes;
    size_t longest = 0;
    // The bytes that move some view away from the root: the first bytes of the values, and those that begin an
    // escape of the %-decoding or the JSON view. Runs of other bytes are passed over while every view is at the
    // root.
    bool moves[256] = {};
};

namespace {

// One way of reading a text (as it stands, %-decoded, JSON-unescaped): the bytes it reads, each with where in the
// text the piece it came from begins and ends, go through the automaton; each value found becomes a part.
class View {
public:
    explicit View(const SecretValues::Matcher& matcher) : m_matcher(matcher), m_begins(matcher.longest) {}

    bool atRoot() const { return m_state == 0; }

    void feed(unsigned char c, size_t begin, size_t end)
    {
        m_begins[m_count % m_begins.size()] = begin;
        ++m_count;
        m_state = m_matcher.step(m_state, c);
        const size_t found = m_matcher.nodes[m_state].found;
        if (found == 0) {
            return;
        }
        size_t first = m_begins[(m_count - found) % m_begins.size()];
        // The parts come in the order of their ends: those that this one reaches join it.
        while (!m_spans.empty() && m_spans.back().second >= first) {
            first = std::min(first, m_spans.back().first);
            m_spans.pop_back();
        }
        m_spans.emplace_back(first, end);
    }

    const SecretSpans& spans() const { return m_spans; }

private:
    const SecretValues::Matcher& m_matcher;
    std::vector<size_t> m_begins;
    size_t m_count = 0;
    int m_state = 0;
    SecretSpans m_spans;
};

// The byte that a %-escape at `at` stands for ("+" for a space, as forms write it); -1 for any other byte. `end`
// receives where it ends.
int percentDecodedAt(const std::string& text, size_t at, size_t* end)
{
    if (text[at] == '+') {
        *end = at + 1;
        return ' ';
    }
    if (text[at] == '%' && at + 2 < text.size() && hexDigitValue(text[at + 1]) >= 0 &&
        hexDigitValue(text[at + 2]) >= 0) {
        *end = at + 3;
        return hexDigitValue(text[at + 1]) * 16 + hexDigitValue(text[at + 2]);
    }
    return -1;
}

// Four hex digits at `at`: their value, or -1.
int hexUnitAt(const std::string& text, size_t at)
{
    if (at + 4 > text.size()) {
        return -1;
    }
    int unit = 0;
    for (size_t i = at; i < at + 4; ++i) {
        const int digit = hexDigitValue(text[i]);
        if (digit < 0) {
            return -1;
        }
        unit = unit * 16 + digit;
    }
    return unit;
}

void appendUtf8(unsigned int code, std::string& out)
{
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// A JSON escape at `at` read at whatever level of escaping it stands ("\/", "\\\/", "\u0041", "\\u0041"): the
// bytes it stands for into `out` and where it ends; false when none begins there. A run of backslashes before
// any other character stands for one backslash.
bool jsonUnescapedAt(const std::string& text, size_t at, std::string& out, size_t* end)
{
    if (text[at] != '\\') {
        return false;
    }
    size_t run = at;
    while (run < text.size() && text[run] == '\\') {
        ++run;
    }
    out.clear();
    const char c = run < text.size() ? text[run] : '\0';
    *end = run + 1;
    switch (c) {
    case '"':
    case '/':
    case '\'':
        out.push_back(c);
        return true;
    case 'b':
        out.push_back('\b');
        return true;
    case 'f':
        out.push_back('\f');
        return true;
    case 'n':
        out.push_back('\n');
        return true;
    case 'r':
        out.push_back('\r');
        return true;
    case 't':
        out.push_back('\t');
        return true;
    case 'u': {
        const int unit = hexUnitAt(text, run + 1);
        if (unit >= 0) {
            *end = run + 5;
            unsigned int code = static_cast<unsigned int>(unit);
            if (unit >= 0xD800 && unit < 0xDC00) {
                // The low half of the pair, escaped as the high one is.
                const size_t low = *end + (run - at);
                if (text.compare(*end, run - at, text, at, run - at) == 0 && low < text.size() && text[low] == 'u') {
                    const int second = hexUnitAt(text, low + 1);
                    if (second >= 0xDC00 && second < 0xE000) {
                        code = 0x10000 + ((code - 0xD800) << 10) + static_cast<unsigned int>(second - 0xDC00);
                        *end = low + 5;
                    }
                }
            }
            appendUtf8(code, out);
            return true;
        }
        break;
    }
    default:
        break;
    }
    out.push_back('\\');
    *end = run;
    return true;
}

// Parts of three views, each in order and apart, as one list in order and apart.
SecretSpans merged(const SecretSpans* lists[], size_t count)
{
    SecretSpans out;
    std::vector<size_t> at(count, 0);
    for (;;) {
        size_t best = count;
        for (size_t i = 0; i < count; ++i) {
            if (at[i] < lists[i]->size() &&
                (best == count || (*lists[i])[at[i]].first < (*lists[best])[at[best]].first)) {
                best = i;
            }
        }
        if (best == count) {
            return out;
        }
        const auto& span = (*lists[best])[at[best]++];
        if (!out.empty() && out.back().second >= span.first) {
            out.back().second = std::max(out.back().second, span.second);
        } else {
            out.push_back(span);
        }
    }
}

std::string percentDecoded(const std::string& text)
{
    std::string out;
    for (size_t i = 0; i < text.size();) {
        size_t end = i + 1;
        const int c = text[i] == '%' ? percentDecodedAt(text, i, &end) : -1;
        out.push_back(c >= 0 ? static_cast<char>(c) : text[i]);
        i = c >= 0 ? end : i + 1;
    }
    return out;
}

} // namespace

SecretValues::SecretValues() = default;

SecretValues::SecretValues(const std::vector<std::string>& values)
{
    std::vector<std::string> kept;
    for (const std::string& value : values) {
        if (value.size() >= MIN_SECRET_VALUE_BYTES && std::find(kept.begin(), kept.end(), value) == kept.end()) {
            kept.push_back(value);
        }
    }
    if (!kept.empty()) {
        m_matcher = std::make_shared<const Matcher>(kept);
    }
}

SecretValues::~SecretValues() = default;
SecretValues::SecretValues(const SecretValues&) = default;
SecretValues& SecretValues::operator=(const SecretValues&) = default;

bool SecretValues::empty() const
{
    return !m_matcher;
}

size_t SecretValues::reach() const
{
    // A byte spelled "\\\\\\\\u0041" (JSON escaped thrice over) takes twelve.
    return m_matcher ? m_matcher->longest * 12 : 0;
}

SecretSpans SecretValues::find(const std::string& text) const
{
    if (!m_matcher) {
        return SecretSpans();
    }
    View plain(*m_matcher);
    View percent(*m_matcher);
    View json(*m_matcher);
    // Each view reads the piece that begins where its last one ended; all three move through the text together.
    size_t percentAt = 0;
    size_t jsonAt = 0;
    std::string unescaped;
    const bool* const moves = m_matcher->moves;
    for (size_t i = 0; i < text.size(); ++i) {
        if (percentAt <= i && jsonAt <= i && plain.atRoot() && percent.atRoot() && json.atRoot()) {
            // A byte that moves no view leaves them all at the root, in every view alike.
            while (i < text.size() && !moves[static_cast<unsigned char>(text[i])]) {
                ++i;
            }
            if (i == text.size()) {
                break;
            }
            percentAt = jsonAt = i;
        }
        const unsigned char c = static_cast<unsigned char>(text[i]);
        plain.feed(c, i, i + 1);
        if (percentAt == i) {
            size_t end = i + 1;
            const int decoded = percentDecodedAt(text, i, &end);
            percent.feed(decoded >= 0 ? static_cast<unsigned char>(decoded) : c, i, end);
            percentAt = end;
        }
        if (jsonAt == i) {
            size_t end = i + 1;
            if (jsonUnescapedAt(text, i, unescaped, &end)) {
                for (const char byte : unescaped) {
                    json.feed(static_cast<unsigned char>(byte), i, end);
                }
            } else {
                json.feed(c, i, end);
            }
            jsonAt = end;
        }
    }
    const SecretSpans* lists[] = {&plain.spans(), &percent.spans(), &json.spans()};
    return merged(lists, 3);
}

std::vector<std::string> credentialSecrets(const std::string& authorization)
{
    std::string credential = authorization;
    const size_t blank = credential.find(' ');
    if (blank != std::string::npos) {
        credential = credential.substr(blank + 1);
    }
    std::vector<std::string> secrets;
    size_t colon = credential.find(':');
    if (colon == std::string::npos) {
        secrets.push_back(credential);
        return secrets;
    }
    while (colon != std::string::npos) {
        const size_t next = credential.find(':', colon + 1);
        secrets.push_back(credential.substr(colon + 1, next == std::string::npos ? next : next - colon - 1));
        colon = next;
    }
    return secrets;
}

std::vector<std::string> proxyCredentials()
{
    std::vector<std::string> values;
    const auto add = [&values](const std::string& value) {
        if (!value.empty()) {
            values.push_back(value);
            const std::string decoded = percentDecoded(value);
            if (decoded != value) {
                values.push_back(decoded);
            }
        }
    };
    const auto addUserInfo = [&](const std::string& userInfo) {
        add(userInfo);
        const size_t colon = userInfo.find(':');
        add(userInfo.substr(0, colon));
        if (colon != std::string::npos) {
            add(userInfo.substr(colon + 1));
        }
    };
    const HttpConfig::Proxy proxy = HttpConfig::getNuboExtProxy();
    add(proxy.userName);
    add(proxy.password);
    if (!proxy.userName.empty() && !proxy.password.empty()) {
        add(proxy.userName + ":" + proxy.password);
    }
    for (const char* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const char* setting = std::getenv(name);
        if (!setting) {
            continue;
        }
        const std::string text = setting;
        const size_t scheme = text.find("://");
        const size_t from = scheme == std::string::npos ? 0 : scheme + 3;
        const size_t at = text.rfind('@');
        if (at != std::string::npos && at >= from) {
            addUserInfo(text.substr(from, at - from));
        }
    }
    return values;
}

namespace {

// The calls that run on a thread.
struct ThreadCalls {
    int depth = 0;
    std::vector<std::string> values;
    bool changed = true;
    std::vector<std::string> proxy;
    SecretValues ready;
};

ThreadCalls& threadCalls()
{
    static thread_local ThreadCalls calls;
    return calls;
}

} // namespace

CallSecretScope::CallSecretScope(const std::vector<std::string>& values)
{
    ThreadCalls& calls = threadCalls();
    ++calls.depth;
    for (const std::string& value : values) {
        if (value.size() >= MIN_SECRET_VALUE_BYTES &&
            std::find(calls.values.begin(), calls.values.end(), value) == calls.values.end()) {
            calls.values.push_back(value);
            calls.changed = true;
        }
    }
}

CallSecretScope::~CallSecretScope()
{
    ThreadCalls& calls = threadCalls();
    if (--calls.depth == 0 && !calls.values.empty()) {
        calls.values.clear();
        calls.changed = true;
    }
}

SecretValues callSecretValues()
{
    ThreadCalls& calls = threadCalls();
    std::vector<std::string> proxy = proxyCredentials();
    if (calls.changed || proxy != calls.proxy) {
        std::vector<std::string> all = calls.values;
        all.insert(all.end(), proxy.begin(), proxy.end());
        calls.ready = SecretValues(all);
        calls.proxy = std::move(proxy);
        calls.changed = false;
    }
    return calls.ready;
}

SecretValues callSecretValues(const std::vector<std::string>& more)
{
    if (more.empty()) {
        return callSecretValues();
    }
    std::vector<std::string> all = threadCalls().values;
    all.insert(all.end(), more.begin(), more.end());
    const std::vector<std::string> proxy = proxyCredentials();
    all.insert(all.end(), proxy.begin(), proxy.end());
    return SecretValues(all);
}

} // namespace nubokit
