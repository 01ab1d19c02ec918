// The main window's commands on the active image: cursor modes, contrast and brightness steps,
// display filters, print marks, copying and duplicating, full view and full screen, resetting the
// enhancement. Each change of the displayed enhancement is stored with the image record at once.
#include <QAction>
#include <QActionGroup>
#include <QClipboard>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QStackedWidget>

#include <exception>
#include <memory>

#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ImageCommandRules.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/core/StartupGlobals.h"
#include "app/export/ImportExportImageUtils.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/tools/ImgTransformationsForm.h"
#include "viewer/tools/SetContrastDlg.h"
#include "viewer/tools/StFilterCfgForm.h"
#include "foundation/util/LogCategories.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/ui/DibDrawing.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "model/records/PhotoData.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// Times in the image records count in days, so one second is 1 / (24 * 60 * 60).
// DuplicateActiveImage adds it to give a copy a creation time just after its source's.
constexpr double OneSecond = 1.0 / 86400.0;

// The seven tool buttons that choose what a press in the image window does.
const char* const CursorButtons[] = {"OpenMeasurementsBtn", "OpenSecondOpinionBtn", "ZoomOutBtn", "ZoomInBtn",
                                     "AutoContrastBtn",     "AdjustContrastBtn",    "LoupeBtn"};

// Judges the window's original bitmap, not the displayed one. A window without a bitmap counts as
// not colour, so SetImageFilterFlags treats it like a greyscale image.
bool IsColourImage(const TO3BitmapWindow& Window)
{
    const HGLOBAL dib = Window.GetOrgDibHandle();
    if (dib == nullptr) return false;
    const void* bits = GlobalLock(dib);
    // The answer goes into a local because the pixels may be read only while the handle is locked,
    // and each lock needs its unlock before the method returns.
    const bool colour = !DibIsGrayScale(bits, 0);
    GlobalUnlock(dib);
    return colour;
}

}  // namespace

// The current page's own image window comes first; a page without one falls back to the compare
// area's current window. The result may be null, and a window may come back that holds no image:
// GetActiveImageWindow filters that case out.
TO3BitmapWindow* TObWindow::CurrentImageWindow() const
{
    if (TO3BitmapWindow* page = imagePages_ != nullptr ? imagePages_->ImageWindow(notebook_->currentIndex()) : nullptr)
        return page;
    return compareArea_ != nullptr ? compareArea_->CurrentWindow() : nullptr;
}

TO3PhotoListBox* TObWindow::CurrentPhotoList() const
{
    // A reload of the compare list meanwhile (a new image stored) must not change which list the
    // page's thumbnails index.
    if (TO3PhotoListBox* page = imagePages_ != nullptr ? imagePages_->List(notebook_->currentIndex()) : nullptr)
        return page;
    // The compare list serves the pages that have no list of their own, and also the time before
    // imagePages_ exists.
    return photoList_;
}

// A non-null result holds an image record at the time of the call. The commands below rely on this
// and dereference PhotoData() without a check of their own.
TO3BitmapWindow* TObWindow::GetActiveImageWindow() const
{
    TO3BitmapWindow* window = CurrentImageWindow();
    return window != nullptr && window->PhotoData() != nullptr ? window : nullptr;
}

// A record with an empty ImageId is passed over without a message: the change then lives only in
// the record in memory.
void TObWindow::SaveActiveImage(TO3BitmapWindow& Window)
{
    if (Window.PhotoData() != nullptr && !Window.PhotoData()->ImageId.empty()) SaveImageChanges(*Window.PhotoData());
}

// Command is a command number, not a TCursorMode. A number CursorModeOfCommand doesn't know leaves
// the present mode as it is; 0 is what the callers pass to go back to the arrow.
void TObWindow::SetCursorMode(int32_t Command)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    const std::optional<TCursorMode> mode = CursorModeOfCommand(Command);
    if (window == nullptr || !mode) return;
    window->SetCursorMode(*mode, true);
}

// Moves the shadow and highlight of the active image by whole steps; the size of a step comes from
// the viewer's contrast and brightness factors. The new levels go into the record first, then the
// window, the thumbnail and the store follow in turn, so that all of them see the same values.
void TObWindow::StepWindowLevel(int32_t ContrastSteps, int32_t BrightnessSteps)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (!IsPatientOpen() || window == nullptr) return;
    TPhotoData& photo = *window->PhotoData();
    const TImageWindowSettings& settings = viewerHost_->WindowSettings();
    // The namespace must be written out: inside the class the plain name finds this method, which
    // hides the free function that does the arithmetic.
    const TWindowLevel level = orbenta::StepWindowLevel({photo.Display.Shadow, photo.Display.Highlight}, ContrastSteps,
                                                        BrightnessSteps, settings.ContrastFactor,
                                                        settings.BrightnessFactor);
    photo.Display.Shadow = level.Shadow;
    photo.Display.Highlight = level.Highlight;
    // 1 goes with levels or gamma set by a command; ResetEnhancement returns it to 0 together with
    // the neutral levels 0 and 1.0.
    photo.Display.EnhanceType = 1;
    // The last argument keeps the already filtered pixels. That is enough here, since new levels
    // change the colour table and leave the pixel filters alone.
    window->UpdateEnhancement({}, true, true, true);
    UpdateThumbImage(*window);
    window->update();
    SaveActiveImage(*window);
}

// Unlike StepWindowLevel this shifts the gamma and leaves shadow and highlight alone. Delta is
// added as it comes, so steps accumulate and a negative one lowers the gamma; 0 is the value a
// reset restores.
void TObWindow::AddContrast(double Delta)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (!IsPatientOpen() || window == nullptr) return;
    TPhotoData& photo = *window->PhotoData();
    photo.Display.Gamma += Delta;
    photo.Display.EnhanceType = 1;
    window->UpdateEnhancement({}, true, true, true);
    UpdateThumbImage(*window);
    window->update();
    SaveActiveImage(*window);
}

// The one route by which the filter buttons change the flags. FilterFlagsAfter works out the new
// flags; the plain buttons call with SetMode false to toggle their bit, the super filter buttons
// with SetMode true to put a chosen level in place. FullRefresh forces the pixels to be filtered
// again even when no pixel filter changed.
void TObWindow::SetImageFilterFlags(bool MedianMode, bool SetMode, uint32_t ClearMask, uint32_t Bits, bool FullRefresh)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr) return;
    TPhotoData& photo = *window->PhotoData();
    // Must be read before the assignment below: photo refers to the window's own record, so the
    // old flags are gone afterwards and the comparison would find no difference.
    const uint32_t before = photo.Flags;
    photo.Flags = FilterFlagsAfter(photo.Flags, MedianMode, IsColourImage(*window), SetMode, ClearMask, Bits);
    // Only a change of the colour table may keep the filtered pixels: a pixel filter switched on
    // or off must reach the shown image.
    window->UpdateEnhancement({}, true, true, !FullRefresh && !PixelFiltersDiffer(before, photo.Flags));
    UpdateThumbImage(*window);
    // Sets the buttons from the flags that resulted, because one press can also clear other
    // filters whose buttons would otherwise stay down.
    UpdateFilterChecks();
    SaveActiveImage(*window);
}

// Flips the print marks of the active image, or brings all images to its new state. Nothing
// happens without an open patient, a filled list, an active image and the permission.
void TObWindow::ToggleImageMarks(uint32_t Bits, bool AllImages)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    TO3PhotoListBox* list = CurrentPhotoList();
    if (!IsPatientOpen() || list->Count() == 0 || window == nullptr) return;
    if (!core_.IsFunctionAllowed(3001, 0)) return;
    TPhotoData& photo = *window->PhotoData();
    // Read before the flip, since it sets the direction for the other images: if the active image
    // had the mark, had is true and ChangeImageFlags receives false.
    const bool had = (photo.Flags & Bits) == Bits;
    photo.Flags ^= Bits;
    if (AllImages) {
        ChangeImageFlags(*imageHost_, static_cast<int32_t>(Bits), !had);
        list->RefreshAll();
        return;
    }
    list->RefreshItem(&photo);
    SaveActiveImage(*window);
}

// True means that an annotation was selected, not that it is gone: with the permission refused it
// stays and the result is still true. False tells the caller there was nothing here to delete, as
// on any page but the first.
bool TObWindow::DeleteSelectedAnnotation()
{
    TO3BitmapWindow* window = notebook_->currentIndex() == 0 ? GetActiveImageWindow() : nullptr;
    TAnnotEditor* editor = window != nullptr ? window->AnnotEditor() : nullptr;
    if (editor == nullptr || editor->Selected() == nullptr) return false;
    if (core_.IsFunctionAllowed(3001, 1)) editor->DeleteSelected();
    return true;
}

void TObWindow::UpdateThumbImage(TO3BitmapWindow& Window)
{
    const TPhotoData* photo = Window.PhotoData();
    // A negative index means that the current list doesn't hold the photo; then there is no
    // thumbnail to draw again.
    if (photo == nullptr || SelectPhotoInList(photo, false) < 0) return;
    LogImage("Updating thumb image ", llInfo);
    // The compare list shows every image: its thumbnail follows as well.
    CurrentPhotoList()->RefreshItem(photo);
    // The comparison keeps the compare list from being refreshed twice when it is also the current
    // page's list.
    if (CurrentPhotoList() != photoList_) photoList_->RefreshItem(photo);
}

// Brings the filter, status and super filter actions in line with the active image. setChecked
// doesn't emit triggered, so the handlers that ConnectImageCommands ties to that signal don't run
// and change the image again.
void TObWindow::UpdateFilterChecks()
{
    const TO3BitmapWindow* window = GetActiveImageWindow();
    // Without an active image all flags read as 0, which unchecks each filter action.
    const uint32_t flags = window != nullptr ? window->PhotoData()->Flags : 0;
    const std::pair<const char*, uint32_t> checks[] = {
        {"NegativeBtn", FilterBits::Negative}, {"NegativeItem", FilterBits::Negative},
        {"PseudoColorItem", FilterBits::PseudoColours}, {"SharpenBtn", FilterBits::Sharpen},
        {"SharpenItem", FilterBits::Sharpen}, {"SmoothenBtn", FilterBits::Smoothen},
        {"SmoothenItem", FilterBits::Smoothen}, {"MedianFilterItem", FilterBits::Median},
        {"CompMfBtn", FilterBits::Median}, {"EmbossFilterItem", FilterBits::Emboss},
        {"CompEmbBtn", FilterBits::Emboss}, {"ImpMfBtn", FilterBits::Median},
        {"ImpEmbBtn", FilterBits::Emboss}, {"CephMfBtn", FilterBits::Median},
        {"CephEmbBtn", FilterBits::Emboss}};
    for (const auto& [name, bit] : checks)
        for (QAction* action : findChildren<QAction*>(name)) {
            action->setCheckable(true);
            action->setChecked((flags & bit) != 0);
        }
    // The status items show the active image's status (undefined for a value none of them carries).
    const int32_t status = window != nullptr ? window->PhotoData()->ImageStatus : 0;
    QAction* undefined = findChild<QAction*>("ImgStatUndefinedItem");
    bool statusShown = false;
    // The status values sit in the actions' data, put there by ConnectImageCommands. The undefined
    // item is left out and checked only as the fallback: status 300 checks ImgStatUntreatedItem,
    // while 250 matches no item and shows undefined.
    for (QAction* action : findChildren<QAction*>(QRegularExpression("^ImgStat.*Item$")))
        if (action->isCheckable() && action->data().toInt() == status && action != undefined) {
            action->setChecked(true);
            statusShown = true;
        }
    if (!statusShown && undefined != nullptr) undefined->setChecked(true);
    const bool superOn = (flags & FilterBits::SuperFilter) != 0;
    // The flags store the level less one, starting at bit 20: a stored 2 gives level 3 and checks
    // the third button. With the filter off the level is 0, which equals no n from 1 to 4, so all
    // four come up unchecked.
    const int32_t level = superOn ? static_cast<int32_t>((flags & FilterBits::SuperFilterLevel) >> 20) + 1 : 0;
    // The buttons of every page follow the active image; only those of the page shown are seen.
    for (const char* page : {"Comp", "Imp", "Ceph"})
        for (int32_t n = 1; n <= 4; ++n)
            for (QAction* action : findChildren<QAction*>(QString("%1Sf%2Btn").arg(page).arg(n))) {
                action->setCheckable(true);
                action->setChecked(n == level);
            }
}

// Repaints only what can be seen: the page's own image window if it has one, otherwise all windows
// of the compare area.
void TObWindow::InvalidateImageWindows()
{
    if (TO3BitmapWindow* page = imagePages_->ImageWindow(notebook_->currentIndex())) {
        page->update();
        return;
    }
    if (compareArea_ != nullptr) compareArea_->RepaintAll();
}

// Makes a fresh helper for each call. Its status callback captures this window, so the helper must
// not outlive it; the callers here use it as a temporary within one statement. The status bar is
// looked up when a message arrives, not when the helper is made.
TObImportExportImageUtils TObWindow::ExportUtils()
{
    TExportMessages messages;
    messages.StatusText = [this](const std::string& Text) {
        if (statusBar_) statusBar_->SetStatusText(Text);
    };
    messages.ErrorBox = [](const std::string& Text) { ShowAppErrorBox(Text); };
    return TObImportExportImageUtils(*imageHost_, curDentist_.get(), std::move(messages));
}

// The abort has its own handler ahead of the general one, so that the user doesn't get a second
// message for a failure already reported.
void TObWindow::ExportActiveImage(TPhotoData& Photo, bool Original)
{
    try {
        ExportUtils().ExportDisplayedOrOriginal(Photo, Original);
    } catch (const EAbort&) {
        // The file's writer has reported why it failed.
    } catch (const std::exception& error) {
        ShowAppErrorBox(error.what());
    }
}

// The image as displayed, with its stored display processing, as the clipboard's bitmap.
void TObWindow::CopyActiveImage()
{
    TPhotoData* photo = ActiveImagePhoto();
    if (photo == nullptr || !IsPatientOpen()) return;
    TExportImageParams params;
    params.Init(curDentist_.get(), photo, TImageToExportImageType::eftDib, {TExportImageOption::eioFiltered},
                &curPatient_);
    ExportUtils().CopyImageToClipboard(params);
}

// Stores a copy of the active image as a new image of the patient. True means the store took it;
// false covers no image, no open patient, a failed copy and a refusal by the store.
bool TObWindow::DuplicateActiveImage()
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr || !IsPatientOpen()) return false;
    const QAction* subtractMode = findChild<QAction*>("SubtractModeItem");
    const bool subtracting = subtractMode != nullptr && subtractMode->isChecked();
    TO3BitmapWindow* subtraction = compareArea_->SubtractionResult();
    // In subtract mode the visible difference image is duplicated. Otherwise, or when there is no
    // subtraction result, the copy starts from the original pixels, without the display filters.
    const HGLOBAL source = subtracting && subtraction != nullptr ? subtraction->GetDisplayedDib() : window->GetOrgDibHandle();
    if (source == nullptr) return false;
    // From here on the copy's memory belongs to this method until InsertNewPhoto succeeds. After a
    // false result or an exception, control reaches the GlobalFree below; after success it must
    // not, as the stored image has taken over the handle.
    HGLOBAL copy = CopyDibHandle(source);
    if (copy == nullptr) return false;
    std::unique_ptr<TPhotoData> photo = TPhotoData::Clone(*window->PhotoData(), true);
    photo->CreatedTime = window->PhotoData()->CreatedTime + OneSecond;
    const TCompressionSetting compression = GetCompressionParamsForDib(copy, true);
    try {
        if (InsertNewPhoto(*imageHost_, photo, copy, 0, 2, compression, false, false, true, 0)) return true;
    } catch (const std::exception& e) {
        ShowAppErrorBox(e.what());
    }
    // The storage refused it and said why: the copy goes.
    if (copy != nullptr) GlobalFree(copy);
    return false;
}

// ResetZoom and ResetLevels act only when they are 1; FilterMode and SmoothMode go on to
// ResetFilterFlags, which decides what filter flags remain. The reset buttons pass 1 for all four.
void TObWindow::ResetEnhancement(int32_t ResetZoom, int32_t FilterMode, int32_t ResetLevels, int32_t SmoothMode)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr) return;
    if (ResetZoom == 1) window->ResetZoom();
    TPhotoData& photo = *window->PhotoData();
    photo.Flags = ResetFilterFlags(photo.Flags, FilterMode, SmoothMode);
    // The neutral state: shadow 0 and highlight 1.0 span the full range, and the gamma shift is
    // none.
    if (ResetLevels == 1) {
        photo.Display.EnhanceType = 0;
        photo.Display.Shadow = 0;
        photo.Display.Highlight = 1.0;
        photo.Display.ParmC = 0;
        photo.Display.Gamma = 0;
    }
    // False at the end has the pixels filtered anew: filters may just have been switched off, and
    // kept pixels would still show them.
    window->UpdateEnhancement({}, true, true, false);
    UpdateThumbImage(*window);
    SaveActiveImage(*window);
    // A reset returns the cursor to the arrow, except while the measurements button is down, so
    // that measuring can go on.
    if (!findChild<QAction*>("OpenMeasurementsBtn")->isChecked()) SetCursorMode(0);
    UpdateFilterChecks();
}

// Takes the level from the checked state of the page's four buttons rather than from the one
// pressed; level stays 0 when none is checked.
void TObWindow::SuperFilterButtonClick(const char* Page)
{
    if (notebook_->currentIndex() != 0 && notebook_->currentIndex() != 3 && notebook_->currentIndex() != 4) return;
    int32_t level = 0;
    for (int32_t n = 4; n >= 1; --n)
        if (QAction* button = findChild<QAction*>(QString("%1Sf%2Btn").arg(Page).arg(n)); button && button->isChecked())
            level = n;
    // The old level has to be cleared before the new one goes in. Level 2 is stored as 1 and level
    // 3 as 2; merged they would give 3, which UpdateFilterChecks reads as level 4. Sharpen and
    // smoothen are in the mask because the super filter replaces them.
    SetImageFilterFlags(false, true, FilterBits::SuperFilter | FilterBits::SuperFilterLevel | FilterBits::Sharpen |
                                         FilterBits::Smoothen,
                        SuperFilterBitsOf(level), false);
}

void TObWindow::SetImageStatus(int32_t Status)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr) return;
    window->PhotoData()->ImageStatus = Status;
    UpdateThumbImage(*window);
    window->UpdateInfoCaption(true);
    SaveActiveImage(*window);
}

// Flips one switch of the program settings, chosen by a member pointer, and brings everything that
// shows it into line: the menu items, the user's stored options, the viewer and the windows. Item
// must end in "Item", as the option's key is derived from it.
void TObWindow::ToggleAnnotationSwitch(const char* Item, bool TProgramSettings::*Setting)
{
    if (!GdSettings) return;
    // The new value comes from the setting, not from the action's check, so several actions of the
    // same name can't drift apart.
    const bool on = !((*GdSettings).*Setting);
    (*GdSettings).*Setting = on;
    for (QAction* action : findChildren<QAction*>(Item)) action->setChecked(on);
    if (ObSettingsMgr != nullptr) {
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        // Cuts the last four characters: "ViewMarkersItem" has 15, and the first 11 give the key
        // "ViewMarkers".
        user->WriteBool("Options", std::string(Item).substr(0, std::string(Item).size() - 4), on);
        user->UpdateFile();
    }
    // The viewer takes over the settings before the repaint; the other way round the windows would
    // be drawn with the old switch.
    viewerHost_->LoadSettings();
    InvalidateImageWindows();
}

// Works as a toggle: an open dialog is closed, otherwise a new one is made for the active image.
// The dialog has this window as its parent, so Qt deletes it with the window at the latest.
void TObWindow::HistogramItemClick()
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr || !core_.IsFunctionAllowed(3023, 1) || !GdSettings || !GdGlobal) return;
    if (TImgTransformationsForm* dialog = TransformationsDialog()) {
        dialog->close();
        return;
    }
    transformations_ = new TImgTransformationsForm(*viewerHost_, *GdSettings, *GdGlobal, this);
    transformations_->InitData(window, true);
    transformations_->show();
}

TImgTransformationsForm* TObWindow::TransformationsDialog() const
{
    // A closed dialog lingers until its deferred deletion: it follows nothing any more.
    return transformations_ && transformations_->isVisible() ? transformations_.data() : nullptr;
}

// For when another image may have become active: the open dialog and the tool forms are brought up
// to date with it.
void TObWindow::RefreshImageToolForms()
{
    TO3BitmapWindow* active = GetActiveImageWindow();
    if (TImgTransformationsForm* dialog = TransformationsDialog(); dialog && active != nullptr) {
        // Has to come before InitData, which loads the dialog from the active window and so
        // replaces the state that is applied here.
        dialog->ApplyToImage();
        dialog->InitData(active, true);
    }
    if (tools_) tools_->RefreshToolForms();
}

// Reloads the dialog after a change in its own image window; a change in another window leaves it
// alone.
void TObWindow::RefreshTransformations(TO3BitmapWindow& Window)
{
    if (TImgTransformationsForm* dialog = TransformationsDialog(); dialog && dialog->BoundWindow() == &Window)
        dialog->InitData(&Window, false);
}

// The tool boxes close whichever window changed, but the dialog lets go only if it was bound to
// this one.
void TObWindow::ImageWindowChanged(TO3BitmapWindow& Window)
{
    if (tools_) tools_->CloseToolBoxes();
    if (TImgTransformationsForm* dialog = TransformationsDialog(); dialog && dialog->BoundWindow() == &Window)
        dialog->Detach();
}

// Makes the connections between the actions and the methods above. It should run once per window:
// a second run would add a second handler to the actions connected directly below, and one press
// would then act twice.
void TObWindow::ConnectImageCommands()
{
    // Nothing below makes, deletes or renames an action before the commands run.
    const TNamedActions actions(*this);
    // Connects all actions of that name, so a menu item and a button may share it. The helper
    // refers to the local actions, hence it is for use within this method only; the Run functions
    // outlive it and must capture what they need by value.
    auto on = [this, &actions](const char* Name, std::function<void()> Run) {
        ConnectCommand(*this, actions.All(Name), std::move(Run));
    };
    // The cursor buttons: the last one pressed decides; none pressed is the arrow.
    for (const char* name : CursorButtons) actions.First(name)->setCheckable(true);
    for (const char* name : CursorButtons)
        on(name, [this, name] {
            // By the time the handler runs, Qt has already switched the pressed button. Unchecked
            // therefore means that the user has just released it.
            QAction* pressed = findChild<QAction*>(name);
            for (const char* other : CursorButtons)
                if (other != name) findChild<QAction*>(other)->setChecked(false);
            if (!pressed->isChecked()) {
                SetCursorMode(0);
            } else if (pressed->objectName() == "AdjustContrastBtn" || pressed->objectName() == "AutoContrastBtn") {
                if (core_.IsFunctionAllowed(3021, 1)) SetCursorMode(pressed->objectName() == "AdjustContrastBtn" ? 14203 : -3);
            } else if (pressed->objectName() == "ZoomInBtn") {
                SetCursorMode(14200);
            } else if (pressed->objectName() == "ZoomOutBtn") {
                SetCursorMode(14201);
            } else if (pressed->objectName() == "LoupeBtn") {
                SetCursorMode(14209);
            }
            UpdateFilterChecks();
        });
    on("InteractiveContrastItem", [this] {
        if (GetActiveImageWindow() == nullptr || !core_.IsFunctionAllowed(3021, 1)) return;
        // Goes through the button so that its check and the cursor mode change together. Choosing
        // the item again releases the button and brings back the arrow.
        findChild<QAction*>("AdjustContrastBtn")->trigger();
    });
    for (QAction* subtract : actions.All("SubtractModeItem")) {
        subtract->setCheckable(true);
        connect(subtract, &QAction::triggered, this, [this](bool Checked) {
            SetCursorMode(0);
            // The arrow set first ends the mode in use; unchecking the item stops there.
            if (Checked) SetCursorMode(14205);
            UpdateFilterChecks();
        });
    }
    const std::pair<const char*, uint32_t> toggles[] = {{"NegativeBtn", FilterBits::Negative},
                                                        {"NegativeItem", FilterBits::Negative},
                                                        {"PseudoColorItem", FilterBits::PseudoColours}};
    // The bit is copied into the handler because the toggles array is gone once this method
    // returns. These are the only calls with FullRefresh true.
    for (const auto& toggle : toggles)
        on(toggle.first, [this, bit = toggle.second] { SetImageFilterFlags(false, false, 0, bit, true); });
    for (const char* name : {"SharpenBtn", "SharpenItem"})
        on(name, [this] { SetImageFilterFlags(false, false, 0x380040, FilterBits::Sharpen, false); });
    for (const char* name : {"SmoothenBtn", "SmoothenItem"})
        on(name, [this] { SetImageFilterFlags(false, false, 0x380020, FilterBits::Smoothen, false); });
    for (const char* name : {"CompMfBtn", "ImpMfBtn", "CephMfBtn", "MedianFilterItem"})
        on(name, [this] { SetImageFilterFlags(true, false, 0, FilterBits::Median, false); });
    for (const char* name : {"CompEmbBtn", "ImpEmbBtn", "CephEmbBtn", "EmbossFilterItem"})
        on(name, [this] { SetImageFilterFlags(false, false, 0, FilterBits::Emboss, false); });
    for (const char* page : {"Comp", "Imp", "Ceph"})
        for (int32_t n = 1; n <= 4; ++n)
            if (QAction* button = actions.First(QString("%1Sf%2Btn").arg(page).arg(n))) {
                button->setCheckable(true);
                // The handler gets only the page, since the click method reads the level off the
                // buttons. The captured pointer stays valid: it points to a string literal.
                connect(button, &QAction::triggered, this, [this, page] { SuperFilterButtonClick(page); });
            }
    for (const char* name : {"CopyItem", "FlbCopyItem"}) on(name, [this] { CopyActiveImage(); });
    on("DuplicateItem", [this] { DuplicateActiveImage(); });
    on("ZoomToFullViewAreaItem", [this] {
        if (TO3BitmapWindow* window = GetActiveImageWindow(); window && core_.IsFunctionAllowed(2504, 1))
            window->SetZooming();
    });
    for (const char* name : {"ZoomToFullScreenItem", "BwFullScreenModeItem"})
        on(name, [this] {
            if (TO3BitmapWindow* window = GetActiveImageWindow(); window && core_.IsFunctionAllowed(2505, 1))
                window->ShowFullScreen();
        });
    for (const char* name : {"CompResetContrastBtn", "ImpResetContrastBtn", "CephResetContrastBtn", "ResetImgItem"})
        on(name, [this] { ResetEnhancement(1, 1, 1, 1); });
    for (const char* name : {"HistogramItem", "BwHistogramItem"}) on(name, [this] { HistogramItemClick(); });
    for (const char* name : {"SetContrastItem", "TbSetContrastItem"})
        on(name, [this] {
            TO3BitmapWindow* window = GetActiveImageWindow();
            if (window == nullptr) return;
            TSetContrastDlg dialog(*viewerHost_, this);
            dialog.SetWindow(window);
            dialog.exec();
        });
    for (const char* name : {"SoftTissueFilterItem", "BwSoftTissueFilterItem"})
        on(name, [this] {
            // Needs no active image, unlike the contrast dialog above.
            TStFilterCfgForm dialog(*viewerHost_, this);
            dialog.exec();
        });
    // The image status items carry their status value; the checked one follows the image.
    const std::pair<const char*, int32_t> statuses[] = {
        {"ImgStatUndefinedItem", 0},   {"ImgStatTreatedItem", 100}, {"ImgStatDiagnosedItem", 200},
        {"ImgStatUntreatedItem", 300}, {"ImgStatUndiagnosedItem", 400}, {"ImgStatAttentionItem", 500},
        {"ImgStatCasusItem", 600}};
    // An action group is exclusive by default: checking one status unchecks the one before, both
    // on a click and when UpdateFilterChecks sets it.
    auto* statusGroup = new QActionGroup(this);
    for (const auto& [name, status] : statuses)
        for (QAction* action : actions.All(name)) {
            action->setCheckable(true);
            // UpdateFilterChecks finds the item for an image through this value; an item without
            // it would read as 0.
            action->setData(status);
            statusGroup->addAction(action);
            // The status gets a new name in the capture because a structured binding can't be
            // captured directly before C++20.
            connect(action, &QAction::triggered, this, [this, value = status] { SetImageStatus(value); });
        }
    on("ViewMeasurementsItem", [this] { ToggleAnnotationSwitch("ViewMeasurementsItem", &TProgramSettings::ViewMeasurements); });
    on("ViewMarkersItem", [this] { ToggleAnnotationSwitch("ViewMarkersItem", &TProgramSettings::ViewMarkers); });
    on("BlinkMarkersItem", [this] { ToggleAnnotationSwitch("BlinkMarkersItem", &TProgramSettings::BlinkMarkers); });
    ConnectCompareCommands();
}

}  // namespace orbenta
