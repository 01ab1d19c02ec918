// The address book: the stored value of an entry in every ini form (the workstation's program
// ini, the central file and the settings of a real embedded database), sorting, the default
// entry, renames, deleting, the move of the workstation's book to the central one and the book in
// the database through the storage's address-book interface.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "exchange/mail/EmailAddressBook.h"
#include "exchange/tests/mail/MailSettingsFixture.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbDataSet.h"
#include "model/tests/fields/FieldBytes.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta::mail_test {
namespace {

using testing_support::TDialogRecorder;

constexpr const char* BookName = "adressbook";
// The ini section of both file books: each key is an entry's name, each value its comma-separated
// fields.
constexpr const char* Recipients = "Recipients";

// One stored value and the entry it must load as. The fields are addresses, kind, PGP user ID and
// send flags, in that order; a row with an Error is checked for its warning only, so its other
// expectations are unused.
struct TValueCase {
    const char* Value;
    const char* Addresses;
    int32_t Kind;
    const char* PgpUserID;
    int32_t SendFlags;
    const char* Error;       // the load's warning after "Error loading address book: "; null: loads
    bool HoldsSemicolon;     // the database's settings text cannot store it
};

// A kind or flags field that is missing or empty reads as 1. Semicolons separate addresses inside
// the first field. The last field takes all that follows the third comma, so "1,k,3,more" fails on
// '3,more' as a whole. Keep that row last: the test of the ini books reads it back from the
// program ini afterwards.
const TValueCase ValueCases[] = {
    {"anna@example.org", "anna@example.org", 1, "", 1, nullptr, false},
    {"anna@example.org,4", "anna@example.org", 4, "", 1, nullptr, false},
    {"anna@example.org,", "anna@example.org", 1, "", 1, nullptr, false},
    {"anna@example.org,2,KEY-0815", "anna@example.org", 2, "KEY-0815", 1, nullptr, false},
    {"anna@example.org,4,,15", "anna@example.org", 4, "", 15, nullptr, false},
    {"anna@example.org,3,k,", "anna@example.org", 3, "k", 1, nullptr, false},
    {"anna@example.org;bob@example.org,0,,2047", "anna@example.org;bob@example.org", 0, "", 2047, nullptr, true},
    {"anna@example.org,four", "", 0, "", 0, "'four' is not a valid integer value", false},
    {"anna@example.org,1,,x", "", 0, "", 0, "'x' is not a valid integer value", false},
    {"anna@example.org,1,k,3,more", "", 0, "", 0, "'3,more' is not a valid integer value", false},
};

// Every value of the table under the key "Anna" of the book in Group, loaded by Book.
void CheckValueTable(TMailSettings& Settings, int32_t Group, TObEmailList& Book, bool Database,
                     TCoreTestDouble& Core)
{
    for (const TValueCase& c : ValueCases) {
        if (Database && c.HoldsSemicolon) continue;
        SCOPED_TRACE(c.Value);
        // Each row overwrites the same key, and Book is loaded again and again, so the count of 1
        // below also shows that Load replaces the former entries instead of adding to them.
        Settings.Put(BookName, Group, Recipients, "Anna", c.Value);
        // Core keeps the warnings of earlier rows, so a failing row is checked for exactly one
        // more than before.
        const size_t warningsBefore = MessagesAt(Core, 2).size();
        const bool loaded = Book.Load();
        if (c.Error != nullptr) {
            EXPECT_FALSE(loaded);
            ASSERT_EQ(warningsBefore + 1, MessagesAt(Core, 2).size());
            EXPECT_EQ(std::string("Error loading address book: ") + c.Error, MessagesAt(Core, 2).back());
            continue;
        }
        ASSERT_TRUE(loaded);
        ASSERT_EQ(1, Book.GetCount());
        const TEmailEntry& e = Book.GetEntry(0);
        EXPECT_EQ("Anna", e.DisplayName());
        EXPECT_EQ(c.Addresses, e.Addresses);
        EXPECT_EQ(c.Kind, e.Kind);
        EXPECT_EQ(c.PgpUserID, e.PgpUserID);
        EXPECT_EQ(c.SendFlags, e.SendFlags);
    }
}

// A book whose entries were written by the book itself.
void AddEntries(TObEmailList& Book, const std::vector<std::string>& Names)
{
    for (const std::string& name : Names)
        Book.AddEntry(std::make_unique<TEmailEntry>(name, name + "@example.org", ekTransport, "", 15));
}

std::vector<std::string> NamesOf(const TObEmailList& Book)
{
    // Keeps the book's own order, so comparing the result also checks the sorting.
    std::vector<std::string> names;
    for (int32_t i = 0; i < Book.GetCount(); ++i) names.push_back(Book.GetEntry(i).DisplayName());
    return names;
}

TEST_F(MailFilesTest, TheStoredValueReadsAsTheTableSaysInBothIniBooks)
{
    TObClassicEmailList classic;
    CheckValueTable(settings, GROUP_OBINI_DEFCOMPUTER, classic, false, core);
    // This is the table's last row: a value that cannot be loaded stays in the ini as it was
    // written.
    EXPECT_EQ("anna@example.org,1,k,3,more", TMemIniFile(settings.ProgramIni()).ReadString(Recipients, "Anna", ""))
        << "the workstation's book lives in the program ini";
    // The same key and section as before, but the group sends the value to a file of its own,
    // AddressBook.ini.
    TObCentralIniFEmailList central;
    CheckValueTable(settings, GROUP_GLOBALADDRESSBOOK, central, false, core);
    EXPECT_TRUE(TMemIniFile(settings.ConfigFile("AddressBook.ini")).ValueExists(Recipients, "Anna"));
}

// The same table through the database's settings, less the row with a semicolon. The last check
// makes sure that the values did not end up in an ini file instead.
TEST_F(MailDbTest, TheStoredValueReadsAsTheTableSaysInTheDatabase)
{
    TObCentralIniFEmailList central;
    CheckValueTable(*settings, GROUP_GLOBALADDRESSBOOK, central, true, core);
    TObClassicEmailList classic;
    CheckValueTable(*settings, GROUP_OBINI_DEFCOMPUTER, classic, true, core);
    EXPECT_FALSE(std::filesystem::exists(settings->ConfigFile("AddressBook.ini")));
}

TEST_F(MailFilesTest, EntriesWrittenByTheBookReadBackSortedWithoutRegardToCase)
{
    TObCentralIniFEmailList book;
    ASSERT_TRUE(book.Load());
    AddEntries(book, {"dora", "Bob", "carl", "Anna"});
    // The blanks around the name are dropped before it becomes the key: the value is found under
    // "Erik" below. The flags add up to 1 + 4 + 1024 = 1029.
    book.AddEntry(std::make_unique<TEmailEntry>("  Erik  ", "erik@example.org", ekTransportPgp, "0xERIK", 1 | 4 | 1024));
    // A sort by character codes would put "Erik" before "carl" and "dora", as capitals come first.
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob", "carl", "dora", "Erik"}), NamesOf(book));

    // A second book has nothing in memory, so what it shows comes from the file.
    TObCentralIniFEmailList again;
    ASSERT_TRUE(again.Load());
    EXPECT_EQ(NamesOf(book), NamesOf(again));
    const TEmailEntry* erik = again.FindByName("ERIK");
    ASSERT_NE(nullptr, erik);
    EXPECT_EQ("erik@example.org", erik->Addresses);
    EXPECT_EQ(ekTransportPgp, erik->Kind);
    EXPECT_EQ("0xERIK", erik->PgpUserID);
    EXPECT_EQ(1 | 4 | 1024, erik->SendFlags);
    EXPECT_EQ("erik@example.org,2,0xERIK,1029", TMemIniFile(settings.ConfigFile("AddressBook.ini"))
                                                       .ReadString(Recipients, "Erik", ""));
    EXPECT_TRUE(again.NameExists("bob"));
    EXPECT_FALSE(again.NameExists("Bert"));
}

TEST_F(MailFilesTest, TheDefaultEntryIsFoundByItsNameOrByItsAddress)
{
    TObClassicEmailList book;
    // Asking before Load raises an exception; once the book is loaded, a missing default entry is
    // just null.
    EXPECT_EQ("To get the default e-mail profile the address book must be loaded",
              testing_support::MessageOf([&] { book.GetDefaultEntry(); }));
    ASSERT_TRUE(book.Load());
    EXPECT_EQ(nullptr, book.GetDefaultEntry());
    AddEntries(book, {"Anna"});
    // The address "@" marks the default entry, whatever its name is.
    book.AddEntry(std::make_unique<TEmailEntry>("Standard", "@", ekSingleFiles, "", 3));
    ASSERT_NE(nullptr, book.GetDefaultEntry());
    EXPECT_EQ("Standard", book.GetDefaultEntry()->DisplayName());

    TObCentralIniFEmailList byName;
    ASSERT_TRUE(byName.Load());
    // Here the name is "@" and the address an ordinary one, the other way an entry can be the
    // default.
    byName.AddEntry(std::make_unique<TEmailEntry>("@", "practice@example.org", ekTransport, "", 7));
    ASSERT_NE(nullptr, byName.GetDefaultEntry());
    EXPECT_EQ(7, byName.GetDefaultEntry()->SendFlags);
}

TEST_F(MailFilesTest, RenamesMoveTheKeyAndANameThatIsTakenIsRefused)
{
    TObCentralIniFEmailList book;
    ASSERT_TRUE(book.Load());
    AddEntries(book, {"Anna", "Bob", "Carl"});
    // Reads the file anew at each call, so it shows what was written and not what the book holds
    // in memory. It sorts the keys itself, so their order in the file does not matter.
    const auto keys = [&] {
        TStringList names;
        TMemIniFile(settings.ConfigFile("AddressBook.ini")).ReadSection(Recipients, names);
        std::vector<std::string> list;
        for (int i = 0; i < names.Count(); ++i) list.push_back(names[i]);
        std::sort(list.begin(), list.end());
        return list;
    };

    // The reference is used again after the updates below have sorted the book, so an entry must
    // keep its address when it changes place.
    TEmailEntry& anna = *book.FindByName("Anna");
    bool changed = false;
    // Setting the name changes the entry only; UpdateEntry moves the key. As names are compared
    // without regard to case, the check for a taken name must not find the entry itself here.
    anna.SetDisplayName("ANNA");
    book.UpdateEntry(anna, changed);
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::vector<std::string>{"ANNA", "Bob", "Carl"}), keys()) << "a change of case keeps one key";

    anna.SetDisplayName("Zoe");
    // The result is the entry's new index: Bob 0, Carl 1, Zoe 2.
    EXPECT_EQ(2, book.UpdateEntry(anna, changed)) << "the renamed entry moves to its place";
    EXPECT_TRUE(changed);
    EXPECT_EQ((std::vector<std::string>{"Bob", "Carl", "Zoe"}), keys());
    EXPECT_EQ((std::vector<std::string>{"Bob", "Carl", "Zoe"}), NamesOf(book));

    TEmailEntry& bob = *book.FindByName("Bob");
    // "carl" collides with "Carl" although the case differs. The refusal must come before anything
    // is written, as the keys and Carl's value below are unchanged.
    bob.SetDisplayName("carl");
    EXPECT_EQ("Value carl already exists", testing_support::MessageOf([&] { book.UpdateEntry(bob, changed); }));
    EXPECT_EQ("Bob", bob.DisplayName()) << "the refused rename leaves the old name";
    EXPECT_EQ((std::vector<std::string>{"Bob", "Carl", "Zoe"}), keys());
    EXPECT_EQ("Carl@example.org,1,,15",
              TMemIniFile(settings.ConfigFile("AddressBook.ini")).ReadString(Recipients, "Carl", ""));

    // With the name unchanged the value is still written, but changed comes back false: it does
    // not report an edited address.
    bob.Addresses = "bob@example.net";
    book.UpdateEntry(bob, changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ("bob@example.net,1,,15",
              TMemIniFile(settings.ConfigFile("AddressBook.ini")).ReadString(Recipients, "Bob", ""));

    // A new entry under a name that is taken would replace the other's key: refused as well.
    EXPECT_EQ("Value zoe already exists", testing_support::MessageOf([&] { AddEntries(book, {"zoe"}); }));
    // The refused entry must not remain in the book's memory either.
    EXPECT_EQ(3, book.GetCount());
}

TEST_F(MailFilesTest, DeletingTheLastEntryRemovesTheSection)
{
    TObClassicEmailList book;
    ASSERT_TRUE(book.Load());
    AddEntries(book, {"Anna", "Bob"});
    // Removes the entry from the book and from the file at once; there is no separate step for
    // saving.
    book.DeleteEntry(*book.FindByName("Anna"));
    EXPECT_EQ((std::vector<std::string>{"Bob"}), NamesOf(book));
    TStringList sections;
    TMemIniFile(settings.ProgramIni()).ReadSections(sections);
    // One entry is left, so the section must still be there.
    EXPECT_NE(-1, sections.IndexOf(Recipients));
    book.DeleteEntry(*book.FindByName("Bob"));
    TMemIniFile(settings.ProgramIni()).ReadSections(sections);
    sections.Clear();
    TMemIniFile(settings.ProgramIni()).ReadSections(sections);
    EXPECT_EQ(-1, sections.IndexOf(Recipients));
    EXPECT_EQ(0, book.GetCount());
}

TEST_F(MailFilesTest, MergingSkipsNamesThatAreThereAndEmptiesTheOtherBook)
{
    TObCentralIniFEmailList central;
    ASSERT_TRUE(central.Load());
    // Differs from the local "bob" in case and address, so the checks below can tell which of the
    // two survived.
    central.AddEntry(std::make_unique<TEmailEntry>("Bob", "bob@central.example.org", ekTransport, "", 15));
    TObClassicEmailList local;
    ASSERT_TRUE(local.Load());
    AddEntries(local, {"bob", "Carl", "Dora"});

    central.MergeFrom(local);
    EXPECT_EQ((std::vector<std::string>{"Bob", "Carl", "Dora"}), NamesOf(central));
    EXPECT_EQ("bob@central.example.org", central.FindByName("bob")->Addresses) << "the central entry stays";
    EXPECT_EQ(0, local.GetCount());
    // Skipped entries are deleted from the local book as well, and with its last entry the section
    // goes.
    EXPECT_FALSE(TMemIniFile(settings.ProgramIni()).SectionExists(Recipients));
    TObCentralIniFEmailList reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(NamesOf(central), NamesOf(reread));

    std::vector<std::string> trace;
    for (const auto& call : core.Logs())
        if (call.Text.find("local address book") != std::string::npos) trace.push_back(call.Text);
    // The log runs from the last entry to the first, as the merge deletes from the local book
    // while walking it: going backwards, a deletion does not shift the entries still to come. The
    // skipped name is logged in its local spelling.
    EXPECT_EQ((std::vector<std::string>{"Importing \"Dora\" from local address book",
                                        "Importing \"Carl\" from local address book",
                                        "skipping and deleting \"bob\" from local address book"}),
              trace);
}

TEST_F(MailDbTest, TheProgramsBookIsTheCentralIniWhenTheDatabaseKeepsNoAddressBook)
{
    // Without a controller there is no book at all, not even a file book, so callers must expect
    // null.
    EXPECT_EQ(nullptr, CreateEmailAddressBook(nullptr, true));
    std::unique_ptr<TObEmailList> central = CreateEmailAddressBook(controller.get(), true);
    ASSERT_NE(nullptr, dynamic_cast<TObCentralIniFEmailList*>(central.get()));
    // With false the workstation's book is chosen even though the database is open.
    std::unique_ptr<TObEmailList> local = CreateEmailAddressBook(controller.get(), false);
    ASSERT_NE(nullptr, dynamic_cast<TObClassicEmailList*>(local.get()));
    std::vector<std::string> trace;
    // Leaves out the first letter so that both "Addressbook" and "addressbook" are found.
    for (const auto& call : core.Logs())
        if (call.Text.find("ddressbook") != std::string::npos) trace.push_back(call.Text);
    EXPECT_EQ((std::vector<std::string>{"No addressbook available (database not opened)",
                                        "Using addressbook from central Orbenta.ini",
                                        "Using addressbook from local Orbenta.ini"}),
              trace);
    // A controller that is not active counts like none. The trace was collected before this, so
    // the list above does not include what this call logs.
    controller->SetActive(false);
    EXPECT_EQ(nullptr, CreateEmailAddressBook(controller.get(), true));
}

// The move to the central book as the settings dialog and the mail preparation start it.
class AddressBookMoveTest : public MailDbTest {
protected:
    void FillWorkstationBook()
    {
        TObClassicEmailList local;
        ASSERT_TRUE(local.Load());
        AddEntries(local, {"Anna", "Bob"});
        // The address "@" makes this the book's default entry. Its kind, flags and PGP user ID
        // differ from those of the other entries, so a copy of its settings can be recognised.
        local.AddEntry(std::make_unique<TEmailEntry>("Practice", "@", ekSingleFiles, "0xP", 3));
    }
};

TEST_F(AddressBookMoveTest, YesMovesTheWorkstationsEntriesAndAddsTheDefaultEntry)
{
    FillWorkstationBook();
    std::unique_ptr<TObEmailList> book = CreateEmailAddressBook(controller.get(), true);
    // Answers the question with Yes and records it. It stays alive to the end of the test, so a
    // question at the second start would raise the count to 2.
    TDialogRecorder dialogs(mrYes);
    ASSERT_TRUE(LoadEmailAddressBook(book, true));
    ASSERT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(TMsgDlgType::mtConfirmation, dialogs.Shown[0].Type);
    EXPECT_EQ("Move the configuration of the local email address book to central configuration now? After this, the "
              "local addresses will be available on all work places (duplicates will be skipped)",
              dialogs.Shown[0].Text);
    ASSERT_TRUE(book->IsCentral());
    // "Default" is added although "Practice" already serves as the default by its address; both
    // are kept.
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob", "Default", "Practice"}), NamesOf(*book));
    const TEmailEntry& defaultEntry = *book->FindByName("Default");
    EXPECT_EQ("@", defaultEntry.Addresses);
    EXPECT_EQ(ekSingleFiles, defaultEntry.Kind) << "the settings of the book's default entry";
    EXPECT_EQ(3, defaultEntry.SendFlags);
    EXPECT_EQ("0xP", defaultEntry.PgpUserID);

    TObClassicEmailList local;
    ASSERT_TRUE(local.Load());
    EXPECT_EQ(0, local.GetCount()) << "the workstation's book was emptied";

    // The next start finds nothing to move and asks nothing.
    std::unique_ptr<TObEmailList> next = CreateEmailAddressBook(controller.get(), true);
    ASSERT_TRUE(LoadEmailAddressBook(next, true));
    EXPECT_EQ(1u, dialogs.Shown.size());
    EXPECT_EQ(NamesOf(*book), NamesOf(*next));
}

TEST_F(AddressBookMoveTest, NoKeepsWorkingWithTheWorkstationsBook)
{
    FillWorkstationBook();
    {
        // The block ends this book before the move starts; its entry lives on in the storage, to
        // be checked at the end.
        TObCentralIniFEmailList central;
        ASSERT_TRUE(central.Load());
        AddEntries(central, {"Zoe"});
    }
    std::unique_ptr<TObEmailList> book = CreateEmailAddressBook(controller.get(), true);
    TDialogRecorder dialogs(mrNo);
    ASSERT_TRUE(LoadEmailAddressBook(book, true));
    // The book was created as the central one: on No, LoadEmailAddressBook puts the workstation's
    // book into the caller's pointer. References to the former book must not be kept across the
    // call.
    ASSERT_NE(nullptr, dynamic_cast<TObClassicEmailList*>(book.get()));
    // The entry "Default" is added to the workstation's book too, so this does not depend on the
    // move.
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob", "Default", "Practice"}), NamesOf(*book));
    TObCentralIniFEmailList central;
    ASSERT_TRUE(central.Load());
    EXPECT_EQ((std::vector<std::string>{"Zoe"}), NamesOf(central)) << "the central book is left as it was";
}

TEST_F(AddressBookMoveTest, ABookWithoutDefaultEntryGetsOneForSingleDisplayedFiles)
{
    std::unique_ptr<TObEmailList> book = CreateEmailAddressBook(controller.get(), true);
    TDialogRecorder dialogs(mrYes);
    ASSERT_TRUE(LoadEmailAddressBook(book, true));
    EXPECT_TRUE(dialogs.Shown.empty()) << "an empty workstation book is not offered";
    const TEmailEntry* defaultEntry = book->FindByName("Default");
    ASSERT_NE(nullptr, defaultEntry);
    // With no default entry to copy from, the new one gets fixed settings: this kind, flags 15 and
    // no PGP user ID.
    EXPECT_EQ(ekSingleFilesDisplayed, defaultEntry->Kind);
    EXPECT_EQ(15, defaultEntry->SendFlags);
    EXPECT_EQ("", defaultEntry->PgpUserID);
}

// --- The book in the database --------------------------------------------------------------------

// A storage's address book in memory: the rows of its table and the calls it received.
class TAddressBookDouble : public THvxInterfacedObject, public IO3DbAddressBookConnection {
public:
    // Walks once, forwards, through its own copy of the rows. Check Eof before ReadCurrent: past
    // the last row, at() throws.
    class TRows : public THvxInterfacedObject, public IObDbDataSet {
    public:
        explicit TRows(std::vector<TEmailEntry> Rows) : rows_(std::move(Rows)) {}
        HRESULT QueryInterface(const TGUID& iid, void** obj) override { return QueryInterfaceOf<IObDbDataSet>(this, iid, obj); }
        bool Eof() override { return next_ >= rows_.size(); }
        // The copy must carry the item ID along, since a book read from these rows later names its
        // entries to the storage by that ID.
        void ReadCurrent(TDbRecordRef Target) override { Target.As<TEmailEntry>().CopyFrom(rows_.at(next_), true); }
        void Next() override { ++next_; }
        int32_t GetRecordCount() override { return static_cast<int32_t>(rows_.size()); }

    private:
        std::vector<TEmailEntry> rows_;
        size_t next_ = 0;
    };

    HRESULT QueryInterface(const TGUID& iid, void** obj) override
    {
        return QueryInterfaceOf<IO3DbAddressBookConnection>(this, iid, obj);
    }
    void SelectAddressBook(IntfPtr<IObDbDataSet>& Entries) override
    {
        // Copies the rows, so inserts, updates and deletes made while a reader is open do not
        // disturb it.
        std::vector<TEmailEntry> copies;
        for (const TEmailEntry& row : Table) copies.emplace_back().CopyFrom(row, true);
        Entries = MakeIntf<TRows>(std::move(copies));
    }
    void AddressBookReserved1(int32_t, int32_t) override {}
    int32_t AddressBookReserved2(int32_t, int32_t& Value) override { return Value = 0; }
    void InsertAddressBookEntry(TEmailEntry& Entry) override
    {
        // Recorded before the refusal below, so Calls also lists inserts that failed.
        Calls.push_back("insert " + Entry.DisplayName());
        if (SameText(Entry.DisplayName(), Refused)) throw Exception("the row cannot be inserted");
        // Written into the caller's entry, which is how the book learns the ID for later updates
        // and deletes. A refused insert has left by then and uses up no ID.
        Entry.ItemID = ++lastId_;
        Table.emplace_back().CopyFrom(Entry, true);
    }
    void UpdateAddressBookEntry(TEmailEntry& Entry) override
    {
        Calls.push_back("update " + std::to_string(Entry.ItemID) + " " + Entry.DisplayName());
        // The row is found by its ID, not its name, so a rename reaches the right row. An unknown
        // ID changes nothing but is still recorded.
        for (TEmailEntry& row : Table)
            if (row.ItemID == Entry.ItemID) row.CopyFrom(Entry, true);
    }
    void DeleteAddressBookEntry(TEmailEntry& Entry) override
    {
        Calls.push_back("delete " + std::to_string(Entry.ItemID));
        std::erase_if(Table, [&](const TEmailEntry& row) { return row.ItemID == Entry.ItemID; });
    }

    // Rows stay in the order of their insertion; sorting is left to the book.
    std::vector<TEmailEntry> Table;
    std::vector<std::string> Calls;
    std::string Refused;  // an entry name whose insert fails

private:
    // The last ID given. It only counts up, so the ID of a deleted row is not used again.
    int32_t lastId_ = 0;
};

TEST_F(MailFilesTest, TheDatabaseBookGoesToTheStoragesAddressBook)
{
    auto storage = MakeIntf<TAddressBookDouble>();
    TOb3DbEmailListSql book(storage);
    ASSERT_TRUE(book.IsCentral());
    ASSERT_TRUE(book.Load());
    AddEntries(book, {"Bob", "Anna"});
    // Bob was inserted first and has ID 1; Anna has 2 although she is sorted before him.
    EXPECT_EQ(2, book.FindByName("Anna")->ItemID) << "the storage gives the item ID";

    TOb3DbEmailListSql again(storage);
    ASSERT_TRUE(again.Load());
    EXPECT_EQ((std::vector<std::string>{"Anna", "Bob"}), NamesOf(again));
    // The name as the storage knows it. After SetDisplayName it differs from the display name
    // until UpdateEntry has written the change.
    EXPECT_EQ("Bob", again.FindByName("bob")->StoredName());
    EXPECT_TRUE(again.NameExists("ANNA"));
    EXPECT_FALSE(again.NameExists("Carl"));

    TEmailEntry& bob = *again.FindByName("Bob");
    bob.SetDisplayName("Zoe");
    bool changed = false;
    // Anna is at index 0, so the renamed entry stays at 1.
    EXPECT_EQ(1, again.UpdateEntry(bob, changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ("Zoe", bob.StoredName());
    again.DeleteEntry(*again.FindByName("Anna"));
    // A rename is one update of the same row, with no delete and insert. Both IDs were given
    // through the first book, so the second one must have read them from the rows.
    EXPECT_EQ((std::vector<std::string>{"insert Bob", "insert Anna", "update 1 Zoe", "delete 2"}), storage->Calls);
    ASSERT_EQ(1u, storage->Table.size());
    EXPECT_EQ("Zoe", storage->Table[0].DisplayName());
}

TEST_F(MailFilesTest, AnEntryTheCentralBookCannotStoreStaysInTheWorkstationsBook)
{
    auto storage = MakeIntf<TAddressBookDouble>();
    // The storage fails on this name only, so the test can see that one failure does not stop the
    // merge: Anna still moves.
    storage->Refused = "Team";
    TOb3DbEmailListSql central(storage);
    ASSERT_TRUE(central.Load());
    TObClassicEmailList local;
    ASSERT_TRUE(local.Load());
    AddEntries(local, {"Anna", "Team"});

    central.MergeFrom(local);
    // The refused entry must not show in the central book's memory, as it was not stored.
    EXPECT_EQ((std::vector<std::string>{"Anna"}), NamesOf(central));
    // An entry may be deleted locally only once the central book has stored it; otherwise a failed
    // insert would lose it.
    EXPECT_EQ((std::vector<std::string>{"Team"}), NamesOf(local));
    TObClassicEmailList reread;
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ((std::vector<std::string>{"Team"}), NamesOf(reread)) << "kept in the workstation's storage too";
    // The merge itself raises nothing, so the log line with the storage's own error text is what
    // tells of the entry left behind.
    bool logged = false;
    for (const auto& call : core.Logs())
        logged = logged || call.Text == "Error inserting address book item \"Team\": the row cannot be inserted";
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace orbenta::mail_test
