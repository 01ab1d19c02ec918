/*
 * Keeps the e-mail address book as a sorted list in memory, backed by a local ini, a central ini
 * or the database. TObEmailList does the list work and leaves the storage to LoadEntries,
 * StoreInsert, StoreUpdate and StoreDelete of the derived classes. Changes go to the store first
 * and to the list only once that has succeeded, so an exception from the store leaves the list's
 * order and size alone. CreateEmailAddressBook chooses the kind of book, and LoadEmailAddressBook
 * must then read it before the default entry can be asked for.
 */
#include "exchange/mail/EmailAddressBook.h"

#include <algorithm>

#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/storage_api/ObDbController.h"
#include "model/storage_api/ObDbDataSet.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* RecipientsSection = "Recipients";
// Part of how the stored book is found; another spelling would ask the settings manager for a
// different ini.
constexpr const char* AddressBookName = "adressbook";
// Marks the default profile, either as the display name or as the address.
constexpr const char* DefaultAddress = "@";
constexpr const char* DefaultEntryName = "Default";
constexpr int32_t MoveBookToCentralText = 1979;

// The one sort order of the list. TakeLoaded searches by it, so entries must not get into the list
// in any other way.
bool BookNameLess(const std::string& A, const std::string& B) { return CompareText(A, B) < 0; }

// An absent number counts as 1, so shorter stored values can still be read.
int32_t EntryNumber(std::string_view Text) { return Text.empty() ? 1 : StrToInt(Text); }

std::unique_ptr<TCustomIniFile> OpenAddressBookIni(int32_t Group)
{
    if (ObSettingsMgr == nullptr) throw Exception("The address book cannot be opened: no settings manager");
    return ObSettingsMgr->OpenDbIni(AddressBookName, Group);
}

}  // namespace

// --- TEmailEntry ---------------------------------------------------------------------------------

TEmailEntry::TEmailEntry(const std::string& Name, const std::string& Addresses, int32_t Kind,
                         const std::string& PgpUserID, int32_t SendFlags)
    : Addresses(Addresses), Kind(Kind), PgpUserID(PgpUserID), SendFlags(SendFlags)
{
    // The name is trimmed before it is taken over as the stored name, so a new entry does not look
    // renamed.
    SetDisplayName(Name);
    ResetName();
}

void TEmailEntry::SetDisplayName(const std::string& Text) { displayName_ = Trim(Text); }

void TEmailEntry::CopyFrom(const TEmailEntry& Other, bool WithItemID)
{
    // Both names are copied, so a rename that has not been stored yet is carried over as well.
    storedName_ = Other.storedName_;
    displayName_ = Other.displayName_;
    Addresses = Other.Addresses;
    Kind = Other.Kind;
    PgpUserID = Other.PgpUserID;
    SendFlags = Other.SendFlags;
    // The ID identifies the entry in its own book; a copy meant for another book leaves it out.
    if (WithItemID) ItemID = Other.ItemID;
}

// Reads "addresses,kind,PGP user,flags", the form FormatEmailEntryValue writes. "A,2,K,5" gives
// kind 2, user "K" and flags 5, while "A" alone gives kind 1, no user and flags 1. The first two
// commas end the addresses and the kind, so the addresses themselves must not contain one.
void ParseEmailEntryValue(std::string_view Value, TEmailEntry& Entry)
{
    std::vector<std::string_view> parts;
    while (parts.size() < 3) {
        const size_t comma = Value.find(',');
        if (comma == std::string_view::npos) break;
        parts.push_back(Value.substr(0, comma));
        Value.remove_prefix(comma + 1);
    }
    // What is left after the last split, or the whole value if it has no comma; there is thus at
    // least one part, and parts[0] exists even for an empty value.
    parts.push_back(Value);
    Entry.Addresses = std::string(parts[0]);
    Entry.Kind = parts.size() > 1 ? EntryNumber(parts[1]) : 1;
    Entry.PgpUserID = parts.size() > 2 ? std::string(parts[2]) : std::string();
    Entry.SendFlags = parts.size() > 3 ? EntryNumber(parts[3]) : 1;
}

std::string FormatEmailEntryValue(const TEmailEntry& Entry)
{
    return Entry.Addresses + "," + std::to_string(Entry.Kind) + "," + Entry.PgpUserID + "," +
           std::to_string(Entry.SendFlags);
}

// --- TObEmailList --------------------------------------------------------------------------------

TObEmailList::~TObEmailList() = default;

// Errors end here as a warning, and callers learn of them only through the result. The loaded mark
// is set after LoadEntries has come through, and GetDefaultEntry depends on it.
bool TObEmailList::Load()
{
    entries_.clear();
    try {
        LoadEntries();
        loaded_ = true;
        return true;
    } catch (const std::exception& e) {
        ShowWarningMsg(std::string("Error loading address book: ") + e.what());
        return false;
    }
}

// Ignores letter case. The entry stays owned by the list, so the pointer is good only until the
// entry is deleted.
TEmailEntry* TObEmailList::FindByName(const std::string& DisplayName) const
{
    for (const auto& entry : entries_)
        if (SameText(entry->DisplayName(), DisplayName)) return entry.get();
    return nullptr;
}

TEmailEntry* TObEmailList::GetDefaultEntry() const
{
    // Throwing keeps a book that was never read apart from one without a default entry, which
    // answers nullptr.
    if (!loaded_) throw Exception("To get the default e-mail profile the address book must be loaded");
    for (const auto& entry : entries_)
        if (entry->DisplayName() == DefaultAddress || entry->Addresses == DefaultAddress) return entry.get();
    return nullptr;
}

// Inserts into the sorted list without touching the store. Into "a", "c" a "B" goes at index 1; an
// entry with an equal name goes after those already there, as duplicates are not refused here.
int32_t TObEmailList::TakeLoaded(std::unique_ptr<TEmailEntry> Entry)
{
    const auto place = std::upper_bound(entries_.begin(), entries_.end(), Entry->DisplayName(),
                                        [](const std::string& name, const std::unique_ptr<TEmailEntry>& e) {
                                            return BookNameLess(name, e->DisplayName());
                                        });
    // Worked out before the insertion, which may move the list's memory and invalidate the
    // iterator.
    const auto index = place - entries_.begin();
    entries_.insert(place, std::move(Entry));
    return static_cast<int32_t>(index);
}

// Compares addresses, not names, so an entry whose name has just been edited is still found, while
// a copy of it is not.
int32_t TObEmailList::IndexOf(const TEmailEntry& Entry) const
{
    for (size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].get() == &Entry) return static_cast<int32_t>(i);
    throw Exception("The address book entry \"" + Entry.DisplayName() + "\" is not in this book");
}

int32_t TObEmailList::AddEntry(std::unique_ptr<TEmailEntry> Entry)
{
    // If the store refuses the entry, the exception leaves before the list is touched, and the
    // entry is freed.
    StoreInsert(*Entry);
    return TakeLoaded(std::move(Entry));
}

int32_t TObEmailList::UpdateEntry(TEmailEntry& Entry, bool& NameChanged)
{
    int32_t index = IndexOf(Entry);
    // Has to be determined before StoreUpdate, after which the stored name equals the new one.
    NameChanged = Entry.DisplayName() != Entry.StoredName();
    StoreUpdate(Entry);
    if (NameChanged) {
        // A renamed entry may belong elsewhere in the order, so it is taken out and inserted
        // again. Only the pointer moves; the caller's reference stays good.
        std::unique_ptr<TEmailEntry> moved = std::move(entries_[static_cast<size_t>(index)]);
        entries_.erase(entries_.begin() + index);
        index = TakeLoaded(std::move(moved));
    }
    return index;
}

void TObEmailList::DeleteEntry(TEmailEntry& Entry)
{
    const int32_t index = IndexOf(Entry);
    StoreDelete(Entry);
    // Destroys the entry, so the caller's reference must not be used afterwards.
    entries_.erase(entries_.begin() + index);
}

void TObEmailList::MergeFrom(TObEmailList& Other)
{
    // Goes backwards because each deletion shifts the entries behind it; those still to come keep
    // their index.
    for (int32_t i = Other.GetCount() - 1; i >= 0; --i) {
        TEmailEntry& source = Other.GetEntry(i);
        const std::string name = source.DisplayName();
        // On equal names this book's entry wins, and the other book's is dropped without being
        // compared.
        if (FindByName(name) != nullptr) {
            LogGeneral("skipping and deleting \"" + name + "\" from local address book", llInfo);
            Other.DeleteEntry(source);
            continue;
        }
        auto copy = std::make_unique<TEmailEntry>();
        copy->CopyFrom(source, false);
        LogGeneral("Importing \"" + name + "\" from local address book", llInfo);
        try {
            AddEntry(std::move(copy));
        } catch (const std::exception& e) {
            LogGeneral("Error inserting address book item \"" + name + "\": " + e.what(), llInfo);
            // The entry stays in the other book, so nothing is lost when an insertion fails, and
            // the rest are still tried.
            continue;
        }
        Other.DeleteEntry(source);
    }
}

// --- Ini books -----------------------------------------------------------------------------------

bool TObIniFEmailList::NameExists(const std::string& DisplayName)
{
    // Asks the ini rather than the loaded entries, which may be out of date.
    return OpenIni()->ValueExists(RecipientsSection, DisplayName);
}

void TObIniFEmailList::LoadEntries()
{
    const std::unique_ptr<TCustomIniFile> ini = OpenIni();
    if (!ini->SectionExists(RecipientsSection)) return;
    TStringList lines;
    ini->ReadSectionValues(RecipientsSection, lines);
    for (int i = 0; i < lines.Count(); ++i) {
        const std::string& line = lines[i];
        // Split at the first equals sign, so the value may contain more of them, but a name may
        // not.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) continue;
        // The kind and flags given here are placeholders that the next call overwrites.
        auto entry = std::make_unique<TEmailEntry>(line.substr(0, equals), "", ekTransport, "", 1);
        ParseEmailEntryValue(std::string_view(line).substr(equals + 1), *entry);
        TakeLoaded(std::move(entry));
    }
}

// Shared by insertion and update. A stored name that differs from the display name means a rename,
// so the old key has to go before the new one is written.
void TObIniFEmailList::WriteEntry(TCustomIniFile& Ini, TEmailEntry& Entry)
{
    const std::string oldName = Entry.StoredName();
    if (!oldName.empty() && oldName != Entry.DisplayName()) {
        // A change of letter case only, such as "Lab" to "LAB", would find its own key and must
        // not count as a clash.
        if (!SameText(oldName, Entry.DisplayName()) && Ini.ValueExists(RecipientsSection, Entry.DisplayName())) {
            const std::string newName = Entry.DisplayName();
            // The old name is put back before throwing, so the entry agrees again with the ini and
            // with its place in the sorted list; the message needs the new name saved first.
            Entry.SetDisplayName(oldName);
            throw Exception("Value " + newName + " already exists");
        }
        // Also for a new letter case: the ini would keep the old spelling of the key otherwise,
        // and the book would read the old name back.
        Ini.DeleteKey(RecipientsSection, oldName);
    }
    Entry.ResetName();
    Ini.WriteString(RecipientsSection, Entry.DisplayName(), FormatEmailEntryValue(Entry));
    Ini.UpdateFile();
}

void TObIniFEmailList::StoreInsert(TEmailEntry& Entry)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenIni();
    // WriteEntry looks for clashes only on a rename. A new entry has equal stored and display
    // names, so without this check it would overwrite an existing key.
    if (ini->ValueExists(RecipientsSection, Entry.DisplayName()))
        throw Exception("Value " + Entry.DisplayName() + " already exists");
    WriteEntry(*ini, Entry);
}

void TObIniFEmailList::StoreUpdate(TEmailEntry& Entry)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenIni();
    WriteEntry(*ini, Entry);
}

void TObIniFEmailList::StoreDelete(TEmailEntry& Entry)
{
    const std::unique_ptr<TCustomIniFile> ini = OpenIni();
    ini->DeleteKey(RecipientsSection, Entry.DisplayName());
    if (GetCount() <= 1 && !ini->SectionExists(RecipientsSection)) ini->EraseSection(RecipientsSection);
    ini->UpdateFile();
}

std::unique_ptr<TCustomIniFile> TObClassicEmailList::OpenIni() { return OpenAddressBookIni(GROUP_OBINI_DEFCOMPUTER); }

std::unique_ptr<TCustomIniFile> TObCentralIniFEmailList::OpenIni()
{
    return OpenAddressBookIni(GROUP_GLOBALADDRESSBOOK);
}

// --- Database book -------------------------------------------------------------------------------

TOb3DbEmailListSql::TOb3DbEmailListSql(IntfPtr<IO3DbAddressBookConnection> Connection)
    : TObEmailList(true), connection_(std::move(Connection))
{
}

TOb3DbEmailListSql::~TOb3DbEmailListSql() = default;

void TOb3DbEmailListSql::LoadEntries()
{
    IntfPtr<IObDbDataSet> rows;
    connection_->SelectAddressBook(rows);
    // A query that delivers no data set is treated like one without rows.
    for (; rows && !rows->Eof(); rows->Next()) {
        auto entry = std::make_unique<TEmailEntry>();
        rows->ReadCurrent(*entry);
        // Makes the name just read the stored one, so a later change is recognised as a rename.
        entry->ResetName();
        TakeLoaded(std::move(entry));
    }
}

// Goes through the rows of a new query, so entries added by others since Load are found as well.
// The name is trimmed as SetDisplayName would do it.
bool TOb3DbEmailListSql::NameExists(const std::string& DisplayName)
{
    IntfPtr<IObDbDataSet> rows;
    connection_->SelectAddressBook(rows);
    for (; rows && !rows->Eof(); rows->Next()) {
        TEmailEntry entry;
        rows->ReadCurrent(entry);
        if (SameText(entry.DisplayName(), Trim(DisplayName))) return true;
    }
    return false;
}

void TOb3DbEmailListSql::StoreInsert(TEmailEntry& Entry)
{
    connection_->InsertAddressBookEntry(Entry);
    // Only after the insertion: if that throws, the entry keeps its previous stored name.
    Entry.ResetName();
}

void TOb3DbEmailListSql::StoreUpdate(TEmailEntry& Entry)
{
    connection_->UpdateAddressBookEntry(Entry);
    // As with insertion, a failed update leaves the rename pending, so it can be tried again.
    Entry.ResetName();
}

void TOb3DbEmailListSql::StoreDelete(TEmailEntry& Entry) { connection_->DeleteAddressBookEntry(Entry); }

// --- Creation and loading ------------------------------------------------------------------------

std::unique_ptr<TObEmailList> CreateEmailAddressBook(TObDbController* Storage, bool Central)
{
    // Applies to the local book too, although that is kept in an ini: without an open database
    // there is no book, and callers must expect nullptr.
    if (Storage == nullptr || !Storage->IsConnected()) {
        LogDatabase("No addressbook available (database not opened)", llInfo);
        return nullptr;
    }
    if (Central) {
        // The database book is used only if the storage offers the interface; otherwise the
        // central ini takes its place.
        if (IntfPtr<IO3DbAddressBookConnection> book = Storage->GetInterface<IO3DbAddressBookConnection>()) {
            LogDatabase("Using addressbook from database", llInfo);
            return std::make_unique<TOb3DbEmailListSql>(std::move(book));
        }
        LogDatabase("Using addressbook from central Orbenta.ini", llInfo);
        return std::make_unique<TObCentralIniFEmailList>();
    }
    LogDatabase("Using addressbook from local Orbenta.ini", llInfo);
    return std::make_unique<TObClassicEmailList>();
}

// Loads the book and, if asked to, brings a local book over into a central one. Book may be
// replaced on the way, so pointers to it or its entries taken beforehand must not be kept.
bool LoadEmailAddressBook(std::unique_ptr<TObEmailList>& Book, bool Migrate)
{
    if (!Book) return false;
    const bool result = Book->Load();
    // Only a central book that was read without error gets any further; otherwise local entries
    // could be moved into a book whose content is unknown.
    if (!Migrate || !result || !Book->IsCentral()) return result;
    auto local = std::make_unique<TObClassicEmailList>();
    // An unreadable or empty local book raises no question, and the central one stays in use.
    if (local->Load() && local->GetCount() > 0) {
        // Yes moves the local entries into the central book; any other answer makes the local book
        // the caller's book and frees the central one.
        if (AppMessageDlg(GetLangStr(MoveBookToCentralText), TMsgDlgType::mtConfirmation, mbYesNo, 0) == mrYes)
            Book->MergeFrom(*local);
        else
            Book = std::move(local);
    }
    // Applies to whichever book is now in use. Both candidates have been loaded by this point, so
    // GetDefaultEntry does not throw.
    if (Book->FindByName(DefaultEntryName) == nullptr) {
        // An entry marked with "@" passes its kind, PGP user and flags on to the new "Default"
        // entry; without one, fixed settings are used.
        const TEmailEntry* model = Book->GetDefaultEntry();
        Book->AddEntry(model != nullptr ? std::make_unique<TEmailEntry>(DefaultEntryName, DefaultAddress, model->Kind,
                                                                        model->PgpUserID, model->SendFlags)
                                        : std::make_unique<TEmailEntry>(DefaultEntryName, DefaultAddress,
                                                                        ekSingleFilesDisplayed, "", DefaultSendFlags));
    }
    return result;
}

}  // namespace orbenta
