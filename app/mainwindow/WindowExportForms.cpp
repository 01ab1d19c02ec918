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
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/WindowCommands.h"
#include "exchange/export/ExportFormsHost.h"
#include "exchange/export/ExportPatForm.h"
#include "exchange/export/PaintPrepSelectionForm.h"
#include "foundation/settings/ProgramSettings.h"
#include "imaging/codecs/DibCompression.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

class TWindowExportFormsHost : public IExportFormsHost {
public:
    explicit TWindowExportFormsHost(TObWindow& Window) : window_(Window) {}

    const TPatientData& OpenPatient() override { return window_.CurrentPatient(); }
    const TDentistData& OpenClinic() override { return window_.CurrentClinic(); }
    std::vector<TPhotoData*> PatientImages() override
    {
        std::vector<TPhotoData*> images;
        const TO3PhotoListBox* list = window_.PhotoList();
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
        return block.Data;
    }
    bool StampImagesEnabled() override { return MainSettings().StampImagesEnabled; }
    HGLOBAL StampDib(HGLOBAL Dib, TPhotoData& Photo) override
    {
        TExportImageParams params;
        params.Init(&window_.CurrentClinic(), &Photo, TImageToExportImageType::eftDib, {}, &window_.CurrentPatient());
        size_t size = 0;
        return StampImage(Dib, GlobalSize(Dib), size, params);
    }
    HGLOBAL LargeThumbnailDib(TPhotoData& Photo) override
    {
        const TStoredImageBlock blob = LoadImageBlob(window_.ImageHost(), Photo, 3);
        if (blob.Data == nullptr) return nullptr;
        HGLOBAL dib = nullptr;
        size_t dibSize = 0;
        // Large thumbnails are stored with normal rows, whatever the image's own flags say.
        const bool expanded =
            GetExpandedDib(ImageFlagNormalRows, blob.Data, blob.Size, dibSize, blob.Kind, dib, true, 1);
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
    void ImportImageFile(const std::string& Folder, const std::string& DefaultExtension) override
    {
        if (!window_.IsPatientOpen()) return;
        std::string folder = Folder;
        ImportXrayImageFile(window_.ImageHost(), folder, DefaultExtension);
    }
    TPhotoData* PhotoOfDrag(const QMimeData& Data) override
    {
        return window_.DragDrop() != nullptr ? window_.DragDrop()->GetPhotoOfDrag(Data) : nullptr;
    }
    void ShowHelp(const std::string& Topic) override { ProgramHelp().ShowKeyword(Topic); }

private:
    TObWindow& window_;
};

class TExportFormsServices : public TForwardingServices {
public:
    TExportFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), host_(Window)
    {
    }
    ~TExportFormsServices() override { delete paint_.data(); }

    void ExportPatient() override
    {
        if (!window_.IsPatientOpen()) return;
        TExportPatForm form(&window_, host_);
        form.exec();
    }
    void ShowPaintPrepSelectionForm() override
    {
        if (!paint_) {
            TPrepSelectionForm::THooks hooks;
            hooks.Help = [this] { host_.ShowHelp("PaintPrepSelectionForm"); };
            hooks.PhotoOfDrag = [this](const QMimeData& Data) { return host_.PhotoOfDrag(Data); };
            hooks.Closed = [this] { paint_ = nullptr; };
            paint_ = new TPaintPrepSelectionForm(&window_, host_, MainSettings().XrayThumbWidth, std::move(hooks));
        }
        paint_->show();
        paint_->raise();
    }
    void AddPhotoToPaintList(TPhotoData& Photo) override
    {
        ShowPaintPrepSelectionForm();
        paint_->AddPhotoToPaintList(Photo);
    }
    // The list refers to the open patient's images: the window goes without asking; the files it
    // handed over stay in the paint folder.
    void RefreshPreparationForms() override
    {
        if (paint_) paint_->CloseWithoutAsking();
        others_->RefreshPreparationForms();
    }

private:
    TObWindow& window_;
    TWindowExportFormsHost host_;
    QPointer<TPaintPrepSelectionForm> paint_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeExportFormsServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TExportFormsServices>(Window, std::move(Others));
}

}  // namespace orbenta
