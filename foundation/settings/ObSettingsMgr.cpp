/*
 * Routes settings either to the database or to ini and value files, depending on whether a
 * database source is set. The constructor checks the main ini, and Open then derives the user,
 * common and roaming ini paths from it and creates missing copies. OpenDbIni serves settings
 * groups and falls back to CreateIniFileClassic, which maps each supported group to a file. Value
 * lists take the same fork: Base64 text in the database, or the local values manager. Form
 * placement uses the user ini in both modes. CT configurations have their own functions, which
 * work on a copy belonging to this computer.
 */
#include "foundation/settings/ObSettingsMgr.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/settings/HvxMemIniFile.h"
#include "foundation/settings/LocalSettingsMgr.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObDbIniFile.h"
#include "foundation/system/FileOperations.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/Base64.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/ProgramFiles.h"

namespace orbenta {

namespace {

constexpr const char* LocalIniName = "Orbenta.ini";

// A function-local static is constructed on first use, so a handler can be installed even while
// other static objects are still being initialised. It is shared by all manager instances.
TFormPlacementHandler& PlacementHandler()
{
    static TFormPlacementHandler handler;
    return handler;
}

// The program cannot run without its ini: the box, then the end of the process.
[[noreturn]] void FatalIniError(const std::string& Text, const std::string& Path)
{
    ShowTaskModalError(Text + "\r\n\r\n" + AnsiLowerCase(Path));
    std::exit(1);
}

std::string ExecutableName()
{
    const std::string exe = ExecutablePath();
    // Without a known executable path the constructor's default ini name becomes "Orbenta.ini".
    return exe.empty() ? std::string("Orbenta") : std::filesystem::path(exe).filename().string();
}

// A file name from configuration or from a caller: no folder parts, no "." or "..".
std::string SafeName(const std::string& Name)
{
    // The result is appended to a folder path, so a name that would leave nothing usable is
    // refused with an exception instead of pointing at the folder itself or its parent.
    const std::string safe = MakeFileNameSafe(Name);
    if (safe.empty() || safe == "." || safe == "..")
        throw Exception("Setting '" + Name + "': not a valid settings name");
    return safe;
}

void EnsureFolder(const std::string& Folder) { MakeFolders(Folder); }

// Makes Copy from Source when Copy is missing; existing copies are never overwritten.
void CopyWhenMissing(const std::string& Source, const std::string& Copy)
{
    // A missing source is not an error either: the copy is then just not made.
    if (!FileExists(Copy) && FileExists(Source)) CopyFileRetry(Source, Copy);
}

IntfPtr<IPersistentValues> EmptyValues() { return PvFactory().CreateValues(""); }

}  // namespace

IObSettingsMgr* ObSettingsMgr = nullptr;

std::string EncodeDbValues(IPersistentValues& Values)
{
    TStringStream stream;
    Values.SaveToFileStream(stream);
    // The stream holds raw bytes while the settings source takes text, hence Base64.
    return EncodeBase64(stream.DataString());
}

void DecodeDbValues(std::string_view Text, IPersistentValues& Values)
{
    std::string bytes;
    // Fails before Values is touched. Damage inside validly encoded bytes only shows up in
    // LoadFromFileStream, when Values may already be partly filled.
    if (!TryDecodeBase64(Text, bytes)) throw Exception("the stored text is not Base64");
    TStringStream stream(std::move(bytes));
    Values.LoadFromFileStream(stream);
}

TFormPlacementHandler SetFormPlacementHandler(TFormPlacementHandler Handler)
{
    // The old handler is handed back so that a caller can reinstall it later.
    TFormPlacementHandler previous = std::move(PlacementHandler());
    PlacementHandler() = std::move(Handler);
    return previous;
}

TObSettingsMgr::TObSettingsMgr(const std::string& ProgramFolder, const std::string& IniName, ISessionData* Session,
                               const std::string& WorkFolder)
    : workFolder_(IncludeTrailingPathDelimiter(WorkFolder)), programFolder_(ProgramFolder), session_(Session)
{
    SetRefCounting(false);
    // The ini is named after the program unless the caller gives a name: an executable "viewer"
    // leads to "viewer.ini" in the work folder.
    const std::string name = IniName.empty() ? ChangeFileExt(ExecutableName(), ".ini") : IniName;
    const std::string path = workFolder_ + name;
    if (!FileExists(path)) FatalIniError("Fatal error: unable to run without an ini file:", path);
    if (!CanOpenFileReadWrite(path)) FatalIniError("Fatal error: ini file is not writable:", path);
    // Must be set before Open, because ReadIniLocations reads this file and the copies are made
    // from it.
    mainIni_ = path;
    Open(true);
}

TObSettingsMgr::~TObSettingsMgr() = default;

void TObSettingsMgr::Open(bool ReadLocations)
{
    if (ReadLocations) {
        // With ReadLocations false the user ini found earlier is kept, for example the one
        // UserIniChanged has just determined; the main ini is used only when there is none.
        ReadIniLocations();
    } else if (userMainIni_.empty()) {
        userMainIni_ = mainIni_;
    }
    localSettings_ = std::make_unique<TLocalSettingsMgr>("");
    // Built on the raw pointer of localSettings_, so the two are replaced together and in this
    // order.
    localValues_ = std::make_unique<TLocalPersistentValuesMgr>(localSettings_.get(), false);
    try {
        localSettings_->SetSettingsName("O3");
        localSettings_->SetActive(true);
    } catch (const Exception& e) {
        ShowErrorMsg("Error opening local settings: " + e.Message);
    }
    // Raises "Local Settings manager should be active" when the activation failed.
    commonIni_ = localSettings_->GetCommonDir() + "/" + LocalIniName;
    CopyWhenMissing(mainIni_, commonIni_);
    userIni_ = localSettings_->GetUserDir() + "/" + LocalIniName;
    // Seeded from the user's own ini, not the main one, so ReadIniLocations has to be done by now.
    CopyWhenMissing(userMainIni_, userIni_);
    const std::string config = SystemFolderPath(TSystemFolder::UserConfig);
    const std::string roaming = FolderMovedFrom(config + "/Halvernix/Orbenta/O3", config + "/Orbenta/O3", config);
    // The folder must exist before the roaming copy is written into it.
    EnsureFolder(roaming);
    roamingIni_ = roaming + "/" + LocalIniName;
    CopyWhenMissing(userMainIni_, roamingIni_);
}

std::string UserIniFileNameOf(const std::string& Entry)
{
    std::string fileName = Entry;
    // Entries may use Windows separators. With them converted, "C:\inis\anna.ini" is cut down to
    // "anna.ini", which keeps the user's ini inside the work folder. An empty result means the
    // entry names no file.
    std::replace(fileName.begin(), fileName.end(), '\\', '/');
    fileName = MakeFileNameSafe(ExtractFileName(fileName));
    return fileName == "." || fileName == ".." ? std::string() : fileName;
}

void TObSettingsMgr::ReadIniLocations()
{
    // Set first, so that each early return below leaves the main ini in force as the user's ini.
    userMainIni_ = mainIni_;
    const TIniFile ini(mainIni_);
    std::string entry;
    // In a remote desktop session an entry for the client machine wins; the user name is looked up
    // only when that gave nothing.
    if (session_ != nullptr && session_->IsRdpSession()) {
        const std::string client = session_->GetClientName();
        if (!client.empty()) entry = ini.ReadString("Users", client, "");
    }
    if (entry.empty() && session_ != nullptr) {
        const std::string user = session_->GetUserName();
        if (!user.empty()) entry = ini.ReadString("Users", user, "");
    }
    if (entry.empty()) return;
    const std::string fileName = UserIniFileNameOf(entry);
    if (fileName.empty()) {
        CoreLogMessage("Ignoring the entry '" + entry + "' of section [Users]: not a file name", 0, 1);
        return;
    }
    userMainIni_ = workFolder_ + fileName;
    // The first use of an entry starts from a copy of the main ini, so the new file has the same
    // settings.
    if (!FileExists(userMainIni_)) CopyFileRetry(mainIni_, userMainIni_);
}

bool TObSettingsMgr::UserIniChanged()
{
    const std::string before = userMainIni_;
    // This does more than compare: userMainIni_ already holds the new path on return, and a
    // missing file may have been created. A second call with the same session data therefore
    // returns false. The user and roaming copies follow only when Open runs again.
    ReadIniLocations();
    return !SameText(before, userMainIni_);
}

void TObSettingsMgr::Close()
{
    dataFolder_.clear();
    workFolder_.clear();
    programFolder_.clear();
    userIni_.clear();
    mainIni_.clear();
    userMainIni_.clear();
    // Only deactivated, not destroyed; the next Open replaces the object. The pointer has to be
    // set here, which the constructor's call to Open ensures.
    localSettings_->SetActive(false);
    session_ = nullptr;
    dbSource_.reset();
    dbTransactions_ = {};
}

void TObSettingsMgr::SetDataFolder(const std::string& Folder)
{
    // Empty stays empty because GetConfigFolder reads that as "no shared folder". Otherwise the
    // trailing separator lets it append directly: "/data" gives "/data/Config/".
    dataFolder_ = Folder.empty() ? std::string() : IncludeTrailingPathDelimiter(Folder);
}

std::string TObSettingsMgr::GetConfigFolder() const
{
    return dataFolder_.empty() ? std::string() : dataFolder_ + "Config/";
}

void TObSettingsMgr::SetDbSettingsSource(IntfPtr<IO3DbSettingsConnection> Source,
                                         TSettingsDbTransactionStarter Transactions)
{
    dbSource_ = std::move(Source);
    // A starter is kept only together with a source. Passing a null source switches the manager
    // back to files and drops the starter as well.
    dbTransactions_ = dbSource_ ? std::move(Transactions) : TSettingsDbTransactionStarter();
}

std::unique_ptr<ISettingsDbTransaction> TObSettingsMgr::StartSettingsDbTransaction(const std::string& Name)
{
    // Null means that there is no transaction to use, so callers must test the result.
    if (!dbSource_ || !dbTransactions_) return nullptr;
    return dbTransactions_(Name);
}

bool TObSettingsMgr::ReadDbSetting(const std::string& Name, int32_t Group, std::string& Value)
{
    // Cleared first, so that without a source the caller gets false and an empty text, not an old
    // value.
    Value.clear();
    if (!dbSource_) return false;
    return dbSource_->GetSetting(Name, Group, Value, SettingsGroupScope(Group));
}

void TObSettingsMgr::WriteDbSetting(const std::string& Name, int32_t Group, const std::string& Value)
{
    // Without a source the value is dropped silently; there is no file fallback here.
    if (!dbSource_) return;
    dbSource_->SetSetting(Name, Group, Value, SettingsGroupScope(Group));
}

// --- Settings groups ---------------------------------------------------------------------------

std::unique_ptr<TCustomIniFile> TObSettingsMgr::OpenDbIni(const std::string& Name, int32_t Group)
{
    // The database accepts any group number, with mask 0 for one outside the table, whereas the
    // file route below throws for groups it does not map. Changes to this ini reach the database
    // only through UpdateFile.
    if (dbSource_) return std::make_unique<TObDbIniFile>(dbSource_, Name, Group, SettingsGroupScope(Group), false);
    return CreateIniFileClassic(Name, Group);
}

std::string TObSettingsMgr::GroupFileName(const std::string& Folder, const std::string& Name) const
{
    // Folder must already end in a separator, as workFolder_ and GetConfigFolder provide; SafeName
    // throws for an unusable name.
    return Folder + SafeName(Name) + ".ini";
}

// A file of the shared Config folder (created when missing); an ini in memory without one.
// The files that hold passwords (proxy, mail accounts) are open to nobody but their owner (or,
// in a folder a practice group shares, the group), whatever the umask.
std::unique_ptr<TCustomIniFile> TObSettingsMgr::ConfigIni(const std::string& FileName)
{
    const std::string config = GetConfigFolder();
    // Reads then give the callers' defaults, and whatever is written is lost with the object.
    if (config.empty()) return std::make_unique<THvxMemIniFile>();
    EnsureFolder(config);
    // The match is on the exact names passed by CreateIniFileClassic, so another file that holds
    // passwords has to be added here too.
    if (FileName == "CommonSettings.ini" || FileName == "MailAccount.ini") {
        // Done before the file is opened, and a failure raises an error, so the ini is not handed
        // out with its access unrestricted.
        if (const int error = PrepareSecretFile(config + FileName); error != 0)
            throw EFCreateError::ForFile(config + FileName, SysErrorMessage(error));
    }
    return std::make_unique<TIniFile>(config + FileName);
}

// Name selects a file only for groups 2, 3, 4 and 20; the other groups share a fixed file, and
// Name appears just in the error text.
std::unique_ptr<TCustomIniFile> TObSettingsMgr::CreateIniFileClassic(const std::string& Name, int32_t Group)
{
    switch (Group) {
    case GROUP_MXINFORMS:
    case GROUP_OBINI_WORKPLACE:
        return std::make_unique<TIniFile>(userMainIni_);
    case GROUP_MXCONFIGURATIONS:
    case GROUP_SCANNERDEFS:
    case 20:
        return std::make_unique<TIniFile>(GroupFileName(workFolder_, Name));
    case GROUP_CTCONFIGURATIONS: {
        const std::string local = GroupFileName(workFolder_, Name);
        const std::string config = GetConfigFolder();
        // The local file wins. The shared one is used only when it could exist and there is no
        // local one, and writes then go to the shared file; EnsureGroupIni makes a local copy
        // beforehand. Without a Config folder the local path is returned even if the file does not
        // exist yet.
        if (!FileExists(local) && !config.empty()) return std::make_unique<TIniFile>(GroupFileName(config, Name));
        return std::make_unique<TIniFile>(local);
    }
    case GROUP_GLOBALADDRESSBOOK:
        return ConfigIni("AddressBook.ini");
    case GROUP_RECENTPATIENTS:
    case GROUP_OBINI_DEFUSERCOMPUTER:
    case GROUP_FOLDERSETTINGS:
        return std::make_unique<TIniFile>(userIni_);
    case GROUP_COMMONSETTINGS:
    case GROUP_ROOTFOLDERS:
        return ConfigIni("CommonSettings.ini");
    case GROUP_AD:
        return ConfigIni("AD.ini");
    case GROUP_OBINI_DEFGLOBAL:
        // The shared file, with its folder made on first use as for group 7.
        if (GetConfigFolder().empty()) return std::make_unique<TIniFile>(mainIni_);
        return ConfigIni("CommonSettings.ini");
    case GROUP_FACADLINK: {
        const std::string config = GetConfigFolder();
        // Determined before ConfigIni opens the file, since using it may create it. Without a
        // Config folder nothing is carried over into the in-memory ini.
        const bool isNew = !config.empty() && !FileExists(config + "FacadLink.ini");
        std::unique_ptr<TCustomIniFile> ini = ConfigIni("FacadLink.ini");
        if (isNew) {
            // The link's settings once lived in the program ini: carried over on first use.
            const TIniFile main(mainIni_);
            for (const char* key : {"ExeFilePath", "WorklistPath"})
                ini->WriteString("FacadLink", key, main.ReadString("FacadLink", key, ""));
        }
        return ini;
    }
    case GROUP_LOCALMAILSETTINGS:
        // The workstation's mail passwords are kept in the program ini: open to nobody else.
        if (const int error = PrepareSecretFile(mainIni_); error != 0)
            throw EFCreateError::ForFile(mainIni_, SysErrorMessage(error));
        return std::make_unique<TIniFile>(mainIni_);
    case GROUP_OBINI_DEFCOMPUTER:
        return std::make_unique<TIniFile>(mainIni_);
    case GROUP_CENTRALMAILSETTINGS:
        return ConfigIni("MailAccount.ini");
    case GROUP_OBINI_DEFUSER:
        return std::make_unique<TIniFile>(roamingIni_);
    default:
        // Groups 18 and 19 end up here as well: they hold value lists, which in file mode go
        // through the local values manager and not through an ini.
        throw Exception("Setting '" + Name + "': Settings group '" + SettingsGroupName(Group) +
                        "' is not implemented in 'TObSettingsMgr.CreateIniFileClassic' ");
    }
}

// --- Value lists -------------------------------------------------------------------------------

bool TObSettingsMgr::ValuesExist(const std::string& Name, int32_t Scope)
{
    if (!dbSource_) {
        if (Scope == SettingsScopeUser) return localValues_->UserFileExists(Name);
        if (Scope == SettingsScopeCommon) return localValues_->CommonFileExists(Name);
        return false;
    }
    if (Scope != SettingsScopeUser && Scope != SettingsScopeCommon) return false;
    // The same two groups as in LoadValuesEx and SaveValues: 19 for the user scope, 18 for the
    // common one. The three must agree, or a saved list would not be found.
    const TDbSettingsGroup group = DbSettingsGroup(Scope == SettingsScopeUser ? GROUP_LOCALSETTINGS_COMPUTERUSER
                                                                                 : GROUP_LOCALSETTINGS_COMPUTER);
    std::string text;
    // An empty text counts as absent, in line with ReadDbValues, which loads it as an empty list.
    return dbSource_->GetSetting(Name, group.GroupID, text, group.ScopeMask) && !text.empty();
}

void TObSettingsMgr::LoadValuesEx(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values)
{
    // Differs from LoadValues in following the database when there is one; LoadValues reads the
    // local files in either mode.
    if (!dbSource_) {
        LoadValues(Name, Scope, Values);
    } else if (Scope == SettingsScopeUser) {
        ReadDbValues(Name, GROUP_LOCALSETTINGS_COMPUTERUSER, Values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTERUSER));
    } else if (Scope == SettingsScopeCommon) {
        ReadDbValues(Name, GROUP_LOCALSETTINGS_COMPUTER, Values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTER));
    } else {
        // Any other scope yields an empty list, not null, so callers can use the result directly.
        Values = EmptyValues();
    }
}

void TObSettingsMgr::SaveValues(const std::string& Name, int32_t Scope, IPersistentValues* Values)
{
    if (!dbSource_) {
        SaveLocalValues(Name, Scope, Values);
    } else if (Scope == SettingsScopeUser) {
        WriteDbValues(Name, GROUP_LOCALSETTINGS_COMPUTERUSER, Values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTERUSER));
    } else if (Scope == SettingsScopeCommon) {
        WriteDbValues(Name, GROUP_LOCALSETTINGS_COMPUTER, Values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTER));
    }
}

void TObSettingsMgr::LoadValues(const std::string& Name, int32_t Scope, IntfPtr<IPersistentValues>& Values)
{
    if (Scope == SettingsScopeUser) {
        localValues_->LoadUser(Name, Values);
    } else if (Scope == SettingsScopeCommon) {
        localValues_->LoadCommon(Name, Values);
    } else {
        Values = EmptyValues();
    }
}

void TObSettingsMgr::SaveLocalValues(const std::string& Name, int32_t Scope, IPersistentValues* Values)
{
    if (Scope == SettingsScopeUser) {
        localValues_->SaveUser(Name, Values);
    } else if (Scope == SettingsScopeCommon) {
        localValues_->SaveCommon(Name, Values);
    }
}

bool TObSettingsMgr::ReadDbValues(const std::string& Name, int32_t Group, IntfPtr<IPersistentValues>& Values,
                                  int32_t Mask)
{
    Values = EmptyValues();
    try {
        std::string text;
        // No entry or an empty one is a normal case and returns true; false is kept for a read or
        // decode that threw.
        if (!dbSource_->GetSetting(Name, Group, text, Mask) || text.empty()) return true;
        DecodeDbValues(text, *Values);
        return true;
    } catch (const Exception& e) {
        // A damaged stored list loads as an empty one, as a damaged local file does; the log
        // tells why, the result tells the caller.
        CoreLogMessage("Error reading settings '" + Name + "' of group " + SettingsGroupName(Group) +
                           " from the database: " + e.Message,
                       0, 1);
        // A fresh list is needed because the failed decode may have filled part of the first one.
        Values = EmptyValues();
        return false;
    }
}

void TObSettingsMgr::WriteDbValues(const std::string& Name, int32_t Group, IPersistentValues* Values, int32_t Mask)
{
    // A null list leaves the stored entry untouched; it does not delete it.
    if (Values == nullptr) return;
    try {
        dbSource_->SetSetting(Name, Group, EncodeDbValues(*Values), Mask);
    } catch (const Exception& e) {
        const std::string text = "Error writing settings '" + Name + "' of group " + SettingsGroupName(Group) +
                                 " to the database: " + e.Message;
        CoreLogMessage(text, 0, 1);
        // Unlike a failed read, a failed write is passed on, so the caller does not take the list
        // as saved. It arrives as a plain Exception with the extended text, whatever its type was.
        throw Exception(text);
    }
}

bool TObSettingsMgr::CopyCommonToUser(const std::string& Name)
{
    if (!dbSource_) return localValues_->CopyCommonToUser(Name);
    IntfPtr<IPersistentValues> values;
    // A source list that is not stored arrives as an empty list, and that is what replaces the
    // user's list. A failing write leaves this function as an exception.
    ReadDbValues(Name, GROUP_LOCALSETTINGS_COMPUTER, values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTER));
    WriteDbValues(Name, GROUP_LOCALSETTINGS_COMPUTERUSER, values.get(),
                  SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTERUSER));
    return true;
}

bool TObSettingsMgr::CopyUserToCommon(const std::string& Name)
{
    if (!dbSource_) return localValues_->CopyUserToCommon(Name);
    IntfPtr<IPersistentValues> values;
    ReadDbValues(Name, GROUP_LOCALSETTINGS_COMPUTERUSER, values, SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTERUSER));
    WriteDbValues(Name, GROUP_LOCALSETTINGS_COMPUTER, values.get(), SettingsGroupScope(GROUP_LOCALSETTINGS_COMPUTER));
    return true;
}

// --- Form placement ----------------------------------------------------------------------------

void TObSettingsMgr::LoadFormPlacement(QWidget* Form, int32_t HAlign, int32_t VAlign)
{
    LoadFormPlacementEx(Form, -1, -1, HAlign, VAlign);
}

void TObSettingsMgr::LoadFormPlacementEx(QWidget* Form, int32_t DefWidth, int32_t DefHeight, int32_t HAlign,
                                         int32_t VAlign)
{
    // Without an installed handler the form keeps its placement and the ini is not opened.
    if (!PlacementHandler().Load) return;
    const TIniFile ini(userIni_);
    PlacementHandler().Load(ini, Form, DefWidth, DefHeight, HAlign, VAlign);
}

void TObSettingsMgr::SaveFormPlacement(QWidget* Form)
{
    if (!PlacementHandler().Save) return;
    TIniFile ini(userIni_);
    PlacementHandler().Save(ini, Form);
}

// --- CT configurations -------------------------------------------------------------------------

TSettingsScope TObSettingsMgr::ComputerScope() const
{
    // Only the computer name is filled in; location, client and user stay empty, so the entry
    // applies to everyone on this machine.
    TSettingsScope scope;
    FillSettingsScope(scope, session_, SCOPE_COMPUTER);
    return scope;
}

bool TObSettingsMgr::GroupExists(const std::string& Name)
{
    if (UseDbScope()) {
        // Firebird answers "found" also for a scope without an entry: an entry holds text (a copy of
        // an empty group holds a line break).
        std::string text;
        return dbSource_->GetSettingOfScope(Name, ComputerScope(), text, GROUP_CTCONFIGURATIONS) && !text.empty();
    }
    // Looks at the local file alone: a configuration that exists only in the shared Config folder
    // gives false.
    return FileExists(GroupFileName(workFolder_, Name));
}

void TObSettingsMgr::EnsureGroupIni(const std::string& Name)
{
    if (UseDbScope()) {
        std::string text;
        // The default scope has all parts empty and so addresses the entry that is not tied to any
        // computer. The found flag is not needed, as only the text decides.
        dbSource_->GetSettingOfScope(Name, TSettingsScope{}, text, GROUP_CTCONFIGURATIONS);
        // GroupExists treats an empty text as no entry, so without the line break a group just
        // created from nothing would be reported as missing.
        if (text.empty()) text = "\r\n";
        dbSource_->SetSettingOfScope(Name, ComputerScope(), text, GROUP_CTCONFIGURATIONS);
        return;
    }
    const std::string file = GroupFileName(workFolder_, Name);
    if (FileExists(file)) return;
    const std::string config = GetConfigFolder();
    // Starts from the shared configuration when there is one, else from an empty file. From then
    // on CreateIniFileClassic picks the local file, and edits no longer reach the shared one.
    if (!config.empty() && FileExists(GroupFileName(config, Name))) {
        CopyFileRetry(GroupFileName(config, Name), file);
    } else {
        WriteFileSafely(file, "");
    }
}

void TObSettingsMgr::DeleteGroup(const std::string& Name)
{
    if (UseDbScope()) {
        // Removes just this computer's entry; the one without a computer stays. File mode is
        // alike: the shared file in Config remains, and CreateIniFileClassic falls back to it.
        dbSource_->DeleteSettingOfScope(Name, GROUP_CTCONFIGURATIONS, ComputerScope());
        return;
    }
    const std::string file = GroupFileName(workFolder_, Name);
    if (FileExists(file)) DeleteFileRetry(file);
}

}  // namespace orbenta
