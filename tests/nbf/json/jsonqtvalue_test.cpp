/*
 * Exercises JsonQtValue and JsonQtDoc by building, looking up, classifying, converting,
 * serializing, iterating and parsing JSON. A document supplies the allocator that its strings and
 * sub-documents are tied to, and a successful addMember moves the source into the container and
 * leaves it a detached null. A value read back with value() is a reference: it can be neither
 * added elsewhere nor modified until it is copied with an allocator. Misuse throws
 * std::runtime_error with a fixed text, which runtimeErrorOf turns into a string so that a table
 * of cases can compare it.
 */
#include "json/jsonqtdoc.h"
#include "json/jsonqtvalue.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The message of the std::runtime_error that `action` throws, or "" when it throws none.
template <typename Action> std::string runtimeErrorOf(Action action)
{
    // Exceptions other than std::runtime_error pass through, so gtest reports them as a failure of
    // the calling test.
    try {
        action();
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return std::string();
}

// EXPECT_TRUE is used because gtest's fatal assertions need a function that returns void. After a
// failed parse the caller therefore still receives a document, with a null root.
JsonQtDoc parsed(const std::string& text)
{
    JsonQtDoc doc;
    EXPECT_TRUE(doc.parse(text)) << text;
    return doc;
}

TEST(JsonQtValue, BuildsARequestBodyWithASubDocument)
{
    JsonQtDoc doc;
    // The root must be made a container first; addMember on a fresh document throws, as the
    // failure table below shows.
    doc.setObjectType();
    JsonQtValue name("ostrel", doc.allocator());
    doc.addMember("name", name, doc.allocator());
    // A number needs no allocator, unlike the string above, because it carries no text that a
    // document would have to hold.
    JsonQtValue count(3);
    doc.addMember("count", count, doc.allocator());
    doc.addMember("b", std::string("say \"hi\""), doc.allocator());

    // The sub-document is built on doc's allocator, so that adding it to doc later joins values of
    // one allocator.
    JsonQtDoc list(doc.allocator());
    list.setArrayType();
    for (const char* id : {"x", "y"}) {
        JsonQtValue element(id, doc.allocator());
        list.append(element, doc.allocator());
    }
    doc.addMember("ids", list, doc.allocator());

    // Keys come out sorted rather than in insertion order: name, count, b, ids were added, and b,
    // count, ids, name are written.
    EXPECT_EQ(R"({"b":"say \"hi\"","count":3,"ids":["x","y"],"name":"ostrel"})", doc.serialize());
    // Adding moves the content out, so both the string and the sub-document are left null.
    EXPECT_TRUE(name.isNull());
    EXPECT_TRUE(list.isNull());
    EXPECT_FALSE(doc.isEmpty());
}

TEST(JsonQtValue, BuildingFailuresThrowTheirFixedMessages)
{
    // The cases hold plain function pointers, which works because a lambda without captures
    // converts to one. Each case must therefore create all the values it needs inside itself.
    struct Case {
        const char* name;
        std::string (*run)();
        const char* message;
    };
    const Case cases[] = {
        {"fresh document has no container",
         [] {
             return runtimeErrorOf([] {
                 JsonQtDoc doc;
                 JsonQtValue v(1);
                 doc.addMember("a", v, doc.allocator());
             });
         },
         "must be json array or object!"},
        {"detached null source",
         [] {
             // A default-constructed value is a detached null. It can serve as a target, where it
             // turns into an object, but not as a source.
             return runtimeErrorOf([] {
                 JsonQtValue target, source;
                 target.addMember("a", source, nullptr);
             });
         },
         "must be mutable!"},
        {"reference source",
         [] {
             // The referenced member is only a number, yet it is refused: being a reference
             // matters here, not the kind of value.
             return runtimeErrorOf([] {
                 JsonQtDoc doc = parsed(R"({"a":1})");
                 JsonQtValue ref = doc.value("a");
                 JsonQtValue target;
                 target.addMember("b", ref, nullptr);
             });
         },
         "must be mutable!"},
        {"string of another document",
         [] {
             // The string is tied to the allocator of a, so b refuses it although b is a valid
             // object.
             return runtimeErrorOf([] {
                 JsonQtDoc a, b;
                 b.setObjectType();
                 JsonQtValue text("t", a.allocator());
                 b.addMember("k", text, b.allocator());
             });
         },
         "must be the same allocator!"},
        {"reference target",
         [] {
             // The member is an object and could hold "b" by its kind; it is refused because it
             // was reached through value().
             return runtimeErrorOf([] {
                 JsonQtDoc doc = parsed(R"({"a":{}})");
                 JsonQtValue ref = doc.value("a");
                 JsonQtValue v(1);
                 ref.addMember("b", v, nullptr);
             });
         },
         "cannot modify ref value!"},
        {"append to an object",
         [] {
             return runtimeErrorOf([] {
                 JsonQtDoc doc;
                 doc.setObjectType();
                 JsonQtValue v(1);
                 doc.append(v, doc.allocator());
             });
         },
         "must be json array or object!"},
        {"member of a mutable number",
         [] {
             return runtimeErrorOf([] {
                 JsonQtValue target(5);
                 JsonQtValue v(1);
                 target.addMember("a", v, nullptr);
             });
         },
         "must be json array or object!"},
        {"member of a mutable null",
         [] {
             // A null made explicitly with kNullType differs from a default-constructed one: it
             // does not turn into an object when a member is added.
             return runtimeErrorOf([] {
                 JsonQtValue target(kNullType);
                 JsonQtValue v(1);
                 target.addMember("a", v, nullptr);
             });
         },
         "must be json array or object!"},
        {"value of an array", [] { return runtimeErrorOf([] { parsed("[1]").value("a"); }); },
         "must be json object or null!"},
        {"hasKey of a string", [] { return runtimeErrorOf([] { JsonQtValue("s").hasKey("a"); }); },
         "must be json object or null!"},
        {"memberSize of an array", [] { return runtimeErrorOf([] { parsed("[1]").memberSize(); }); },
         "must be json object!"},
        {"size of an object", [] { return runtimeErrorOf([] { parsed("{}").size(); }); }, "must be json array!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.message, c.run());
    }
}

TEST(JsonQtValue, AFailedCheckLeavesTheSourceAndAConsumedValueIsReusable)
{
    JsonQtDoc a, b;
    b.setObjectType();
    JsonQtValue text("t", a.allocator());
    // The allocator check comes before the move, so the source still holds its text after the
    // throw.
    EXPECT_THROW(b.addMember("k", text, b.allocator()), std::runtime_error);
    EXPECT_EQ("t", text.toString(""));

    // The first addMember turns this detached null into an object, with no document or allocator
    // involved.
    JsonQtValue target;
    JsonQtValue number(7);
    target.addMember("n", number, nullptr);
    EXPECT_TRUE(number.isNull());
    EXPECT_FALSE(number.isInt());
    EXPECT_THROW(target.addMember("m", number, nullptr), std::runtime_error); // consumed: no longer mutable

    JsonQtValue inner(1);
    number.addMember("x", inner, nullptr); // a consumed value is a detached null again
    EXPECT_EQ(R"({"x":1})", number.serialize());
}

TEST(JsonQtValue, SameKeyTwiceKeepsTheSecondAndNumbersFitAnyDocument)
{
    JsonQtDoc a, b;
    a.setObjectType();
    b.setArrayType();
    // These values belong to no document, so the same kind of number can go into a or b, each with
    // its own allocator.
    JsonQtValue first(1), second(2), third(3);
    a.addMember("k", first, a.allocator());
    a.addMember("k", second, a.allocator());
    b.append(third, b.allocator());
    EXPECT_EQ(R"({"k":2})", a.serialize());
    EXPECT_EQ("[3]", b.serialize());
}

TEST(JsonQtValue, LookupsOnObjectsAndNulls)
{
    JsonQtDoc doc = parsed(R"({"a":1,"n":null})");
    EXPECT_TRUE(doc.value("missing").isNull());
    EXPECT_TRUE(doc.hasKey("n"));
    EXPECT_FALSE(doc.hasKey("missing"));
    // The explicit length cuts the key to its first byte, so the lookup is for "a" and the bytes
    // from the NUL on are ignored.
    EXPECT_TRUE(doc.hasKey("a\0junk", 1));
    // The member "n" counts although its value is null, just as hasKey finds it.
    EXPECT_EQ(2u, doc.memberSize());

    // Lookups on a null answer false or null instead of throwing, which lets a chain such as
    // value("missing").value("deeper") run through absent levels.
    JsonQtValue null;
    EXPECT_FALSE(null.hasKey("a"));
    EXPECT_TRUE(null.value("a").isNull());
    EXPECT_TRUE(doc.value("missing").value("deeper").isNull());
}

TEST(JsonQtValue, ReferenceValuesDoNotSeeLaterChanges)
{
    JsonQtDoc doc;
    doc.setObjectType();
    JsonQtValue one(1);
    doc.addMember("a", one, doc.allocator());
    JsonQtValue ref = doc.value("a");
    JsonQtValue two(2);
    // Replacing "a" does not reach the reference taken before: ref still reads 1 while the
    // document now holds 2.
    doc.addMember("a", two, doc.allocator());
    EXPECT_EQ(1, ref.toInt(0));
    JsonQtValue copy(ref, doc.allocator()); // the copy constructor makes a reference addable
    doc.addMember("b", copy, doc.allocator());
    EXPECT_EQ(R"({"a":2,"b":1})", doc.serialize());
}

TEST(JsonQtValue, NumberFlags)
{
    struct Case {
        const char* json;
        // The integer flags say which ranges the number fits, so several can be true at once. For
        // example 2147483648 is 2^31, one past the largest int, so isInt is false while the other
        // three hold. isDouble is true just where no integer type fits: 1.5 has a fraction,
        // 18446744073709551616 is 2^64, and -1e19 is whole but lies below the int64 range.
        bool isInt, isUInt, isInt64, isUInt64, isDouble;
    };
    const Case cases[] = {
        {"5", true, true, true, true, false},
        {"-5", true, false, true, false, false},
        {"0", true, true, true, true, false},
        {"-0", true, true, true, true, false},
        {"2147483648", false, true, true, true, false},
        {"-2147483648", true, false, true, false, false},
        {"-2147483649", false, false, true, false, false},
        {"4294967296", false, false, true, true, false},
        {"9223372036854775807", false, false, true, true, false},
        {"9223372036854775808", false, false, false, true, false},
        {"1.5", false, false, false, false, true},
        {"18446744073709551616", false, false, false, false, true},
        {"-9223372036854775808", false, false, true, false, false},
        {"-1e19", false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The number is wrapped in an array because parse refuses a bare value.
        JsonQtDoc doc = parsed(std::string("[") + c.json + "]");
        JsonQtValue v = *doc.begin();
        EXPECT_EQ(c.isInt, v.isInt());
        EXPECT_EQ(c.isUInt, v.isUInt());
        EXPECT_EQ(c.isInt64, v.isInt64());
        EXPECT_EQ(c.isUInt64, v.isUInt64());
        EXPECT_EQ(c.isDouble, v.isDouble());
    }
    // Neither a bool nor a string of digits counts as a number, whereas a value made from
    // kNumberType alone already counts as an int.
    EXPECT_FALSE(JsonQtValue(true).isInt());
    EXPECT_FALSE(JsonQtValue("5").isInt());
    EXPECT_TRUE(JsonQtValue(kNumberType).isInt());
    EXPECT_TRUE(JsonQtValue(-5).isInt());
    EXPECT_TRUE(JsonQtValue(1LL << 40).isInt64());
}

TEST(JsonQtValue, MemberConversionsGiveTheDefaultOutsideTheirKind)
{
    JsonQtDoc doc = parsed(R"({"s":"12","d":1.5,"big":9007199254740993,"max":18446744073709551615,"t":true})");
    // The to-methods do not read numbers out of text: "12" is a string, so the default 7 comes
    // back.
    EXPECT_EQ(7, doc.value("s").toInt(7));
    // A fraction is not truncated here; 1.5 gives the default 0 rather than 1.
    EXPECT_EQ(0, doc.value("d").toInt64(0));
    EXPECT_DOUBLE_EQ(1.5, doc.value("d").toDouble(0));
    EXPECT_EQ(9007199254740993LL, doc.value("big").toInt64(0)); // exact beyond 2^53
    // The value is a whole number but exceeds the unsigned int range, so the default is returned
    // instead of its low bits.
    EXPECT_EQ(9u, doc.value("big").toUInt(9u));
    EXPECT_EQ(1u, doc.value("t").toUInt(1u));
    EXPECT_TRUE(doc.value("t").toBool(false));
    EXPECT_FALSE(doc.value("s").toBool(false));
    EXPECT_EQ("12", doc.value("s").toString("x"));
    EXPECT_EQ("x", doc.value("d").toString("x"));
    EXPECT_DOUBLE_EQ(-3.0, doc.value("s").toDouble(-3.0));
}

TEST(JsonQtValue, SerializeBareValues)
{
    // A bare number is written with six decimals, while the same kind of number inside a container
    // keeps its short form, as in {"a":1,"b":2} below.
    EXPECT_EQ("2.000000", JsonQtValue(2).serialize());
    EXPECT_EQ("true", JsonQtValue(true).serialize());
    EXPECT_EQ("false", JsonQtValue(false).serialize());
    EXPECT_EQ("null", JsonQtValue().serialize());
    EXPECT_EQ(R"("a\"b\\c\n")", JsonQtValue("a\"b\\c\n").serialize());
    EXPECT_EQ(R"({"a":1,"b":2})", parsed(R"({"b":2,"a":1})").serialize());
    EXPECT_EQ("0.100000", parsed("[0.1]").begin().operator*().serialize());

    // A string's text reads back as the same string.
    const std::string tricky = std::string("tab\tnul") + '\0' + "\x01 \xE6\x96\x87";
    // The array wrapper is needed because parse refuses a bare string. The text includes a tab, a
    // NUL and a 0x01 byte, which JSON allows only in escaped form.
    JsonQtDoc doc;
    ASSERT_TRUE(doc.parse("[" + JsonQtValue(tricky).serialize() + "]"));
    EXPECT_EQ(tricky, (*doc.begin()).toString(""));
}

TEST(JsonQtValue, IterationWalksArraysAndObjectsAndNothingElse)
{
    JsonQtDoc doc = parsed(R"({"list":[1,"two",null],"obj":{"b":2,"a":1},"s":"text"})");
    std::vector<std::string> seen;
    const JsonQtValue list = doc.value("list");
    for (auto it = list.begin(), end = list.end(); it != end; ++it) {
        seen.push_back((*it).serialize());
    }
    // Elements are serialized as bare values, hence 1.000000 for the number and quotes around the
    // string.
    EXPECT_EQ((std::vector<std::string>{"1.000000", "\"two\"", "null"}), seen);

    seen.clear();
    const JsonQtValue obj = doc.value("obj");
    for (auto it = obj.memberBegin(), end = obj.memberEnd(); it != end; ++it) {
        seen.push_back(it.key() + "=" + it.value().serialize());
    }
    // Members are walked in key order, a before b, although the text has b first.
    EXPECT_EQ((std::vector<std::string>{"a=1.000000", "b=2.000000"}), seen);

    // begin() on a string and memberBegin() on an array both give an empty range, so neither loop
    // takes a step and no exception is thrown.
    int steps = 0;
    const JsonQtValue text = doc.value("s");
    for (auto it = text.begin(), end = text.end(); it != end; ++it)
        ++steps;
    for (auto it = list.memberBegin(), end = list.memberEnd(); it != end; ++it)
        ++steps;
    EXPECT_EQ(0, steps);

    // An iterator keeps its own copy: it outlives its document.
    JsonQtValue::ConstValueIterator kept;
    {
        JsonQtDoc temporary = parsed("[42]");
        kept = temporary.begin();
    }
    EXPECT_EQ(42, (*kept).toInt(0));
}

TEST(JsonQtDoc, ParseAcceptsOnlyContainersAndKeepsTheRootOnFailure)
{
    JsonQtDoc doc;
    // A fresh document with a null root counts as empty, like an empty object or array.
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_TRUE(doc.parse(std::string("[1,2]")));
    EXPECT_EQ(2u, doc.size());
    // The third text is valid JSON but a bare string, so it is refused like the malformed ones.
    // After each failure the root must still be the earlier [1,2].
    for (const char* bad : {"not json", "", "\"text\"", "{\"a\":"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(doc.parse(std::string(bad)));
        EXPECT_EQ("[1,2]", doc.serialize());
    }
    // The error kept is that of the latest parse, here the object cut off after its colon.
    EXPECT_NE(QJsonParseError::NoError, doc.parseError().error);

    JsonQtDoc fresh;
    // A refused bare number leaves a document that never held a root at null.
    EXPECT_FALSE(fresh.parse(std::string("12")));
    EXPECT_TRUE(fresh.isNull());

    EXPECT_TRUE(doc.parse(QByteArray(R"({"a":1})")));
    EXPECT_TRUE(doc.isObject());
    JsonQtValue v(2);
    doc.addMember("b", v, doc.allocator()); // a parsed root may grow
    EXPECT_EQ(R"({"a":1,"b":2})", doc.serialize());
}

TEST(JsonQtDoc, IsEmpty)
{
    JsonQtDoc doc;
    doc.setObjectType();
    EXPECT_TRUE(doc.isEmpty());
    JsonQtValue v(1);
    doc.addMember("a", v, doc.allocator());
    EXPECT_FALSE(doc.isEmpty());
    // Changing the type of a filled root discards its content: the object with "a" becomes an
    // empty array.
    doc.setArrayType();
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_TRUE(doc.isArray());
}

} // namespace
