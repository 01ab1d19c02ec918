// The main window's image import: the import command and a command line's image file open the
// import dialog for the open patient; the dialog reads, stores and logs through the window.
#include <QApplication>

#include <filesystem>
#include <memory>
#include <string>

#include "acquisition/ct/RootFolders.h"
#include "app/core/SaveLastImage.h"
#include "app/core/StartupGlobals.h"
#include "app/images/ImageFileImport.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/InputDateTime.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "app/mainwindow/StatusPages.h"
#include "exchange/import/ImportForm.h"
#include "exchange/import/ImportFormHost.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ProgramSettings.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// Lives on the stack of RunImportForm for the time of one dialog. It holds references to the
// window and the core and owns neither.
class TImportFormWindowHost final : public IImportFormHost {
public:
    TImportFormWindowHost(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core) {}

    std::string ImportRootFolder() override { return ReadRootFolder("imageimport"); }
    bool IsFunctionAllowed(int32_t Function, bool Silent) override
    {
        return core_.IsFunctionAllowed(Function, Silent ? 1 : 0);
    }
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override
    {
        // The import dialog runs modally, so the active modal widget becomes the parent and the
        // prompt opens above it. The namespace qualifier is needed: without it the name would find
        // this member function.
        return orbenta::InputDateTime(QApplication::activeModalWidget(), Caption, Value);
    }
    HGLOBAL LoadImageFile(const std::string& Path, bool AsDib, TDateTime& Date, int32_t& Kind) override
    {
        std::string extension;
        // A failed detection does not stop the import: extension stays empty and the load below
        // still goes ahead with the path.
        try {
            // The content decides the type; the name only when the content does not tell.
            extension = DetectImageFileType(Path);
        } catch (const std::exception&) {
        }
        return orbenta::LoadImageFile(Path, extension, 0, true, AsDib, Date, Kind);
    }
    void KeepLastImage(HGLOBAL Block, int32_t Kind, TDateTime Date) override
    {
        if (ObSaveLastImage) ObSaveLastImage->SaveImageOfKind(Block, Kind, Date);
    }
    bool InsertPhoto(HGLOBAL& Block, int32_t Kind, TDateTime Date, const std::string& ToothPositions,
                     const std::string& Notes, const std::string& SourceName) override
    {
        // Tooth positions arrive in the user's numbering and are converted to FDI before storing.
        // Without program settings, mode 0 is assumed.
        const int32_t numbering = GdSettings ? GdSettings->DefToothNumberMode : 0;
        return InsertPhotoFromDib(window_.ImageHost(), Block, Kind, PocketIndexNotComputed, Date,
                                  external2fdi(ToothPositions, numbering), Notes, SourceName);
    }
    void LogFileImport(const std::string& FileName) override
    {
        // Read without a check because RunImportForm opens the dialog only when a patient is open.
        const TPatientData& patient = window_.CurrentPatient();
        orbenta::LogFileImport(window_.CurrentClinic().ClinicID, {patient.PatientID, patient.PatientSrcID}, FileName);
    }
    bool CopyToFileDatabase(const std::string& Source) override
    {
        // An empty text means storing is allowed. Asked first, so a refusal leaves no new folder
        // behind.
        if (const std::string refusal = window_.HeldPatientStoreRefusal(); !refusal.empty()) {
            ShowError(refusal);
            return false;
        }
        TStatusPages* pages = window_.StatusPages();
        const std::string folder = pages != nullptr ? pages->PatientFolder() : std::string();
        std::error_code error;
        if (!folder.empty()) std::filesystem::create_directories(folder, error);
        // This test decides, not the result of create_directories, which also reports false when
        // the folder was already there. The error_code overloads turn file system errors into the
        // message below instead of an exception.
        if (folder.empty() || !std::filesystem::is_directory(folder, error)) {
            ShowError(GetLangStr(967) + "\r\n\r\n" + folder);
            return false;
        }
        std::string target;
        std::string reason;
        // CopyFileToFolder fills target and reason, which the error text uses; the reason is
        // appended when there is one.
        if (CopyFileToFolder(Source, folder, target, reason) != TCopyResult::Copied) {
            ShowError(Format(GetLangStr(968), "\r\n", Source.c_str(), "\r\n", target.c_str()) +
                      (reason.empty() ? std::string() : "\r\n\r\n" + reason));
            return false;
        }
        // pages cannot be null here: without it the folder is empty and the function has already
        // returned.
        pages->FilePage().ListFiles();
        pages->FilesChanged();
        return true;
    }

private:
    static void ShowError(const std::string& Text)
    {
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }

    TObWindow& window_;
    TObAppCoreLinked& core_;
};

}  // namespace

bool TObWindow::IsImportFormShowing() const { return importForm_ != nullptr; }

// Does nothing when the dialog is already showing or no patient is open. A FileName without a
// Folder is ignored.
void TObWindow::RunImportForm(const std::string& Folder, const std::string& FileName)
{
    if (importForm_ != nullptr || !IsPatientOpen()) return;
    // Declared before the form, so it is destroyed after it and the form's reference stays valid
    // to the end.
    TImportFormWindowHost host(*this, core_);
    TImportForm form(host, this);
    HoldOpenPatient(form, "Image import");
    // Set before exec, whose event loop can deliver another import command while the dialog is
    // open; the check at the top then turns it away.
    importForm_ = &form;
    if (!Folder.empty()) {
        // A folder such as "D:\scans\" becomes "D:\scans". The file name then serves as the mask,
        // narrowing the list to that file.
        const std::string folder = ExcludeTrailingPathDelimiter(Folder);
        form.SetCurrentFolder(folder, folder);
        form.SetFileMask(FileName);
    }
    form.exec();
    // Cleared before form goes out of scope, so the member never points to a destroyed dialog and
    // the next import can start.
    importForm_ = nullptr;
}

}  // namespace orbenta
