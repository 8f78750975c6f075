#ifndef NBF_JSON_JSONQTVALUE_H
#define NBF_JSON_JSONQTVALUE_H

// The system's JSON value over Qt JSON, with a document-and-allocator shape: values are moved into
// containers (adding consumes the value), lookups hand out read-only reference values, and the
// "allocator" is only an identity that keeps values of two documents from being mixed.
// Failures throw std::runtime_error with fixed messages. A value belongs to one thread at a time.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>

#include <cstddef>
#include <cstdint>
#include <string>

// The kind of a value. The numbering differs from Qt's (string 3, array 4, object 5 there).
enum JsonValueType {
    kNullType = 0,
    kBoolType = 1,
    kNumberType = 2,
    kObjectType = 3,
    kArrayType = 4,
    kStringType = 5,
};

class JsonQtValue {
public:
    // Walks an array; holds its own copy of the array, so it stays valid whatever happens to the source.
    class ConstValueIterator {
    public:
        ConstValueIterator() = default;
        ConstValueIterator(const QJsonArray& array, int position) : m_array(array), m_position(position) {}
        // The current element as a reference value.
        JsonQtValue operator*() const;
        ConstValueIterator& operator++();
        // Positions only.
        bool operator!=(const ConstValueIterator& other) const { return m_position != other.m_position; }
        bool operator==(const ConstValueIterator& other) const { return m_position == other.m_position; }

    private:
        QJsonArray m_array;
        int m_position = 0;
    };

    // Walks the members of an object in Qt's order (sorted by key); holds its own copy of the object.
    class ConstMemberIterator {
    public:
        ConstMemberIterator() = default;
        ConstMemberIterator(const QJsonObject& object, int position) : m_object(object), m_position(position) {}
        std::string key() const;
        JsonQtValue value() const;
        ConstMemberIterator& operator++();
        bool operator!=(const ConstMemberIterator& other) const { return m_position != other.m_position; }
        bool operator==(const ConstMemberIterator& other) const { return m_position == other.m_position; }

    private:
        QJsonObject m_object;
        int m_position = 0;
    };

    // A detached null: turns into an object or an array on the first addMember or append.
    JsonQtValue();
    // Mutable values, ready to be added to a container.
    explicit JsonQtValue(JsonValueType type);
    explicit JsonQtValue(int number);
    // Stored as a double, as Qt stores numbers it is given.
    explicit JsonQtValue(long long number);
    // int64_t is long on this platform; the same as the long long form.
    explicit JsonQtValue(long number);
    explicit JsonQtValue(bool flag);
    explicit JsonQtValue(const char* text, void* allocator = nullptr);
    explicit JsonQtValue(const std::string& text, void* allocator = nullptr);
    // A mutable copy; this is how a reference value is turned into one that can be added to a document.
    JsonQtValue(const JsonQtValue& other, void* allocator = nullptr);
    // A read-only reference value; Undefined becomes null.
    explicit JsonQtValue(const QJsonValue& value);
    // Takes the other's flags, content and allocator; the other becomes a detached null with its allocator.
    JsonQtValue(JsonQtValue&& other) noexcept;
    JsonQtValue& operator=(JsonQtValue&& other) noexcept;
    JsonQtValue& operator=(const JsonQtValue&) = delete;
    ~JsonQtValue();

    JsonValueType type() const;
    bool isNull() const { return type() == kNullType; }
    bool isObject() const { return type() == kObjectType; }
    bool isArray() const { return type() == kArrayType; }
    bool isString() const { return type() == kStringType; }

    // Number ranges; false for anything that is not a number. Integers parsed from JSON text are exact.
    bool isInt() const { return (m_flags & kIsInt) != 0; }
    bool isUInt() const { return (m_flags & kIsUInt) != 0; }
    bool isInt64() const { return (m_flags & kIsInt64) != 0; }
    bool isUInt64() const { return (m_flags & kIsUInt64) != 0; }
    bool isDouble() const { return (m_flags & kIsDouble) != 0; }

    // Conversions that never throw: `def` when the value is not of the asked kind or range.
    bool toBool(bool def) const;
    double toDouble(double def) const;
    int toInt(int def) const;
    unsigned toUInt(unsigned def) const;
    long long toInt64(long long def) const;
    unsigned long long toUInt64(unsigned long long def) const;
    std::string toString(const std::string& def) const;

    // Objects and null only; anything else throws "must be json object or null!".
    bool hasKey(const char* key, size_t len) const;
    bool hasKey(const char* key) const;
    // The member as a reference value (null when missing); a detached null for a null value.
    JsonQtValue value(const char* key, size_t len) const;
    JsonQtValue value(const char* key) const;
    size_t memberSize() const;
    size_t size() const;
    const QJsonValue& constRef() const { return m_value; }

    // Inserts `value` (consumed) under `key`, replacing a member of that key; returns *this.
    JsonQtValue& addMember(const char* key, JsonQtValue& value, void* allocator);
    JsonQtValue& addMember(const char* key, const std::string& text, void* allocator);
    // Appends `value` (consumed) to an array; returns *this.
    JsonQtValue& append(JsonQtValue& value, void* allocator);

    // JSON text: containers as Qt's compact JSON; a bare number in "%f" form.
    std::string serialize() const;

    ConstValueIterator begin() const;
    ConstValueIterator end() const;
    ConstMemberIterator memberBegin() const;
    ConstMemberIterator memberEnd() const;

protected:
    enum Flag : uint32_t {
        kMutable = 1u << 0,
        kReference = 1u << 1,
        kDocumentRoot = 1u << 2,
        kNumFlagsComputed = 1u << 3,
        kIsInt = 1u << 4,
        kIsUInt = 1u << 5,
        kIsInt64 = 1u << 6,
        kIsUInt64 = 1u << 7,
        kIsDouble = 1u << 8,
        kNumFlags = 0x1F8,
    };

    void updateNumFlags();
    // Makes this value an object or array that may grow, or throws.
    void allocJsonValue(JsonValueType type);
    void checkInsert(JsonQtValue& value, void* allocator);
    void consume(JsonQtValue& value);

    void* m_allocator;
    uint32_t m_flags;
    QJsonValue m_value;
};

#endif
