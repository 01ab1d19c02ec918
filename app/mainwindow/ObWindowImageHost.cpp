/*
 * Forwards the requests of the image storing code to the main window and its parts: storage,
 * settings, patient, thumbnail list, status pages and compare page. The one member is the
 * reference to the window, so what is open or present is looked up anew at the time of a call.
 * Missing settings are replaced by defaults and calls to absent status pages do nothing, while
 * Storage() throws. Bitmaps to be shown end in ShowInImageArea, which takes over their handle.
 * CloseImageInViewers and ReloadThumbnails detach the viewers from photo records before list rows
 * or records are dropped.
 */
#include "app/mainwindow/ObWindowImageHost.h"

#include <filesystem>

#include "acquisition/ct/RootFolders.h"
#include "app/core/StartupGlobals.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ObWindowCloudAnalysis.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowInference.h"
#include "app/mainwindow/StatusPages.h"
#include "foundation/settings/ProgramSettings.h"
#include "viewer/status/O3ToothSelect.h"
#include "viewer/status/StatusView.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/ObDbController.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

class TObWindowImageHost : public IImageStoreHost {
public:
    explicit TObWindowImageHost(TObWindow& Window) : window_(Window) {}

    // Returns a reference, so a closed database cannot be reported as null; the exception ends the
    // caller's operation instead. The controller is fetched again per call because it can come and
    // go with the database.
    TDbConnection& Storage() override
    {
        TObDbController* controller = window_.Controller();
        if (controller == nullptr) throw Exception("The database is not open");
        return *controller;
    }
    int32_t CurrentClinicID() override { return window_.CurrentClinic().ClinicID; }
    // Null stands for no open patient. SavePatientRecord and ReloadThumbnails go to the window's
    // patient without this test, so a patient has to be open before they are called.
    TPatientData* CurrentPatient() override { return window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr; }
    std::string StoreRefusal() override { return window_.HeldPatientStoreRefusal(); }
    const TProgramSettings& Settings() override
    {
        // Static because a reference is returned: the defaults must outlive the call. They serve
        // while GdSettings is null; once it is set, the next call returns the real settings, so a
        // caller should not hold on to an earlier reference.
        static const TProgramSettings defaults;
        return GdSettings ? *GdSettings : defaults;
    }
    const TSharedImageSettings& ImageSettings() override
    {
        static const TSharedImageSettings defaults;
        return GdGlobal ? *GdGlobal : defaults;
    }
    // No sound output exists yet: a file that is not there is still reported.
    void PlaySoundFile(const std::string& FileName) override
    {
        std::error_code ec;
        // An empty name means no sound is configured and passes silently, as does a file that
        // exists. The error_code overload keeps a failing lookup, such as an unreachable drive,
        // from throwing; it then counts as not found and the message appears.
        if (FileName.empty() || std::filesystem::is_regular_file(FileName, ec)) return;
        AppMessageDlg(GetLangStr(424) + ":\r\n" + FileName, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    // Returns nullopt when the dialog is not confirmed. The filter index is read back after
    // Execute, since the user may have picked another file type than the one passed in.
    std::optional<TImportFileChoice> SelectOpenFile(const std::string& Title, const std::string& Filter,
                                                    int32_t FilterIndex, const std::string& RootFolder,
                                                    const std::string& InitialFolder) override
    {
        const std::unique_ptr<TObFileDialog> dialog = TObFileDialog::Create(false);
        dialog->SetTitle(Title);
        dialog->SetFilter(Filter);
        dialog->SetFilterIndex(FilterIndex);
        dialog->SetRootFolder(RootFolder);
        dialog->SetInitialDir(InitialFolder);
        // Assigned, not combined with the earlier value, so FileMustExist is the whole option set.
        dialog->Options = static_cast<uint8_t>(TObFileDialogOption::FileMustExist);
        if (!dialog->Execute(nullptr)) return std::nullopt;
        return TImportFileChoice{dialog->GetFileName(), dialog->GetFilterIndex()};
    }
    void RepaintMainWindow() override { window_.update(); }
    std::string ReadFoldersSetting(const std::string& Section, const std::string& Name,
                                   const std::string& Default) override
    {
        if (ObSettingsMgr == nullptr) return Default;
        // The ini object is a temporary that lives until the end of this statement, long enough
        // for the value to be read into the returned string.
        return ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS)->ReadString(Section, Name, Default);
    }
    void WriteFoldersSetting(const std::string& Section, const std::string& Name, const std::string& Value) override
    {
        // Without a settings manager the value is dropped silently, matching ReadFoldersSetting,
        // which then answers with the default.
        if (ObSettingsMgr == nullptr) return;
        const std::unique_ptr<TCustomIniFile> folders = ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS);
        folders->WriteString(Section, Name, Value);
        // The ini object is destroyed on return, so the written value has to be flushed before
        // that.
        folders->UpdateFile();
    }
    std::string ConfiguredRootFolder(const std::string& Name) override
    {
        return ObSettingsMgr != nullptr ? ReadRootFolder(Name) : std::string();
    }
    void ClearStatusText() override { window_.StatusBarManager().SetStatusText(""); }

    bool IsStatusViewShown() override { return StatusViewPage() != 0; }
    int32_t StatusViewPage() override
    {
        const int32_t mode = window_.StatusPages() ? window_.StatusPages()->StatusViewMode() : 0;
        // Modes outside 1 to 5 are reported as 0, which IsStatusViewShown takes as not shown: mode
        // 3 gives page 3, mode 6 gives 0.
        return mode >= 1 && mode <= 5 ? mode : 0;
    }
    void SelectStatusView(int32_t Page) override
    {
        if (window_.StatusPages()) window_.StatusPages()->StatusView().SelectStatusView(Page, true, true, true, false, false);
    }
    void ShowPhotoInStatusView(TPhotoData& Photo) override
    {
        if (window_.StatusPages()) window_.StatusPages()->StatusView().ShowPhotoInStatusView(Photo);
    }
    void RefreshStatusView() override
    {
        if (window_.StatusPages()) window_.StatusPages()->PatientImagesLoaded();
    }
    void UpdateStatusViewButtons(bool Store) override
    {
        if (window_.StatusPages()) window_.StatusPages()->UpdateStatusViewButtons(Store);
    }
    void SetToothChartMask(const std::string&) override
    {
        if (window_.StatusPages()) window_.StatusPages()->ToothSelect().RefreshTeeth();
    }

    void AddToThumbnailList(TPhotoData& Photo, bool Select) override
    {
        // The list is rebuilt before the selection below, so that the new photo is selected in the
        // refreshed list and not in one about to be replaced.
        window_.ReloadPhotoList(window_.PhotoList(), -1, 0, 0);
        // The page shown lists the new image when it is of the page's class.
        if (window_.StatusPages() != nullptr) window_.StatusPages()->ReloadShownPage();
        if (Select) window_.SelectPhotoInList(&Photo, true);
    }
    void RefreshThumbnailList() override { window_.PhotoList()->RefreshAll(); }
    // Documents, panoramic and cephalometric images show on the compare page like the others.
    void ShowDibInWindow(TImageWindowKind, HGLOBAL Dib, TPhotoData& Photo) override { ShowInImageArea(Dib, Photo); }
    // The caller gives up Dib whichever branch runs: the window receives it, or it is freed here
    // when there is no current window. It must not be used or freed after the call.
    void ShowInImageArea(HGLOBAL Dib, TPhotoData& Photo) override
    {
        TO3ImageArea& area = *window_.CompareArea();
        // A photo that is already on the page has its window selected first, so the new bitmap
        // replaces the old one there. With the photo in the second window and the first one
        // current, skipping this would show it twice.
        if (TO3BitmapWindow* shown = area.FindWindowOfPhoto(&Photo)) area.SelectWindow(shown, true);
        if (TO3BitmapWindow* window = area.CurrentWindow()) {
            window->SetDibHandle(Dib, &Photo, false, true);
            window_.Inference().ImageShown(Photo);
        } else {
            GlobalFree(Dib);
        }
    }
    void SavePatientRecord() override
    {
        // Stamped before saving so that the stored record carries the new time.
        window_.CurrentPatient().ChangedDate = Now();
        window_.SavePatientRecord(true);
    }
    void RefreshImageCommands() override { window_.UpdateCommandStates(ckImage); }
    void RefreshPatientButtons() override { window_.UpdateCommandStates(ckPatient); }
    TPhotoData* ActiveImagePhoto() override { return window_.ActiveImagePhoto(); }
    void ShowTransformedImage(HGLOBAL Dib, TPhotoData& Photo) override
    {
        // Passes the list's current row, where AddToThumbnailList passes 0, because this photo is
        // already known and the list is just being refreshed around it.
        window_.ReloadPhotoList(window_.PhotoList(), -1, window_.PhotoList()->ItemIndex(), 0);
        if (window_.StatusPages() != nullptr) window_.StatusPages()->ReloadShownPage();
        window_.SelectPhotoInList(&Photo, true);
        ShowInImageArea(Dib, Photo);
    }
    void CloseImageInViewers(const std::string& ImageID) override
    {
        // The record itself stays the patient list's, which lets it go.
        if (window_.StatusPages()) window_.StatusPages()->ForgetImage(ImageID);
        TO3PhotoListBox* list = window_.PhotoList();
        // Runs from the last row down because RemoveItem shifts the later rows up. With matches in
        // rows 1 and 2, a forward loop would remove row 1, find the old row 2 in its place and
        // step past it. An empty list starts at -1 and is left alone.
        for (int row = list->Count() - 1; row >= 0; --row) {
            const TPhotoData* photo = list->GetItem(row);
            if (photo == nullptr || photo->ImageId != ImageID) continue;
            // The window is looked up by the photo's address, so it is closed while the row still
            // supplies that pointer.
            window_.CompareArea()->CloseWindowOfPhoto(photo);
            list->RemoveItem(row);
        }
    }
    void ReloadThumbnails() override
    {
        // The order matters: windows and status pages refer to the photo records, so they let go
        // of them before Photos is cleared. LoadThumbnails then fills an empty list, which keeps
        // photos from being listed twice.
        window_.CloseShownImages(true);
        if (window_.StatusPages()) window_.StatusPages()->ForgetImages();
        window_.CurrentPatient().Photos.Clear();
        window_.LoadThumbnails();
    }
    bool ClosePatient() override { return window_.ClosePatient(false); }
    // Same path as SavePatientRecord, so the change date is stamped here too.
    void SavePatientRecordAllFlags() override { SavePatientRecord(); }
    std::string WorkstationName() override { return Settings().WorkstationName; }
    // Dragging out of the window is not offered yet.
    void StartFileDrag(const std::string&) override {}
    void SendAdminNotification(const std::string& Message) override
    {
        window_.Services().SendAdminNotification(Message);
    }
    // No cloud service is linked yet.
    void QueueForCloudAnalysis(const TPhotoData& Photo, const std::string& PatientSrcID) override
    {
        // CloudAnalysis() may be null; the image is then not queued and the caller is not told.
        if (TObWindowCloudAnalysis* cloud = window_.CloudAnalysis()) cloud->QueueNewImage(Photo, PatientSrcID);
    }
    void SaveCloudAnalysisData(const TPhotoData&) override {}
    void RemoveCloudWorkOfPatient(const std::string& PatientID) override
    {
        if (TObWindowCloudAnalysis* cloud = window_.CloudAnalysis()) cloud->RemovePatient(PatientID);
    }

private:
    TObWindow& window_;
};

}  // namespace

// The class is local to this file, so callers obtain it here and know it just by its interface;
// they own the returned object.
std::unique_ptr<IImageStoreHost> MakeObWindowImageHost(TObWindow& Window)
{
    return std::make_unique<TObWindowImageHost>(Window);
}

}  // namespace orbenta
