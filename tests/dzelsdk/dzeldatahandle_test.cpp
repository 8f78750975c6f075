/*
 * Checks the handle that wraps one JSON value and changes its shape to suit the operation: adding
 * a key makes it an object, appending makes it an array, and content of another shape is dropped.
 * A table runs one operation per case on a copy of a starting handle and compares validity and
 * serialised text. The other tests cover the operations' return values, equality and copying.
 */
#include "dzeldatahandle.h"

#include "dzeltest.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonObject>

using dzelsdk::DzelDataHandle;

namespace {

TEST(DzelDataHandle, OperationsTurnTheValueIntoTheirShape)
{
    struct Case {
        const char* name;
        DzelDataHandle start;
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        void (*operation)(DzelDataHandle&);
        // Validity and text are separate expectations: a lone string is valid yet serialises to
        // nothing, because the text form exists for objects and arrays.
        bool valid;
        QByteArray serialized;
    };
    const Case cases[] = {
        {"a fresh handle is null", DzelDataHandle(), [](DzelDataHandle&) {}, false, ""},
        {"one key makes an object", DzelDataHandle(), [](DzelDataHandle& h) { h.addKeyValue("k", "v"); }, true,
         R"({"k":"v"})"},
        {"a key replaces its value", DzelDataHandle(QJsonObject{{"k", 1}, {"j", 2}}),
         [](DzelDataHandle& h) { h.addKeyValue("k", "v"); }, true, R"({"j":2,"k":"v"})"},
        {"a key drops an array", DzelDataHandle(QJsonArray{1, 2}), [](DzelDataHandle& h) { h.addKeyValue("k", 3); },
         true, R"({"k":3})"},
        {"appending drops an object", DzelDataHandle(QJsonObject{{"k", 1}}),
         [](DzelDataHandle& h) { h.appendData(QJsonValue("x")); }, true, R"(["x"])"},
        {"appending extends an array", DzelDataHandle(QJsonArray{1}),
         [](DzelDataHandle& h) {
             h.appendData(DzelDataHandle(QJsonObject{{"a", true}}));
         },
         true, R"([1,{"a":true}])"},
        {"a handle nests as a member", DzelDataHandle(),
         [](DzelDataHandle& h) { h.addKeyValue("inner", DzelDataHandle(QJsonArray{"a"})); }, true,
         R"({"inner":["a"]})"},
        {"a string serialises to nothing", DzelDataHandle(), [](DzelDataHandle& h) { h.assignData(QJsonValue("s")); },
         true, ""},
        {"clear makes null again", DzelDataHandle(QJsonObject{{"k", 1}}), [](DzelDataHandle& h) { h.clear(); }, false,
         ""},
        {"undefined is not valid", DzelDataHandle(),
         [](DzelDataHandle& h) { h.assignData(QJsonValue(QJsonValue::Undefined)); }, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The table is const, so the operation works on a copy of the starting handle.
        DzelDataHandle handle = c.start;
        c.operation(handle);
        EXPECT_EQ(c.valid, handle.isValid());
        EXPECT_EQ(c.serialized, handle.serializeData());
    }
}

TEST(DzelDataHandle, OperationsReportValidityAfterwards)
{
    DzelDataHandle handle;
    // The steps share one handle: it becomes an object, then an array that drops the object, then
    // null, which reports false. An empty array at the end is valid again.
    EXPECT_TRUE(handle.addKeyValue("k", "v"));
    EXPECT_TRUE(handle.appendData(QJsonValue(1)));
    EXPECT_FALSE(handle.assignData(QJsonValue()));
    EXPECT_TRUE(handle.assignData(DzelDataHandle(QJsonArray{})));
}

TEST(DzelDataHandle, EqualityIgnoresKeyOrderAndCopiesAreIndependent)
{
    // The keys go in as a, b here and b, a below. A JSON object has no insertion order, so the two
    // must be equal.
    DzelDataHandle first;
    first.addKeyValue("a", "1");
    first.addKeyValue("b", "2");
    DzelDataHandle second;
    second.addKeyValue("b", "2");
    second.addKeyValue("a", "1");
    EXPECT_TRUE(first == second);

    // Changing the copy must leave `first` without the new key, even if both shared their data
    // until then.
    DzelDataHandle copy = first;
    copy.addKeyValue("c", "3");
    EXPECT_TRUE(first != copy);
    EXPECT_FALSE(first.getJsonData().toObject().contains("c"));
}

} // namespace
