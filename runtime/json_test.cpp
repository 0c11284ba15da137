/*
 * Tests Json::parse and Json::stringify end to end. The tests cover record field order, how
 * numbers are typed, escaping, scalar round trips, rejection of broken or too-deep text, omission
 * of function fields, cycle detection, and objects written through their class info. Seat is a
 * small class registered with three fields to exercise the object path.
 */
#include "runtime/json.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "runtime/array.h"
#include "runtime/class_builder.h"
#include "runtime/function.h"
#include "runtime/name_table.h"
#include "runtime/record.h"

namespace rt {
namespace json_test {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Lists a record's field names in stored order, turning each id back into text with nameOf. The
// value must be a record.
std::vector<std::string> fieldNames(const Value& value) {
    std::vector<std::string> names;
    for (const Record::Field& field : value.asRecord()->fields()) names.push_back(nameOf(field.id));
    return names;
}

TEST(JsonTest, RecordsKeepTheOrderOfTheText) {
    const Value parsed = Json::parse(R"({"zeta":1,"alpha":{"m":1,"b":2,"x":3},"mid":[]})");
    EXPECT_THAT(fieldNames(parsed), ElementsAre("zeta", "alpha", "mid"));
    // Sorted by name, the inner record would be b, m, x; the source offsets give m, b, x instead.
    EXPECT_THAT(fieldNames(parsed.get("alpha")), ElementsAre("m", "b", "x"));
    EXPECT_EQ(Json::stringify(parsed), R"({"zeta":1,"alpha":{"m":1,"b":2,"x":3},"mid":[]})");
}

TEST(JsonTest, IntegersWithin32BitsAreIntAndOtherNumbersFloat) {
    // 2147483647 is the largest int32 and stays Int, while 2147483648 and 3000000000 are past it
    // and become Float. 1.0 and 1e3 are Float even though they are whole, because a literal with a
    // point or an exponent reads as a real.
    const Value parsed =
        Json::parse("[0,-2147483648,2147483647,2147483648,3000000000,1.0,1e3,0.5]");
    const Ref<Array> numbers = parsed.asArray();
    ASSERT_EQ(numbers->size(), 8);
    EXPECT_TRUE(numbers->get(0).isInt());
    EXPECT_EQ(numbers->get(1).toInt(), std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(numbers->get(1).isInt());
    EXPECT_TRUE(numbers->get(2).isInt());
    EXPECT_TRUE(numbers->get(3).isFloat());
    EXPECT_EQ(numbers->get(3).toFloat(), 2147483648.0);
    EXPECT_TRUE(numbers->get(4).isFloat());
    EXPECT_TRUE(numbers->get(5).isFloat());
    EXPECT_TRUE(numbers->get(6).isFloat());
    EXPECT_EQ(numbers->get(7).toFloat(), 0.5);
}

TEST(JsonTest, StringsAreDecodedToUtf8AndEscapedBack) {
    const Value parsed = Json::parse(R"(["a\"b\\c\/d\n\t", "\u00e9\u4e2d\ud83c\udca1", "\u0001"])");
    const Ref<Array> texts = parsed.asArray();
    EXPECT_EQ(texts->get(0).str(), "a\"b\\c/d\n\t");
    EXPECT_EQ(texts->get(1).str(), "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x82\xA1");
    EXPECT_EQ(Json::stringify(parsed),
              "[\"a\\\"b\\\\c/d\\n\\t\",\"\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x82\xA1\",\"\\u0001\"]");
}

TEST(JsonTest, ScalarsAndNullRoundTrip) {
    for (const char* text :
         {"null", "true", "false", "12", "1.5", "0.1", "-3", "\"x\"", "[]", "{}"}) {
        // Each text writes back exactly. 12 and -3 come back as Int, while 1.5 and 0.1 come back
        // through the shortest to_chars form.
        EXPECT_EQ(Json::stringify(Json::parse(text)), text);
    }
    EXPECT_EQ(Json::stringify(Value(std::nan(""))), "null");
    EXPECT_EQ(Json::stringify(Value(std::numeric_limits<double>::infinity())), "null");
}

TEST(JsonTest, KeysWithNulAndNegativeZeroReadBackAsWritten) {
    // A key with a NUL in the middle and the key "a" before it must stay two keys, of three bytes
    // and one byte.
    const std::string key("a\0b", 3);
    auto record = make<Record>();
    record->set(key, 1);
    record->set("a", 2);
    record->set("z", -0.0);
    const std::string text = Json::stringify(Value(record));
    EXPECT_EQ(text, std::string("{\"a\\u0000b\":1,\"a\":2,\"z\":-0.0}"));
    const Value back = Json::parse(text);
    ASSERT_TRUE(back.asRecord());
    EXPECT_EQ(back.asRecord()->size(), 3);
    EXPECT_EQ(back.get(key), Value(1));
    EXPECT_EQ(back.get("a"), Value(2));
    ASSERT_TRUE(back.get("z").isFloat());
    EXPECT_TRUE(std::signbit(back.get("z").toFloat()));
    // Positive zero is written as 0, so it would read back as Int.
    EXPECT_EQ(Json::stringify(Value(0.0)), "0");
}

TEST(JsonTest, BrokenTextIsRejected) {
    // In order, these are: empty text, an unclosed object, a trailing comma, extra text after the
    // value, single quotes, and a comment.
    for (const char* text : {"", "{", "[1,]", "{\"a\":1} x", "{'a':1}", "[1] // note"}) {
        EXPECT_THROW(Json::parse(text), JsonError) << text;
    }
    try {
        Json::parse("{\"a\":}");
        FAIL();
    } catch (const JsonError& error) {
        EXPECT_THAT(error.what(), HasSubstr("Could not parse JSON"));
    }
}

TEST(JsonTest, NestingIsBoundedAndTooDeepTextIsAJsonError) {
    // Builds depth levels of arrays, or of objects that each open as {"a": around the inner text.
    const auto nested = [](int depth, char open, const std::string& inner, char close) {
        std::string text;
        for (int i = 0; i < depth; ++i) text += open == '{' ? "{\"a\":" : "[";
        text += inner;
        for (int i = 0; i < depth; ++i) text += close;
        return text;
    };
    // As deep as allowed reads and writes back.
    const Value deepest = Json::parse(nested(Json::kMaxDepth, '[', "", ']'));
    EXPECT_EQ(Json::stringify(deepest), nested(Json::kMaxDepth, '[', "", ']'));
    // One level more, in arrays or objects, and unclosed runs, fail as JSON errors.
    for (const std::string& text :
         {nested(Json::kMaxDepth + 1, '[', "", ']'), nested(Json::kMaxDepth, '{', "1", '}'),
          std::string(1000, '['), std::string(100000, '[')}) {
        try {
            Json::parse(text);
            FAIL() << text.size();
        } catch (const JsonError& error) {
            EXPECT_THAT(error.what(), HasSubstr("nested deeper than 1000"));
        }
    }
}

TEST(JsonTest, RecordsWriteFieldsInInsertionOrderAndLeaveFunctionsOut) {
    auto record = make<Record>();
    record->set("type", Value("game"));
    record->set("tag", Value("alert"));
    record->set("callback",
                Value(make<Function>("f", [](std::span<const Value>) { return Value(); })));
    // The function field between tag and body is left out with no extra comma, and the null inside
    // the array is written as null.
    record->set("body", Value(Array::of({Value(1), Value(), Value(true)})));
    EXPECT_EQ(Json::stringify(Value(record)),
              R"({"type":"game","tag":"alert","body":[1,null,true]})");
}

TEST(JsonTest, AValueThatContainsItselfIsAnError) {
    auto array = make<Array>();
    array->push(Value(1));
    array->push(Value(array));
    EXPECT_THROW(Json::stringify(Value(array)), JsonError);
    // Empties the array so it no longer holds itself.
    array->items().clear();

    // The same record twice side by side is not a cycle.
    auto shared = Record::of({{"a", Value(1)}});
    // Visit pops each record once it is closed, so on the second visit of shared only the outer
    // array is open.
    EXPECT_EQ(Json::stringify(Value(Array::of({Value(shared), Value(shared)}))),
              R"([{"a":1},{"a":1}])");
}

class Seat : public Object {
    RT_CLASS(Seat)
public:
    int32_t table = 0;
    std::string name;
    bool ready = false;
};

// Registers Seat's fields once, in the order table, name, ready. writeFields follows this list,
// which fixes the order of the expected text.
const ClassInfo& Seat::staticClassInfo() {
    static const ClassInfo& info =
        ClassBuilder<Seat>("test.json.Seat").fields(RT_NAMED(Seat, table, name, ready)).build();
    return info;
}

TEST(JsonTest, ObjectsWriteTheirFieldsInDeclarationOrder) {
    auto seat = make<Seat>();
    seat->table = 7;
    seat->name = "east";
    // ready keeps its default and is still written, as false.
    EXPECT_EQ(Json::stringify(Value(seat)), R"({"table":7,"name":"east","ready":false})");
}

}  // namespace json_test
}  // namespace rt
