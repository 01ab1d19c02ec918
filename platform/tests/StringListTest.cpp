#include "platform/rtl/StringList.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"

namespace orbenta {
namespace {

namespace fs = std::filesystem;

using Items = std::vector<std::string>;

Items ItemsOf(const TStringList& list)
{
    Items items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

TStringList ListOf(const Items& items)
{
    TStringList list;
    for (const std::string& s : items) list.Add(s);
    return list;
}

template <class F>
std::string ListErrorOf(F f)
{
    try {
        f();
    } catch (const EListError& e) {
        return e.Message;
    }
    return "no EListError";
}

// --- Delimited forms ----------------------------------------------------------------------

TEST(StringListTest, CommaTextWrites)
{
    struct Case {
        Items items;
        bool strict;
        std::string expected;
    };
    const Case cases[] = {
        {{}, false, ""},
        {{""}, false, "\"\""},
        {{"a", "b", "c"}, false, "a,b,c"},
        {{"a", "", "b"}, false, "a,,b"},
        {{"", ""}, false, ","},
        {{"a", ""}, false, "a,"},
        {{"a b"}, false, "\"a b\""},
        {{"a,b"}, false, "\"a,b\""},
        {{"say \"hi\""}, false, "\"say \"\"hi\"\"\""},
        {{"tab\there", "x"}, false, "\"tab\there\",x"},
        {{" lead", "trail "}, false, "\" lead\",\"trail \""},
        {{"\xC3\xA4rger"}, false, "\xC3\xA4rger"},
        {{"a b", "c"}, true, "a b,c"},
        {{"a,b", "q\"", ""}, true, "\"a,b\",\"q\"\"\","},
        {{""}, true, "\"\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        TStringList list = ListOf(c.items);
        list.StrictDelimiter = c.strict;
        EXPECT_EQ(c.expected, list.CommaText());
    }
}

TEST(StringListTest, CommaTextReads)
{
    struct Case {
        std::string text;
        bool strict;
        Items expected;
    };
    const Case cases[] = {
        {"", false, {}},
        {"   ", false, {}},
        {"a,b,c", false, {"a", "b", "c"}},
        {" a , b ", false, {"a", "b"}},
        // Outside quotes a blank ends an item as a delimiter does.
        {"a b,c", false, {"a", "b", "c"}},
        {"\"a b\",c", false, {"a b", "c"}},
        {"\"a\"\"b\"", false, {"a\"b"}},
        {"a,,b", false, {"a", "", "b"}},
        {"a, ,b", false, {"a", "", "b"}},
        {"a,", false, {"a", ""}},
        {"a, ", false, {"a"}},
        {",", false, {"", ""}},
        {",a", false, {"", "a"}},
        {"\"\"", false, {""}},
        {"\"ab\"cd", false, {"ab", "cd"}},
        {"\"unclosed", false, {"unclosed"}},
        {"a b,c", true, {"a b", "c"}},
        {" a ,b", true, {" a ", "b"}},
        {"a,", true, {"a", ""}},
        {"\"x,y\",z", true, {"x,y", "z"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        list.StrictDelimiter = c.strict;
        list.Add("old");
        list.SetCommaText(c.text);
        EXPECT_EQ(c.expected, ItemsOf(list));
    }
}

TEST(StringListTest, DelimitedFormsRoundTrip)
{
    const Items lists[] = {
        {},
        {""},
        {"", ""},
        {"", "a", ""},
        {"plain", "with blank", " lead", "trail ", "tab\t", "line\r\nbreak"},
        {"comma,inside", "semi;inside", "\"quoted\"", "it's", "''", "\""},
        {"a", "", "b", "", ""},
        {std::string("nul\0inside", 10), "\xC3\xA4\xC3\xB6\xC3\xBC"},
    };
    for (const bool strict : {false, true}) {
        for (const Items& items : lists) {
            SCOPED_TRACE(testing::Message() << "strict " << strict << ", " << items.size() << " items");
            TStringList list = ListOf(items);
            list.StrictDelimiter = strict;

            TStringList comma;
            comma.StrictDelimiter = strict;
            comma.SetCommaText(list.CommaText());
            EXPECT_EQ(items, ItemsOf(comma));

            list.Delimiter = ';';
            list.QuoteChar = '\'';
            TStringList delimited;
            delimited.StrictDelimiter = strict;
            delimited.Delimiter = ';';
            delimited.QuoteChar = '\'';
            delimited.SetDelimitedText(list.DelimitedText());
            EXPECT_EQ(items, ItemsOf(delimited));
        }
    }
}

TEST(StringListTest, DelimitedTextUsesItsCharacters)
{
    TStringList list = ListOf({"a;b", "it's", "x,y", "p q"});
    list.Delimiter = ';';
    list.QuoteChar = '\'';
    EXPECT_EQ("'a;b';'it''s';x,y;'p q'", list.DelimitedText());
    // CommaText uses ',' and '"' whatever the list's own characters are, and keeps them.
    EXPECT_EQ("a;b,it's,\"x,y\",\"p q\"", list.CommaText());
    EXPECT_EQ(';', list.Delimiter);
    EXPECT_EQ('\'', list.QuoteChar);

    list.SetDelimitedText("'1;2';3,4");
    EXPECT_EQ((Items{"1;2", "3,4"}), ItemsOf(list));
}

TEST(StringListTest, ExtractStringsSplitsAtAnySeparator)
{
    struct Case {
        const char* content;
        Items items;
    };
    const Case cases[] = {
        {"a; b,,c", {"a", "b", "c"}},
        {"", {}},
        {" ;\t;,\r\n", {}},
        {"one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"  lead;trail  ;x", {"lead", "trail  ", "x"}},
        {"\"a;b\";'c,d';x\"y;z\"w", {"\"a;b\"", "'c,d'", "x\"y;z\"w"}},
        {"'it\"s;fine';next", {"'it\"s;fine'", "next"}},
        {"open 'quote;never closed", {"open 'quote;never closed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        TStringList list;
        list.Add("kept");
        const int added = ExtractStrings("\t,;", " ", c.content, list);
        Items expected{"kept"};
        expected.insert(expected.end(), c.items.begin(), c.items.end());
        EXPECT_EQ(expected, ItemsOf(list));
        EXPECT_EQ(static_cast<int>(c.items.size()), added);
    }
    TStringList list;
    EXPECT_EQ(2, ExtractStrings(";", " ", std::string_view("a;b\0;c", 7), list));
}

// --- Sorted lists -------------------------------------------------------------------------

TEST(StringListTest, SortedListWithDuplicates)
{
    TStringList list;
    list.SetSorted(true);
    EXPECT_EQ(0, list.Add("m"));
    EXPECT_EQ(0, list.Add("c"));
    EXPECT_EQ(2, list.Add("x"));
    EXPECT_EQ(1, list.Add("f"));
    EXPECT_EQ((Items{"c", "f", "m", "x"}), ItemsOf(list));

    // dupIgnore: the existing item's index, case-insensitively by default, nothing added.
    TObject object;
    EXPECT_EQ(2, list.AddObject("M", &object));
    EXPECT_EQ(4, list.Count());
    EXPECT_EQ(nullptr, list.Objects(2));

    list.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_EQ(2, list.Add("M"));  // before the equal one
    EXPECT_EQ((Items{"c", "f", "M", "m", "x"}), ItemsOf(list));

    list.SetDuplicates(TDuplicates::dupError);
    EXPECT_EQ("String list does not allow duplicates", ListErrorOf([&] { list.Add("X"); }));
    EXPECT_EQ(5, list.Count());

    EXPECT_EQ(4, list.IndexOf("X"));
    EXPECT_EQ(-1, list.IndexOf("d"));
    int index = -1;
    EXPECT_FALSE(list.Find("d", index));
    EXPECT_EQ(1, index);  // where it would go

    EXPECT_EQ("Operation not allowed on sorted list", ListErrorOf([&] { list.Insert(0, "a"); }));
    EXPECT_EQ("Operation not allowed on sorted list", ListErrorOf([&] { list.SetString(0, "z"); }));
    EXPECT_EQ("Operation not allowed on sorted list", ListErrorOf([&] { list.Move(0, 3); }));
    EXPECT_EQ((Items{"c", "f", "M", "m", "x"}), ItemsOf(list));  // nothing lost
}

TEST(StringListTest, CaseSensitivity)
{
    TStringList list = ListOf({"b", "B", "a", "_", "A"});
    EXPECT_EQ(0, list.IndexOf("B"));  // case-insensitive by default
    list.SetCaseSensitive(true);
    EXPECT_EQ(1, list.IndexOf("B"));

    // Sorting folds letters to upper case and then orders the bytes.
    TStringList folded = ListOf({"b", "_", "a", "Z"});
    folded.SetSorted(true);
    EXPECT_EQ((Items{"a", "b", "Z", "_"}), ItemsOf(folded));

    // Switching case sensitivity re-sorts a sorted list.
    folded.SetCaseSensitive(true);
    EXPECT_EQ((Items{"Z", "_", "a", "b"}), ItemsOf(folded));
    EXPECT_EQ(-1, folded.IndexOf("z"));
    EXPECT_EQ(0, folded.IndexOf("Z"));

    // A UTF-8 letter sorts after ASCII, by its bytes.
    TStringList utf8 = ListOf({"\xC3\xA4", "z", "a"});
    utf8.SetSorted(true);
    EXPECT_EQ((Items{"a", "z", "\xC3\xA4"}), ItemsOf(utf8));
}

// Every comparison goes through the one virtual CompareStrings.
class TReverseList : public TStringList {
protected:
    int CompareStrings(std::string_view a, std::string_view b) const override
    {
        return TStringList::CompareStrings(b, a);
    }
};

TEST(StringListTest, ComparisonCanBeReplaced)
{
    TReverseList list;
    list.SetSorted(true);
    for (const char* s : {"b", "c", "a"}) list.Add(s);
    EXPECT_EQ((Items{"c", "b", "a"}), ItemsOf(list));
    EXPECT_EQ(2, list.IndexOf("A"));
}

TEST(StringListTest, SortAndCustomSort)
{
    TStringList list = ListOf({"ccc", "a", "bb", "B"});
    list.CustomSort([](const TStringList& l, int a, int b) {
        return static_cast<int>(l[a].size()) - static_cast<int>(l[b].size());
    });
    EXPECT_EQ((Items{"a", "B", "bb", "ccc"}), ItemsOf(list));  // stable for equal lengths
    list.Sort();
    EXPECT_EQ((Items{"a", "B", "bb", "ccc"}), ItemsOf(list));
    EXPECT_FALSE(list.Sorted());

    // Objects travel with their strings.
    TObject one, two;
    TStringList withObjects;
    withObjects.AddObject("2", &two);
    withObjects.AddObject("1", &one);
    withObjects.SetSorted(true);
    EXPECT_EQ(&one, withObjects.Objects(0));
    EXPECT_EQ(&two, withObjects.Objects(1));
    EXPECT_EQ(1, withObjects.IndexOfObject(&two));
}

// --- Editing and index errors ---------------------------------------------------------------

TEST(StringListTest, EditingAndIndexErrors)
{
    TStringList list = ListOf({"a", "b", "c", "d"});
    list.Exchange(0, 3);
    EXPECT_EQ((Items{"d", "b", "c", "a"}), ItemsOf(list));
    list.Move(0, 2);
    EXPECT_EQ((Items{"b", "c", "d", "a"}), ItemsOf(list));
    list.Move(3, 0);
    EXPECT_EQ((Items{"a", "b", "c", "d"}), ItemsOf(list));
    list.Insert(4, "e");
    list.Insert(0, "0");
    list.Delete(2);
    EXPECT_EQ((Items{"0", "a", "c", "d", "e"}), ItemsOf(list));

    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.Strings(5); }));
    EXPECT_EQ("List index out of bounds (-1)", ListErrorOf([&] { list.Strings(-1); }));
    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.Delete(5); }));
    EXPECT_EQ("List index out of bounds (6)", ListErrorOf([&] { list.Insert(6, "x"); }));
    EXPECT_EQ("List index out of bounds (9)", ListErrorOf([&] { list.Exchange(0, 9); }));
    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.Move(0, 5); }));
    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.Objects(5); }));
    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.SetObject(5, nullptr); }));
    EXPECT_EQ(5, list.Count());

    list.AddStrings(list);
    EXPECT_EQ(10, list.Count());
    list.Clear();
    EXPECT_EQ(0, list.Count());
}

TEST(StringListTest, AssignCopiesStringsObjectsAndOptions)
{
    TObject object;
    TStringList source;
    source.SetCaseSensitive(true);
    source.SetDuplicates(TDuplicates::dupError);
    source.AddObject("b", &object);
    source.Add("a");
    source.SetSorted(true);
    source.Delimiter = ';';
    source.QuoteChar = '\'';
    source.NameValueSeparator = ':';
    source.StrictDelimiter = true;
    source.LineBreak = "\n";

    TStringList target = ListOf({"old"});
    target.Assign(source);
    EXPECT_EQ((Items{"a", "b"}), ItemsOf(target));
    EXPECT_EQ(&object, target.Objects(1));
    EXPECT_TRUE(target.Sorted());
    EXPECT_TRUE(target.CaseSensitive());
    EXPECT_EQ(TDuplicates::dupError, target.Duplicates());
    EXPECT_EQ(';', target.Delimiter);
    EXPECT_EQ('\'', target.QuoteChar);
    EXPECT_EQ(':', target.NameValueSeparator);
    EXPECT_TRUE(target.StrictDelimiter);
    EXPECT_EQ("\n", target.LineBreak);
    EXPECT_TRUE(target.Equals(source));

    const TStringList copy(source);
    EXPECT_TRUE(copy.Equals(source));
    EXPECT_EQ(&object, copy.Objects(1));
    target.Assign(target);
    EXPECT_EQ(2, target.Count());
    EXPECT_FALSE(target.Equals(ListOf({"A", "b"})));
}

// --- Name=value items -----------------------------------------------------------------------

TEST(StringListTest, NamesAndValues)
{
    TStringList list = ListOf({"Name=Value", "Other=x=y", "NoSeparator", "Empty=", "=nameless"});
    EXPECT_EQ("Value", list.Values("name"));
    EXPECT_EQ("x=y", list.Values("Other"));
    EXPECT_EQ("", list.Values("Missing"));
    EXPECT_EQ("", list.Values("NoSeparator"));
    EXPECT_EQ("", list.Values("Empty"));
    EXPECT_EQ("nameless", list.Values(""));
    EXPECT_EQ(1, list.IndexOfName("OTHER"));
    EXPECT_EQ(-1, list.IndexOfName("NoSeparator"));

    EXPECT_EQ("Other", list.Names(1));
    EXPECT_EQ("", list.Names(2));
    EXPECT_EQ("x=y", list.ValueFromIndex(1));
    EXPECT_EQ("", list.ValueFromIndex(2));
    EXPECT_EQ("", list.ValueFromIndex(list.IndexOfName("Missing")));
    EXPECT_EQ("List index out of bounds (5)", ListErrorOf([&] { list.ValueFromIndex(5); }));

    TObject object;
    list.SetObject(1, &object);
    list.SetValue("other", "z");
    EXPECT_EQ("other=z", list[1]);  // written with the name as given; the object stays
    EXPECT_EQ(&object, list.Objects(1));
    list.SetValue("New", "1");
    EXPECT_EQ("New=1", list[5]);
    list.SetValue("Name", "");
    EXPECT_EQ(-1, list.IndexOfName("Name"));
    list.SetValue("Never", "");
    EXPECT_EQ(5, list.Count());

    list.SetValueFromIndex(0, "w");
    EXPECT_EQ("other=w", list[0]);
    list.SetValueFromIndex(-1, "v");
    EXPECT_EQ("=v", list[5]);
    list.SetValueFromIndex(0, "");
    EXPECT_EQ("NoSeparator", list[0]);

    TStringList colon = ListOf({"key:va=lue"});
    colon.NameValueSeparator = ':';
    EXPECT_EQ("va=lue", colon.Values("KEY"));
    EXPECT_EQ("key", colon.Names(0));
}

TEST(StringListTest, ValuesOnASortedList)
{
    TObject object;
    TStringList list;
    list.SetSorted(true);
    list.Add("b=2");
    list.AddObject("a=1", &object);
    list.SetValue("a", "9");
    list.SetValue("c", "3");
    list.SetValue("0", "zero");
    EXPECT_EQ((Items{"0=zero", "a=9", "b=2", "c=3"}), ItemsOf(list));
    EXPECT_EQ(&object, list.Objects(1));
    list.SetValueFromIndex(1, "8");
    EXPECT_EQ("a=8", list[1]);
    EXPECT_EQ(&object, list.Objects(1));
    list.SetValue("b", "");
    EXPECT_EQ((Items{"0=zero", "a=8", "c=3"}), ItemsOf(list));
}

// --- Text and files -------------------------------------------------------------------------

TEST(StringListTest, TextSplitsAtEveryLineBreak)
{
    struct Case {
        std::string text;
        Items expected;
    };
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"\r\n", {""}},
        {"\n\n", {"", ""}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {" keep blanks \t", {" keep blanks \t"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TStringList list;
        list.SetText(c.text);
        EXPECT_EQ(c.expected, ItemsOf(list));
    }

    TStringList list = ListOf({"a", "", "b"});
    EXPECT_EQ("a\r\n\r\nb\r\n", list.Text());
    EXPECT_EQ("", TStringList().Text());
    list.LineBreak = "|";
    EXPECT_EQ("a||b|", list.Text());
    list.SetText("x|y||z\r\nw|");
    EXPECT_EQ((Items{"x", "y", "", "z\r\nw"}), ItemsOf(list));
}

TEST(StringListTest, Files)
{
    const fs::path dir = fs::temp_directory_path() / ("ob_stringlist_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string name = (dir / "list.txt").string();

    TStringList list = ListOf({"\xC3\xA4rger", "", "line"});
    list.SaveToFile(name);
    std::ifstream in(name, std::ios::binary);
    EXPECT_EQ("\xC3\xA4rger\r\n\r\nline\r\n", std::string(std::istreambuf_iterator<char>(in), {}));

    std::ofstream(name, std::ios::binary) << "\xEF\xBB\xBF" "first\nsecond\r\n";
    TStringList loaded = ListOf({"old"});
    loaded.LoadFromFile(name);
    EXPECT_EQ((Items{"first", "second"}), ItemsOf(loaded));

    // Bytes that are no UTF-8 are kept as they are.
    std::ofstream(name, std::ios::binary) << "caf\xE9\n";
    loaded.LoadFromFile(name);
    EXPECT_EQ((Items{"caf\xE9"}), ItemsOf(loaded));

    const std::string missing = (dir / "missing.txt").string();
    try {
        loaded.LoadFromFile(missing);
        FAIL() << "no exception";
    } catch (const EFOpenError& e) {
        EXPECT_EQ("Cannot open file \"" + missing + "\". No such file or directory", e.Message);
    }
    fs::remove_all(dir);
}

TEST(StringListTest, LoadFromStreamReadsFromThePosition)
{
    TStringStream stream("skip\r\nkeep\r\nthis");
    stream.SetPosition(6);
    TStringList list;
    list.LoadFromStream(stream);
    EXPECT_EQ((Items{"keep", "this"}), ItemsOf(list));

    TStringStream out;
    list.SaveToStream(out);
    EXPECT_EQ("keep\r\nthis\r\n", out.DataString());
}

}  // namespace
}  // namespace orbenta
