/*
 * Checks an in-memory settings storage through its values, its binary stream form and its XML
 * form. Small helpers turn a storage into bytes or text and back, while TBytes and Wrapped build
 * input by hand, so that reader and writer are not checked only against each other. Damaged input
 * is compared with the expected error and, for XML, with what the storage holds afterwards. One
 * fixture passes the written XML to the external program xmllint and fails if that is not
 * installed.
 */
#include "foundation/settings/MemStorage.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sys/wait.h>

#include "foundation/testing/CoreTestDouble.h"
#include "foundation/tests/PersistentStreamTestUtil.h"
#include "foundation/tests/TestSupport.h"
#include "platform/rtl/Convert.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using testing_support::Items;
using testing_support::Lines;
using testing_support::Sections;

// Returns the class itself rather than ISettingsStorage, so that tests can call the stream and XML
// methods without asking for another interface.
IntfPtr<TMemStorage> NewStorage()
{
    return MakeIntf<TMemStorage>();
}

// The string serves as a byte container: its length is passed explicitly because the form is full
// of zero bytes, and the copy is made before the stream and its buffer go away.
std::string BinaryForm(TMemStorage& storage)
{
    TMemoryStream stream;
    storage.SaveToStream(stream);
    return std::string(static_cast<const char*>(stream.Memory()), static_cast<size_t>(stream.Size()));
}

void LoadBinary(TMemStorage& storage, const std::string& bytes)
{
    TMemoryStream stream;
    stream.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    // Writing leaves the position at the end. Without going back to the start the load would find
    // no bytes and fail with "Stream read error".
    stream.SetPosition(0);
    storage.LoadFromStream(stream);
}

std::string XmlOf(TMemStorage& storage)
{
    std::string text;
    storage.SaveToXml(text);
    return text;
}

// Builds the binary form by hand, so that the layout is checked independently of our writer.
struct TBytes {
    std::string data;
    // Appends the four bytes lowest first, so 31 becomes 1F 00 00 00. The value is shifted as
    // unsigned, which gives negative counts a plain bit pattern: -1 becomes four bytes FF.
    // Returning the object lets a whole form be written as one chain.
    TBytes& I32(int32_t value)
    {
        const auto bits = static_cast<uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8) data += static_cast<char>((bits >> shift) & 0xFF);
        return *this;
    }
    // Writes the number of UTF-16 code units and then the units, low byte first, with no
    // terminator: "S" becomes 01 00 00 00 53 00. The count is neither characters nor bytes, so a
    // character outside the basic plane such as U+1F600 counts as two.
    TBytes& Text(std::u16string_view text)
    {
        I32(static_cast<int32_t>(text.size()));
        for (const char16_t unit : text) {
            data += static_cast<char>(unit & 0xFF);
            data += static_cast<char>(unit >> 8);
        }
        return *this;
    }
};

// ---- Values ----

TEST(MemStorageTest, WriteStringCreatesReplacesAndRemovesLines)
{
    auto storage = NewStorage();
    // An empty key drops the write altogether, and the section is not created either.
    storage->WriteString("S", "", "ignored");
    EXPECT_THAT(Sections(*storage), IsEmpty());

    // An empty value on a missing section creates the section, but no key.
    storage->WriteString("Empty", "Key", "");
    EXPECT_THAT(Sections(*storage), ElementsAre("Empty"));
    EXPECT_THAT(Lines(*storage, "Empty"), IsEmpty());

    storage->WriteString("S", "a", "1");
    storage->WriteString("S", "b", "2");
    storage->WriteString("S", "c", "3");
    // The stored line is "A=x=y". The first "=" ends the key, so a value may hold further ones and
    // still reads back as "x=y".
    storage->WriteString("S", "A", "x=y");  // replaced in place, with the new spelling of the key
    EXPECT_THAT(Lines(*storage, "S"), ElementsAre("A=x=y", "b=2", "c=3"));
    EXPECT_EQ("x=y", storage->ReadString("S", "a", "d"));

    // Writing an empty value removes the line, after which the key counts as missing and reads
    // give the default.
    storage->WriteString("S", "b", "");
    EXPECT_THAT(Lines(*storage, "S"), ElementsAre("A=x=y", "c=3"));
    EXPECT_FALSE(storage->ValueExists("S", "b"));
    EXPECT_EQ("d", storage->ReadString("S", "b", "d"));
    EXPECT_EQ("d", storage->ReadString("Missing", "a", "d"));
}

TEST(MemStorageTest, SectionAndKeyNamesIgnoreLetterCase)
{
    auto storage = NewStorage();
    storage->WriteString("Print", "Key", "1");
    // The two spellings are treated differently: the section keeps the one it was created with,
    // "Print", while the key takes the latest, "KEY".
    storage->WriteString("PRINT", "KEY", "2");
    EXPECT_THAT(Sections(*storage), ElementsAre("Print"));
    EXPECT_THAT(Lines(*storage, "print"), ElementsAre("KEY=2"));
    EXPECT_TRUE(storage->ValueExists("pRiNt", "kEy"));
    storage->DeleteKey("print", "key");
    EXPECT_FALSE(storage->ValueExists("Print", "Key"));
    storage->EraseSection("PRINT");
    EXPECT_THAT(Sections(*storage), IsEmpty());
}

TEST(MemStorageTest, ListsSectionsSortedAndKeysInStoredOrder)
{
    auto storage = NewStorage();
    storage->WriteString("beta", "z", "1");
    storage->WriteString("Alpha", "y", "2");
    storage->WriteString("beta", "a", "3");
    storage->WriteString("gamma", "k", "4");
    EXPECT_THAT(Sections(*storage), ElementsAre("Alpha", "beta", "gamma"));

    TStringList keys;
    // The leftover entry shows that ReadSection replaces the list instead of adding to it. For a
    // missing section it must still empty the list, or the caller would take old keys for current
    // ones.
    keys.Add("stale");
    storage->ReadSection("beta", keys);
    EXPECT_THAT(Items(keys), ElementsAre("z", "a"));
    storage->ReadSection("missing", keys);
    EXPECT_EQ(0, keys.Count());

    storage->EraseSection("beta");
    storage->EraseSection("never there");
    EXPECT_THAT(Sections(*storage), ElementsAre("Alpha", "gamma"));
    storage->Clear();
    EXPECT_THAT(Sections(*storage), IsEmpty());
}

TEST(MemStorageTest, TypedValuesRoundTrip)
{
    auto storage = NewStorage();
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an
    // int before the minus sign is applied.
    storage->WriteInteger("S", "i", -2147483647 - 1);
    storage->WriteFloat("S", "f", 0.1);
    storage->WriteBool("S", "t", true);
    storage->WriteBool("S", "n", false);
    // 0.1 must be stored in its short form and still give back the identical double, since the
    // read below compares for exact equality.
    EXPECT_THAT(Lines(*storage, "S"), ElementsAre("i=-2147483648", "f=0.1", "t=1", "n=0"));
    EXPECT_EQ(-2147483647 - 1, storage->ReadInteger("S", "i", 7));
    EXPECT_EQ(0.1, storage->ReadFloat("S", "f", 7));
    EXPECT_TRUE(storage->ReadBool("S", "t", false));
    EXPECT_FALSE(storage->ReadBool("S", "n", true));
    // Missing values give the default itself, also one that has no exact text.
    EXPECT_EQ(42, storage->ReadInteger("S", "missing", 42));
    EXPECT_EQ(1.0 / 3.0, storage->ReadFloat("S", "missing", 1.0 / 3.0));
    EXPECT_EQ(std::numeric_limits<double>::infinity(),
              storage->ReadFloat("S", "missing", std::numeric_limits<double>::infinity()));
    EXPECT_TRUE(storage->ReadBool("S", "missing", true));
}

// Stored texts as the binary form can bring them (an empty value cannot be written otherwise).
TEST(MemStorageTest, ReadsStoredTextsStrictly)
{
    TCoreTestDouble core;
    auto storage = NewStorage();
    // One section "S" with six whole name=value lines, then a sub-storage count of 0. The lines
    // enter as they stand, without the rules WriteString applies.
    LoadBinary(*storage, TBytes()
                             .I32(1)
                             .Text(u"S")
                             .I32(6)
                             .Text(u"empty=")
                             .Text(u"true=true")
                             .Text(u"comma=1,5")
                             .Text(u"hex=$1F")
                             .Text(u"word=abc")
                             .Text(u"padded= 12")
                             .I32(0)
                             .data);

    // A key that is present with an empty value is not missing: it reads as 0, 0.0 or false, not
    // as the caller's default. The ini file storage differs here and returns the default.
    EXPECT_EQ(0, storage->ReadInteger("S", "empty", 5));
    EXPECT_EQ(0.0, storage->ReadFloat("S", "empty", 5));
    EXPECT_FALSE(storage->ReadBool("S", "empty", true));
    EXPECT_FALSE(storage->ReadBool("S", "true", true));  // only "1" is true
    // "$" marks a hexadecimal number: 1 * 16 + 15 = 31.
    EXPECT_EQ(31, storage->ReadInteger("S", "hex", 0));
    EXPECT_EQ(12, storage->ReadInteger("S", "padded", 0));
    try {
        // Text that is no integer raises an error, whereas the damaged float below yields 1.7e308
        // and a log line. Code that reads integers from loaded data has to expect the exception.
        storage->ReadInteger("S", "word", 0);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_EQ("'abc' is not a valid integer value", e.Message);
    }

    EXPECT_TRUE(core.LogsAt(3).empty());
    EXPECT_EQ(1.7e308, storage->ReadFloat("S", "comma", 0));  // only "." is a decimal separator
    EXPECT_THAT(core.LogsAt(3), ElementsAre("Invalid number:\r\n1,5"));
}

TEST(MemStorageTest, SubStoragesAreKeptByNameAndOutliveTheirParent)
{
    auto storage = NewStorage();
    IntfPtr<ISettingsStorage> sub = storage->GetSubSettings("Child");
    sub->WriteString("S", "k", "v");
    // Compares pointers: a second request in other letter case must hand out the same object, or
    // writes through one reference would be lost to the other.
    EXPECT_EQ(sub, storage->GetSubSettings("CHILD"));
    EXPECT_NE(sub, storage->GetSubSettings("Other"));
    // The sub-storage's sections are its own.
    EXPECT_THAT(Sections(*storage), IsEmpty());

    // Clear drops the storage's own reference to the child, but "sub" keeps the old object alive
    // with its values. The next request for "Child" therefore makes a new, empty storage that has
    // no tie to the old one.
    storage->Clear();
    EXPECT_EQ("v", sub->ReadString("S", "k", ""));
    EXPECT_EQ("", storage->GetSubSettings("Child")->ReadString("S", "k", ""));

    IntfPtr<ISettingsStorage> grandChild = storage->GetSubSettings("Child")->GetSubSettings("Deeper");
    grandChild->WriteString("S", "k", "deep");
    // Nothing but this one reference holds the grandchild now, since its parent was reachable just
    // through the storage released here.
    storage.reset();
    EXPECT_EQ("deep", grandChild->ReadString("S", "k", ""));
}

TEST(MemStorageTest, OffersItsInterfaces)
{
    // Held as ISettingsStorage, so the queries start from the interface that callers normally have
    // in hand.
    IntfPtr<ISettingsStorage> storage = MakeIntf<TMemStorage>();
    EXPECT_TRUE(Supports<IMemStorageXml>(storage));
    EXPECT_TRUE(Supports<IMemStorageStream>(storage));
    EXPECT_TRUE(Supports<IInterface>(storage));
}

// ---- Binary form ----

TEST(MemStorageTest, BinaryFormHasTheDocumentedLayout)
{
    // The layout is a section count, then for each section its name, its line count and its lines,
    // followed by a sub-storage count and for each one its name and the same layout again. Here
    // there are two sections, "a" with two lines and "B" with none, then one sub-storage "sub"
    // with a single section. The final 0 is the sub-storage count of "sub" itself.
    const std::string expected = TBytes()
                                     .I32(2)
                                     .Text(u"a")
                                     .I32(2)
                                     .Text(u"z=1")
                                     .Text(u"k=\u00e9\U0001F600")
                                     .Text(u"B")
                                     .I32(0)
                                     .I32(1)
                                     .Text(u"sub")
                                     .I32(1)
                                     .Text(u"s")
                                     .I32(1)
                                     .Text(u"x=y")
                                     .I32(0)
                                     .data;
    auto storage = NewStorage();
    // The empty value creates "B" without a line. It is written first but saved after "a", because
    // sections are ordered without regard to letter case; by character code "B" would come first.
    storage->WriteString("B", "gone", "");
    storage->WriteString("a", "z", "1");
    storage->WriteString("a", "k", "\u00e9\U0001F600");
    storage->GetSubSettings("sub")->WriteString("s", "x", "y");
    EXPECT_EQ(expected, BinaryForm(*storage));

    auto loaded = NewStorage();
    LoadBinary(*loaded, expected);
    EXPECT_THAT(Sections(*loaded), ElementsAre("a", "B"));
    EXPECT_THAT(Lines(*loaded, "a"), ElementsAre("z=1", "k=\u00e9\U0001F600"));
    EXPECT_EQ("y", loaded->GetSubSettings("SUB")->ReadString("s", "x", ""));
}

TEST(MemStorageTest, BinaryFormRoundTripsNestedStorages)
{
    auto storage = NewStorage();
    storage->WriteString("Database", "Path", "/srv/db/\u00fcbung.fdb");
    storage->WriteString("Database", "Alias", "main");
    storage->WriteInteger("Database", "Port", 3050);
    storage->WriteString("Empty", "x", "");
    // Texts carry a length and need no delimiter, so line breaks and tabs inside a value pass
    // through unchanged.
    storage->WriteString("Multi", "Text", "line 1\r\nline 2\ttab");
    IntfPtr<ISettingsStorage> links = storage->GetSubSettings("Links");
    links->WriteString("Viewer", "Exe", "/opt/viewer");
    links->GetSubSettings("Deep")->WriteBool("Flags", "On", true);
    storage->GetSubSettings("Another");

    const std::string bytes = BinaryForm(*storage);
    auto copy = NewStorage();
    copy->WriteString("Stale", "k", "v");  // cleared by the load
    LoadBinary(*copy, bytes);

    // Equal bytes cover names, order and nesting in one comparison. The reads after it make sure
    // that the values are also right, not merely the same on both sides.
    EXPECT_EQ(bytes, BinaryForm(*copy));
    EXPECT_THAT(Sections(*copy), ElementsAre("Database", "Empty", "Multi"));
    EXPECT_THAT(Lines(*copy, "Database"), ElementsAre("Path=/srv/db/\u00fcbung.fdb", "Alias=main", "Port=3050"));
    EXPECT_EQ("line 1\r\nline 2\ttab", copy->ReadString("Multi", "Text", ""));
    EXPECT_EQ("/opt/viewer", copy->GetSubSettings("Links")->ReadString("Viewer", "Exe", ""));
    EXPECT_TRUE(copy->GetSubSettings("Links")->GetSubSettings("Deep")->ReadBool("Flags", "On", false));
}

TEST(MemStorageTest, WideTextWithoutCharactersReadsAsEmpty)
{
    // The last count is the smallest 32-bit integer, which has no positive counterpart, so a
    // reader that negated or doubled it would overflow.
    for (const int32_t count : {0, -1, -2147483647 - 1}) {
        SCOPED_TRACE(count);
        auto storage = NewStorage();
        // No code units follow a count below 1, so the next field starts right after it.
        LoadBinary(*storage, TBytes().I32(1).Text(u"S").I32(2).I32(count).Text(u"k=v").I32(1).I32(count).I32(0).I32(0).data);
        // "S" announces two lines: the first has only the count and becomes an empty line, the
        // second is "k=v". The same count then serves as the name of the one sub-storage, which
        // ends up empty.
        EXPECT_THAT(Lines(*storage, "S"), ElementsAre("", "k=v"));
        EXPECT_EQ("v", storage->ReadString("S", "k", ""));
        // Saving writes the empty texts with a count of 0, so a negative count that was read does
        // not come back out.
        EXPECT_EQ(TBytes().I32(1).Text(u"S").I32(2).I32(0).Text(u"k=v").I32(1).I32(0).I32(0).I32(0).data,
                  BinaryForm(*storage));
    }
}

TEST(MemStorageTest, MalformedBinaryFormsFailClearly)
{
    // This form is 46 bytes long: 4 + 6 + 4 + 10 + 4 + 10 + 4 + 4. The loop below adds a case for
    // each length from 0 to 45.
    const std::string valid = TBytes().I32(1).Text(u"S").I32(1).Text(u"k=v").I32(1).Text(u"sub").I32(0).I32(0).data;
    struct Case {
        std::string name, bytes, message;
    };
    // A count of 0x7FFFFFFF must run into the end of the stream and give the same message as a
    // short one. The duplicates differ just in letter case, "S" and "s", which makes them the same
    // name to the storage.
    std::vector<Case> cases = {
        {"empty stream", "", "Stream read error"},
        {"huge text count", TBytes().I32(1).I32(0x7FFFFFFF).data, "Stream read error"},
        {"huge section count", TBytes().I32(0x7FFFFFFF).Text(u"S").I32(0).data, "Stream read error"},
        {"duplicate section", TBytes().I32(2).Text(u"S").I32(0).Text(u"s").I32(0).I32(0).data,
         "String list does not allow duplicates"},
        {"duplicate sub-storage",
         TBytes().I32(0).I32(2).Text(u"Sub").I32(0).I32(0).Text(u"SUB").I32(0).I32(0).data,
         "String list does not allow duplicates"},
    };
    // Every cut of a valid form is detected.
    for (size_t length = 0; length < valid.size(); ++length) {
        // Cutting the closing zero counts must fail as well: they are required fields, and their
        // absence is not read as "none".
        cases.push_back({"cut at " + std::to_string(length), valid.substr(0, length), "Stream read error"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = NewStorage();
        try {
            LoadBinary(*storage, c.bytes);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_EQ(c.message, e.Message);
        }
    }
}

// A connection that notes the largest read asked of it: a reader that believed a corrupt count
// would ask for (and allocate) all of it at once.
class TWatchedConnection : public testing_values::ConnectionStream {
public:
    using ConnectionStream::ConnectionStream;
    // Notes the size asked for before passing the call on, because a stream that runs dry returns
    // less than the request and would hide it.
    int64_t Read(void* buffer, int64_t count) override
    {
        LargestRead = std::max(LargestRead, count);
        return ConnectionStream::Read(buffer, count);
    }
    int64_t LargestRead = 0;
};

// A connection cannot tell how much is left: the text counts are believed only as far as bytes
// really arrive.
TEST(MemStorageTest, ReadsFromAStreamOfUnknownSize)
{
    const auto load = [](TMemStorage& storage, const std::string& bytes) {
        TWatchedConnection stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        try {
            storage.LoadFromStream(stream);
        } catch (...) {
            // The corrupt count below stands for 2147483647 code units, nearly 4 GiB, while no
            // single read may ask for more than 1 MiB. The exception is passed on so that the
            // caller can check its message.
            EXPECT_LE(stream.LargestRead, 1 << 20);
            throw;
        }
    };
    const std::string longValue(100000, 'v');  // more than one chunk of the reader
    auto storage = NewStorage();
    storage->WriteString("S", "k", longValue);
    storage->GetSubSettings("sub")->WriteString("s", "x", "y");
    auto loaded = NewStorage();
    load(*loaded, BinaryForm(*storage));
    EXPECT_EQ(longValue, loaded->ReadString("S", "k", ""));
    EXPECT_EQ("y", loaded->GetSubSettings("sub")->ReadString("s", "x", ""));

    // The first input claims a huge section name with four bytes behind it. The second is a
    // correct form cut at byte 1000, inside the long value, which alone takes about 200000 bytes.
    for (const std::string& bytes : {TBytes().I32(1).I32(0x7FFFFFFF).data + "abcd",
                                     BinaryForm(*storage).substr(0, 1000)}) {
        try {
            load(*loaded, bytes);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_EQ("Stream read error", e.Message);
        }
    }
}

TEST(MemStorageTest, RefusesSubStoragesNestedBeyondTheLimit)
{
    const auto nested = [](int levels) {
        TBytes bytes;
        // Each round writes "no sections, one sub-storage named n", and the two zeros after the
        // loop close the innermost one. With levels = 2 this gives a root, a child and a
        // grandchild, so the limit counts levels below the root.
        for (int i = 0; i < levels; ++i) bytes.I32(0).I32(1).Text(u"n");
        bytes.I32(0).I32(0);
        return bytes.data;
    };
    auto storage = NewStorage();
    LoadBinary(*storage, nested(TMemStorage::MaxSubStorageDepth));
    // The limit itself has just loaded, and one level more is refused, which pins the boundary
    // from both sides.
    EXPECT_THROW(LoadBinary(*storage, nested(TMemStorage::MaxSubStorageDepth + 1)), EReadError);
}

// ---- XML form ----

TEST(MemStorageTest, EmptyStorageSavesTheRootOnly)
{
    auto storage = NewStorage();
    // Sub-storages have a place in the binary form but not in the XML form. Saving as XML and
    // loading again therefore loses them.
    storage->GetSubSettings("not part of the XML form")->WriteString("S", "k", "v");
    const std::string xml = XmlOf(*storage);
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SettingsStorage version=\"1.0\" />\n", xml);

    auto loaded = NewStorage();
    loaded->WriteString("Old", "k", "v");
    // A root without sections is a valid, empty storage and clears the old content. A blank text,
    // in contrast, leaves the storage alone.
    loaded->LoadFromXml(xml);
    EXPECT_THAT(Sections(*loaded), IsEmpty());
}

TEST(MemStorageTest, XmlFormHoldsSectionsAndItems)
{
    auto storage = NewStorage();
    storage->WriteString("b", "k2", "two");
    storage->WriteString("b", "k1", "one");
    storage->WriteString("A", "x", "1");
    // Sections come sorted, "A" before "b", but items keep their stored order, so "k2" stays ahead
    // of "k1".
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<SettingsStorage version=\"1.0\">\n"
              "\t<Sections>\n"
              "\t\t<Section name=\"A\">\n"
              "\t\t\t<Item name=\"x\">1</Item>\n"
              "\t\t</Section>\n"
              "\t\t<Section name=\"b\">\n"
              "\t\t\t<Item name=\"k2\">two</Item>\n"
              "\t\t\t<Item name=\"k1\">one</Item>\n"
              "\t\t</Section>\n"
              "\t</Sections>\n"
              "</SettingsStorage>\n",
              XmlOf(*storage));
}

// Texts that need escaping or that parsers like to normalise.
IntfPtr<TMemStorage> AwkwardStorage()
{
    auto storage = NewStorage();
    // The name holds both kinds of quotes, so at least one kind needs escaping whichever encloses
    // the attribute. In the value, "]]>" may not appear literally in XML text.
    storage->WriteString("Markup <&>\"'", "key <&>\"'", "a < b && c > d \"quoted\" 'single' ]]>");
    storage->WriteString("Blanks", "lead", "  both ends  ");
    storage->WriteString("Blanks", "only", "   ");
    storage->WriteString("Blanks", "tab", "\t");
    // XML parsers turn a raw CR LF or lone CR into LF, and raw breaks and tabs in attributes into
    // blanks. The writer has to encode them, or these texts would come back changed.
    storage->WriteString("Breaks", "crlf", "one\r\ntwo\rthree\nfour");
    storage->WriteString("Breaks", "name\r\nwith\tbreak", "v");
    storage->WriteString("Unicode \u00c4\u00df", "\u65e5\u672c", "\u00e9\u20ac\U0001F600");
    // Text that already looks like references: its ampersands must be escaped again, or "&lt;"
    // would come back as "<".
    storage->WriteString("Entities", "amp", "&amp; &#65; &lt;");
    storage->WriteString("Empty section", "k", "");
    return storage;
}

TEST(MemStorageTest, XmlFormRoundTripsAwkwardTexts)
{
    auto storage = AwkwardStorage();
    auto loaded = NewStorage();
    loaded->LoadFromXml(XmlOf(*storage));

    storage->EraseSection("Empty section");  // a section without items is not part of the form
    // Comparing the binary forms shows differences in blanks and line breaks that are easy to miss
    // in printed text.
    EXPECT_EQ(BinaryForm(*storage), BinaryForm(*loaded));
    EXPECT_EQ("one\r\ntwo\rthree\nfour", loaded->ReadString("Breaks", "crlf", ""));
    EXPECT_EQ("   ", loaded->ReadString("Blanks", "only", ""));
}

// An independent XML reader checks the form: it must be well-formed, and it must read the same
// values back.
class MemStorageXmllintTest : public ::testing::Test {
protected:
    // A missing tool counts as a failure, not as a skipped test. A fatal failure in SetUp also
    // keeps the test body from running.
    void SetUp() override
    {
        if (std::system("command -v xmllint >/dev/null 2>&1") != 0) {
            FAIL() << "xmllint is missing (Debian package libxml2-utils, see scripts/install-deps.sh)";
        }
    }
    std::string WriteFile(const std::string& name, const std::string& text) { return temp_.WriteFile(name, text); }

    // Runs xmllint on the file; its standard output, and its exit code in *status.
    static std::string Xmllint(const std::string& arguments, int* status)
    {
        std::string output;
        // The arguments pass through the shell, so callers quote file names and expressions
        // themselves. Error output is merged in, which is why an empty result also means that
        // xmllint had no complaint.
        FILE* pipe = ::popen(("xmllint " + arguments + " 2>&1").c_str(), "r");
        if (!pipe) return "(popen failed)";
        char buffer[4096];
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
        // pclose returns a wait status, not the exit code. The code is extracted on a normal exit,
        // and a process ended by a signal is reported as -1.
        const int raw = ::pclose(pipe);
        *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        // xmllint ends what it prints with a line break of its own.
        if (!output.empty() && output.back() == '\n') output.pop_back();
        return output;
    }

    testing_support::TTempFolder temp_{"memstorage"};
};

TEST_F(MemStorageXmllintTest, AcceptsTheFormAndReadsTheSameValues)
{
    auto storage = AwkwardStorage();
    const std::string file = WriteFile("storage.xml", XmlOf(*storage));
    int status = 0;
    EXPECT_EQ("", Xmllint("--noout '" + file + "'", &status));
    EXPECT_EQ(0, status);

    // The value of each item through XPath, written with a marker at both ends so that
    // blanks and line breaks are visible.
    TStringList sections;
    storage->ReadSections(sections);
    // XPath positions start at 1, hence the i + 1 and j + 1 below. They hit the right item only
    // while the XML lists the sections and lines in the order the storage does, with the section
    // that has no lines still taking up its position.
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList lines;
        storage->ReadSectionValues(sections[i], lines);
        for (int j = 0; j < lines.Count(); ++j) {
            SCOPED_TRACE(lines[j]);
            // Items are found by position: their names hold quotes and markup.
            const std::string item = "/SettingsStorage/Sections/Section[" + std::to_string(i + 1) + "]/Item[" +
                                     std::to_string(j + 1) + "]";
            // Single quotes keep the shell away from the brackets, and the double quotes inside
            // them belong to the XPath strings.
            const std::string value = Xmllint("--xpath 'concat(\"[\", " + item + ", \"]\")' '" + file + "'", &status);
            EXPECT_EQ(0, status) << value;
            EXPECT_EQ("[" + lines.ValueFromIndex(j) + "]", value);
            const std::string name = Xmllint("--xpath 'string(" + item + "/@name)' '" + file + "'", &status);
            EXPECT_EQ(0, status) << name;
            EXPECT_EQ(lines.Names(j), name);
        }
    }
}

TEST_F(MemStorageXmllintTest, AcceptsTheEmptyForm)
{
    auto storage = NewStorage();
    const std::string file = WriteFile("empty.xml", XmlOf(*storage));
    int status = 0;
    EXPECT_EQ("", Xmllint("--noout '" + file + "'", &status));
    EXPECT_EQ(0, status);
}

TEST(MemStorageTest, RefusesToWriteTextsXmlCannotCarry)
{
    // A control character, a zero byte, a UTF-8 lead byte without its continuation, and U+FFFF,
    // which XML excludes. The zero byte needs the explicit length 5, or the string would end after
    // "nul".
    for (const std::string& bad : {std::string("bell\a"), std::string("nul\0x", 5), std::string("\xC3("),
                                   std::string("\xEF\xBF\xBF")}) {
        for (const bool inName : {false, true}) {
            SCOPED_TRACE(bad + (inName ? " in a name" : " in a value"));
            auto storage = NewStorage();
            storage->WriteString("S", "fine", "v");
            // Puts the bad text in the section name or in the value, so that both attribute and
            // element text are covered.
            storage->WriteString(inName ? bad : "S", "k", inName ? "v" : bad);
            std::string text = "unchanged";
            EXPECT_THROW(storage->SaveToXml(text), Exception);
            // SaveToXml must not touch the caller's string when it fails, so a half-written text
            // cannot be mistaken for a result.
            EXPECT_EQ("unchanged", text);
        }
    }
}

TEST(MemStorageTest, LoadsXmlLeniently)
{
    auto storage = NewStorage();
    // Tolerated here are a byte order mark, element names in any letter case, another version,
    // foreign elements beside the sections and a second Sections element, which is ignored. A
    // section with an empty or absent name is skipped with its content unread; otherwise the
    // Unchecked element would raise the error for a node that is no item.
    storage->LoadFromXml("\xEF\xBB\xBF<?xml version=\"1.0\"?>\n"
                         "<!-- written by hand -->\n"
                         "<settingsstorage version=\"9\">\n"
                         "  <Other><Section name=\"ignored\"/></Other>\n"
                         "  <sections>\n"
                         "    <SECTION name=\"S\">\n"
                         "      <item name=\"a\">1</item>\n"
                         "      <Item>no name</Item>\n"
                         "      <Item name=\"empty\"></Item>\n"
                         "      <Item name=\"cdata\"><![CDATA[<raw> & ]]>text</Item>\n"
                         "    </SECTION>\n"
                         "    <Section name=\"\"><Unchecked/></Section>\n"
                         "    <Section><Unchecked/></Section>\n"
                         "    <Section name=\"Only empty items\"><Item name=\"e\"/></Section>\n"
                         "  </sections>\n"
                         "  <Sections><Section name=\"second Sections\"><Item name=\"k\">v</Item></Section></Sections>\n"
                         "</settingsstorage>\n");
    // The section that has just an empty item is not created, although WriteString with an empty
    // value would create one.
    EXPECT_THAT(Sections(*storage), ElementsAre("S"));
    // The CDATA part and the text after it are joined into one value: "<raw> & " plus "text".
    EXPECT_THAT(Lines(*storage, "S"), ElementsAre("a=1", "cdata=<raw> & text"));
}

// An item whose name holds "=" cannot be a key of the storage's name=value lines: it is skipped
// like an item without a name, so what loads writes itself back to the same text.
TEST(MemStorageTest, XmlItemsNamedWithAnEqualsSignAreSkipped)
{
    // With the name "a=b" and the value ">" the stored line would be "a=b=>", which reads back as
    // key "a" with the value "b=>".
    for (const char* name : {"=", "a=b", "=a"}) {
        SCOPED_TRACE(name);
        auto storage = NewStorage();
        storage->LoadFromXml(std::string("<SettingsStorage><Sections><Section name=\"S\"><Item name=\"") + name +
                             "\">&gt;</Item><Item name=\"k\">v</Item></Section></Sections></SettingsStorage>");
        EXPECT_THAT(Lines(*storage, "S"), ElementsAre("k=v"));
        const std::string xml = XmlOf(*storage);
        auto again = NewStorage();
        again->LoadFromXml(xml);
        EXPECT_EQ(xml, XmlOf(*again));
    }
}

TEST(MemStorageTest, BlankXmlLeavesTheStorageAlone)
{
    // The third text is a zero byte and a 01 byte: control characters count as blank too, and give
    // no XML error. Its length is explicit because of the zero.
    for (const std::string& text : {std::string(), std::string(" \r\n\t"), std::string("\0\x01", 2)}) {
        auto storage = NewStorage();
        storage->WriteString("S", "k", "v");
        storage->LoadFromXml(text);
        EXPECT_THAT(Lines(*storage, "S"), ElementsAre("k=v"));
    }
}

// A settings storage text with items in one section "S".
std::string Wrapped(const std::string& items)
{
    // The items are inserted without escaping, so a caller can pass markup that is broken on
    // purpose.
    return "<SettingsStorage><Sections><Section name=\"S\">" + items + "</Section></Sections></SettingsStorage>";
}

TEST(MemStorageTest, XmlErrors)
{
    struct Case {
        std::string name, xml, message;
        // Parse errors and a wrong root are found before the storage is cleared, so the old
        // content survives. A wrong node inside is found while sections are being read, when the
        // old content is already gone; sectionsAfter then lists what had been loaded up to that
        // point.
        bool keepsOldContent;
        std::vector<std::string> sectionsAfter;
    };
    // In "bad node after good sections" the second section is kept as well, because its item "k"
    // was read before the Value element stopped the load. A section that fails at its first node
    // does not appear.
    const Case cases[] = {
        // The parser's own description follows "Invalid XML: ".
        {"malformed", "<SettingsStorage><Sections>", "Invalid XML: ", true, {}},
        {"no element", "<!-- only a comment -->", "Invalid XML: ", true, {}},
        {"unclosed attribute", "<SettingsStorage version=\"1.0></SettingsStorage>", "Invalid XML: ", true, {}},
        {"other root", "<Settings version=\"1.0\"/>", "Not a settings storage XML file", true, {}},
        // Not well-formed, each in one way.
        {"undeclared entity", Wrapped("<Item name=\"k\">&nbsp;</Item>"), "Invalid XML: ", true, {}},
        {"lone ampersand", Wrapped("<Item name=\"k\">a & b</Item>"), "Invalid XML: ", true, {}},
        {"repeated attribute", Wrapped("<Item name=\"k\" name=\"j\">v</Item>"), "Invalid XML: ", true, {}},
        {"two roots", Wrapped("<Item name=\"k\">v</Item>") + "<SettingsStorage/>", "Invalid XML: ", true, {}},
        {"raw control character", Wrapped("<Item name=\"k\">a\x01b</Item>"), "Invalid XML: ", true, {}},
        {"ill-formed UTF-8", Wrapped("<Item name=\"k\">a\xFF" "b</Item>"), "Invalid XML: ", true, {}},
        {"ill-formed UTF-8 in a name", Wrapped("<Item name=\"\xC3(\">v</Item>"), "Invalid XML: ", true, {}},
        {"comment in Sections",
         "<SettingsStorage><Sections><!-- c --></Sections></SettingsStorage>",
         "Expected a 'section' node, but encountered a '#comment' node", false, {}},
        {"text in Sections", "<SettingsStorage><Sections> x </Sections></SettingsStorage>",
         "Expected a 'section' node, but encountered a '#text' node", false, {}},
        {"element in Sections", "<SettingsStorage><Sections><Item name=\"a\">1</Item></Sections></SettingsStorage>",
         "Expected a 'section' node, but encountered a 'Item' node", false, {}},
        {"instruction in Sections", "<SettingsStorage><Sections><?app data?></Sections></SettingsStorage>",
         "Expected a 'section' node, but encountered a 'app' node", false, {}},
        {"bad node after good sections",
         "<SettingsStorage><Sections>"
         "<Section name=\"first\"><Item name=\"k\">v</Item></Section>"
         "<Section name=\"second\"><Item name=\"k\">v</Item><Value name=\"x\">1</Value></Section>"
         "</Sections></SettingsStorage>",
         "Expected an 'item' node, but encountered a 'Value' node", false, {"first", "second"}},
        {"comment in Section",
         "<SettingsStorage><Sections><Section name=\"s\"><!--c--></Section></Sections></SettingsStorage>",
         "Expected an 'item' node, but encountered a '#comment' node", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto storage = NewStorage();
        storage->WriteString("Old", "k", "v");
        try {
            storage->LoadFromXml(c.xml);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            // The rest of the message is the parser's own wording, so the test asks just for the
            // prefix and for some text behind it.
            if (c.message == "Invalid XML: ") {
                EXPECT_THAT(e.Message, ::testing::StartsWith(c.message));
                EXPECT_GT(e.Message.size(), c.message.size());
            } else {
                EXPECT_EQ(c.message, e.Message);
            }
        }
        if (c.keepsOldContent) {
            EXPECT_THAT(Sections(*storage), ElementsAre("Old"));
        } else {
            EXPECT_EQ(c.sectionsAfter, Sections(*storage));
        }
    }
}

// The reader loads no DTD and no external entity, and expands no declared entity.
TEST(MemStorageTest, XmlReaderIgnoresDocumentTypeDeclarations)
{
    // The file really exists and can be read, so an unexpanded reference means that the reader did
    // not fetch it, not that there was nothing to fetch. The process id keeps parallel runs apart.
    const std::filesystem::path secret =
        std::filesystem::temp_directory_path() / ("ob-memstorage-secret-" + std::to_string(::getpid()));
    // The stream is a temporary that closes at the end of this statement, so the content is in the
    // file before the load starts.
    std::ofstream(secret) << "SECRET-CONTENT";
    const std::string xml = "<?xml version=\"1.0\"?>\n"
                            "<!DOCTYPE SettingsStorage [\n"
                            "  <!ENTITY file SYSTEM \"file://" +
                            secret.string() +
                            "\">\n"
                            "  <!ENTITY word \"expanded\">\n"
                            "  <!ENTITY lol \"&word;&word;&word;&word;&word;&word;&word;&word;\">\n"
                            "]>\n"
                            "<SettingsStorage><Sections><Section name=\"S\">"
                            "<Item name=\"file\">[&file;]</Item>"
                            "<Item name=\"word\">[&word;]</Item>"
                            "<Item name=\"lol\">[&lol;]</Item>"
                            "</Section></Sections></SettingsStorage>";
    auto storage = NewStorage();
    storage->LoadFromXml(xml);
    std::filesystem::remove(secret);
    for (const char* key : {"file", "word", "lol"}) {
        const std::string value = storage->ReadString("S", key, "");
        // A reference to a declared entity stays in the value as literal text, "[&word;]" for
        // example. An undeclared one is an error, as the case with "&nbsp;" shows.
        EXPECT_EQ(std::string("[&") + key + ";]", value);
    }

    // Ten levels of ten references each, in content and in an attribute: the parser's own limit
    // on entity amplification refuses the text before anything grows, and the content stays.
    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE SettingsStorage [\n<!ENTITY l0 \"ha\">\n";
    // Each level repeats the one before ten times, so "l10" stands for 10 to the power of 10
    // copies of "ha", about 20 GB, from a few hundred bytes of declarations.
    for (int level = 1; level <= 10; ++level) {
        laughs += "<!ENTITY l" + std::to_string(level) + " \"";
        for (int i = 0; i < 10; ++i) laughs += "&l" + std::to_string(level - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n" + Wrapped("<Item name=\"k\">&l10;</Item><Item name=\"&l10;\">v</Item>");
    EXPECT_THAT(testing_support::MessageOf([&] { storage->LoadFromXml(laughs); }),
                ::testing::StartsWith("Invalid XML: "));
    // The value is still the one from the load above, since the refusal comes before the storage
    // is cleared.
    EXPECT_EQ(storage->ReadString("S", "word", ""), "[&word;]");
}

}  // namespace
}  // namespace orbenta
