/*
 * Wraps a QJsonValue together with flags that say how it may be used. Values built from plain data
 * are mutable, while those read out of a container are copies marked kReference, which can be read
 * but not changed or inserted. An insert checks flags and allocators, makes sure of the container
 * type, puts the value in and then empties the source. The number flags, worked out by
 * updateNumFlags, decide whether an integer getter returns the number or its default.
 */
#include "json/jsonqtvalue.h"

#include "utils/stringutil.h"

#include <QJsonDocument>
#include <QVariant>

#include <cassert>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {

// Qt 5.15 keeps integers parsed from JSON text exact up to 64 bits, but hands them out only through
// toVariant(); toDouble() would round anything beyond 2^53.
bool exactInteger(const QJsonValue& value, qint64& out)
{
    const QVariant variant = value.toVariant();
    if (variant.userType() == QMetaType::LongLong) {
        out = variant.toLongLong();
        return true;
    }
    return false;
}

QJsonValue emptyValueOf(JsonValueType type)
{
    switch (type) {
    case kBoolType:
        return QJsonValue(false);
    case kNumberType:
        return QJsonValue(0);
    case kObjectType:
        return QJsonValue(QJsonObject());
    case kArrayType:
        return QJsonValue(QJsonArray());
    case kStringType:
        return QJsonValue(QLatin1String(""));
    default:
        return QJsonValue();
    }
}

std::string utf8(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    // Passing the size keeps text that contains a NUL character whole.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

std::string compactJson(const QJsonDocument& document)
{
    const QByteArray bytes = document.toJson(QJsonDocument::Compact);
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

} // namespace

JsonQtValue JsonQtValue::ConstValueIterator::operator*() const
{
    return JsonQtValue(m_array.at(m_position));
}

JsonQtValue::ConstValueIterator& JsonQtValue::ConstValueIterator::operator++()
{
    ++m_position;
    return *this;
}

std::string JsonQtValue::ConstMemberIterator::key() const
{
    // The position is a plain index, turned into a Qt iterator at each access.
    return utf8((m_object.constBegin() + m_position).key());
}

JsonQtValue JsonQtValue::ConstMemberIterator::value() const
{
    return JsonQtValue((m_object.constBegin() + m_position).value());
}

JsonQtValue::ConstMemberIterator& JsonQtValue::ConstMemberIterator::operator++()
{
    ++m_position;
    return *this;
}

JsonQtValue::JsonQtValue() : m_allocator(nullptr), m_flags(0)
{}

JsonQtValue::JsonQtValue(JsonValueType type) : m_allocator(nullptr), m_flags(kMutable), m_value(emptyValueOf(type))
{
    updateNumFlags();
}

JsonQtValue::JsonQtValue(int number) : m_allocator(nullptr), m_flags(kMutable), m_value(number)
{
    updateNumFlags();
}

JsonQtValue::JsonQtValue(long long number)
    : m_allocator(nullptr), m_flags(kMutable), m_value(static_cast<double>(number))
{
    updateNumFlags();
}

JsonQtValue::JsonQtValue(long number) : JsonQtValue(static_cast<long long>(number))
{}

JsonQtValue::JsonQtValue(bool flag) : m_allocator(nullptr), m_flags(kMutable), m_value(flag)
{}

JsonQtValue::JsonQtValue(const char* text, void* allocator)
    : m_allocator(allocator), m_flags(kMutable), m_value(QString::fromUtf8(text))
{}

// The explicit length keeps NUL characters inside the text, whereas the const char* overload stops
// at the first one.
JsonQtValue::JsonQtValue(const std::string& text, void* allocator)
    : m_allocator(allocator), m_flags(kMutable), m_value(QString::fromUtf8(text.data(), static_cast<int>(text.size())))
{}

// This turns a value read from a container into one that can be inserted: the copy is mutable, is
// not a reference and carries over the number flags.
JsonQtValue::JsonQtValue(const JsonQtValue& other, void* allocator)
    : m_allocator(allocator), m_flags(kMutable | (other.m_flags & kNumFlags)), m_value(other.m_value)
{}

// Qt answers a lookup of a missing key with an undefined value. Stored as null, it has a proper
// JSON type and reads like an explicit null.
JsonQtValue::JsonQtValue(const QJsonValue& value)
    : m_allocator(nullptr), m_flags(kReference), m_value(value.isUndefined() ? QJsonValue() : value)
{
    updateNumFlags();
}

JsonQtValue::JsonQtValue(JsonQtValue&& other) noexcept
    : m_allocator(other.m_allocator), m_flags(other.m_flags), m_value(std::move(other.m_value))
{
    // The source is left null without flags: inserting it throws, but adding to it starts a fresh
    // object or array.
    other.m_value = QJsonValue();
    other.m_flags = 0;
}

JsonQtValue& JsonQtValue::operator=(JsonQtValue&& other) noexcept
{
    if (this != &other) {
        m_allocator = other.m_allocator;
        m_flags = other.m_flags;
        m_value = std::move(other.m_value);
        other.m_value = QJsonValue();
        other.m_flags = 0;
    }
    return *this;
}

JsonQtValue::~JsonQtValue() = default;

JsonValueType JsonQtValue::type() const
{
    switch (m_value.type()) {
    case QJsonValue::Bool:
        return kBoolType;
    case QJsonValue::Double:
        return kNumberType;
    case QJsonValue::String:
        return kStringType;
    case QJsonValue::Array:
        return kArrayType;
    case QJsonValue::Object:
        return kObjectType;
    default:
        return kNullType;
    }
}

// Records which integer types hold the number exactly. Integers that Qt keeps as such are judged
// by range; other numbers must survive a round trip through a 64-bit integer.
void JsonQtValue::updateNumFlags()
{
    if (m_flags & kNumFlagsComputed) {
        return;
    }
    // Set before the type test, so that values other than numbers are not examined again either.
    m_flags |= kNumFlagsComputed;
    if (m_value.type() != QJsonValue::Double) {
        return;
    }
    qint64 exact = 0;
    if (exactInteger(m_value, exact)) {
        m_flags |= kIsInt64;
        // 3000000000 gets the flags for both 64-bit types and for unsigned, but not kIsInt, as it
        // exceeds 2147483647. A negative number gets signed flags only.
        if (exact >= 0) {
            m_flags |= kIsUInt64;
            if (exact <= 0xFFFFFFFFLL)
                m_flags |= kIsUInt;
            if (exact <= 0x7FFFFFFFLL)
                m_flags |= kIsInt;
        } else if (exact >= -0x80000000LL) {
            m_flags |= kIsInt;
        }
        return;
    }
    const double x = m_value.toDouble();
    if (x >= 0) {
        // Checked before converting: a double at or beyond 2^64 has no unsigned 64-bit value.
        if (x >= 18446744073709551616.0) {
            m_flags |= kIsDouble;
            return;
        }
        const uint64_t u = static_cast<uint64_t>(x);
        // 1.5 is cut to 1, which converts back to 1.0 and differs, so the number counts as a
        // double. 4.0 comes back equal and goes on to the range tests.
        if (static_cast<double>(u) != x) {
            m_flags |= kIsDouble;
            return;
        }
        m_flags |= kIsUInt64;
        // 2^63 itself fails this test and keeps kIsUInt64 alone.
        if (u < (1ULL << 63))
            m_flags |= kIsInt64;
        if (u < (1ULL << 32))
            m_flags |= kIsUInt;
        if (u < (1ULL << 31))
            m_flags |= kIsInt;
        return;
    }
    // Written as a negation because comparisons with NaN are false, so NaN lands here too, before
    // a conversion that would be undefined for it.
    if (!(x >= -9223372036854775808.0)) { // also NaN
        m_flags |= kIsDouble;
        return;
    }
    const int64_t i = static_cast<int64_t>(x);
    if (static_cast<double>(i) != x) {
        m_flags |= kIsDouble;
        return;
    }
    m_flags |= kIsInt64;
    if (i >= -2147483648LL)
        m_flags |= kIsInt;
}

bool JsonQtValue::toBool(bool def) const
{
    return m_value.isBool() ? m_value.toBool() : def;
}

double JsonQtValue::toDouble(double def) const
{
    return m_value.isDouble() ? m_value.toDouble() : def;
}

int JsonQtValue::toInt(int def) const
{
    // The default handed to toInt64 does not come into play, since updateNumFlags sets kIsInt only
    // together with kIsInt64. toUInt relies on the same pairing of the unsigned flags.
    return isInt() ? static_cast<int>(toInt64(def)) : def;
}

unsigned JsonQtValue::toUInt(unsigned def) const
{
    return isUInt() ? static_cast<unsigned>(toUInt64(def)) : def;
}

long long JsonQtValue::toInt64(long long def) const
{
    if (!isInt64()) {
        return def;
    }
    qint64 exact = 0;
    return exactInteger(m_value, exact) ? exact : static_cast<long long>(m_value.toDouble());
}

unsigned long long JsonQtValue::toUInt64(unsigned long long def) const
{
    if (!isUInt64()) {
        return def;
    }
    qint64 exact = 0;
    // The double path is needed for numbers from 2^63 up to 2^64, which do not fit qint64.
    return exactInteger(m_value, exact) ? static_cast<unsigned long long>(exact)
                                        : static_cast<unsigned long long>(m_value.toDouble());
}

std::string JsonQtValue::toString(const std::string& def) const
{
    // Only strings count: the number 5 gives the default, not "5".
    return m_value.isString() ? utf8(m_value.toString()) : def;
}

bool JsonQtValue::hasKey(const char* key, size_t len) const
{
    if (isObject()) {
        // A member whose value is null counts as present, a difference that value() does not show.
        return m_value.toObject().contains(QString::fromUtf8(key, static_cast<int>(len)));
    }
    if (isNull()) {
        return false;
    }
    throw std::runtime_error("must be json object or null!");
}

bool JsonQtValue::hasKey(const char* key) const
{
    assert(key);
    return hasKey(key, std::strlen(key));
}

JsonQtValue JsonQtValue::value(const char* key, size_t len) const
{
    if (isObject()) {
        return JsonQtValue(m_value.toObject().value(QString::fromUtf8(key, static_cast<int>(len))));
    }
    if (isNull()) {
        // Lookups can be chained through absent members: without "a", value("a").value("b") is
        // null. If "a" is a number, the second lookup throws.
        return JsonQtValue();
    }
    throw std::runtime_error("must be json object or null!");
}

JsonQtValue JsonQtValue::value(const char* key) const
{
    assert(key);
    return value(key, std::strlen(key));
}

size_t JsonQtValue::memberSize() const
{
    if (!isObject()) {
        throw std::runtime_error("must be json object!");
    }
    return static_cast<size_t>(m_value.toObject().size());
}

size_t JsonQtValue::size() const
{
    if (!isArray()) {
        throw std::runtime_error("must be json array!");
    }
    return static_cast<size_t>(m_value.toArray().size());
}

// Prepares this value to take an entry. A value without flags, such as a default-constructed one,
// becomes an empty container of the wanted type; a mutable one must already have that type and
// keeps its entries.
void JsonQtValue::allocJsonValue(JsonValueType type)
{
    if (m_flags & kReference) {
        throw std::runtime_error("cannot modify ref value!");
    }
    if (m_flags & kMutable) {
        // A value built with kNullType is mutable, so it throws here instead of becoming a
        // container.
        if (this->type() != type) {
            throw std::runtime_error("must be json array or object!");
        }
        return;
    }
    if (type != kObjectType && type != kArrayType) {
        throw std::runtime_error("only allow create object or array type!");
    }
    m_value = emptyValueOf(type);
    m_flags |= kMutable;
}

void JsonQtValue::checkInsert(JsonQtValue& value, void* allocator)
{
    // A value that was already inserted or moved from has no flags left, so inserting it a second
    // time throws.
    if (!(value.m_flags & kMutable) || (value.m_flags & kReference)) {
        throw std::runtime_error("must be mutable!");
    }
    // A container without an allocator adopts the one of the insert, and later inserts are held to
    // it.
    if (!m_allocator) {
        m_allocator = allocator;
    }
    // Null on either side matches anything; two different non-null pointers do not. Adding one
    // default-constructed JsonQtDoc to another therefore throws, because each is its own
    // allocator.
    if ((m_allocator && value.m_allocator && m_allocator != value.m_allocator) ||
        (m_allocator && allocator && m_allocator != allocator)) {
        throw std::runtime_error("must be the same allocator!");
    }
}

void JsonQtValue::consume(JsonQtValue& value)
{
    value.m_value = QJsonValue();
    value.m_flags = 0;
}

JsonQtValue& JsonQtValue::addMember(const char* key, JsonQtValue& value, void* allocator)
{
    assert(key);
    // Both checks come before the content is touched, so an insert that they reject leaves the
    // existing entries as they were.
    checkInsert(value, allocator);
    allocJsonValue(kObjectType);
    QJsonObject object = m_value.toObject();
    // Drop our own reference first so that the insert does not copy the whole object.
    m_value = QJsonValue();
    // Qt replaces the value of a key that exists: adding "a" twice keeps the later one.
    object.insert(QString::fromUtf8(key), value.m_value);
    m_value = std::move(object);
    consume(value);
    return *this;
}

JsonQtValue& JsonQtValue::addMember(const char* key, const std::string& text, void* allocator)
{
    // The temporary carries the same allocator as the call, and being consumed by the insert does
    // it no harm.
    JsonQtValue value(text, allocator);
    return addMember(key, value, allocator);
}

JsonQtValue& JsonQtValue::append(JsonQtValue& value, void* allocator)
{
    checkInsert(value, allocator);
    allocJsonValue(kArrayType);
    QJsonArray array = m_value.toArray();
    // Releases the shared array for the same reason as in addMember.
    m_value = QJsonValue();
    array.append(value.m_value);
    m_value = std::move(array);
    consume(value);
    return *this;
}

std::string JsonQtValue::serialize() const
{
    switch (type()) {
    case kNullType:
        return "null";
    case kBoolType:
        return m_value.toBool() ? "true" : "false";
    case kNumberType:
        return nubokit::toString(m_value.toDouble());
    case kStringType: {
        // Qt escapes strings only inside containers: write a one-element array and take its element.
        const std::string text = compactJson(QJsonDocument(QJsonArray{m_value}));
        // Cuts off the brackets but keeps the quotes: for hi the array text ["hi"] has 6
        // characters, and the 4 from index 1 are "hi" with its quotes.
        return text.substr(1, text.size() - 2);
    }
    case kObjectType:
        return compactJson(QJsonDocument(m_value.toObject()));
    case kArrayType:
        return compactJson(QJsonDocument(m_value.toArray()));
    }
    return "null";
}

JsonQtValue::ConstValueIterator JsonQtValue::begin() const
{
    // Anything but an array gives a default iterator here and in end(), whereas size() throws.
    return isArray() ? ConstValueIterator(m_value.toArray(), 0) : ConstValueIterator();
}

JsonQtValue::ConstValueIterator JsonQtValue::end() const
{
    if (!isArray()) {
        return ConstValueIterator();
    }
    const QJsonArray array = m_value.toArray();
    // The end is the index one past the last element, so an empty array starts and ends at 0.
    return ConstValueIterator(array, array.size());
}

JsonQtValue::ConstMemberIterator JsonQtValue::memberBegin() const
{
    return isObject() ? ConstMemberIterator(m_value.toObject(), 0) : ConstMemberIterator();
}

JsonQtValue::ConstMemberIterator JsonQtValue::memberEnd() const
{
    if (!isObject()) {
        return ConstMemberIterator();
    }
    const QJsonObject object = m_value.toObject();
    // One copy of the object supplies both the iterator's data and its end index.
    return ConstMemberIterator(object, object.size());
}
