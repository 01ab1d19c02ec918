/*
 * Connects the storage interfaces of the program to one Paradox archive and governs the life of
 * its session. Opening runs in a fixed order: the folder lock when exclusive, the network folder,
 * the private folder, and last the connection instance, which does the work on the tables. Closing
 * takes the instance down first and gives the folders and the lock back after it, also when
 * opening failed halfway. The flag sessionActive_ covers the lock and the folders, connected_ the
 * usable connection.
 */
#include "storage/paradox/ObParadoxConnection.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <system_error>

#include "foundation/base/HvxApp.h"
#include "foundation/util/RecordKeys.h"
#include "foundation/util/SystemFolders.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "storage/paradox/ParadoxSettings.h"
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

// Atomic, so that connections made on different threads still get different numbers and with them
// different private folders.
std::atomic<int> sessionCounter{0};

constexpr const char* kPrivateLockFile = "PDOXUSRS.LCK";
// Far more sessions than one user runs at once; beyond, something else keeps the names taken.
constexpr int kMaxPrivateFolders = 1000;

// The lock file of a private folder, locked for this process; none while another holds it.
TUniqueFd TakePrivateLock(const std::string& Folder)
{
    const std::string file = IncludeTrailingPathDelimiter(Folder) + kPrivateLockFile;
    // The lock belongs to the open descriptor, so the system drops it when the process ends,
    // however it ends; a lock file that can be locked therefore has no living owner. O_NOFOLLOW
    // refuses a link in place of the file, and LOCK_NB returns at once instead of waiting for the
    // holder.
    TUniqueFd fd(::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd.Valid() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return {};
    return fd;
}

}  // namespace

TParadoxPrivateFolder::TParadoxPrivateFolder(const std::string& Base, const std::string& SessionName)
{
    namespace fs = std::filesystem;
    const std::string stem = IncludeTrailingPathDelimiter(Base) + "BdePriv_" + SessionName;
    for (int attempt = 0;; ++attempt) {
        if (attempt > kMaxPrivateFolders) throw Exception(Format("No private folder '%s' is free", stem));
        // The first session tries "BdePriv_Ob3CDb_1", then "BdePriv_Ob3CDb_11", which is also the
        // first choice of session 11. The names may meet because the lock decides, not the name.
        const std::string folder = attempt == 0 ? stem : stem + std::to_string(attempt);
        std::error_code error;
        if (fs::is_directory(folder, error)) {
            if (fs::exists(IncludeTrailingPathDelimiter(folder) + kPrivateLockFile, error)) {
                TUniqueFd held = TakePrivateLock(folder);
                if (!held.Valid()) continue;  // another session's
                // Left behind by a session that ended without closing: its files are stale.
                for (const auto& entry : fs::directory_iterator(folder, error))
                    if (entry.is_regular_file(error) && entry.path().filename() != kPrivateLockFile) fs::remove(entry.path(), error);
                path_ = folder;
                lock_ = std::move(held);
                return;
            }
        } else if (!fs::create_directories(folder, error) && !fs::is_directory(folder)) {
            // create_directories also returns false when the folder is already there, so the
            // second test accepts one that another process made in the meantime.
            throw Exception(Format("Unable to create the private folder '%s': %s", folder, error.message()));
        }
        TUniqueFd held = TakePrivateLock(folder);
        // Another process may have locked the folder between its creation and this point; then the
        // next name is tried.
        if (!held.Valid()) continue;
        path_ = folder;
        lock_ = std::move(held);
        return;
    }
}

TParadoxPrivateFolder::~TParadoxPrivateFolder()
{
    std::error_code error;
    // lock_ is a member and goes after this body, so the folder is still locked while its files
    // are deleted. With the error code a failed deletion raises nothing here.
    std::filesystem::remove_all(path_, error);
}

TObParadoxConnection::TObParadoxConnection(TSettingsObjectDependencies* Dependencies)
    : TDbConnection(Dependencies),
      sessionName_("Ob3CDb_" + std::to_string(++sessionCounter)),
      instance_(std::make_unique<TObParadoxConnectionInstance>(*this, state_))
{
}

TObParadoxConnection::~TObParadoxConnection()
{
    // An exception that left the destructor would end the program, so it stops here.
    try {
        SetActive(false);
    } catch (const std::exception& error) {
        ShowErrorMsg(std::string("Error destroying Ob3DbConnectionData\r\n\r\n") + error.what());
    }
}

void TObParadoxConnection::SettingsChanged()
{
    // Values of another settings class are ignored. The lock and the folders of a running session
    // stay as they are; new values reach them when the connection is closed and opened again.
    if (auto* settings = dynamic_cast<TObParadoxSettings*>(Settings())) {
        state_.DbPath = settings->DbPath;
        netPath_ = settings->NetPath;
        isV4Db_ = settings->IsV4Db;
        state_.Exclusive = settings->Exclusive;
    }
}

void TObParadoxConnection::SetActive(bool Active)
{
    if (Active) {
        if (!connected_) Open();
    } else {
        // Runs without asking connected_, because a session can be active without a connection.
        Close();
    }
}

void TObParadoxConnection::Open()
{
    if (state_.DbPath.empty()) throw Exception("Orbenta Paradox database path not configured");
    if (!sessionActive_) {
        // The lock comes before the network folder, which is the lock's temporary folder in
        // exclusive mode.
        if (state_.Exclusive) folderLock_ = std::make_unique<TParadoxFolderLock>(state_.DbPath);
        netFolder_ = folderLock_ ? folderLock_->TempNetFolder() : !netPath_.empty() ? netPath_ : state_.DbPath;
        try {
            privateFolder_ = std::make_unique<TParadoxPrivateFolder>(privateBase_.empty() ? PrivateRuntimeFolder() : privateBase_, sessionName_);
        } catch (...) {
            // The session does not count as active yet, so the lock is given back here and not
            // through Close.
            folderLock_.reset();
            throw;
        }
        sessionActive_ = true;
    }
    try {
        // Tested inside the try block, so that a missing folder also ends the session just begun.
        if (!DirectoryExists(state_.DbPath)) throw EDBEngineError(kParadoxErrorNotFound, "Invalid path.", state_.DbPath);
        connected_ = true;
        instance_->SetActive(true);
        // No table is checked after opening: the check passes.
    } catch (...) {
        Close();
        throw;
    }
}

void TObParadoxConnection::Close()
{
    connected_ = false;
    // The tables close before the private folder is deleted and the folder lock released.
    instance_->SetActive(false);
    sessionActive_ = false;
    privateFolder_.reset();
    netFolder_.clear();
    folderLock_.reset();
}

std::string TObParadoxConnection::DbInfoFileName() const
{
    return IncludeTrailingPathDelimiter(state_.DbPath) + "DbInfo.ini";
}

std::string TObParadoxConnection::GetDataVersion()
{
    if (!connected_) return {};
    return TMemIniFile(DbInfoFileName()).ReadString("DbProps", "ObDataVersion", "");
}

void TObParadoxConnection::SetDataVersion(const std::string& Version)
{
    if (!connected_) return;
    TMemIniFile ini(DbInfoFileName());
    ini.WriteString("DbProps", "ObDataVersion", Version);
    ini.UpdateFile();
}

void TObParadoxConnection::MoveImageToPatient(int32_t OrgClinicID, const std::string& OrgPatientID, const std::string& ImageID, int32_t,
                                              int32_t NewClinicID, const std::string& NewPatientID, bool Touch, bool Recompute,
                                              std::string& NewImageID, int32_t& NewVNumber)
{
    NewImageID.clear();
    // The target clinic's folder opens beside the source clinic's, which stays this instance's.
    TObParadoxConnectionInstance target(*this, state_);
    // The second instance lives until this method returns or raises, and its destructor closes its
    // tables.
    target.SetActive(true);
    instance_->MoveImageTo(target, OrgClinicID, OrgPatientID, ImageID, NewClinicID, NewPatientID, Touch, Recompute, NewImageID, NewVNumber);
}

void TObParadoxConnection::Replication_UpdatePatient(TDbPatient& Patient, bool Touch)
{
    // Set before the call, since UpdatePatient looks the row up by this ID and raises when there
    // is none. The caller's record keeps the new ID.
    Patient.Data().PatientID = PadIdKey30(Patient.Data().PatientSrcID);
    instance_->UpdatePatient(Patient, 0, Touch);
}

void InstallParadoxBackend(TObjectSettingsFrameClass Frame)
{
    SetDbBackendClasses(dbbParadox, {ObjectClassOf<TObParadoxConnection>, SettingsClassOf<TObParadoxSettings>, Frame});
}

}  // namespace orbenta
