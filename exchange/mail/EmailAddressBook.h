// The practice's mail recipients. Each entry says in which form images go to that recipient and
// which patient fields may leave the practice with them. The book lives in the workstation's
// settings (TObClassicEmailList), in the central settings (TObCentralIniFEmailList) or in the
// database when the storage offers an address book (TOb3DbEmailListSql). The entry whose name or
// address is "@" carries the settings used when no recipient is chosen.
//
// Ini form: section [Recipients], one key per entry, name = addresses "," kind "," PGP user ID
// "," send flags. The ini comes from outside (a shared central file), so a kind or flags value
// that is not a number fails the load with its text rather than being guessed. Main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Interface.h"
#include "platform/rtl/Object.h"

namespace orbenta {

class TCustomIniFile;
class TObDbController;
struct IO3DbAddressBookConnection;

// The form in which images go to a recipient (TEmailEntry::Kind).
inline constexpr int32_t ekSingleFiles = 0;           // single image files as stored
inline constexpr int32_t ekTransport = 1;             // a transport package
inline constexpr int32_t ekTransportPgp = 2;          // a transport package encrypted with PGP
inline constexpr int32_t ekCtaktReferral = 3;         // a C-takt referral
inline constexpr int32_t ekSingleFilesDisplayed = 4;  // single image files as displayed

class TEmailEntry : public TObject {
public:
    TEmailEntry() = default;
    // Stored and display name from Name (the display name trimmed).
    TEmailEntry(const std::string& Name, const std::string& Addresses, int32_t Kind, const std::string& PgpUserID,
                int32_t SendFlags);

    const std::string& DisplayName() const { return displayName_; }
    // The name under which the entry was last read or written; a display name that differs is a
    // rename still to be stored.
    const std::string& StoredName() const { return storedName_; }
    // Stores Text without leading and trailing blanks.
    void SetDisplayName(const std::string& Text);
    // Every field; the item ID only when WithItemID.
    void CopyFrom(const TEmailEntry& Other, bool WithItemID);
    // The display name becomes the stored name.
    void ResetName() { storedName_ = displayName_; }

    int32_t ItemID = 0;  // the key in the database, 0 elsewhere
    std::string Addresses;  // several separated by ";"
    int32_t Kind = ekTransport;
    std::string PgpUserID;  // with ekTransportPgp
    int32_t SendFlags = 0;  // the patient-field bits of the transport package (sfIds ...)

private:
    std::string storedName_;
    std::string displayName_;
};

// The value of an entry's ini key: at most the first three commas split it. No comma: all is the
// address, kind 1, flags 1; one: the rest is the kind (1 when empty), flags 1; two: then the PGP
// user ID, flags 1; three: then the flags (1 when empty). A kind or flags text that is not a
// number raises EConvertError.
void ParseEmailEntryValue(std::string_view Value, TEmailEntry& Entry);
// "%s,%d,%s,%d" of addresses, kind, PGP user ID and flags.
std::string FormatEmailEntryValue(const TEmailEntry& Entry);

class TObEmailList : public TObject {
public:
    ~TObEmailList() override;

    // Clears the list and reads the storage. Any failure shows the warning "Error loading address
    // book: " with its text and gives false; the entries read before it stay.
    bool Load();
    bool IsLoaded() const { return loaded_; }
    bool IsCentral() const { return central_; }

    int32_t GetCount() const { return static_cast<int32_t>(entries_.size()); }
    // In order of display names, letter case ignored.
    TEmailEntry& GetEntry(int32_t Index) const { return *entries_.at(static_cast<size_t>(Index)); }
    // Letter case ignored; none when absent.
    TEmailEntry* FindByName(const std::string& DisplayName) const;
    // The first entry whose display name or addresses are "@"; none when absent. Raises "To get
    // the default e-mail profile the address book must be loaded" before Load.
    TEmailEntry* GetDefaultEntry() const;

    // Stores the entry, then takes it into the list; its index. A storage failure raises and the
    // entry is freed.
    int32_t AddEntry(std::unique_ptr<TEmailEntry> Entry);
    // Stores the change of an entry of the list; NameChanged when it was renamed, which moves it
    // to its new place. Renaming to the name of another entry raises "Value %s already exists"
    // and leaves the entry with its old name.
    int32_t UpdateEntry(TEmailEntry& Entry, bool& NameChanged);
    // Removes the entry of the list from the storage, then from the list, and frees it.
    void DeleteEntry(TEmailEntry& Entry);
    // Moves Other's entries here, last to first: an entry whose name is here already is dropped
    // from Other; any other is copied here (without item ID) and dropped from Other; one that
    // cannot be stored here stays in Other. Each step is logged.
    void MergeFrom(TObEmailList& Other);

    virtual bool NameExists(const std::string& DisplayName) = 0;

protected:
    explicit TObEmailList(bool Central) : central_(Central) {}
    // Adds every stored entry with TakeLoaded.
    virtual void LoadEntries() = 0;
    virtual void StoreInsert(TEmailEntry& Entry) = 0;
    virtual void StoreDelete(TEmailEntry& Entry) = 0;
    virtual void StoreUpdate(TEmailEntry& Entry) = 0;
    // Takes a read entry into the list without storing it.
    int32_t TakeLoaded(std::unique_ptr<TEmailEntry> Entry);

private:
    int32_t IndexOf(const TEmailEntry& Entry) const;

    std::vector<std::unique_ptr<TEmailEntry>> entries_;
    bool central_;
    bool loaded_ = false;
};

// A book in the section [Recipients] of an ini, opened afresh for every operation.
class TObIniFEmailList : public TObEmailList {
public:
    bool NameExists(const std::string& DisplayName) override;

protected:
    using TObEmailList::TObEmailList;
    virtual std::unique_ptr<TCustomIniFile> OpenIni() = 0;
    void LoadEntries() override;
    // Both raise "Value %s already exists" when the entry's (new) name is the key of another
    // entry: the key would otherwise take the other entry's place.
    void StoreInsert(TEmailEntry& Entry) override;
    void StoreUpdate(TEmailEntry& Entry) override;
    void StoreDelete(TEmailEntry& Entry) override;

private:
    void WriteEntry(TCustomIniFile& Ini, TEmailEntry& Entry);
};

// The workstation's book: the settings "adressbook" of group 15 (with file settings, the
// program ini).
class TObClassicEmailList : public TObIniFEmailList {
public:
    TObClassicEmailList() : TObIniFEmailList(false) {}

protected:
    std::unique_ptr<TCustomIniFile> OpenIni() override;
};

// The book of all workstations: the settings "adressbook" of group 5 (with file settings,
// "AddressBook.ini" in the central configuration folder).
class TObCentralIniFEmailList : public TObIniFEmailList {
public:
    TObCentralIniFEmailList() : TObIniFEmailList(true) {}

protected:
    std::unique_ptr<TCustomIniFile> OpenIni() override;
};

// The central book in the database: every operation goes to the storage's address book, whose
// errors pass to the caller.
class TOb3DbEmailListSql : public TObEmailList {
public:
    explicit TOb3DbEmailListSql(IntfPtr<IO3DbAddressBookConnection> Connection);
    ~TOb3DbEmailListSql() override;
    // Walks the stored entries: the storage's interface has no name query of its own.
    bool NameExists(const std::string& DisplayName) override;

protected:
    void LoadEntries() override;
    void StoreInsert(TEmailEntry& Entry) override;
    void StoreDelete(TEmailEntry& Entry) override;
    void StoreUpdate(TEmailEntry& Entry) override;

private:
    IntfPtr<IO3DbAddressBookConnection> connection_;
};

// The book the settings ask for: none without an open database (Storage none or closed); the
// database book when Central and the storage offers one; else the central or the workstation's
// ini book. Each choice is logged.
std::unique_ptr<TObEmailList> CreateEmailAddressBook(TObDbController* Storage, bool Central);

// Loads Book. With Migrate, a loaded central book first offers to take over the workstation's
// entries (language text 1979): Yes merges them in, No replaces Book by the workstation's book.
// The resulting book then gets an entry "Default" ("@") when it has none, with the settings of
// its default entry (kind 4, flags 15 without one). The result of the first load; false for no
// book.
bool LoadEmailAddressBook(std::unique_ptr<TObEmailList>& Book, bool Migrate);

}  // namespace orbenta
