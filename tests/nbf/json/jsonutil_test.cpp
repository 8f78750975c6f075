/*
 * Checks the nubokit JSON readers against one shared reply holding numbers, number-like strings,
 * booleans, null and containers. The get functions throw when a key is absent, its value is null
 * or the value has the wrong form, while the opt functions fall back to a default or leave the
 * output vector as it was. The exception is optObjArray, which lets a record's own failure out.
 * Functions such as toInt64 and toBool take a value instead of a key, with a default. Array
 * readers append to the caller's vector.
 */
#include "json/jsonqtdoc.h"
#include "json/jsonutil.h"
#include "utils/stringutil.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace nubokit;

namespace {

// Several numbers sit at limits: pow63 is 2^63, one past the largest int64; big is 2^53 + 1, which
// a double cannot hold exactly; pow32p5 is 2^32 + 5, which shows what remains when it is narrowed
// to int.
const char* const kReply = R"({
    "five": 5, "str5": "5", "neg": "-42", "plus": "+7", "zeros": "007", "four": "4.0", "blank": " 7",
    "yes": "yes", "TRUE": "TRUE", "False": "False", "t": true, "f": false, "one": 1,
    "pow63": 9223372036854775808, "e18": 1000000000000000000, "big": 9007199254740993,
    "max": 9223372036854775807, "min": -9223372036854775808, "pow32p5": 4294967301,
    "frac": 12.9, "negfrac": -12.9, "half": 12.5, "huge": 1e300,
    "s12": "12", "s125": "12.5", "sdot5": ".5", "sm3": "-3", "empty": "", "sign": "-", "abc": "abc",
    "toolong": "99999999999999999999", "nul": null, "obj": {"b": [1], "a": "x"}, "arr": [1, "a", true, null],
    "strs": ["a", 2], "ints": ["12", 3, "x", 4.9]
})";

class JsonAccessors : public ::testing::Test {
protected:
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs against an unparsed
    // reply.
    void SetUp() override { ASSERT_TRUE(doc.parse(std::string(kReply))); }
    static JsonQtDoc parsedHalf()
    {
        JsonQtDoc half;
        half.parse(std::string(R"({"h":1.5})"));
        return half;
    }
    JsonQtDoc doc;
};

// What a call gives: its result as text, or "throws <message>" for a std::runtime_error,
// "invalid_argument" / "out_of_range" for the standard conversion failures.
template <typename Call> std::string outcome(Call call)
{
    // std::invalid_argument and std::out_of_range derive from std::logic_error, so the
    // runtime_error handler would miss them. Their what() text differs between standard libraries,
    // so a fixed name stands for each.
    try {
        return call();
    } catch (const std::invalid_argument&) {
        return "invalid_argument";
    } catch (const std::out_of_range&) {
        return "out_of_range";
    } catch (const std::runtime_error& error) {
        return std::string("throws ") + error.what();
    }
}

TEST_F(JsonAccessors, GetFamilyResultsAndErrorTexts)
{
    const JsonQtDoc& d = doc;
    // Digits with an optional sign are accepted as text, so "+7" and "007" both give 7, but "4.0"
    // and " 7" are refused. Numbers with a fraction are cut toward zero: 12.9 gives 12 and -12.9
    // gives -12. An empty string or a lone sign ends in the standard conversion error instead of
    // the JSON message.
    auto i64 = [&](const char* key) { return outcome([&] { return toString(getInt64(d, key)); }); };
    // Strict about kind: the number 5 is refused rather than turned into text. A null member gives
    // the same message as a missing key, while a null key pointer has its own.
    auto str = [&](const char* key) { return outcome([&] { return getString(d, key); }); };
    // The texts "TRUE" and "False" are accepted along with real booleans, but "yes" and the number
    // 1 are not.
    auto boolean = [&](const char* key) { return outcome([&] { return toString(getBool(d, key)); }); };
    // Fractions in text are allowed here, even ".5" without a leading digit, and true counts as 1.
    // The result is printed with six decimals.
    auto dbl = [&](const char* key) { return outcome([&] { return toString(getDouble(d, key)); }); };

    struct Case {
        std::string got;
        const char* expected;
    };
    // Every call runs while the table is being built; outcome() has already turned any of the
    // listed exceptions into text, so one failing case does not keep the others from being
    // checked.
    const Case cases[] = {
        {str("five"), "throws json value is not a string."},
        {str("str5"), "5"},
        {str("missing"), "throws json object don't has the key!"},
        {str("nul"), "throws json object don't has the key!"},
        {outcome([&] { return getString(d, nullptr); }), "throws Null key."},
        {i64("neg"), "-42"},
        {i64("plus"), "7"},
        {i64("zeros"), "7"},
        {i64("four"), "throws json can not convert to int64."},
        {i64("blank"), "throws json can not convert to int64."},
        {i64("t"), "1"},
        {i64("f"), "0"},
        {i64("pow63"), "throws json can not convert to int64."},
        {i64("e18"), "1000000000000000000"},
        {i64("big"), "9007199254740993"},
        {i64("max"), "9223372036854775807"},
        {i64("min"), "-9223372036854775808"},
        {i64("frac"), "12"},
        {i64("negfrac"), "-12"},
        {i64("huge"), "throws json can not convert to int64."},
        {i64("abc"), "throws json can not convert to int64."},
        {i64("obj"), "throws json can not convert to int64."},
        {i64("empty"), "invalid_argument"},
        {i64("sign"), "invalid_argument"},
        {i64("toolong"), "out_of_range"},
        {outcome([&] { return toString(getInt(d, "pow32p5")); }), "5"},
        {boolean("TRUE"), "true"},
        {boolean("False"), "false"},
        {boolean("t"), "true"},
        {boolean("yes"), "throws json value is not a bool."},
        {boolean("one"), "throws json value is not a bool."},
        {dbl("s12"), "12.000000"},
        {dbl("s125"), "12.500000"},
        {dbl("sdot5"), "0.500000"},
        {dbl("sm3"), "-3.000000"},
        {dbl("plus"), "7.000000"},
        {dbl("t"), "1.000000"},
        {dbl("frac"), "12.900000"},
        {dbl("four"), "4.000000"},
        {dbl("abc"), "throws json can not convert to double."},
        {dbl("arr"), "throws json can not convert to double."},
        {dbl("empty"), "invalid_argument"},
        {outcome([&] { return getArray(d, "obj").serialize(); }), "throws json is not a array."},
        {outcome([&] { return getArray(d, "arr").serialize(); }), R"([1,"a",true,null])"},
        {outcome([&] { return get(d.value("arr"), "x").serialize(); }), "throws must be json object or null!"},
        {outcome([&] { return get(JsonQtValue(), "x").serialize(); }), "throws json object don't has the key!"},
    };
    // Cases have no names, so the trace gives the index, counted from 0.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].expected, cases[i].got);
    }
}

TEST_F(JsonAccessors, OptAndToFamiliesFallBackToTheirDefaults)
{
    // Unlike getString, optString converts other kinds: a number becomes its text and an object
    // its JSON with sorted keys.
    EXPECT_EQ("5", optString(doc, "five"));
    EXPECT_EQ("1.500000", optString(parsedHalf(), "h"));
    EXPECT_EQ(R"({"a":"x","b":[1]})", optString(doc, "obj"));
    EXPECT_EQ("", optString(doc, "missing"));
    EXPECT_EQ("", optString(doc, "nul"));
    EXPECT_EQ("", optString(doc, nullptr));
    // An array as the parent, where get throws, yields the empty default here.
    EXPECT_EQ("", optString(doc.value("arr"), "x"));

    EXPECT_FALSE(optBool(doc, "one", false));
    EXPECT_TRUE(optBool(doc, "TRUE", false));
    EXPECT_TRUE(optBool(doc, "missing", true));

    EXPECT_EQ(99, optInt64(doc, "abc", 99));
    EXPECT_EQ(99, optInt64(doc, "missing", 99));
    EXPECT_EQ(99, optInt64(doc, nullptr, 99));
    // The standard conversion errors are absorbed as well: the over-long number and the empty
    // string both give 99.
    EXPECT_EQ(99, optInt64(doc, "toolong", 99));
    EXPECT_EQ(99, optInt64(doc, "empty", 99));
    EXPECT_EQ(9007199254740993LL, optInt64(doc, "big", 0));
    // Narrowing is not treated as a failure: 4294967301 keeps its low 32 bits and gives 5, not the
    // default.
    EXPECT_EQ(5, optInt(doc, "pow32p5", 0));
    EXPECT_EQ(-1, optInt(doc, "obj", -1));
    EXPECT_DOUBLE_EQ(12.5, optDouble(doc, "s125", 0));
    EXPECT_DOUBLE_EQ(9.0, optDouble(doc, "empty", 9.0));

    EXPECT_DOUBLE_EQ(9.0, toDouble(doc.value("empty"), 9.0));
    EXPECT_EQ(3, toInt64(doc.value("four"), 3));
    EXPECT_TRUE(toBool(doc.value("abc"), true));
    EXPECT_EQ(8, toInt(doc.value("nul"), 8));
    EXPECT_TRUE(opt(doc.value("arr"), "x").isNull());
    EXPECT_TRUE(opt(doc, "missing").isNull());
}

TEST_F(JsonAccessors, ArrayReaders)
{
    // The vector starts with an entry to show that results are appended. A null element becomes an
    // empty string, so positions still match the array.
    std::vector<std::string> texts{"kept"};
    optStrArray(doc, "arr", texts);
    EXPECT_EQ((std::vector<std::string>{"kept", "1", "a", "true", ""}), texts);
    // A value that is not an array, or a null key, leaves the vector with its five entries.
    optStrArray(doc, "obj", texts);
    optStrArray(doc, nullptr, texts);
    EXPECT_EQ(5u, texts.size());

    std::vector<std::string> strict;
    EXPECT_EQ("throws json value is not a string.", outcome([&] {
                  getStrArray(doc, "strs", strict);
                  return std::string();
              }));
    // The element before the failing one stays in the vector; the throw does not undo what was
    // appended.
    EXPECT_EQ((std::vector<std::string>{"a"}), strict);

    std::vector<long long> numbers;
    optInt64Array(doc, "ints", numbers);
    // The unreadable "x" becomes 0 instead of being skipped, and 4.9 is cut to 4, so there is one
    // result per element.
    EXPECT_EQ((std::vector<long long>{12, 3, 0, 4}), numbers);
    optInt64Array(doc, "missing", numbers);
    EXPECT_EQ(4u, numbers.size());
}

// The record readers require a static fromJsonObject that builds one record from one element. This
// one throws when "name" is absent.
struct Named {
    std::string name;
    static Named fromJsonObject(const JsonQtValue& v) { return Named{getString(v, "name")}; }
};

TEST(JsonObjArrays, ReadRecordsAndPassOnAnElementsFailure)
{
    JsonQtDoc doc;
    ASSERT_TRUE(doc.parse(std::string(R"({"ok":[{"name":"a"},{"name":"b"}],"bad":[{"name":"a"},{}],"s":"x"})")));
    std::vector<Named> out;
    // Two reads into the same vector give a, b, a, b, so out[3] is "b".
    getObjArray(doc, "ok", out);
    optObjArray(doc, "ok", out);
    ASSERT_EQ(4u, out.size());
    EXPECT_EQ("b", out[3].name);

    out.clear();
    // The second element has no name, and its exception passes through even the opt reader,
    // leaving the first record in place.
    EXPECT_THROW(optObjArray(doc, "bad", out), std::runtime_error);
    EXPECT_EQ(1u, out.size());
    optObjArray(doc, "s", out);
    optObjArray(doc, "missing", out);
    optObjArray(doc, nullptr, out);
    EXPECT_EQ(1u, out.size());
    EXPECT_THROW(getObjArray(doc, "s", out), std::runtime_error);
}

TEST(JsonToString, TextOfEveryKind)
{
    JsonQtDoc doc;
    // Whole numbers print without decimals, including 2^63, which exceeds int64, while 0.25 gets
    // six. Strings come out raw without quotes, and null becomes empty text.
    ASSERT_TRUE(doc.parse(std::string(
        R"([255, -1, 9223372036854775808, 0.25, 4294967295, 4294967296, -2147483649, "raw \"text\"", null, true, {"k":[1]}])")));
    std::vector<std::string> texts;
    for (auto it = doc.begin(), end = doc.end(); it != end; ++it) {
        texts.push_back(toString(*it));
    }
    EXPECT_EQ((std::vector<std::string>{"255", "-1", "9223372036854775808", "0.250000", "4294967295", "4294967296",
                                        "-2147483649", "raw \"text\"", "", "true", R"({"k":[1]})"}),
              texts);
}

} // namespace
