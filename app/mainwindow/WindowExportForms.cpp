/*
 * Wraps the window's set of later services in one that handles patient export and the two image
 * preparation windows itself. The forms reach the main window through one host adapter, which
 * looks up the open patient, clinic, images and settings at the moment of each call. A preparation
 * window is built on first use, reused while it is open and forgotten when its Closed hook runs.
 * Those hooks call back into the services object, so its destructor deletes both windows. Sending
 * state, refresh and forgotten images also concern the wrapped set, so these calls go on to it.
 */
#include "app/mainwindow/WindowExportForms.h"

#include <QPointer>

#include <string>
#include <utility>
#include <vector>

#include "acquisition/ct/RootFolders.h"
#include "app/core/StartupGlobals.h"
#include "app/export/ImageStamper.h"
#include "app/export/ImportExportImageUtils.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/images/ImageFileImport.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/WindowCommands.h"
#include "exchange/export/EPrepSelectionForm.h"
#include "exchange/export/EPrepSelectionHost.h"
#include "exchange/export/ExportFormsHost.h"
#include "exchange/export/ExportPatForm.h"
#include "exchange/export/PaintPrepSelectionForm.h"
#include "exchange/mail/MailFiles.h"
#include "exchange/mail/PhotoTransport.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusView.h"
#include "app/mainwindow/StatusPages.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {

namespace {

// Both numbers are language strings used as templates: Format puts in the program name, and for
// the filter also the extension, twice.
constexpr int32_t SavePackageTitleText = 722;
constexpr int32_t TransportFilterText = 353;

// Named has no counterpart in the option set; it only picks the file name format in ExportImages.
// With Filtered set and Stamped not, the result holds eioFiltered alone.
TExportImageOptions ExportOptionsOf(TListedImageExport How)
{
    TExportImageOptions options;
    if (How.Filtered) options.Include(TExportImageOption::eioFiltered);
    if (How.Stamped) options.Include(TExportImageOption::eioStamped);
    return options;
}

// One object implements both host interfaces, which is why the send window gets the same host_
// twice. It keeps no patient or clinic of its own, so a change in the window shows at the next
// call.
class TWindowExportFormsHost : public IExportFormsHost, public IEPrepSelectionHost {
public:
    explicit TWindowExportFormsHost(TObWindow& Window) : window_(Window) {}

    // ---- IEPrepSelectionHost ----
    bool IsPatientOpen() override { return window_.IsPatientOpen(); }
    TObDbController* Storage() override { return window_.Controller(); }
    bool UseCentralEmailCfg() override { return MainSettings().UseCentralEmailCfg; }
    // Without a storage controller the list is empty. An error while reading is shown and not
    // passed on, and the clinics read before it are still returned.
    std::vector<TClinicAddresses> Clinics() override
    {
        std::vector<TClinicAddresses> clinics;
        TObDbController* storage = window_.Controller();
        if (storage == nullptr) return clinics;
        try {
            IntfPtr<IObDbDataSet> rows = storage->ClinicsLoad();
            while (rows && !rows->Eof()) {
                TDbClinic clinic;
                rows->ReadCurrent(clinic);
                clinics.push_back({clinic.Data()->ClinicID, clinic.Data()->ClinicName, clinic.Data()->Email});
                rows->Next();
            }
        } catch (const std::exception& error) {
            ShowErrorMsg(error.what());
        }
        return clinics;
    }
    std::vector<TPhotoData*> ImagesToAddAll() override
    {
        // Missing status pages count as mode 0 and so lead to the patient's whole list. Modes 1
        // and 2 therefore imply that the pages exist, and the loop below can use them without
        // another check.
        const int32_t mode = window_.StatusPages() != nullptr ? window_.StatusPages()->StatusViewMode() : 0;
        if (mode != 1 && mode != 2) return PatientImages();
        const std::initializer_list<TStatPanelId> xray = {TStatPanelId::XrMain, TStatPanelId::XrNew,
                                                          TStatPanelId::XrOther, TStatPanelId::XrOcclL,
                                                          TStatPanelId::XrOcclU};
        const std::initializer_list<TStatPanelId> intraOral = {TStatPanelId::IoMain, TStatPanelId::IoNew};
        std::vector<TPhotoData*> images;
        // Panels are walked in the order listed above, and a box gives at most its current photo:
        // a box with three photos adds one image, an empty box none.
        for (const TStatPanelId id : mode == 1 ? xray : intraOral)
            for (const TO3StatViewBox* box : window_.StatusPages()->StatusView().Panel(id).Boxes())
                if (!box->Photos().empty() && box->CurrentPhoto() != nullptr) images.push_back(box->CurrentPhoto());
        return images;
    }
    std::vector<TListedImageFile> ExportImages(const std::vector<TPhotoData*>& Photos, const std::string& Folder,
                                               TListedImageExport How) override
    {
        // The export reports each file as a string with its photo attached as the object. The
        // pairing comes from that list and not from the order of Photos, so it holds even if the
        // two differ in length.
        TStringList results;
        ExportUtils().ExportImagesToFolder(Photos, Folder, ExportOptionsOf(How), "jpg",
                                           How.Named ? TExportImageFilenameFormat::eifTempWithInfo
                                                     : TExportImageFilenameFormat::eifTemp,
                                           results);
        std::vector<TListedImageFile> files;
        for (int i = 0; i < results.Count(); ++i)
            files.push_back({results[i], static_cast<TPhotoData*>(results.Objects(i))});
        return files;
    }
    std::string PreparedFileName(TPhotoData& Photo, const std::string& Folder) override
    {
        // Works out a name without exporting anything. It uses the same name format as a Named
        // export, but takes the extension from the drag and drop setting, where ExportImages asks
        // for "jpg".
        std::string path;
        TObImportExportImageUtils::GetExportFileName(ExportParams(Photo, {}), Folder, path, nullptr,
                                                     MainSettings().OleDragDropExt,
                                                     TExportImageFilenameFormat::eifTempWithInfo);
        return path;
    }
    void ExportImageToFile(TPhotoData& Photo, const std::string& Path, TListedImageExport How) override
    {
        // The caller has already chosen the path, so How.Named has no effect here; only the filter
        // and stamp choices reach the export.
        ExportUtils().ExportImageToFile(Path, ExportParams(Photo, How), true, false);
    }
    void AddPhotoToPackage(TPatientPkg& Package, const TPhotoData& Photo) override
    {
        Package.AddPhoto(Photo, true, window_.TransportImageSource());
    }
    void StoreCompareLayout() override { window_.StoreCompareLayout(); }
    std::optional<std::string> AskPackageFileName() override
    {
        IImageStoreHost& host = window_.ImageHost();
        std::unique_ptr<TObFileDialog> dialog = TObFileDialog::CreateSave(false);
        dialog->SetDefaultExt("obd");
        dialog->SetFilter(Format(GetLangStr(TransportFilterText), "Orbenta", "obd", "obd"));
        dialog->SetRootFolder(ReadRootFolder("exportobd"));
        dialog->SetInitialDir(host.ReadFoldersSetting("Settings", "LastExportObdPath", ""));
        dialog->SetTitle(Format(GetLangStr(SavePackageTitleText), "Orbenta"));
        dialog->Options |= static_cast<uint8_t>(TObFileDialogOption::OverwritePrompt);
        // Cancelling returns before the folder is written, so the remembered folder changes only
        // with a confirmed file name.
        if (!dialog->Execute(nullptr)) return std::nullopt;
        host.WriteFoldersSetting("Settings", "LastExportObdPath", ExtractFilePath(dialog->GetFileName()));
        return dialog->GetFileName();
    }
    // The low ten bits of a Windows language identifier are the primary language, the rest is the
    // regional variant: 0x0409 (US English) gives 0x09. Without global data the code "us" stands
    // in.
    int32_t PrimaryLanguage() override { return LangIdFromCode(Gd ? Gd->LanguageCode : "us", false) & 0x3FF; }
    std::string ProgramNameAndVersion() override { return "Orbenta " + (Gd ? Gd->VersionText : std::string()); }
    bool InformEmailSent() override { return MainSettings().InformEmailSent; }

    const TPatientData& OpenPatient() override { return window_.CurrentPatient(); }
    const TDentistData& OpenClinic() override { return window_.CurrentClinic(); }
    std::vector<TPhotoData*> PatientImages() override
    {
        std::vector<TPhotoData*> images;
        const TO3PhotoListBox* list = window_.PhotoList();
        // The loop condition also covers a missing list box, which gives an empty result. The
        // pointers are the list's own entries, not copies.
        for (int i = 0; list != nullptr && i < list->Count(); ++i) images.push_back(list->GetItem(i));
        return images;
    }
    HGLOBAL LoadDisplayedDib(TPhotoData& Photo) override
    {
        TStoredImageBlock block;
        int32_t storedKind = -1;
        if (!LoadPhotoImage(window_.ImageHost(), window_.CurrentClinic().ClinicID, window_.CurrentPatient().PatientID,
                            Photo, TargetDib, true, block, storedKind))
            return nullptr;
        // The memory handle goes to the caller without being freed here. A failed load returns
        // null before this point.
        return block.Data;
    }
    bool StampImagesEnabled() override { return MainSettings().StampImagesEnabled; }
    HGLOBAL StampDib(HGLOBAL Dib, TPhotoData& Photo) override
    {
        TExportImageParams params;
        // The interface passes only the handle, so the size is read back with GlobalSize. The size
        // StampImage reports goes into a local that is not passed on.
        params.Init(&window_.CurrentClinic(), &Photo, TImageToExportImageType::eftDib, {}, &window_.CurrentPatient());
        size_t size = 0;
        return StampImage(Dib, GlobalSize(Dib), size, params);
    }
    HGLOBAL LargeThumbnailDib(TPhotoData& Photo) override
    {
        const TStoredImageBlock blob = LoadImageBlob(window_.ImageHost(), Photo, 3);
        // No stored thumbnail gives null, and so does one that cannot be expanded, so callers have
        // a single failure value to test.
        if (blob.Data == nullptr) return nullptr;
        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        // Large thumbnails are stored with normal rows, whatever the image's own flags say.
        const bool expanded =
            GetExpandedDib(ImageFlagNormalRows, blob.Data, blob.Size, dibSize, blob.Kind, dib, true, 1);
        // The stored block is only the source of the expansion and is released whether or not that
        // worked; only the expanded image leaves this method.
        GlobalFree(blob.Data);
        return expanded ? dib : nullptr;
    }
    std::string PatientCaption() override
    {
        const TProgramSettings& settings = MainSettings();
        return window_.CurrentPatient().GetDescription(settings.DisplayPatientID, settings.DisplaySofiNum,
                                                       settings.DisplayPatientName, settings.DisplayOrderNum,
                                                       settings.DisplayBirthDate);
    }
    std::string ToothCodesText(const TPhotoData& Photo) override
    {
        return fdi2externalLc(Photo.ToothCodes, MainSettings().DefToothNumberMode);
    }
    std::string RootFolder(const std::string& Name) override { return ReadRootFolder(Name); }
    TPaintProgramSettings PaintSettings() override
    {
        const TProgramSettings& settings = MainSettings();
        return {settings.PaintTempPath, settings.PaintAppFilePath, settings.PaintAppSwitches, settings.PaintAppLinkMode};
    }
    void ImportImageFile(const std::string& Folder, const std::string& DefaultExtension,
                         const std::function<bool(const std::string&)>& Accept) override
    {
        if (!window_.IsPatientOpen()) return;
        // The import gets a local copy of the folder, so nothing it does to the string reaches the
        // caller.
        std::string folder = Folder;
        ImportXrayImageFile(window_.ImageHost(), folder, DefaultExtension, Accept);
    }
    TPhotoData* PhotoOfDrag(const QMimeData& Data) override
    {
        return window_.DragDrop() != nullptr ? window_.DragDrop()->GetPhotoOfDrag(Data) : nullptr;
    }
    void ShowHelp(const std::string& Topic) override { ProgramHelp().ShowKeyword(Topic); }

private:
    // Builds a fresh helper for each export, with the clinic that is current then. Its status
    // callback captures this host, so the helper must not outlive it; the callers here use it as a
    // temporary within one statement.
    TObImportExportImageUtils ExportUtils()
    {
        TExportMessages messages;
        messages.StatusText = [this](const std::string& Text) { window_.StatusBarManager().SetStatusText(Text); };
        messages.ErrorBox = [](const std::string& Text) { ShowErrorMsg(Text); };
        return TObImportExportImageUtils(window_.ImageHost(), &window_.CurrentClinic(), std::move(messages));
    }
    // The parameters are given the addresses of the photo and of the window's current clinic and
    // patient. Use them at once and do not keep them across a change of patient.
    TExportImageParams ExportParams(TPhotoData& Photo, TListedImageExport How)
    {
        TExportImageParams params;
        params.Init(&window_.CurrentClinic(), &Photo, TImageToExportImageType::eftDib, ExportOptionsOf(How),
                    &window_.CurrentPatient());
        return params;
    }

    TObWindow& window_;
};

// Overriding a method here replaces the forwarding of the base class, so an override that the
// wrapped set must hear about as well has to call others_ itself.
class TExportFormsServices : public TForwardingServices {
public:
    TExportFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), host_(Window)
    {
        // The mail program was left the files of earlier sends; it has long read them.
        RemoveOldMailFiles();
    }
    // The body runs while host_ is still alive, so the windows can go before the host they were
    // given. The guarded pointers are null if a window is already gone, and deleting null does
    // nothing.
    ~TExportFormsServices() override
    {
        delete paint_.data();
        delete send_.data();
    }

    void ExportPatient() override
    {
        if (!window_.IsPatientOpen()) return;
        TExportPatForm form(&window_, host_);
        // The patient hold has to be set up before exec, which does not return until the dialog
        // closes.
        window_.HoldOpenPatient(form, "Patient export");
        form.exec();
    }
    void ShowPaintPrepSelectionForm() override
    {
        // An open window keeps its list: a second call skips this block and only brings the window
        // to the front.
        if (!paint_) {
            TPrepSelectionForm::THooks hooks;
            hooks.Help = [this] { host_.ShowHelp("PaintPrepSelectionForm"); };
            hooks.PhotoOfDrag = [this](const QMimeData& Data) { return host_.PhotoOfDrag(Data); };
            // Clearing the pointer as soon as the window closes makes the next call build a new
            // window instead of showing the closed one.
            hooks.Closed = [this] { paint_ = nullptr; };
            paint_ = new TPaintPrepSelectionForm(&window_, host_, MainSettings().XrayThumbWidth, std::move(hooks));
            window_.HoldOpenPatient(*paint_, "Paint program");
        }
        paint_->show();
        paint_->raise();
    }
    void AddPhotoToPaintList(TPhotoData& Photo) override
    {
        // This call comes first because it guarantees that paint_ points to a window; the list may
        // not have been opened yet.
        ShowPaintPrepSelectionForm();
        paint_->AddPhotoToPaintList(Photo);
    }
    void ShowEPrepSelectionForm() override
    {
        if (!send_) {
            TPrepSelectionForm::THooks hooks;
            hooks.Help = [this] { host_.ShowHelp("EPrepSelectionForm"); };
            hooks.PhotoOfDrag = [this](const QMimeData& Data) { return host_.PhotoOfDrag(Data); };
            hooks.Closed = [this] { send_ = nullptr; };
            // The host is passed once for each of the two interfaces the send window takes.
            send_ = new TEPrepSelectionForm(&window_, host_, host_, MainSettings().XrayThumbWidth, std::move(hooks));
            window_.HoldOpenPatient(*send_, "Send images");
        }
        send_->show();
        send_->raise();
    }
    void AddPhotoToSendList(TPhotoData& Photo) override
    {
        // As for the paint list, the window is created or raised first, so that send_ is set when
        // the photo is added.
        ShowEPrepSelectionForm();
        send_->AddPhotoToSendList(Photo, false);
    }
    // True while either this send window or the wrapped set is sending; a window that was never
    // opened counts as not sending.
    bool IsSending() const override { return (send_ && send_->IsSending()) || others_->IsSending(); }
    // The lists refer to the open patient's images: the windows go without asking; the files the
    // paint window handed over stay in the paint folder.
    void RefreshPreparationForms() override
    {
        if (paint_) paint_->CloseWithoutAsking();
        if (send_) send_->close();
        // The wrapped set is told even when neither window is open.
        others_->RefreshPreparationForms();
    }
    // Takes one image out of whichever lists are open and leaves the windows themselves as they
    // are, unlike RefreshPreparationForms, which closes them.
    void ForgetPreparedImage(const TPhotoData& Photo) override
    {
        if (paint_) paint_->ForgetPhoto(Photo);
        if (send_) send_->ForgetPhoto(Photo);
        others_->ForgetPreparedImage(Photo);
    }

private:
    TObWindow& window_;
    // Declared before the window pointers and handed to the forms by reference, so it has to stay
    // in place as long as a form exists.
    TWindowExportFormsHost host_;
    // A QPointer turns null by itself when its form is deleted elsewhere, for instance along with
    // a parent widget.
    QPointer<TPaintPrepSelectionForm> paint_;
    QPointer<TEPrepSelectionForm> send_;
};

}  // namespace

// Takes over Others, which the new set then owns. Window is kept by reference and must outlive the
// result.
std::unique_ptr<ILaterServices> MakeExportFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TExportFormsServices>(Window, std::move(Others));
}

}  // namespace orbenta
