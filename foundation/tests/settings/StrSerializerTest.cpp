/*
 * Checks a text format for nested records and lists, in which a name, a tilde and a value make a
 * field and bars separate the fields. WriteConfig and ReadConfig make the same sequence of calls
 * on the writer and the reader, which gives a round trip over integers, strings, bytes, words and
 * booleans. Further tests fix the exact separators, the number forms the reader takes, the code,
 * text and position of each listed error, and the way long texts are broken into lines for
 * messages. The fixture switches the English texts on before each test, as the error messages are
 * compared word for word.
 */
#include "foundation/settings/StrSerializer.h"

#include <gtest/gtest.h>

#include <functional>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"

namespace orbenta {
namespace {

// The error texts come from the module's English tables.
class StrSerializerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
    }
    // The language manager is shared by the whole process, so it is switched off again and later
    // tests do not inherit the English texts.
    void TearDown() override { GlobalLangManager->SetActive(false); }

    static IntfPtr<IStrSerializerTo> Writer() { return MakeIntf<TStrSerializerTo>(); }
    static IntfPtr<IStrSerializerFrom> Reader(const std::string& text)
    {
        return MakeIntf<TStrSerializerFrom>(text);
    }
    static std::string TextOf(const IntfPtr<IStrSerializerTo>& w)
    {
        std::string text;
        w->GetText(text);
        return text;
    }
};

struct TFunction {
    int32_t Id = 0;
    bool Enabled = false;
};

struct TRoleConfig {
    int32_t Version = 0;
    std::string Name;
    uint8_t Level = 0;
    uint16_t Flags = 0;
    std::vector<TFunction> Functions;
};

// Records and lists are opened by a WriteName and a Begin call and closed by the End call followed
// by EndField. Single values such as WriteInteger need no EndField, as they write name and value
// in one step.
void WriteConfig(IStrSerializerTo& w, const TRoleConfig& c)
{
    w.WriteName("Role");
    w.BeginRecord();
    w.WriteInteger("Version", c.Version);
    w.WriteString("Name", c.Name);
    w.WriteByte("Level", c.Level);
    w.WriteWord("Flags", c.Flags);
    w.WriteName("FunctionsEnabled");
    w.BeginList();
    for (const TFunction& f : c.Functions) {
        w.WriteName("FunctionEnabled");
        w.BeginRecord();
        w.WriteInteger("FuncID", f.Id);
        w.WriteBoolean("FuncEnabled", f.Enabled);
        w.EndRecord();
        w.EndField();
    }
    w.EndList();
    w.EndField();
    w.EndRecord();
    w.EndField();
}

// Must ask for the fields in the order in which WriteConfig writes them. The reader does not
// search: it compares the next name in the text with the one asked for and reports error 8002 if
// they differ.
TRoleConfig ReadConfig(IStrSerializerFrom& r)
{
    TRoleConfig c;
    r.ReadName("Role");
    r.BeginRecord();
    r.ReadInteger("Version", c.Version);
    r.ReadString("Name", c.Name);
    r.ReadByte("Level", c.Level);
    r.ReadWord("Flags", c.Flags);
    r.ReadName("FunctionsEnabled");
    r.BeginList();
    // The question comes before each element, so an empty list ends the loop at once. Reading
    // straight on at "]" would raise error 8001, as the case "empty list read eagerly" shows.
    while (r.HasMore(false)) {
        TFunction f;
        r.ReadName("FunctionEnabled");
        r.BeginRecord();
        r.ReadInteger("FuncID", f.Id);
        r.ReadBoolean("FuncEnabled", f.Enabled);
        r.EndRecord();
        r.EndField();
        c.Functions.push_back(f);
    }
    r.EndList();
    r.EndField();
    r.EndRecord();
    r.EndField();
    return c;
}

TEST_F(StrSerializerTest, RoundTripWithQuotesBarsAndNegativeNumbers)
{
    // The lowest 32-bit number is written as -2147483647 - 1 because 2147483648 by itself does not
    // fit an int, and the minus sign is applied only afterwards. The name contains the characters
    // that have a meaning in the format, to show that they do no harm inside quotes.
    const TRoleConfig config{-5, R"(He said "hi" | then [left] (quickly)~)", 255, 10,
                             {{12, true}, {-2147483647 - 1, false}, {2147483647, true}}};
    auto w = Writer();
    WriteConfig(*w, config);
    const std::string text = TextOf(w);
    // Inside a string only the quotes are changed, by doubling: "hi" becomes ""hi"". A byte is
    // written with two hex digits and a word with four, so 255 gives $FF and 10 gives $000A.
    // Booleans are written as 1 and 0.
    EXPECT_EQ(R"(Role~(Version~-5|Name~"He said ""hi"" | then [left] (quickly)~"|Level~$FF|Flags~$000A|)"
              R"(FunctionsEnabled~[FunctionEnabled~(FuncID~12|FuncEnabled~1)|)"
              R"(FunctionEnabled~(FuncID~-2147483648|FuncEnabled~0)|FunctionEnabled~(FuncID~2147483647|FuncEnabled~1)]))",
              text);

    auto r = Reader(text);
    const TRoleConfig back = ReadConfig(*r);
    EXPECT_EQ(config.Version, back.Version);
    EXPECT_EQ(config.Name, back.Name);
    EXPECT_EQ(config.Level, back.Level);
    EXPECT_EQ(config.Flags, back.Flags);
    ASSERT_EQ(config.Functions.size(), back.Functions.size());
    for (size_t i = 0; i < config.Functions.size(); ++i) {
        EXPECT_EQ(config.Functions[i].Id, back.Functions[i].Id);
        EXPECT_EQ(config.Functions[i].Enabled, back.Functions[i].Enabled);
    }
}

TEST_F(StrSerializerTest, EmptyListsAndRecords)
{
    const TRoleConfig config{};
    auto w = Writer();
    WriteConfig(*w, config);
    EXPECT_EQ(R"(Role~(Version~0|Name~""|Level~$00|Flags~$0000|FunctionsEnabled~[]))", TextOf(w));
    auto r = Reader(TextOf(w));
    EXPECT_TRUE(ReadConfig(*r).Functions.empty());
}

TEST_F(StrSerializerTest, WriterSeparators)
{
    // The writer is called here without EndField and without regard to sense, as only the bars
    // matter: one is set unless the text is empty or ends with an opening bracket.
    auto w = Writer();
    w->WriteName("A");  // at the start: no bar
    w->BeginRecord();
    w->WriteName("B");  // after "(": no bar
    w->BeginList();
    w->WriteInteger("C", 1);  // after "[": no bar
    w->EndList();
    w->WriteName("D");  // after "]": bar
    w->BeginRecord();
    w->EndRecord();
    w->WriteBoolean("E", true);  // after ")": bar
    w->EndRecord();
    EXPECT_EQ("A~(B~[C~1]|D~()|E~1)", TextOf(w));

    // A writer can go on from a given text. That text ends in "(", so no bar is set before W, just
    // as if the writer had opened the record itself.
    IntfPtr<IStrSerializerTo> t = MakeIntf<TStrSerializerTo>("X~(");
    t->WriteWord("W", 0xBEEF);
    EXPECT_EQ("X~(W~$BEEF", TextOf(t));
}

TEST_F(StrSerializerTest, ReaderAcceptsSingleFieldsHexAndDataVersion)
{
    int32_t v = 0;
    auto r = Reader("Version~105");
    r->ReadInteger("Version", v);
    EXPECT_EQ(105, v);
    // With false, a loop such as the one in ReadConfig goes on at the end of a cut-off text and
    // runs into a read error there, where it would otherwise end quietly with a shorter list.
    EXPECT_TRUE(r->HasMore(false));  // the end of the text counts as more
    EXPECT_FALSE(r->HasMore(true));

    // The reader takes small hex letters, although the writer uses capitals, and takes hex where
    // the writer would use decimal: $1f is 1 * 16 + 15 = 31.
    auto h = Reader("Flags~$1f");
    h->ReadInteger("Flags", v);
    EXPECT_EQ(31, v);

    uint16_t word = 0;
    // The other way round, a word may also stand in decimal, here with the highest value it can
    // hold.
    auto wr = Reader("W~65535");
    wr->ReadWord("W", word);
    EXPECT_EQ(65535, word);

    // The data version is a value the caller sets on the reader. It is independent of the field
    // "Version" read above, which held 105.
    r->SetDataVersion(7);
    EXPECT_EQ(7, r->GetDataVersion());
}

// One faulty text with the calls that must fail on it. The calls are kept as a function because
// some errors appear only after a list or record has been opened.
struct ErrorCase {
    const char* name;
    const char* text;
    std::function<void(IStrSerializerFrom&)> read;
    int32_t code;
    const char* message;  // after "Error code #<code>:"
};

TEST_F(StrSerializerTest, EveryErrorCodeIsReachable)
{
    int32_t i = 0;
    uint16_t w = 0;
    uint8_t b = 0;
    bool flag = false;
    std::string s;
    // The number after "before" counts characters from 1. In "A~x" the x is character 3, and the
    // message says 3. A number that is too big is read to its end first: "A~2147483648" has 12
    // characters, so the message says 13. That value is one above the highest 32-bit integer, and
    // $10000 is one above the highest word.
    const ErrorCase cases[] = {
        {"no name", "~1", [&](auto& r) { r.ReadInteger("A", i); }, 8001, " Token expected in [~1] before 1"},
        {"empty list read eagerly", "L~[]",
         [&](auto& r) {
             r.ReadName("L");
             r.BeginList();
             r.ReadInteger("E", i);
         },
         8001, " Token expected in [L~[]] before 4"},
        {"other name", "version~1", [&](auto& r) { r.ReadInteger("Version", i); }, 8002,
         " Field Version expected in version~1 before 8"},
        {"no tilde", "A=1", [&](auto& r) { r.ReadInteger("A", i); }, 8012,
         " Value delimiter is expected in A=1 before 3"},
        {"no field end", "A~1x", [&](auto& r) { r.ReadInteger("A", i); }, 8003, " Field end expected in A~1x before 4"},
        {"not a number", "A~x", [&](auto& r) { r.ReadInteger("A", i); }, 8004, " Invalid integer in A~x before 3"},
        {"lone minus", "A~-", [&](auto& r) { r.ReadInteger("A", i); }, 8004, " Invalid integer in A~- before 4"},
        {"integer too big", "A~2147483648", [&](auto& r) { r.ReadInteger("A", i); }, 8004,
         " Invalid integer in A~2147483648 before 13"},
        {"empty hex", "A~$", [&](auto& r) { r.ReadInteger("A", i); }, 8004, " Invalid integer in A~$ before 4"},
        {"word too big", "W~$10000", [&](auto& r) { r.ReadWord("W", w); }, 8004, " Invalid word in W~$10000 before 9"},
        {"negative word", "W~-1", [&](auto& r) { r.ReadWord("W", w); }, 8004, " Invalid word in W~-1 before 5"},
        {"no list begin", "L~(", [&](auto& r) { r.ReadName("L"); r.BeginList(); }, 8005,
         " List begin expected in L~( before 4"},
        {"no list end", "L~[A~1)",
         [&](auto& r) {
             // The integer is read without error, since ")" can also end a field. Only EndList
             // notices the wrong bracket. It is character 7 and the message says 8, one past it,
             // as with the wrong bracket in "L~(".
             r.ReadName("L");
             r.BeginList();
             r.ReadInteger("A", i);
             r.EndList();
         },
         8006, " List end expected in L~[A~1) before 8"},
        {"no record begin", "R~[", [&](auto& r) { r.ReadName("R"); r.BeginRecord(); }, 8007,
         " Record begin expected in R~[ before 4"},
        {"no record end", "R~(A~1", [&](auto& r) {
             // Here the text simply stops inside the record. The end of the text ends the field A
             // as well, so the error comes from EndRecord, at position 7 after six characters.
             r.ReadName("R");
             r.BeginRecord();
             r.ReadInteger("A", i);
             r.EndRecord();
         },
         8008, " Record end expected in R~(A~1 before 7"},
        {"boolean 2", "B~2|C~1", [&](auto& r) { r.ReadBoolean("B", flag); }, 8010,
         " Invalid boolen in B~2|C~1 before 5"},  // checked after the field end
        {"byte 256", "B~256", [&](auto& r) { r.ReadByte("B", b); }, 8010, " Invalid byte in B~256 before 6"},
        {"negative byte", "B~-1", [&](auto& r) { r.ReadByte("B", b); }, 8010, " Invalid byte in B~-1 before 5"},
        {"no opening quote", "S~abc", [&](auto& r) { r.ReadString("S", s); }, 8011,
         " Invalid string in S~abc before 4"},
        {"no closing quote", "S~\"ab\"\"c", [&](auto& r) { r.ReadString("S", s); }, 8011,
         " Invalid string in S~\"ab\"\"c before 9"},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = Reader(c.text);
        try {
            c.read(*r);
            // Reached only if the calls went through. Without it a case that no longer fails would
            // pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EStrSerializerError& e) {
            EXPECT_EQ(c.code, e.Code);
            EXPECT_EQ("Error code #" + std::to_string(c.code) + ":" + c.message, e.Message);
        }
    }
}

TEST_F(StrSerializerTest, MessagesBreakLongTextsAfterBarsOutsideStrings)
{
    // Builds 30 short fields and then a string of 50 + 1 + 80 = 131 characters with a bar in the
    // middle. The string is longer than the limit of 100, and its bar is the tempting but wrong
    // place for a break.
    std::string text = "R~(";
    for (int n = 0; n < 30; ++n) text += "Field" + std::to_string(n) + "~" + std::to_string(n) + "|";
    text += "S~\"" + std::string(50, 'x') + "|" + std::string(80, 'y') + "\"|T~1)";
    const std::string wrapped = WrapSerializedText(text);
    std::string joined;
    size_t start = 0;
    // Takes the wrapped text apart at the line breaks and joins the pieces again, so the last
    // comparison shows that wrapping adds nothing but "\r\n" and loses nothing.
    while (true) {
        const size_t end = wrapped.find("\r\n", start);
        const std::string line = wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start);
        joined += line;
        // The limit is checked only for lines without a quote, because a line that holds the long
        // string cannot keep to it.
        if (line.find('"') == std::string::npos) {
            EXPECT_LE(line.size(), 100u) << line;
        }
        if (end != std::string::npos) {
            // Each break must follow a bar directly, so the bar stays at the end of its line and
            // does not begin the next one.
            EXPECT_EQ('|', line.back()) << line;
        }
        if (end == std::string::npos) break;
        start = end + 2;
    }
    EXPECT_EQ(text, joined);
    EXPECT_NE(std::string::npos, wrapped.find(std::string(50, 'x') + "|" + std::string(80, 'y')));
    EXPECT_EQ("A~1|B~2", WrapSerializedText("A~1|B~2"));

    auto r = Reader(text);
    int32_t value = 0;
    try {
        // The text begins with R, so asking for X fails at once, and the message must quote the
        // text in its wrapped form.
        r->ReadInteger("X", value);
        ADD_FAILURE() << "no error";
    } catch (const EStrSerializerError& e) {
        EXPECT_NE(std::string::npos, e.Message.find(wrapped));
    }
}

TEST_F(StrSerializerTest, MessageCodes)
{
    // The flag decides about the colon, which is wanted when a message text follows the code.
    EXPECT_EQ("Error code #7003:", FormatErrorCode(7003, true));
    EXPECT_EQ("Error code #7003", FormatErrorCode(7003, false));
    EXPECT_EQ("Warning code #12", FormatWarningCode(12));
    EXPECT_EQ("Information code #-1", FormatInfoCode(-1));
}

}  // namespace
}  // namespace orbenta
