/*
 * Loads CT driver libraries and forwards the host's calls to them. A library has to pass the build
 * tag, entry point and interface version checks in Load before the wrapper is ready for use; the
 * forwarding methods expect a driver and do not test for one. Exceptions from calls a user starts
 * end in Guarded as an error box and false. Scans let them pass to TCtDrivers, where AskEvery
 * shows them per driver and goes on with the next one.
 */
#include "acquisition/ct/CtDriver.h"

#include <QString>
#include <algorithm>
#include <exception>
#include <filesystem>

#include "acquisition/interfaces/MxExport.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace fs = std::filesystem;

void CtErrorBox(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

namespace {

// A call a user started: its exception becomes an error box and false.
template <class F>
bool Guarded(F Call)
{
    try {
        // Call has to give a bool. A false from the driver and a false after an exception look
        // alike to the caller; only the latter has shown a box here.
        return Call();
    } catch (...) {
        CtErrorBox(ExceptionText(std::current_exception()));
        return false;
    }
}

bool SameCtId(const std::string& A, const std::string& B)
{
    // Compares as QString, so that letters outside ASCII are matched without regard to case as
    // well, which a comparison byte by byte would miss.
    return QString::fromStdString(A).compare(QString::fromStdString(B), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Can be used again on a loaded wrapper, as it unloads first. path_ changes only after that, so a
// warning from Unload still names the old library.
void TCtDriver::Load(const std::string& Path, TObHandle App, IConfigLink* Link)
{
    Unload();
    path_ = Path;
    std::string problem;
    if (!module_.Load(Path, problem))
        throw Exception(Format("Error loading CT driver.\r\n\r\nFile: %s\r\n\r\nError: %s", Path, problem));
    // A library built against other headers would be called through a different layout: it is
    // refused before any of its interfaces is used.
    if (std::string tag; !module_.HasOwnBuildTag(tag))
        throw Exception(Format("CT driver was built against other driver interfaces (build %s; this program %s)."
                               "\r\n\r\nFile: %s",
                               tag, std::string(OB_PLUGIN_BUILD_TAG), Path));
    const auto create = module_.Symbol<TCtCreateDriver>("CreateDriver");
    if (create == nullptr) throw Exception(Format("Missing entry point in dll.\r\n\r\nFile: %s", Path));
    // Stays null when CreateDriver sets nothing, which the test after the call turns into an
    // exception.
    ICtDriver* created = nullptr;
    create(created, App, Link);
    driver_ = IntfPtr<ICtDriver>::Adopt(created);
    if (!driver_) throw Exception(Format("CT driver created no driver.\r\n\r\nFile: %s", Path));
    // The version has to match exactly; a newer one is refused like an older one. It counts in
    // hundredths, so 210 is shown as 2.10.
    const int32_t version = driver_->GetInterfaceVersion();
    if (version != CtInterfaceVersion)
        throw Exception(
            Format("CT link dll has wrong interface version (should be %1.2f, dll has %1.2f).\r\n\r\nFile: %s",
                   CtInterfaceVersion / 100.0, version / 100.0, Path));
}

// The order matters: the driver's code lies in the library, so the reference is released first,
// then DestroyDriver runs, and the library is freed last. Others that hold the driver, such as a
// TCtRecording, must have let go of it before. A second call finds nothing loaded and does
// nothing.
void TCtDriver::Unload()
{
    driver_.reset();
    if (module_.IsLoaded()) {
        if (const auto destroy = module_.Symbol<TCtDestroyDriver>("DestroyDriver")) {
            // The destructor comes through here too, and an exception leaving a destructor would
            // end the program.
            try {
                destroy();
            } catch (...) {
                // The library is freed all the same; nothing it throws crosses.
            }
        } else {
            AppMessageDlg(Format("Missing entry point in dll.\r\n\r\nFile: %s", path_), TMsgDlgType::mtWarning,
                          {TMsgDlgBtn::mbOK}, 0);
        }
        module_.Unload();
    }
}

// For a path ending in "/CtPlugDemo.so" this gives "CtPlugDemo".
std::string TCtDriver::SettingsName() const { return fs::path(path_).stem().string(); }

bool TCtDriver::TakeRecording()
{
    return Guarded([&] { return driver_->TakeRecording(); });
}

bool TCtDriver::TakeRecording(int32_t Param)
{
    return Guarded([&] {
        // A driver without ICtTakeRecording is asked through the plain call, and Param is then
        // dropped.
        if (const auto take = Query<ICtTakeRecording>()) return take->TakeRecording(Param);
        return driver_->TakeRecording();
    });
}

bool TCtDriver::ImportFiles(TObHandle ParentWindow, bool PackNew)
{
    return Guarded([&] {
        // Without ICtImportFiles the answer is false and no box appears.
        const auto import = Query<ICtImportFiles>();
        return import && import->ImportFiles(ParentWindow, PackNew);
    });
}

bool TCtDriver::Configure(TObHandle ParentWindow)
{
    return Guarded([&] { return driver_->Configure(ParentWindow); });
}

bool TCtDriver::Is2DEnabled() const
{
    const auto scanner = Query<ICt2DScanner>();
    return !scanner || scanner->Is2DEnabled();
}

void TCtDriver::ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector)
{
    driver_->ScanRecordings(std::string(PatientKey), Collector);
}

void TCtDriver::Scan2DImages(const std::string& PatientKey, I2DImages* Images)
{
    // A driver without ICt2DScanner adds nothing, and AskEvery does not count that as a failure.
    if (const auto scanner = Query<ICt2DScanner>()) scanner->Scan2DImages(std::string(PatientKey), Images);
}

void TCtDriver::ReloadSettings()
{
    // Before the program has its settings (a window without them in tests) there is nothing to read.
    if (ObSettingsMgr == nullptr) return;
    Guarded([&] {
        // Opened before the reset: when opening fails, the driver has not been touched and the
        // user sees the error box.
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni(SettingsName(), GROUP_CTCONFIGURATIONS);
        driver_->ResetSettingsLoaded();
        driver_->LoadSettings(*ini);
        return true;
    });
}

bool TCtDriver::QuerySettingsScope() const { return ObSettingsMgr != nullptr && ObSettingsMgr->GroupExists(SettingsName()); }

// Needs ObSettingsMgr to be present, as does EndSettingsScope; QuerySettingsScope can be asked
// without it. The reload makes the driver read from the group that has just been ensured.
void TCtDriver::BeginSettingsScope()
{
    ObSettingsMgr->EnsureGroupIni(SettingsName());
    ReloadSettings();
}

// The reload follows the deletion, so that the driver does not go on with values read from the
// deleted group.
void TCtDriver::EndSettingsScope()
{
    ObSettingsMgr->DeleteGroup(SettingsName());
    ReloadSettings();
}

void TCtDrivers::LoadFromFolder(const std::string& Folder, TCtDriverNames& Names, TObHandle App, IConfigLink* Link)
{
    std::vector<std::string> files;
    std::error_code error;
    // With the error code, a missing or unreadable folder yields no entries instead of an
    // exception; Names then stays as it was.
    for (const fs::directory_entry& entry : fs::directory_iterator(Folder, error)) {
        // Something must stand between the prefix and the ending: "CtPlug.so" has 9 characters and
        // is passed over, "CtPlugA.so" has 10 and is taken.
        const std::string name = entry.path().filename().string();
        // Hidden files are skipped as the file manager hides them.
        if (!name.starts_with("CtPlug") || !name.ends_with(".so") || name.size() <= 9) continue;
        std::error_code kindError;
        if (entry.is_regular_file(kindError)) files.push_back(entry.path().string());
    }
    if (files.empty()) return;
    // Name order, so that the drivers keep their places from one start to the next.
    std::sort(files.begin(), files.end());
    // Only Names starts afresh. drivers_ is appended to, so drivers from an earlier call stay in
    // the list.
    Names.clear();
    for (const std::string& file : files) {
        auto driver = std::make_unique<TCtDriver>();
        try {
            driver->Load(file, App, Link);
            // The name is asked for before the driver joins the list, so a driver that throws here
            // is not kept. The pointer put into Names stays valid when the vector grows, because
            // the wrapper itself is on the heap.
            std::string name = driver->GetName();
            drivers_.push_back(std::move(driver));
            Names.emplace_back(std::move(name), drivers_.back().get());
        } catch (...) {
            // The text is taken before reset unloads the library, since the exception may come
            // from the library's own code.
            const std::string message = ExceptionText(std::current_exception());
            driver.reset();
            CtErrorBox("Error loading CT link dll:\r\n\r\n" + message);
        }
    }
}

namespace {

// Failure must hold two %s, first for the driver's name and then for the error. An empty list
// gives true.
template <class F>
bool AskEvery(const std::vector<std::unique_ptr<TCtDriver>>& Drivers, const char* Failure, F Ask)
{
    bool ok = true;
    for (const auto& driver : Drivers) {
        try {
            Ask(*driver);
        } catch (...) {
            const std::string message = ExceptionText(std::current_exception());
            std::string name;
            // A driver in trouble may throw on its name too; the file name then serves, as it
            // needs no call to the driver.
            try {
                name = driver->GetName();
            } catch (...) {
                name = driver->SettingsName();
            }
            CtErrorBox(Format(Failure, name, message));
            ok = false;
        }
    }
    return ok;
}

}  // namespace

bool TCtDrivers::ScanRecordings(const std::string& PatientKey, ICtRecordingCollector* Collector)
{
    return AskEvery(drivers_, "Exception scanning CT recordings from driver %s.\r\n\r\nError: %s",
                    [&](TCtDriver& Driver) { Driver.ScanRecordings(PatientKey, Collector); });
}

bool TCtDrivers::Scan2DImages(const std::string& PatientKey, I2DImages* Images)
{
    return AskEvery(drivers_, "Exception scanning 2D recordings from driver %s.\r\n\r\nError: %s",
                    [&](TCtDriver& Driver) { Driver.Scan2DImages(PatientKey, Images); });
}

TCtDriver* TCtDrivers::FindByCtId(const std::string& CtID) const
{
    for (const auto& driver : drivers_)
        if (SameCtId(driver->GetCtId(), CtID)) return driver.get();
    return nullptr;
}

TCtDriver* TCtDrivers::FindByDriver(const ICtDriver* Driver) const
{
    // Compares addresses only, so no driver is called.
    for (const auto& driver : drivers_)
        if (driver->Driver() == Driver) return driver.get();
    return nullptr;
}

}  // namespace orbenta
