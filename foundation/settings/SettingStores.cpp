/*
 * Moves single settings between the fields of a record and the stores that hold them, as a key
 * table describes. ReadSettingKey and WriteSettingKey ask TSettingStores for the key's store and
 * convert the value by the key's type; TSettingStores opens a store when it is first asked for and
 * hands out the same one afterwards. Without a transaction it owns what it opened, and the writes
 * are completed by Commit, which has to follow the last one. Inside a transaction the stores
 * belong to the transaction.
 */
#include "foundation/settings/SettingStores.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* ProgramSettingsName = "obini";
constexpr const char* FolderSettingsName = "folders";
// Stands for a line break in a stored text, which has to fit on the single line of an ini value.
constexpr const char* LineBreakMark = "####";

std::string ReplaceAll(std::string Text, const std::string& From, const std::string& To)
{
    // The search goes on behind the inserted text, so a replacement that contains From is not
    // replaced again. From must not be empty, as an empty text is found at every position and the
    // loop would not end.
    for (size_t at = Text.find(From); at != std::string::npos; at = Text.find(From, at + To.size()))
        Text.replace(at, From.size(), To);
    return Text;
}

// Any line break of the held text becomes one mark, so that a text edited on either platform
// stores the same way.
std::string StoredLines(const std::string& Held)
{
    // The pair has to go first, or its two characters would count as two breaks. "a\r\nb\rc"
    // becomes "a\nb\nc" and then "a####b####c".
    return ReplaceAll(ReplaceAll(ReplaceAll(Held, "\r\n", "\n"), "\r", "\n"), "\n", LineBreakMark);
}

// Held texts get CR LF whatever break they had before storing, so "a\nb" comes back as "a\r\nb".
std::string HeldLines(const std::string& Stored) { return ReplaceAll(Stored, LineBreakMark, "\r\n"); }

int32_t SecondsToMs(int32_t Seconds)
{
    // Multiplied in 64 bits and then limited: 3,000,000 seconds would be 3,000,000,000 ms, which
    // does not fit and becomes 2,147,483,647 instead of a negative time.
    const int64_t ms = static_cast<int64_t>(Seconds) * 1000;
    return static_cast<int32_t>(std::clamp<int64_t>(ms, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// A stored secret that cannot be opened (changed, or sealed with another installation's key) reads
// as none: its user is told that no secret is set, and the log says why, without the text.
std::string ReadSecret(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key,
                       const std::string& Default)
{
    // Only a missing key gives Default. A key that is there with an empty value means that no
    // secret is set, and reads as empty.
    if (!Ini.ValueExists(Section, Key)) return Default;
    try {
        // Every key of type Secret uses the SiteSecret key, here and in WriteSettingKey; the two
        // must name the same kind or nothing written would read back.
        return DecipherSecret(TSettingKeyKind::SiteSecret, Ini.ReadString(Section, Key, ""));
    } catch (const Exception& e) {
        CoreLogMessage("The stored setting " + Key + " cannot be read: " + e.Message, 0, 1);
        return {};
    }
}

}  // namespace

TSettingStores::TSettingStores(IObSettingsMgr& Mgr) : mgr_(Mgr) {}
// The manager is taken from the transaction, so the names of the ini files come from the same
// source as its groups.
TSettingStores::TSettingStores(TSettingsTransaction& Transaction) : mgr_(Transaction.Mgr()), transaction_(&Transaction)
{
}
// Defined here because the header only declares TCustomIniFile, and destroying the owned stores
// needs the full type. It does not call Commit.
TSettingStores::~TSettingStores() = default;

TCustomIniFile& TSettingStores::Group(const char* Name, int32_t GroupId)
{
    if (transaction_ != nullptr) return transaction_->Group(Name, GroupId);
    std::unique_ptr<TCustomIniFile> group = mgr_.OpenDbIni(Name, GroupId);
    if (!group) throw Exception(std::string("The settings group cannot be opened: ") + Name);
    // The reference stays valid after the move and when owned_ grows, because only the pointer
    // moves and not the store.
    TCustomIniFile& opened = *group;
    owned_.push_back(std::move(group));
    return opened;
}

TCustomIniFile& TSettingStores::PlainFile(const std::string& FileName)
{
    if (transaction_ != nullptr) return transaction_->File(FileName);
    // Written key by key: another store of the same load may be the same file.
    std::unique_ptr<TCustomIniFile> file = std::make_unique<TIniFile>(FileName);
    TCustomIniFile& opened = *file;
    owned_.push_back(std::move(file));
    return opened;
}

TCustomIniFile& TSettingStores::Get(TSettingStore Store)
{
    // A reference to the slot, so the assignments below fill the table. When opening raises an
    // exception the slot stays null, and the next call tries again.
    TCustomIniFile*& open = open_[static_cast<size_t>(Store)];
    if (open != nullptr) return *open;
    switch (Store) {
    // The first four stores share one settings name and differ only in the group number.
    case TSettingStore::Workplace: return *(open = &Group(ProgramSettingsName, GROUP_OBINI_WORKPLACE));
    case TSettingStore::Shared: return *(open = &Group(ProgramSettingsName, GROUP_OBINI_DEFGLOBAL));
    case TSettingStore::Computer: return *(open = &Group(ProgramSettingsName, GROUP_OBINI_DEFCOMPUTER));
    case TSettingStore::User: return *(open = &Group(ProgramSettingsName, GROUP_OBINI_DEFUSER));
    case TSettingStore::Folders: return *(open = &Group(FolderSettingsName, GROUP_FOLDERSETTINGS));
    case TSettingStore::ProgramIni: return *(open = &PlainFile(mgr_.GetMainIniFileName()));
    case TSettingStore::UserIni: return *(open = &PlainFile(mgr_.GetUserIniFileName()));
    case TSettingStore::RoamingIni: return *(open = &PlainFile(mgr_.GetRoamingIniFileName()));
    case TSettingStore::UserElseComputer: break;
    }
    throw Exception("TSettingStores: no store of its own for user-else-computer keys");
}

void TSettingStores::Commit()
{
    // Both opening methods return the transaction's own stores in this case, so owned_ is empty
    // and there is nothing to write here.
    if (transaction_ != nullptr) return;
    for (const std::unique_ptr<TCustomIniFile>& store : owned_) store->UpdateFile();
}

double ReadSettingFloat(const TCustomIniFile& Ini, const std::string& Section, const std::string& Key, double Default)
{
    const std::string text = Trim(Ini.ReadString(Section, Key, ""));
    // A text of blanks alone counts as empty and gives Default. InvalidSettingNumber lets a caller
    // tell a bad text from a missing one.
    return text.empty() ? Default : StrToFloatCommaDef(text, InvalidSettingNumber);
}

// Key.Type selects both the conversion and the kind of member pointer taken from Key.Field, so the
// two must agree in the key table. The field's present value is handed to the store as the default
// in most cases below.
template <class R>
void ReadSettingKey(const TSettingKey<R>& Key, R& Record, TSettingStores& Stores)
{
    TCustomIniFile* ini = nullptr;
    if (Key.Store == TSettingStore::UserElseComputer) {
        TCustomIniFile& user = Stores.Get(TSettingStore::User);
        // Decided for each key by itself: a value in the user's store wins even when it is empty,
        // and the computer's store is opened only when the user has none.
        ini = user.ValueExists(Key.Section, Key.Key) ? &user : &Stores.Get(TSettingStore::Computer);
    } else {
        ini = &Stores.Get(Key.Store);
    }
    const auto& field = Key.Field;
    switch (Key.Type) {
    case TSettingType::Bool: {
        bool& value = Record.*std::get<bool R::*>(field);
        value = ini->ReadBool(Key.Section, Key.Key, value);
        break;
    }
    case TSettingType::Int: {
        int32_t& value = Record.*std::get<int32_t R::*>(field);
        value = ini->ReadInteger(Key.Section, Key.Key, value);
        break;
    }
    case TSettingType::Seconds: {
        int32_t& value = Record.*std::get<int32_t R::*>(field);
        // The default passes through whole seconds too, so with a missing key a field of 1500 ms
        // becomes 1000 ms.
        value = SecondsToMs(ini->ReadInteger(Key.Section, Key.Key, value / 1000));
        break;
    }
    case TSettingType::Float: {
        double& value = Record.*std::get<double R::*>(field);
        value = ReadSettingFloat(*ini, Key.Section, Key.Key, value);
        break;
    }
    case TSettingType::Text: {
        std::string& value = Record.*std::get<std::string R::*>(field);
        value = ini->ReadString(Key.Section, Key.Key, value);
        break;
    }
    case TSettingType::Lines: {
        std::string& value = Record.*std::get<std::string R::*>(field);
        // The default is put into stored form first, so that HeldLines treats it like a stored
        // text; its line breaks come out as CR LF.
        value = HeldLines(ini->ReadString(Key.Section, Key.Key, StoredLines(value)));
        break;
    }
    case TSettingType::Secret: {
        std::string& value = Record.*std::get<std::string R::*>(field);
        value = ReadSecret(*ini, Key.Section, Key.Key, value);
        break;
    }
    case TSettingType::BackButton: {
        TBackButtonBehaviour& value = Record.*std::get<TBackButtonBehaviour R::*>(field);
        // The older key is read only when the newer one is missing. With neither present the
        // result is bbbSendToBack, and the field's value going in plays no part.
        if (ini->ValueExists(Key.Section, Key.Key)) {
            value = BackButtonBehaviourFromName(ini->ReadString(Key.Section, Key.Key, ""));
        } else {
            // Earlier versions only knew whether the back command closes the program.
            value = ini->ReadBool(Key.Section, "BackBtnClosesApp", false) ? TBackButtonBehaviour::bbbCloseApplication
                                                                          : TBackButtonBehaviour::bbbSendToBack;
        }
        break;
    }
    }
}

// Changes only the opened store; TSettingStores::Commit or the transaction completes the writing.
// Each case has to store the form that the same case of ReadSettingKey expects.
template <class R>
void WriteSettingKey(const TSettingKey<R>& Key, const R& Record, TSettingStores& Stores)
{
    // A key read from the user when present there is the user's to change.
    TCustomIniFile& ini = Stores.Get(Key.Store == TSettingStore::UserElseComputer ? TSettingStore::User : Key.Store);
    const auto& field = Key.Field;
    switch (Key.Type) {
    case TSettingType::Bool: ini.WriteBool(Key.Section, Key.Key, Record.*std::get<bool R::*>(field)); break;
    case TSettingType::Int: ini.WriteInteger(Key.Section, Key.Key, Record.*std::get<int32_t R::*>(field)); break;
    case TSettingType::Seconds:
        // The division drops the part below a second: 2500 ms is stored as 2 and reads back as
        // 2000 ms.
        ini.WriteInteger(Key.Section, Key.Key, Record.*std::get<int32_t R::*>(field) / 1000);
        break;
    case TSettingType::Float:
        // Written with a point as decimal separator; ReadSettingFloat accepts a point or a comma.
        ini.WriteString(Key.Section, Key.Key, FloatToStrDot(Record.*std::get<double R::*>(field)));
        break;
    case TSettingType::Text: ini.WriteString(Key.Section, Key.Key, Record.*std::get<std::string R::*>(field)); break;
    case TSettingType::Lines:
        ini.WriteString(Key.Section, Key.Key, StoredLines(Record.*std::get<std::string R::*>(field)));
        break;
    case TSettingType::Secret:
        // Each sealing uses a new nonce, so the stored text changes with every save even when the
        // secret does not. An empty secret is stored as an empty value, which later reads as no
        // secret rather than as the default.
        ini.WriteString(Key.Section, Key.Key,
                        EncipherSecret(TSettingKeyKind::SiteSecret, Record.*std::get<std::string R::*>(field)));
        break;
    case TSettingType::BackButton:
        // The older key "BackBtnClosesApp" is left as it is; from now on the newer key is found
        // first.
        ini.WriteString(Key.Section, Key.Key, BackButtonBehaviourName(Record.*std::get<TBackButtonBehaviour R::*>(field)));
        break;
    }
}

void WriteProgramSettingKey(const char* Key, const TProgramSettings& Settings, TSettingStores& Stores)
{
    // The view makes this a comparison of the characters, not of the two pointers. Only the table
    // of the program settings is searched, so a key of the shared image settings ends in the
    // exception.
    for (const auto& key : ProgramSettingKeys())
        if (std::string_view(key.Key) == Key) return WriteSettingKey(key, Settings, Stores);
    throw Exception(std::string("No program setting ") + Key);
}

// The template bodies are in this file, so other files can link only to the record types named
// here. A further record type needs its own pair of lines.
template void ReadSettingKey(const TSettingKey<TProgramSettings>&, TProgramSettings&, TSettingStores&);
template void ReadSettingKey(const TSettingKey<TSharedImageSettings>&, TSharedImageSettings&, TSettingStores&);
template void WriteSettingKey(const TSettingKey<TProgramSettings>&, const TProgramSettings&, TSettingStores&);
template void WriteSettingKey(const TSettingKey<TSharedImageSettings>&, const TSharedImageSettings&, TSettingStores&);

}  // namespace orbenta
