#include "app/core/CentralDb.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <memory>
#include <system_error>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/IniFileStorage.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/system/GlobalData.h"
#include "foundation/system/LockFiles.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/SystemFolders.h"
#include "foundation/util/TextUtils.h"
#include "model/storage_api/DbConnection.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {
namespace {

constexpr int32_t ServerFolderTests = 4;
constexpr int32_t ServerFolderPauseMs = 1000;
constexpr const char* Lines = "\r\n\r\n";

std::string NormalisePath(const std::string& Path)
{
    std::string path = Path;
    for (char& c : path)
        if (c == '\\') c = '/';
    return path;
}

// A configured folder as the program keeps it: a full path. Letter case is kept: folder names on
// this system are case-sensitive.
std::string ExpandFolder(const std::string& Folder)
{
    if (Folder.empty()) return Folder;
    std::error_code ec;
    std::filesystem::path full = std::filesystem::absolute(NormalisePath(Folder), ec);
    return ec ? NormalisePath(Folder) : full.lexically_normal().string();
}

void ForceFolder(const std::string& Folder)
{
    std::error_code ec;
    std::filesystem::create_directories(Folder, ec);
    if (ec || !DirectoryExists(Folder))
        throw Exception(Format("Could not create folder: %s%s%s", Folder, Lines, ec.message()));
}

void Pause(TCentralDbContext& Context, int32_t Milliseconds)
{
    if (Context.Wait)
        Context.Wait(Milliseconds);
    else
        std::this_thread::sleep_for(std::chrono::milliseconds(Milliseconds));
}

// Why a missing server folder is missing: what happens to a test file in it.
std::string DiagnoseServerFolder(const std::string& Folder, const std::string& UserName)
{
    const std::string fileName = IncludeTrailingPathDelimiter(Folder) +
                                 Format("%s_%s.tmp", MakeFileNameSafe(UserName), FormatDateTime("hh_nn_ss", Now()));
    int fd = ::open(fileName.c_str(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        ::close(fd);
        return {};
    }
    if (errno != ENOENT) return Lines + GetLangStr(424) + " " + fileName + Lines + SysErrorMessage(errno);
    fd = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return std::string(Lines) + "Error creating file: " + fileName + Lines + SysErrorMessage(errno);
    ::close(fd);
    ::unlink(fileName.c_str());
    return std::string(Lines) + "Unknown error, because test file could be created: " + fileName;
}

void WaitForServerFolder(TCentralDbContext& Context, const std::string& Folder)
{
    for (int32_t attempt = 1; attempt <= ServerFolderTests; ++attempt) {
        if (DirectoryExists(Folder)) return;
        LogDatabase(Format("Shared folder does not exist. (%d/%d)", attempt, ServerFolderTests), 1);
        Pause(Context, ServerFolderPauseMs);
    }
    if (DirectoryExists(Folder)) return;  // woke up during the last pause
    throw Exception("Database server folder is invalid or does not exist:" + std::string(Lines) + Folder +
                    DiagnoseServerFolder(Folder, Context.UserName));
}

// The folder of a storage configuration key, the global data record's value as default.
std::string ConfiguredFolder(ISettingsStorage& Storage, const char* Section, const char* Key,
                             const std::string& Default)
{
    return ExpandFolder(Storage.ReadString(Section, Key, Default));
}

// The server folder as the configuration names it (not yet normalised; empty when none is
// named): the global data record's, the program ini's, an old Paradox alias, or, when nothing at
// all is configured, the zero set-up folder.
struct TServerFolderChoice {
    std::string Folder;
    bool OldParadox = false;
    bool ZeroSetUp = false;
};

TServerFolderChoice ChooseServerFolder(const TCentralDbContext& Context, const TMemIniFile& ProgramIni)
{
    TServerFolderChoice choice;
    choice.Folder = Context.Gd.ServerFolder;
    if (choice.Folder.empty()) choice.Folder = ProgramIni.ReadString("Dbase", "DbServerFolder", "");
    const bool hasServerKey = ProgramIni.ValueExists("Dbase", "DbServerFolder");
    if (choice.Folder.empty() && !hasServerKey) {
        choice.Folder = ProgramIni.ReadString("Dbase", "DentistDbAlias", "");
        choice.OldParadox = !choice.Folder.empty();
    }
    // Zero set-up: an installation that configures nothing at all runs on its own folder.
    choice.ZeroSetUp = choice.Folder.empty() && !hasServerKey && !Context.DefaultServerFolder.empty();
    if (choice.ZeroSetUp) choice.Folder = Context.DefaultServerFolder;
    return choice;
}

// The storage configuration in a server folder.
std::string StorageIniOf(const std::string& ServerFolder)
{
    return IncludeTrailingPathDelimiter(ServerFolder) + "Config/StorageEngine.ini";
}

std::string DefaultFolder(const std::string& Configured, const std::string& ServerFolder, const char* Name,
                          bool Create)
{
    if (!Configured.empty()) return Configured;
    const std::string folder = IncludeTrailingPathDelimiter(ServerFolder) + Name;
    if (Create && !DirectoryExists(folder)) ForceFolder(folder);
    return folder;
}

}  // namespace

std::string DefaultServerFolder()
{
    return SystemFolderPath(TSystemFolder::UserData) + "/Orbenta/Server";
}

void LoadDbConfiguration(TCentralDbContext& Context)
{
    TGd& gd = Context.Gd;
    TMemIniFile programIni(Context.ProgramIniFileName);

    const TServerFolderChoice choice = ChooseServerFolder(Context, programIni);
    std::string serverFolder = choice.Folder;
    const bool oldParadox = choice.OldParadox;
    const bool zeroSetUp = choice.ZeroSetUp;
    if (zeroSetUp) ForceFolder(serverFolder);
    if (serverFolder.empty()) throw Exception("Database server folder is not configured");
    serverFolder = NormalisePath(serverFolder);

    WaitForServerFolder(Context, serverFolder);

    ForceFolder(IncludeTrailingPathDelimiter(serverFolder) + "Config");
    // It holds the enciphered database password: never open to others, whatever the umask.
    const std::string storageIni = StorageIniOf(serverFolder);
    if (const int error = PrepareSecretFile(storageIni); error != 0)
        throw EFCreateError::ForFile(storageIni, SysErrorMessage(error));
    IntfPtr<ISettingsStorage> storage = MakeIntf<TIniFileStorage>(storageIni, true, true);

    std::string dbType;
    if (oldParadox) {
        dbType = "Ob3DbParadox";
        for (auto [section, key] : {std::pair{"Dbase", "DentistFDbAlias"}, std::pair{"Dbase", "LockDbPath"},
                                    std::pair{"ImplantSettings", "LastFilePath"}})
            storage->WriteString(section, key, programIni.ReadString(section, key, ""));
    } else {
        dbType = storage->ReadString("Dbase", "DentistDbType", "");
        if (dbType.empty() && zeroSetUp) {
            if (Context.PrepareDefaultDatabase) Context.PrepareDefaultDatabase(*storage, serverFolder);
            dbType = DefaultDbType;
            storage->WriteString("Dbase", "DentistDbType", dbType);
        }
    }
    // Raises "Please select a database", "Unknown database type '%s'" or "... could not be
    // created"; an old Paradox configuration ends here, as this program carries no Paradox backend.
    std::unique_ptr<TDbConnection> connection = CreateDbConnection(Context.Factories, dbType, *storage);
    IntfPtr<IO3DbExternalImages> imagesFolderIntf = connection->GetInterface<IO3DbExternalImages>();
    Context.Controller.CheckDbProperties(std::move(connection));

    gd.DbType = dbType;
    const std::string files = ConfiguredFolder(*storage, "Dbase", "DentistFDbAlias", gd.FilesFolder);
    const std::string images = ConfiguredFolder(*storage, "Dbase", "DentistImgPth", gd.ImagesFolder);
    const std::string locks = ConfiguredFolder(*storage, "Dbase", "LockDbPath", gd.LockFolder);
    const std::string implants = ConfiguredFolder(*storage, "ImplantSettings", "LastFilePath", gd.ImplantsFolder);

    LogLink("LoadDBCfg: '" + serverFolder + "'", 1);

    gd.ServerFolder = serverFolder;
    gd.LockFolder = DefaultFolder(locks, serverFolder, "Locks", false);
    gd.FilesFolder = DefaultFolder(files, serverFolder, "Files", true);
    gd.ImagesFolder = DefaultFolder(images, serverFolder, "Images", true);
    gd.ImplantsFolder = DefaultFolder(implants, serverFolder, "Implants", true);

    if (imagesFolderIntf) imagesFolderIntf->SetImagesRoot(gd.ImagesFolder);

    LogLink("LoadDBCfg: success", 1);
    Context.Controller.SetFilesRoot(serverFolder);
    if (Context.SettingsMgr) Context.SettingsMgr->SetDataFolder(serverFolder);
}

std::function<void()> PrepareCentralDbConnection(TCentralDbContext& Context)
{
    try {
        const TMemIniFile programIni(Context.ProgramIniFileName);
        const TServerFolderChoice choice = ChooseServerFolder(Context, programIni);
        if (choice.Folder.empty() || choice.OldParadox) return {};
        const std::string storageIni = StorageIniOf(NormalisePath(choice.Folder));
        if (!FileExists(storageIni)) return {};
        // In memory: what the backend's settings might write stays there.
        IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(new TMemIniFile(storageIni), true);
        const std::string dbType = storage->ReadString("Dbase", "DentistDbType", "");
        if (dbType.empty()) return {};
        return CreateDbConnection(Context.Factories, dbType, *storage)->PrepareActive();
    } catch (const std::exception&) {
        // Not reported here: the steps meet the same failure and report it in their place.
        return {};
    }
}

namespace {

// Checks the data version of the open database and writes this program's version into an
// empty one. A stored version below this program's is refused: labelling an old schema as
// current without upgrading it would let this program write data the old schema cannot hold.
void CheckDataVersion(TObDbController& Controller)
{
    const std::string text = Controller.GetDataVersion();
    if (text.empty()) {
        Controller.SetDataVersion(std::to_string(ObDataVersion));
        return;
    }
    int32_t version = 0;
    if (!TryStrToInt(Trim(text), version))
        throw Exception(Format("Orbenta data version '%s' is not a valid integer", text));
    if (version > ObDataVersion)
        ShowWarningMsg(Format("Please upgrade Orbenta, because data version in database is newer (DB: %d, Orbenta: %d))",
                              version, ObDataVersion));
    else if (version < ObDataVersion)
        throw Exception(Format("Orbenta data version in database is older (DB: %d, Orbenta: %d): please upgrade "
                               "the database first",
                               version, ObDataVersion));
}

void CheckFolder(const std::string& Folder, const char* Message)
{
    if (!Folder.empty() && !DirectoryExists(Folder)) throw Exception(Message + std::string(Lines) + Folder);
}

// The settings rows of a confirmed settings dialog, in one transaction of the open database.
class TDbSettingsTransaction : public ISettingsDbTransaction {
public:
    TDbSettingsTransaction(TDbConnection& Connection, const std::string& Name) : level_(Connection, Name) {}
    void Commit() override { level_.Commit(); }

private:
    TDbTransactionLevel level_;
};

TSettingsDbTransactionStarter SettingsTransactionsOf(TObDbController& Controller)
{
    return [&Controller](const std::string& Name) -> std::unique_ptr<ISettingsDbTransaction> {
        TDbConnection* connection = Controller.Connection();
        if (connection == nullptr || !connection->SupportsTransactions()) return nullptr;
        return std::make_unique<TDbSettingsTransaction>(*connection, Name);
    };
}

}  // namespace

void ConnectDatabase(TCentralDbContext& Context)
{
    TObDbController& controller = Context.Controller;
    TGd& gd = Context.Gd;
    const std::string description = controller.GetDescription();
    CoreSetStatusText(Format(GetLangStr(769), description));
    try {
        controller.SetConnected(true);
        CheckDataVersion(controller);
        CheckFolder(gd.FilesFolder, "File-database directory is invalid:");
        CheckFolder(gd.ImplantsFolder, "Implant directory is invalid:");
        if (!gd.LockFolder.empty()) SetLockFolder(gd.LockFolder);
        if (Context.SettingsMgr) {
            if (IntfPtr<IO3DbSettingsConnection> source = controller.GetInterface<IO3DbSettingsConnection>())
                Context.SettingsMgr->SetDbSettingsSource(source, SettingsTransactionsOf(controller));
        }
        // The hint told what the program waited for; once open there is nothing to wait for.
        CoreClearStatusText();
    } catch (const std::exception& e) {
        CoreClearStatusText();
        try {
            controller.SetActive(false);
        } catch (const std::exception& closeError) {
            LogDatabase(std::string("Closing the database failed: ") + closeError.what(), 2);
        }
        throw Exception("Error connecting to the database:" + std::string(Lines) + e.what() + Lines +
                        "Database: " + description + "\r\n" + "Server folder: " + gd.ServerFolder);
    }
}

namespace {

bool RunStep(const char* Name, const std::function<void()>& Step)
{
    IntfPtr<IInterface> hourGlass = AutoHourGlass();
    try {
        Step();
        return true;
    } catch (const std::exception& e) {
        LogLink(std::string(Name) + ": failure", 1);
        ShowErrorMsg(e.what());
        return false;
    }
}

}  // namespace

bool LoadDBCfg(TCentralDbContext& Context)
{
    return RunStep("LoadDBCfg", [&] { LoadDbConfiguration(Context); });
}

bool ConnectCentralDB(TCentralDbContext& Context)
{
    return RunStep("ConnectCentralDB", [&] { ConnectDatabase(Context); });
}

}  // namespace orbenta
