#ifndef NUBOKIT_API_JSONRESULTPARSER_H
#define NUBOKIT_API_JSONRESULTPARSER_H

// The reply parsers: function objects that turn an accepted reply into the caller's result type. The JSON
// adapter calls one once per reply and reports whatever it throws as an unusable reply. The single-key
// parsers take one of the JSON accessors ("json/jsonutil.h") as their getter, for example
//   JsonEQParser<std::function<std::string(const JsonQtValue&, const char*)>, std::string>(
//       "result", "ok", nubokit::getString)

#include <string>
#include <utility>

#include "exception/nuboexception.h"
#include "json/jsonqtvalue.h"
#include "json/jsonutil.h"
#include "nubokit/secretexit.h"

namespace nubokit {
struct MemberPrivilegeInfos;
} // namespace nubokit

template <typename T> struct FromJsonObject {
    T operator()(const JsonQtValue& reply) const { return T::fromJsonObject(reply); }
};

// List::fromJsonObject fills a fresh Vector from the reply.
template <typename List, typename Vector> struct FromJsonObjects {
    Vector operator()(const JsonQtValue& reply) const
    {
        Vector result;
        List::fromJsonObject(reply, result);
        return result;
    }
};

template <typename T, typename Arg> class FromJsonObjectArg {
public:
    explicit FromJsonObjectArg(const Arg& arg) : m_arg(arg) {}

    T operator()(const JsonQtValue& reply) const { return T::fromJsonObject(reply, m_arg); }

private:
    Arg m_arg;
};

// The membership-privilege limits of the caller's tier, the tier above it and the top tier.
class MemberJsonArgParser {
public:
    explicit MemberJsonArgParser(long long memberId) : m_memberId(memberId) {}

    nubokit::MemberPrivilegeInfos operator()(const JsonQtValue& reply) const;

private:
    long long m_memberId;
};

// Reads one member with Getter(reply, key). A NuboException from the getter passes unchanged; anything else
// (the accessors throw std::runtime_error) becomes a NuboJsonException carrying the reply's text, its secrets
// masked.
template <typename Getter, typename T> class JsonResultParser {
public:
    JsonResultParser(const std::string& key, Getter getter) : m_getter(std::move(getter)), m_key(key) {}
    virtual ~JsonResultParser() = default;

    T operator()(const JsonQtValue& reply) const
    {
        return guarded(reply, [&] { return m_getter(reply, m_key.c_str()); });
    }

protected:
    template <typename Read> static auto guarded(const JsonQtValue& reply, Read read) -> decltype(read())
    {
        try {
            return read();
        } catch (const NuboException&) {
            throw;
        } catch (...) {
            throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply));
        }
    }

    Getter m_getter;
    std::string m_key;
};

// True when the member equals the expected value (for texts: the same bytes).
template <typename Getter, typename V> class JsonEQParser : public JsonResultParser<Getter, bool> {
public:
    JsonEQParser(const std::string& key, const V& expected, Getter getter)
        : JsonResultParser<Getter, bool>(key, std::move(getter)), m_expected(expected)
    {}

    bool operator()(const JsonQtValue& reply) const
    {
        return this->guarded(reply, [&] { return this->m_getter(reply, this->m_key.c_str()) == m_expected; });
    }

private:
    V m_expected;
};

// As JsonEQParser, for getters that take a default; the default passed is 0.
template <typename Getter, typename V> class JsonEQDefValParser : public JsonResultParser<Getter, bool> {
public:
    JsonEQDefValParser(const std::string& key, const V& expected, Getter getter)
        : JsonResultParser<Getter, bool>(key, std::move(getter)), m_expected(expected)
    {}

    bool operator()(const JsonQtValue& reply) const
    {
        return this->guarded(reply, [&] { return this->m_getter(reply, this->m_key.c_str(), 0) == m_expected; });
    }

private:
    V m_expected;
};

// The member read with a getter that takes a default; the default passed is 0.
template <typename Getter, typename T> class JsonResultDefValParser {
public:
    JsonResultDefValParser(const std::string& key, Getter getter) : m_getter(std::move(getter)), m_key(key) {}

    T operator()(const JsonQtValue& reply) const
    {
        try {
            return m_getter(reply, m_key.c_str(), 0);
        } catch (const NuboException&) {
            throw;
        } catch (...) {
            throw NuboJsonException(nubokit::exitExcerpt(nubokit::TextExit::ExceptionMessage, reply));
        }
    }

private:
    Getter m_getter;
    std::string m_key;
};

#endif
