/*
 * Runs the actions of the CT page for one open patient and keeps the lists of recordings and 2D
 * images behind them. OpenPatient sets the patient folder and fills both lists by a scan; the
 * actions that change recordings then go to a driver and end in a new scan, or, after a single
 * import, in RecordingAdded. Actions that let a driver work on the open patient check for a
 * patient first and keep a HoldPatient token until they return. Some failures end in a message box
 * and others reach the caller as exceptions, so each entry point has its own contract.
 */
#include "acquisition/ct/CtViewMgrBase.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <exception>
#include <filesystem>

#include "acquisition/ct/RootFolders.h"
#include "exchange/import/SelectFolderDialog.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/TextUtils.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr const char* CtLinkSection = "CTLink";

// Empty for a recording without a driver, so that error texts and holds can be built without a
// check at the caller.
std::string DriverName(ICtRecording& Recording)
{
    const IntfPtr<ICtDriver> driver = DriverOf(Recording);
    return driver ? driver->GetName() : std::string();
}

// Opens the settings anew on each call; whoever writes must call UpdateFile on the same object
// before it goes out of scope.
std::unique_ptr<TCustomIniFile> OpenFolderSettings() { return ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS); }

// The desktop's file manager, never a command line of ours; a platform without desktop services
// (no session, offscreen) still has xdg-open, given the folder as one argument.
void ShowFolder(const std::string& Folder)
{
    const QUrl folder = QUrl::fromLocalFile(QString::fromStdString(Folder));
    if (!QDesktopServices::openUrl(folder)) QProcess::startDetached("xdg-open", {folder.toString(QUrl::FullyEncoded)});
}

// The dialog's choice, kept inside the root folder; false when cancelled or nothing was chosen.
bool ChooseInRootFolder(TObFileDialog& Dialog, const std::string& Title, const std::string& RootFolder,
                        const std::string& StartFolder, std::string& Chosen)
{
    Dialog.SetTitle(Title);
    Dialog.SetRootFolder(RootFolder);
    Dialog.SetInitialDir(StartFolder);
    if (!Dialog.Execute(nullptr)) return false;
    Chosen = Dialog.GetFileName();
    return !Chosen.empty();
}

// The file the user picks for a host import.
bool ChooseImportFile(const std::string& RootFolder, const std::string& StartFolder, std::string& File)
{
    const auto dialog = TObFileDialog::Create(false);
    dialog->SetFilter("CT files (*.*)|*.*");
    dialog->SetDialogFileName("*.*");
    return ChooseInRootFolder(*dialog, "Import CT recording", RootFolder, StartFolder, File);
}

// The folder the user picks for an export, over the main window.
bool ChooseExportFolder(const std::string& RootFolder, const std::string& StartFolder, std::string& Folder)
{
    TObSelectFolderDialog dialog;
    dialog.Folder = StartFolder;
    dialog.Title = GetLangStr(2057);
    dialog.Options = SelectFolderClassic | SelectFolderShowPath;
    dialog.SetFolder(RootFolder);
    if (!dialog.Execute() || dialog.Folder.empty()) return false;
    Folder = dialog.Folder;
    return true;
}

}  // namespace

// Works in two steps: separators are replaced first, then the names that still mean a directory
// are refused. "a/b\c" becomes "a_b_c" and "../x" becomes ".._x", both plain names, while ".." has
// nothing to replace and gives an empty result.
std::string CtExportTarget(const std::string& Folder, const std::string& FolderName)
{
    // The driver names the folder; it must stay one name inside the folder the user chose.
    std::string name = FolderName;
    // The NUL is replaced too, since file system calls would end the path there and reach another
    // target than the one checked.
    for (char& c : name)
        if (c == '/' || c == '\\' || c == '\0') c = '_';
    if (name.empty() || name == "." || name == "..") return {};
    return IncludeTrailingPathDelimiter(Folder) + name;
}

TCtViewMgrBase::TCtViewMgrBase() : images_(MakeIntf<T2DImages>()) {}

// drivers_ is declared after both lists and is therefore destroyed before them; without the
// explicit clearing here the lists would outlive it.
TCtViewMgrBase::~TCtViewMgrBase()
{
    // Recordings hold their drivers: they go before the libraries are freed.
    recordings_.Clear();
    images_->Clear();
}

// The patient counts as selected before the scan starts, so false means that a driver failed, not
// that no patient is open.
bool TCtViewMgrBase::OpenPatient(const std::string& Folder)
{
    ClearPatient();
    patientFolder_ = IncludeTrailingPathDelimiter(Folder);
    patientSelected_ = true;
    return ScanRecordings();
}

// patientFolder_ keeps its last value, so PatientFolder() has a meaning only while
// IsPatientSelected() is true.
void TCtViewMgrBase::ClearPatient()
{
    if (!patientSelected_) return;
    recordings_.Clear();
    images_->Clear();
    patientSelected_ = false;
}

void TCtViewMgrBase::CheckPatientSelected() const
{
    if (!patientSelected_) throw Exception("CtView: no patient selected.");
}

// Each scan rebuilds the lists, so recording objects fetched earlier are no longer the listed
// ones; find them again with FindRecording by driver and folder name. If the 2D scan fails, the
// recordings stay empty.
bool TCtViewMgrBase::ScanRecordings()
{
    recordings_.Clear();
    images_->Clear();
    if (!drivers_.Scan2DImages(patientFolder_, images_.get())) return false;
    return drivers_.ScanRecordings(patientFolder_, &recordings_);
}

IntfPtr<ICtRecording> TCtViewMgrBase::GetRecording(int32_t Index)
{
    IntfPtr<ICtRecording> recording;
    recordings_.GetRecording(Index, recording);
    return recording;
}

// Compares the driver by address and returns the first match. A null Driver matches recordings
// that have no driver.
IntfPtr<ICtRecording> TCtViewMgrBase::FindRecording(const ICtDriver* Driver, const std::string& Id) const
{
    for (const IntfPtr<ICtRecording>& recording : recordings_.Items())
        if (DriverOf(*recording).get() == Driver && recording->GetFolderName() == Id) return recording;
    return {};
}

// Asks the window about each image at the time of the call, so the result can change without a new
// scan: of 5 images found with 3 already imported, 2 are counted. An entry that yields no image
// object counts as well.
int32_t TCtViewMgrBase::Get2DImageCount()
{
    int32_t count = 0;
    for (int32_t i = 0; i < images_->GetCount(); ++i) {
        IntfPtr<I2DImage> image;
        images_->GetImage(i, image);
        if (!image || !Is2DImageImported(image->GetIdentifier())) ++count;
    }
    return count;
}

// A missing patient raises to the caller because the check stands outside the try; whatever the
// driver throws ends in the error box. The hold lasts until that box is closed.
void TCtViewMgrBase::OpenRecording(ICtRecording& Recording)
{
    CheckPatientSelected();
    // A viewer the driver waits for may hand snapshots over when it ends.
    const std::shared_ptr<void> hold = HoldPatient(DriverName(Recording));
    try {
        Recording.Open();
    } catch (...) {
        CtErrorBox(Format("Exception opening CT recording from driver %s.\r\n\r\nError: %s", DriverName(Recording),
                          ExceptionText(std::current_exception())));
    }
}

void TCtViewMgrBase::OpenRecordingWithImport(ICtRecording& Recording)
{
    CheckPatientSelected();
    const std::shared_ptr<void> hold = HoldPatient(DriverName(Recording));
    try {
        const auto open = Supports<ICtOpenWithImport>(static_cast<IInterface*>(DriverOf(Recording).get()));
        // Thrown inside the try on purpose of control flow: it reaches the user through the same
        // box as a failure of the driver itself.
        if (!open) throw Exception("Open with import not supported");
        open->OpenWithImport(&Recording);
    } catch (...) {
        CtErrorBox(Format("Exception opening CT recording from driver %s.\r\n\r\nError: %s", DriverName(Recording),
                          ExceptionText(std::current_exception())));
    }
}

// Recording must not be null, as it is used before any question is asked. Cancel is the default
// button of both questions.
void TCtViewMgrBase::DeleteRecording(IntfPtr<ICtRecording>& Recording)
{
    CheckPatientSelected();
    const std::string what = Recording->GetDescription() + " " + FormatDateTime("c", Recording->GetDateTime());
    const TMsgDlgButtons okCancel{TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel};
    if (AppMessageDlgEx(Format(GetLangStr(1941), what), TMsgDlgType::mtConfirmation, okCancel, 0, TMsgDlgBtn::mbCancel) !=
        mrOk)
        return;
    if (AppMessageDlgEx("Are you absolutely sure?", TMsgDlgType::mtConfirmation, okCancel, 0, TMsgDlgBtn::mbCancel) != mrOk)
        return;
    // The driver's data goes first: if Delete throws, the recording is still listed and the caller
    // still has its reference.
    Recording->Delete();
    recordings_.Remove(Recording.get());
    Recording.reset();
    ScanRecordings();
}

// An unknown CtID is reported in a box and gives false; a missing patient or a failing driver
// raises from the overload called here.
bool TCtViewMgrBase::ImportRecording(const std::string& CtID, const std::string& Source, bool DeleteSource)
{
    LogDevice(Format("TCtViewMgr.ImportRecording(CtID=%s,%s)", CtID, Source), 1);
    if (TCtDriver* driver = drivers_.FindByCtId(CtID)) return ImportRecording(*driver, Source, DeleteSource);
    CtErrorBox(Format("Error importing CT recording: unknown CTID '%s'", CtID));
    return false;
}

// Turns the exceptions of ImportRecording, a missing patient included, into a message and false,
// so the calling module sees only the result.
bool TCtViewMgrBase::ImportCtRecording(const std::string& CtID, const std::string& Folder)
{
    try {
        return ImportRecording(CtID, Folder, false);
    } catch (...) {
        ShowErrorMsg(ExceptionText(std::current_exception()));
        return false;
    }
}

// The recording object is listed before the import, because Import is a method of that object. It
// must leave the list again on both ways of failing, a false result and an exception, or an entry
// without imported data would remain.
bool TCtViewMgrBase::ImportRecording(TCtDriver& Driver, const std::string& Source, bool DeleteSource)
{
    LogDevice(Format("TCtViewMgr.ImportRecording(CtPlug.GetCtId=%s,%s)", Driver.GetCtId(), Source), 1);
    CheckPatientSelected();
    const std::shared_ptr<void> hold = HoldPatient(Driver.GetName());
    IntfPtr<ICtRecording> recording;
    recordings_.Add(Driver.Driver(), patientFolder_, recording);
    bool imported = false;
    try {
        imported = recording->Import(Source, DeleteSource, GetPackNewRecordings());
    } catch (...) {
        recordings_.Remove(recording.get());
        throw;
    }
    // No scan follows, so the object handed to the window is the very one in the list.
    if (imported)
        RecordingAdded(recording);
    else
        recordings_.Remove(recording.get());
    return imported;
}

// The chosen folder is stored before the export runs, so it is offered again next time even if the
// export fails.
void TCtViewMgrBase::ExportSelected(ICtRecording* Recording)
{
    CheckPatientSelected();
    if (Recording == nullptr) return;
    const std::string desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
    const std::string start = OpenFolderSettings()->ReadString(CtLinkSection, "CtLastExportPath", desktop);
    std::string folder;
    if (!ChooseExportFolder(ReadRootFolder("exportct"), start, folder)) return;
    {
        const auto folders = OpenFolderSettings();
        folders->WriteString(CtLinkSection, "CtLastExportPath", folder);
        folders->UpdateFile();
    }
    ExportRecording(*Recording, folder);
}

// Without a selected driver it returns quietly, before the patient check can raise. A driver with
// both capabilities takes the CtCanImport branch; one with neither does nothing.
void TCtViewMgrBase::ImportFromFolder()
{
    TCtDriver* driver = GetSelectedCtDriver();
    if (driver == nullptr) return;
    CheckPatientSelected();
    // The file the user picks is for the patient open now.
    const std::shared_ptr<void> hold = HoldPatient(driver->GetName());
    const uint32_t capabilities = driver->GetCapabilities();
    if (capabilities & CtCanImport) {
        const std::string start = OpenFolderSettings()->ReadString(CtLinkSection, "LastImportPath", "");
        std::string file;
        if (!ChooseImportFile(ReadRootFolder("importct"), start, file) || !FileExists(file)) return;
        {
            const auto folders = OpenFolderSettings();
            // Only the folder is remembered: "/data/in/scan.dcm" is stored as "/data/in/".
            folders->WriteString(CtLinkSection, "LastImportPath", ExtractFilePath(file));
            folders->UpdateFile();
        }
        const bool deleteBefore = OpenFolderSettings()->ReadBool(CtLinkSection, "LastImportDelete", true);
        const TModalResult answer = AppMessageDlgEx("Delete CT files after importing?", TMsgDlgType::mtConfirmation,
                                                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel}, 0,
                                                    deleteBefore ? TMsgDlgBtn::mbYes : TMsgDlgBtn::mbNo);
        // Cancel, or closing the box, ends the import before the stored answer is changed.
        if (answer != mrYes && answer != mrNo) return;
        {
            const auto folders = OpenFolderSettings();
            folders->WriteBool(CtLinkSection, "LastImportDelete", answer == mrYes);
            folders->UpdateFile();
        }
        // ImportRecording takes a hold of its own while the one above is still alive, so
        // HoldPatient must allow nested holds.
        ImportRecording(*driver, file, answer == mrYes);
    } else if (capabilities & CtCanImportFiles) {
        // The driver imports by itself and hands back no recording object, so only a scan can
        // bring the new recordings into the list.
        if (driver->ImportFiles(GetParentWindow(), GetPackNewRecordings())) ScanRecordings();
    }
}

// Here the patient check comes first: without a patient it raises even when no driver is selected.
bool TCtViewMgrBase::TakeRecordingWithSelectedDriver()
{
    CheckPatientSelected();
    TCtDriver* driver = GetSelectedCtDriver();
    return driver != nullptr && TakeRecording(*driver);
}

// Scans whatever the driver answers, so the list matches what is on disk even after false; an
// exception from the driver skips the scan.
bool TCtViewMgrBase::TakeRecording(TCtDriver& Driver)
{
    LogDevice(Format("TCtViewMgrBase.TakeRecording(CtPlug.GetCtId=%s)", Driver.GetCtId()), 1);
    CheckPatientSelected();
    const std::shared_ptr<void> hold = HoldPatient(Driver.GetName());
    const bool taken = Driver.TakeRecording();
    ScanRecordings();
    return taken;
}

// The ID is looked up before the patient check, so an unknown one gives a box and false even with
// no patient open.
bool TCtViewMgrBase::TakeRecording(const std::string& CtID, int32_t Param)
{
    LogDevice(Format("TCtViewMgrBase.TakeRecording(CtID=%s)", CtID), 1);
    TCtDriver* driver = drivers_.FindByCtId(CtID);
    if (driver == nullptr) {
        CtErrorBox(Format("Error taking CT recording: unknown CTID '%s'", CtID));
        return false;
    }
    LogDevice(Format("TCtViewMgrBase.TakeRecording(CtPlug.GetCtId=%s)", driver->GetCtId()), 1);
    CheckPatientSelected();
    const std::shared_ptr<void> hold = HoldPatient(driver->GetName());
    const bool taken = driver->TakeRecording(Param);
    ScanRecordings();
    return taken;
}

void TCtViewMgrBase::ShowInExplorer(ICtRecording& Recording)
{
    CheckPatientSelected();
    std::string folder = Recording.GetFolder();
    // A packed recording is a file: its folder is shown.
    if (!DirectoryExists(folder)) folder = fs::path(folder).parent_path().string();
    ShowFolder(folder);
}

bool TCtViewMgrBase::IsCtIDKnown(const std::string& CtID) const { return drivers_.FindByCtId(CtID) != nullptr; }

// The stored settings are loaded into the driver before its dialog opens. When the dialog is
// cancelled nothing is saved or scanned.
bool TCtViewMgrBase::Configure(TObHandle ParentWindow)
{
    TCtDriver* driver = GetSelectedCtDriver();
    if (driver == nullptr) return false;
    {
        const auto ini = ObSettingsMgr->OpenDbIni(driver->SettingsName(), GROUP_CTCONFIGURATIONS);
        driver->Driver()->LoadSettings(*ini);
    }
    LogDevice("TCtViewMgrBase.Configure", 1);
    if (!driver->Configure(ParentWindow)) return false;
    {
        // Opened a second time for writing; the object used for loading is already gone, so none
        // stays open while the dialog is shown.
        const auto ini = ObSettingsMgr->OpenDbIni(driver->SettingsName(), GROUP_CTCONFIGURATIONS);
        driver->Driver()->SaveSettings(*ini);
        ini->UpdateFile();
    }
    ScanRecordings();
    return true;
}

// The caller must hold its own reference to Recording, because the scan at the end empties the
// list that may hold the other one. The scan also runs when the driver answers false.
bool TCtViewMgrBase::MoveRecordingToPatient(ICtRecording& Recording, const TCtMoveTarget& Target)
{
    const IntfPtr<ICtDriver> driver = DriverOf(Recording);
    if (!driver) {
        ShowWarningMsg("The CT recording is not linked to a CT driver");
        return false;
    }
    const auto mover = Supports<ICtMoveRecording>(static_cast<IInterface*>(driver.get()));
    if (!mover) {
        ShowWarningMsg("The CT driver does not support moving CT recordings to another patient");
        return false;
    }
    bool moved = false;
    {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        moved = mover->MoveRecording(&Recording, Target.ClinicID, Target.Folder, Target.PatientFolderName, Target.LastName,
                                     Target.FirstName, Target.BirthDate, NewGuidStr(false, false));
    }
    ScanRecordings();
    return moved;
}

// Everything that can refuse the export is checked before anything in an existing target is
// deleted.
bool TCtViewMgrBase::ExportRecording(ICtRecording& Recording, const std::string& Folder)
{
    const IntfPtr<ICtDriver> driver = DriverOf(Recording);
    if (!driver) {
        ShowErrorMsg("The CT recording is not linked to a CT driver");
        return false;
    }
    const auto exporter = Supports<ICtExportRecording>(static_cast<IInterface*>(driver.get()));
    if (!exporter) {
        ShowErrorMsg("The CT driver does not support exporting CT recordings");
        return false;
    }
    const std::string target = CtExportTarget(Folder, Recording.GetFolderName());
    if (target.empty()) {
        ShowErrorMsg(Format("The CT recording cannot be exported: its folder name '%s' is not a folder name.",
                            Recording.GetFolderName()));
        return false;
    }
    std::error_code error;
    // symlink_status looks at the entry itself and does not follow a link, so a link to a folder,
    // or one that leads nowhere, is refused below.
    const fs::file_status status = fs::symlink_status(target, error);
    if (fs::exists(status)) {
        // Only a real folder is emptied: a link could lead the deletion out of the chosen folder.
        if (!fs::is_directory(status)) {
            ShowErrorMsg(Format("The CT recording cannot be exported: %s is not a folder.", target));
            return false;
        }
        if (AppMessageDlgEx(GetLangStr(2063), TMsgDlgType::mtWarning, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0,
                            TMsgDlgBtn::mbNo) != mrYes)
            return false;
        // From here the earlier contents are gone, whatever the export answers.
        DeleteDirContents(target, false);
    }
    bool exported = false;
    {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        exported = exporter->ExportRecording(&Recording, target);
    }
    // The folder is shown after a false answer too, but not after an exception.
    ShowFolder(target);
    return exported;
}

// Despite its name it unloads nothing: each driver reloads its settings, and the driver list,
// recordings and images stay as they are.
void TCtViewMgrBase::ReleaseDrivers()
{
    for (int32_t i = 0; i < drivers_.Count(); ++i) drivers_[i].ReloadSettings();
}

}  // namespace orbenta
