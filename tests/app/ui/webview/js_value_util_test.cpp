// Script values as the bridge delivers them (JSON) to QVariant, with the types a handler would read.

#include "ui/webview/js_value_util.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

// Converts JSON values with JsValueUtil::fromJsonValue and checks the kind of the resulting
// QVariant as well as its value. JSON has a single number type, so whole numbers must come out as
// qlonglong and others as double; null and undefined both become an invalid QVariant. The second
// test checks that the same rules hold inside nested objects and arrays.
TEST(JsValueUtil, ValuesKeepTheirKinds)
{
    struct Case {
        const char* name;
        QJsonValue value;
        QVariant expected;
    };
    const Case cases[] = {
        {"boolean", QJsonValue(true), QVariant(true)},
        {"whole number", QJsonValue(42), QVariant(qlonglong(42))},
        {"negative whole number", QJsonValue(-7.0), QVariant(qlonglong(-7))},
        {"largest exact whole number", QJsonValue(9007199254740992.0), QVariant(qlonglong(9007199254740992LL))},
        {"beyond exact whole numbers", QJsonValue(1e300), QVariant(1e300)},
        {"fraction", QJsonValue(2.5), QVariant(2.5)},
        {"text", QJsonValue("它"), QVariant(QString::fromUtf8("它"))},
        {"null", QJsonValue(QJsonValue::Null), QVariant()},
        {"undefined", QJsonValue(QJsonValue::Undefined), QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QVariant converted = JsValueUtil::fromJsonValue(c.value);
        // The type is compared by itself because QVariant's == converts between numeric types: 42
        // as a double would equal 42 as a qlonglong.
        EXPECT_EQ(c.expected.userType(), converted.userType());
        EXPECT_EQ(c.expected, converted);
    }
}

TEST(JsValueUtil, ObjectsAndArraysConvertRecursively)
{
    const QJsonObject object =
        QJsonDocument::fromJson(R"json({"request": "jsAsynCall('{}')", "list": [1, "a", {"b": false}, null]})json")
            .object();
    const QVariantMap map = JsValueUtil::fromJsonValue(object).toMap();
    EXPECT_EQ(QVariant(QString("jsAsynCall('{}')")), map.value("request"));
    const QVariantList list = map.value("list").toList();
    // Four elements means that the null kept its place; the assertion also guards the indexing
    // below.
    ASSERT_EQ(4, list.size());
    EXPECT_EQ(QVariant(qlonglong(1)), list[0]);
    EXPECT_EQ(QVariant(QString("a")), list[1]);
    EXPECT_EQ((QVariantMap{{"b", false}}), list[2].toMap());
    EXPECT_FALSE(list[3].isValid());
}
