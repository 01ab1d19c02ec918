// Member reading of parsed replies: what each reader gives for present, null and missing
// members, names found without regard to letter case, number texts as the document wrote them,
// and the failing path in conversion errors.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "cloud/documents/DocumentErrors.h"
#include "cloud/documents/JsonObject.h"

namespace orbenta {
namespace {

// The numbers are spelled unusually on purpose: 1.50 and 2E1 would lose their form if they were
// stored as doubles and printed again. In a raw literal the backslashes reach the parser
// unchanged, so it has to decode the escapes in "text" itself.
constexpr const char* JsonTestReply = R"({
  "text": "a\"b\u00e9",
  "nothing": null,
  "count": 42,
  "ratio": 1.50,
  "exp": 2E1,
  "flag": true,
  "Mixed": "found",
  "huge": 12345678901234567890,
  "neg": -5,
  "digits": "7",
  "word": "seven",
  "obj": {"a": 1},
  "arr": [1, 2]
})";

// The result of one reader as "found:value" or "absent:value".
std::string JsonRead(const TJsonObject& O, const std::string& Op, const std::string& Name)
{
    // Keeps the returned flag and the value apart, as a reader can report a member as absent and
    // still set the output.
    auto shown = [](bool found, const std::string& v) { return std::string(found ? "found:" : "absent:") + v; };
    if (Op == "GetValue") {
        TJsonValue v;
        const bool found = O.GetValue(Name, v);
        return shown(found, v.IsObject() ? "object" : v.IsArray() ? "array" : v.IsNull() ? "null" : "scalar");
    }
    if (Op == "GetBoolean") {
        // The starting value differs from what an absent member must give, as do -1 and "unset"
        // below. A reader that left its output untouched would be noticed.
        bool v = true;
        const bool found = O.GetBoolean(Name, v);
        return shown(found, v ? "true" : "false");
    }
    if (Op == "GetInt64") {
        int64_t v = -1;
        const bool found = O.GetInt64(Name, v);
        return shown(found, std::to_string(v));
    }
    if (Op == "GetRawUtf8") {
        std::string v = "unset";
        const bool found = O.GetRawUtf8(Name, v);
        return shown(found, v);
    }
    if (Op == "GetDouble") {
        double v = -1;
        const bool found = O.GetDouble(Name, v);
        return shown(found, std::to_string(v));
    }
    // Any other Op ends up here, so a misspelt operation in a table would be read as GetString.
    std::string v = "unset";
    const bool found = O.GetString(Name, v);
    return shown(found, v);
}

TEST(JsonObject, NullAndCaseTable)
{
    const TJsonObject root("/", TJsonValue::Parse(JsonTestReply));
    ASSERT_TRUE(root.HasData());
    struct Case {
        const char* Name;
        const char* Op;
        // Some rows settle a rule. GetInt64 gives 2 for 1.50, so it rounds and does not cut off.
        // The raw text of "obj" comes back without the blank after the colon, so objects are
        // written anew while numbers keep their spelling.
        std::string Expected;
    } cases[] = {
        // null: absent for values, booleans, integers and texts; present for raw text and numbers
        {"nothing", "GetValue", "absent:null"},
        {"nothing", "GetBoolean", "absent:false"},
        {"nothing", "GetInt64", "absent:0"},
        {"nothing", "GetString", "absent:"},
        {"nothing", "GetRawUtf8", "found:"},
        {"nothing", "GetDouble", "found:0.000000"},
        // missing: absent everywhere
        {"missing", "GetValue", "absent:null"},
        {"missing", "GetBoolean", "absent:false"},
        {"missing", "GetInt64", "absent:0"},
        {"missing", "GetString", "absent:"},
        {"missing", "GetRawUtf8", "absent:"},
        {"missing", "GetDouble", "absent:0.000000"},
        // letter case
        {"MIXED", "GetRawUtf8", "found:found"},
        {"mixed", "GetString", "found:found"},
        {"TEXT", "GetValue", "found:scalar"},
        {"Count", "GetInt64", "found:42"},
        // texts and numbers as the document wrote them
        {"text", "GetRawUtf8", "found:a\"b\xC3\xA9"},
        {"ratio", "GetRawUtf8", "found:1.50"},
        {"exp", "GetRawUtf8", "found:2E1"},
        {"count", "GetRawUtf8", "found:42"},
        {"flag", "GetRawUtf8", "found:true"},
        {"obj", "GetRawUtf8", "found:{\"a\":1}"},
        {"arr", "GetString", "found:[1,2]"},
        {"ratio", "GetDouble", "found:1.500000"},
        {"exp", "GetDouble", "found:20.000000"},
        {"digits", "GetDouble", "found:7.000000"},
        {"count", "GetDouble", "found:42.000000"},
        // conversions
        {"flag", "GetBoolean", "found:true"},
        {"count", "GetBoolean", "found:true"},
        {"neg", "GetInt64", "found:-5"},
        {"digits", "GetInt64", "found:7"},
        {"ratio", "GetInt64", "found:2"},
        {"exp", "GetInt64", "found:20"},
        {"flag", "GetInt64", "found:1"},
        {"obj", "GetValue", "found:object"},
        {"arr", "GetValue", "found:array"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Op) + " " + c.Name);
        EXPECT_EQ(JsonRead(root, c.Op, c.Name), c.Expected);
    }
}

TEST(JsonObject, ExactNameWinsOverACaseVariant)
{
    const TJsonObject root("/", TJsonValue::Parse(R"({"NAME": 2, "name": 1})"));
    EXPECT_EQ(JsonRead(root, "GetInt64", "name"), "found:1");
    EXPECT_EQ(JsonRead(root, "GetInt64", "NAME"), "found:2");
    // No member is spelled "Name", so the search without regard to case decides, and the first
    // match in the document, "NAME" with 2, wins.
    EXPECT_EQ(JsonRead(root, "GetInt64", "Name"), "found:2");
}

TEST(JsonObject, ConversionErrorsNameTheMemberPath)
{
    // The root's path is "/", and the messages expect "/obj" with a single slash when a member
    // name is added to it.
    const TJsonObject root("/", TJsonValue::Parse(JsonTestReply));
    struct Case {
        const TJsonObject* Object;
        const char* Op;
        const char* Name;
        const char* Message;
    } cases[] = {
        {&root, "GetInt64", "obj", "/obj: A JSON object is not an integer value"},
        {&root, "GetInt64", "huge", "/huge: Number 12345678901234567890 is out of the integer range"},
        {&root, "GetInt64", "word", "/word: 'seven' is not a valid integer value"},
        {&root, "GetBoolean", "word", "/word: 'seven' is not a valid boolean value"},
        // no substitute number, and no box from here: the caller refuses the reply once
        {&root, "GetDouble", "word", "/word: 'seven' is not a number"},
        {&root, "GetBoolean", "arr", "/arr: A JSON array is not a boolean value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Op) + " " + c.Name);
        try {
            // The result is dropped because the call has to throw. For "huge" the reason is the
            // range: 12345678901234567890 lies above the largest 64-bit value,
            // 9223372036854775807.
            JsonRead(*c.Object, c.Op, c.Name);
            ADD_FAILURE() << "no error";
        } catch (const EJsonParseException& e) {
            EXPECT_EQ(e.Message, c.Message);
        }
    }
}

TEST(JsonObject, ValuesThatAreNoObjectReadAsAbsent)
{
    // Broken, empty and trailing text must not make Parse throw; the result just has no members.
    // The name "0" is used below so that the array would betray a reader that took member names
    // for indexes.
    for (const char* text : {"5", "\"text\"", "null", "{broken", "", "[1, 2]", "{} trailing"}) {
        SCOPED_TRACE(text);
        const TJsonObject object("/", TJsonValue::Parse(text));
        EXPECT_EQ(JsonRead(object, "GetRawUtf8", "0"), "absent:");
        EXPECT_EQ(JsonRead(object, "GetValue", "0"), "absent:null");
    }
    // HasData is true for an array as well, so it does not promise that members can be read by
    // name.
    EXPECT_TRUE(TJsonObject("/", TJsonValue::Parse("[1]")).HasData());
    EXPECT_FALSE(TJsonObject("/", TJsonValue::Parse("7")).HasData());
}

TEST(JsonObject, ArraysAreWalkedByIndex)
{
    const TJsonValue value = TJsonValue::Parse(R"([{"x": 1}, 2.25, null])");
    ASSERT_TRUE(value.IsArray());
    ASSERT_EQ(value.Count(), 3u);
    // The path is a label chosen by the caller, who has to put the index in so that an error can
    // name the element.
    EXPECT_EQ(JsonRead(TJsonObject("/a[0]", value.Item(0)), "GetInt64", "x"), "found:1");
    EXPECT_FALSE(value.Item(1).IsObject());
    EXPECT_TRUE(value.Item(2).IsNull());
    // An index past the end gives null and does not throw, just like the real null at index 2;
    // Count is what tells the two apart.
    EXPECT_TRUE(value.Item(3).IsNull());
}

TEST(JsonObject, DocumentsNestedBeyondAnyReplyAreRefused)
{
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // The brackets match, so the text is refused for its depth alone, and as a null value, not by
    // an exception. The test fixes no exact limit: it lies somewhere from 50 levels up to below
    // 100000.
    EXPECT_TRUE(TJsonValue::Parse(deep).IsNull());
    const std::string shallow = std::string(50, '[') + std::string(50, ']');
    EXPECT_TRUE(TJsonValue::Parse(shallow).IsArray());
}

TEST(JsonObject, QuotedTextIsValidJsonWhateverItHolds)
{
    EXPECT_EQ(JsonQuoted("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\n\\u0001\"");
    EXPECT_EQ(JsonQuoted("\xC3\xA9"), "\"\xC3\xA9\"");
    // The byte FF can never occur in UTF-8. It is replaced by the character U+FFFD, whose bytes
    // are EF BF BD, so the result stays valid even for damaged input.
    EXPECT_EQ(JsonQuoted("\xFF"), "\"\xEF\xBF\xBD\"");
}

}  // namespace
}  // namespace orbenta
