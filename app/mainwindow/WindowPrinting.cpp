/*
 * Connects the window's print commands to the printing code, which reaches patient, settings and
 * images through two host adapters. A command that needs an open patient checks for one, gathers
 * its data and hands over to the matching printing function. TPrintingServices owns both hosts and
 * the pointer to the print selection window. TWindowPrintHost refers to that same pointer, so the
 * batch it returns depends on whether the window exists at the moment of asking. Both hosts load
 * bitmaps and compute calibrated sizes through the same two helpers.
 */
#include "app/mainwindow/WindowPrinting.h"

#include <QAction>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/WindowCommands.h"
#include "exchange/print/ImagePrinting.h"
#include "exchange/print/PrintFromProfForm.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/PrinterProfileHost.h"
#include "exchange/print/PrintPrepSelectionForm.h"
#include "exchange/print/PrinterChoice.h"
#include "exchange/print/StatusPrinting.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/ui/DibDrawing.h"
#include "model/fields/ToothUtils.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/GlobalMemory.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusView.h"

namespace orbenta {

namespace {

// "ddddd" is the RTL's code for the short date, so the text follows the date format in
// ProgramFormatSettings().
std::string PrintDateText(TDateTime Value) { return FormatDateTime("ddddd", Value, ProgramFormatSettings()); }

// The open patient's stored image as a bitmap, with or without its display settings; none when it
// cannot be loaded.
QImage LoadOpenPatientBitmap(TObWindow& Window, TPhotoData& Photo, bool WithDisplaySettings)
{
    TStoredImageBlock block;
    int32_t storedKind = -1;
    if (!LoadPhotoImage(Window.ImageHost(), Window.CurrentClinic().ClinicID, Window.CurrentPatient().PatientID, Photo,
                        TargetDib, WithDisplaySettings, block, storedKind))
        return {};
    QImage bitmap = DibHandleToBitmap(block.Data);
    // The handle is released here once the bitmap is built, so callers deal with a QImage alone.
    // On a failed load the function has already returned a null QImage.
    GlobalFree(block.Data);
    return bitmap;
}

// The size an image of Image pixels takes in Cell, by the image's and the monitor's calibration.
QSize FitCalibratedImageToCell(const TPhotoData& Photo, QSize Image, QSize Cell)
{
    int32_t width = 0, height = 0;
    // The cell is passed as a rectangle at 0,0 because the result is a size; width and height come
    // back through the last two arguments.
    FitRectToCalibratedArea({Photo.Display.XMuPerD, Photo.Display.YMuPerD}, {0, 0, Cell.width(), Cell.height()},
                            Image.width(), Image.height(), MonitorCalibrationOf(MainSettings()), width, height);
    return {width, height};
}

// Answers the printing code's questions from the window's current state. Nothing is cached:
// patient, clinic, settings and photo list are read again on every call, so the answers follow the
// window if it changes between two calls.
class TWindowPrintHost : public IImagePrintHost {
public:
    TWindowPrintHost(TObWindow& Window, const QPointer<TPrintPrepSelectionForm>& Selection)
        : window_(Window), selection_(Selection)
    {
    }

    TPrintPatientFacts PatientFacts() override
    {
        const TPatientData& patient = window_.CurrentPatient();
        TDentistData& clinic = window_.CurrentClinic();
        TPrintPatientFacts facts;
        facts.ClinicId = clinic.ClinicID;
        facts.LogPatient = {patient.PatientID, patient.PatientSrcID};
        facts.ClinicName = clinic.ClinicName;
        facts.ClinicDescription = clinic.Description;
        FormatPatientCaptionByRights(patient.GetPatientNumber(), patient.FirstName, patient.LastName,
                                     facts.PatientCaption, 0);
        facts.Ssn = patient.Ssn;
        // A birth date of 0 counts as not entered. Without the test it would be formatted and
        // printed as if it were a real day.
        if (patient.BirthDate != 0) facts.BirthDate = PrintDateText(patient.BirthDate);
        facts.Street = patient.Street;
        facts.Zip = patient.Zip;
        facts.City = patient.City;
        facts.Notes = patient.Notes;
        return facts;
    }

    TImagePrintSettings PrintSettings() override
    {
        const TProgramSettings& settings = MainSettings();
        TImagePrintSettings print;
        print.PrintPatientNotes = settings.PrintPatientNotes;
        print.PrintPhotoNotes = settings.PrintPhotoNotes;
        print.UsePrintLogo = settings.UsePrintLogo;
        print.PrintLogoFile = settings.PrintLogoFile;
        print.Today = PrintDateText(Date());
        return print;
    }

    QImage LoadPrintBitmap(TPhotoData& Photo) override { return LoadOpenPatientBitmap(window_, Photo, true); }

    QSize FitImageToCell(const TPhotoData& Photo, QSize Image, QSize Cell) override
    {
        return FitCalibratedImageToCell(Photo, Image, Cell);
    }

    std::string PrintedToothCodes(const TPhotoData& Photo) override
    {
        return fdi2externalLc(Photo.ToothCodes, MainSettings().DefToothNumberMode);
    }

    // Searches the list from the start and returns the first image with this id, or null when
    // there is no list or no match. The pointer refers to the list's own item, so it must not be
    // kept beyond the item's life.
    TPhotoData* FindPatientImage(const std::string& ImageId) override
    {
        const TO3PhotoListBox* list = window_.PhotoList();
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            if (list->GetItem(i)->ImageId == ImageId) return list->GetItem(i);
        return nullptr;
    }

    std::vector<TPhotoData*> BatchImages() override
    {
        // An existing selection window decides alone, even if it holds no photos; the batch marks
        // in the photo list count just when there is no such window.
        if (selection_) return selection_->Photos();
        std::vector<TPhotoData*> batch;
        const TO3PhotoListBox* list = window_.PhotoList();
        for (int i = 0; list != nullptr && i < list->Count(); ++i)
            if (list->GetItem(i)->GetFlag(PhotoFlagBatchPrint)) batch.push_back(list->GetItem(i));
        return batch;
    }

    bool RunPrintDialog(QPrinter& Printer) override
    {
        // The dialog works directly on Printer, so the user's choices are in it when this returns
        // true. On false the user has cancelled.
        QPrintDialog dialog(&Printer, &window_);
        dialog.setObjectName("PrintDialog");
        return dialog.exec() == QDialog::Accepted;
    }

    void ShowError(const std::string& Text) override
    {
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }

private:
    TObWindow& window_;
    // A reference to the owner's pointer, not a copy: the selection window is created, closed and
    // created again during this host's life, and BatchImages() has to see the current one.
    const QPointer<TPrintPrepSelectionForm>& selection_;
};

// The open patient's data and images for the print-from-profile window.
class TWindowProfileHost : public IPrinterProfileHost {
public:
    explicit TWindowProfileHost(TObWindow& Window) : window_(Window) {}

    const TPatientData& ProfilePatient() override { return window_.CurrentPatient(); }
    const TDentistData& ProfileClinic() override { return window_.CurrentClinic(); }
    std::vector<TPhotoData*> ProfilePatientImages() override
    {
        std::vector<TPhotoData*> images;
        const TO3PhotoListBox* list = window_.PhotoList();
        // Takes the whole list in its order, without looking at the batch mark that BatchImages()
        // tests.
        for (int i = 0; list != nullptr && i < list->Count(); ++i) images.push_back(list->GetItem(i));
        return images;
    }
    QImage LoadProfileBitmap(TPhotoData& Photo, bool WithDisplaySettings) override
    {
        return LoadOpenPatientBitmap(window_, Photo, WithDisplaySettings);
    }
    QSize FitProfileImage(const TPhotoData& Photo, QSize Image, QSize Cell) override
    {
        return FitCalibratedImageToCell(Photo, Image, Cell);
    }
    std::string ProfileToothCodes(const TPhotoData& Photo) override
    {
        return fdi2externalLc(Photo.ToothCodes, MainSettings().DefToothNumberMode);
    }
    TPhotoData* ProfilePhotoOfDrag(const QMimeData& Data) override
    {
        // Without a drag-and-drop object no drag can be resolved to a photo, which is reported as
        // null.
        return window_.DragDrop() != nullptr ? window_.DragDrop()->GetPhotoOfDrag(Data) : nullptr;
    }
    void ShowProfileError(const std::string& Text) override
    {
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    void PrintFromProfileClosed() override
    {
        // Makes the profile print button usable again once the window is gone; a window without
        // that button is left as it is.
        if (QAction* button = window_.findChild<QAction*>("PrintProfBtn")) button->setEnabled(true);
    }

private:
    TObWindow& window_;
};

// The panel's boxes where they are on it, with the image each shows.
TStatusPrintPanel StatusPrintPanelOf(const TO3StatViewPanel& Panel)
{
    TStatusPrintPanel printed;
    printed.Width = Panel.width();
    printed.Height = Panel.height();
    for (const TO3StatViewBox* box : Panel.Boxes()) {
        const QRect place = box->geometry();
        // Index and count are both tested before the photo is fetched, so an empty box yields
        // null. The box is still added, which keeps its place on the sheet.
        TPhotoData* shown = box->CurrentIndex() >= 0 && box->Count() > 0 ? box->CurrentPhoto() : nullptr;
        printed.Boxes.push_back({place.left(), place.top(), place.width(), place.height(), box->PocketIndex(), shown});
    }
    return printed;
}

// The patient's images whose tooth codes hold a bitewing code, one list per code, newest first.
TBitewingLists BitewingListsOf(const TO3PhotoListBox* List, bool Separated)
{
    TBitewingLists lists;
    // The codes are searched as substrings. Separated, "bwl1" and "bwl2" fill two lists; otherwise
    // "bwl" matches both and they share one. An image coded with a left and a right bitewing goes
    // into both sides' lists.
    const std::vector<std::string> codes =
        Separated ? std::vector<std::string>{"bwl1", "bwr1", "bwl2", "bwr2"} : std::vector<std::string>{"bwl", "bwr"};
    for (int i = 0; List != nullptr && i < List->Count(); ++i) {
        TPhotoData* photo = List->GetItem(i);
        // Lower case is needed because the codes above are lower case: "BWL1" is found as "bwl1".
        const std::string teeth = LowerCase(photo->ToothCodes);
        for (const std::string& code : codes)
            if (teeth.find(code) != std::string::npos) lists[code].push_back(photo);
    }
    // Only codes that matched have an entry here. The sort is stable, so images with the same
    // CreatedTime stay in the order of the photo list.
    for (auto& [code, photos] : lists)
        std::stable_sort(photos.begin(), photos.end(),
                         [](const TPhotoData* A, const TPhotoData* B) { return A->CreatedTime > B->CreatedTime; });
    return lists;
}

// Replaces the print services and leaves the rest to the wrapped set. At most one selection window
// is tracked, through selection_, and a new one is made just when that pointer is null. Commands
// that concern both sets, such as closing the preparation forms, handle the own windows first and
// then pass the call on through others_.
class TPrintingServices : public TForwardingServices {
public:
    TPrintingServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window), host_(Window, selection_), profileHost_(Window)
    {
    }
    ~TPrintingServices() override
    {
        // The windows go before the members do: the selection window's hooks capture this object,
        // and the profile window was opened with profileHost_. Deleting a null pointer does
        // nothing, so neither window has to exist.
        delete selection_.data();
        delete PrintFromProfForm();
    }

    void RefreshPreparationForms() override
    {
        // Closing runs through the Closed hook set in ShowSelectionForm(), which clears selection_
        // and unchecks the menu items.
        if (selection_) selection_->close();
        ClosePrintFromProfForm();
        others_->RefreshPreparationForms();
    }
    void ForgetPreparedImage(const TPhotoData& Photo) override
    {
        if (selection_) selection_->ForgetPhoto(Photo);
        others_->ForgetPreparedImage(Photo);
    }
    void AddPhotoToPrintList(TPhotoData& Photo) override
    {
        // ShowSelectionForm() sets selection_ before it returns, so the pointer can be used in the
        // next statement whether or not the window was open.
        if (!selection_) ShowSelectionForm();
        selection_->AddPhotoToPrintList(Photo);
    }

    std::vector<std::pair<int32_t, std::string>> PrinterProfileNames() override
    {
        // The namespace must be written out; the bare name would call this method again without
        // end.
        return orbenta::PrinterProfileNames();
    }
    void PrintFromProfile(int32_t ProfileId) override
    {
        TObDbController* controller = window_.Controller();
        // An open profile window blocks a second one, so the request is dropped without a message,
        // as it is with no patient or no controller.
        if (!window_.IsPatientOpen() || controller == nullptr || PrintFromProfForm() != nullptr) return;
        TDbPrinterProfile stored;
        controller->LoadPrinterProfile(ProfileId, true, stored);
        auto profile = std::make_unique<TPrinterProfile>(false);
        profile->LoadFromDb(stored);
        ShowPrintFromProfForm(&window_, std::move(profile), profileHost_);
    }
    bool PrintSelectionFormOpen() const override { return !selection_.isNull(); }
    void TogglePrintSelectionForm() override
    {
        if (selection_)
            selection_->close();
        else
            ShowSelectionForm();
    }
    void PrintImages(const TPhotoData* Photo, TPrinterKind Printer) override
    {
        if (!window_.IsPatientOpen()) return;
        // The image travels as its id and version number rather than as a pointer. No photo gives
        // an empty id and 0; the printing code can then ask the host for BatchImages().
        orbenta::PrintImages(host_, Photo != nullptr ? Photo->ImageId : std::string(),
                             Photo != nullptr ? Photo->VNumber : 0, Printer == TPrinterKind::Photo);
    }
    void PrintEntireStatus(int32_t ViewMode) override
    {
        if (!window_.IsPatientOpen() || window_.StatusPages() == nullptr) return;
        // View mode 1 prints the XrMain panel, and any other value prints IoMain.
        const TStatPanelId panel = ViewMode == 1 ? TStatPanelId::XrMain : TStatPanelId::IoMain;
        orbenta::PrintEntireStatus(host_, StatusPrintPanelOf(window_.StatusPages()->StatusView().Panel(panel)));
    }
    void PrintStatusView(int32_t Kind, bool Separated, bool Tall) override
    {
        // The range test guards the cast to TStatusSheet below, which would accept any number
        // unchecked.
        if (!window_.IsPatientOpen() || window_.StatusPages() == nullptr || Kind < 0 || Kind > 2) return;
        const TStatusPrintPanel panel =
            StatusPrintPanelOf(window_.StatusPages()->StatusView().Panel(TStatPanelId::XrMain));
        orbenta::PrintStatusView(host_, panel, BitewingListsOf(window_.PhotoList(), Separated),
                                 static_cast<TStatusSheet>(Kind), Separated, Tall);
    }
    void PrinterSetup(TPrinterKind Printer) override
    {
        const bool photo = Printer == TPrinterKind::Photo;
        QPrinter printer(QPrinter::HighResolution);
        // The stored settings are loaded first so that the dialog opens with them. They are
        // written back under the same printer kind when the user accepts; a cancel leaves the
        // stored ones unchanged.
        LoadPrinterSettings(printer, photo);
        QPrintDialog dialog(&printer, &window_);
        dialog.setObjectName("PrinterSetupDialog");
        if (dialog.exec() == QDialog::Accepted) SavePrinterSettings(printer, photo);
    }
    void PrintPhotoPrinterTestPage() override { orbenta::PrintPhotoPrinterTestPage(); }

private:
    void ShowSelectionForm()
    {
        TPrintPrepSelectionForm::THooks hooks;
        // Passes no photo, so a print from this window works on the batch, which BatchImages()
        // takes from the window itself.
        hooks.Print = [this] { PrintImages(nullptr, TPrinterKind::Normal); };
        hooks.Help = [] { ProgramHelp().ShowContextPopup(HelpContextPrintSelection); };
        hooks.PhotoOfDrag = [this](const QMimeData& Data) {
            return window_.DragDrop() != nullptr ? window_.DragDrop()->GetPhotoOfDrag(Data) : nullptr;
        };
        hooks.Closed = [this] {
            // Cleared here rather than left to the widget's destruction, so that
            // PrintSelectionFormOpen() is false and a new window can be made from this point on.
            selection_ = nullptr;
            CheckPrintWindowItems(false);
        };
        // The main window is the Qt parent and would delete the form with itself; the QPointer
        // then turns null and the destructor above has nothing left to delete.
        selection_ = new TPrintPrepSelectionForm(&window_, MainSettings().XrayThumbWidth, std::move(hooks));
        window_.HoldOpenPatient(*selection_, "Print images");
        selection_->show();
        CheckPrintWindowItems(true);
    }
    // Both menus' items that open the window show whether it exists.
    void CheckPrintWindowItems(bool Checked)
    {
        for (const char* name : {"PrintOpenThePrintWindowItem", "MainPrintOpenThePrintWindowItem"})
            for (QAction* item : window_.findChildren<QAction*>(name)) {
                // Must come before setChecked(), which has no effect on an action that is not
                // checkable.
                item->setCheckable(true);
                item->setChecked(Checked);
            }
    }

    TObWindow& window_;
    // Declared before host_, which is given a reference to it; members are built in this order and
    // destroyed in reverse, so the pointer outlives the host.
    QPointer<TPrintPrepSelectionForm> selection_;
    TWindowPrintHost host_;
    TWindowProfileHost profileHost_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakePrintingServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    // Ownership of Others moves into the new object, which becomes the one set the caller has to
    // keep.
    return std::make_unique<TPrintingServices>(Window, std::move(Others));
}

}  // namespace orbenta
