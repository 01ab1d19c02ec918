// The compare page's own controls: the saved views above the image area, the enhancement and filter
// buttons above the thumbnail list, the pop-up menus of the thumbnail list and of the image
// windows with their hints, and the switches of the analysis overlays.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <span>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ImageCommandRules.h"
#include "app/mainwindow/ImagePages.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/LaterServices.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "app/mainwindow/SavedViewRules.h"
#include "app/mainwindow/WindowCommands.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/tools/AutoContrast.h"
#include "viewer/tools/DibPaletteEntries.h"
#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The histogram the enhancement buttons work from: the 8-bit levels of the original image. Empty
// without an original image.
TDibHistogram OriginalHistogram(const TO3BitmapWindow& Window)
{
    const HGLOBAL handle = Window.GetOrgDibHandle();
    if (handle == nullptr) return {};
    const void* dib = GlobalLock(handle);
    if (dib == nullptr) return {};
    // The pointer is valid only between GlobalLock and GlobalUnlock, so the histogram is taken
    // before the unlock and returned by value.
    TDibHistogram histogram = EnhancementHistogramOf(dib);
    GlobalUnlock(handle);
    return histogram;
}

// One item of a pop-up menu: its name, its language text and the mark after it.
struct TPopupItem {
    const char* Name;
    int32_t Text;
    bool Dots;
};

// The array's order is the menu's order, and "-" stands for a separator whose text number is not
// used. The names become object names, by which the commands are connected and the items looked up
// later, so a name changed here must change there too.
const TPopupItem PhotoListItems[] = {
    {"FlbBatchPrintItem", 134, false},   {"FlbPrintWideItem", 192, false},
    {"FlbSetAllOnItem", 185, false},     {"FlbSetAllOffItem", 164, false},
    {"-", 0, false},                     {"FlbPrintCurrentItem", 162, true},
    {"FlbPrintToPhotoPrinterItem", 485, true}, {"FlbExportOriginalItem", 17, true},
    {"FlbExportDisplayedItem", 1388, true}, {"FlbSendToItem", 8, true},
    {"FlbCopyItem", 18, false},          {"FlbDeleteItem", 12, true},
    {"-", 0, false},                     {"FlbWhatsThisItem", 1232, false},
    {"FlbPropertiesItem", 21, true},
};

const TPopupItem ImageWindowItems[] = {
    {"BwCloseItem", 371, false},          {"BwCloseAllItem", 142, false},
    {"BwFullScreenModeItem", 413, false}, {"-", 0, false},
    {"BwResetAllItem", 460, false},       {"BwResetContrastItem", 156, false},
    {"BwResetZoomItem", 341, false},      {"-", 0, false},
    {"BwRotate90Item", 23, false},        {"BwRotate180Item", 570, false},
    {"BwRotate270Item", 876, false},      {"BwMirrorXItem", 209, false},
    {"BwMirrorYItem", 210, false},        {"-", 0, false},
    {"BwColorBandingItem", 457, false},   {"BwColorDifferencingItem", 458, false},
    {"BwSoftTissueFilterItem", 1534, true}, {"BwHistogramItem", 1581, true},
    {"-", 0, false},                      {"BwWhatsThisItem", 1232, false},
    {"BwPropertiesItem", 21, true},
};

// The menu belongs to Owner and its actions belong to the menu, so a search by name from the
// window reaches them. As an example, the entry FlbDeleteItem, 12, true becomes an action of that
// name showing language text 12 followed by "...".
QMenu* BuildPopup(QWidget& Owner, const char* Name, std::span<const TPopupItem> Items)
{
    auto* menu = new QMenu(&Owner);
    menu->setObjectName(Name);
    for (const TPopupItem& item : Items) {
        if (QString(item.Name) == "-") {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(LangText(item.Text) + (item.Dots ? "..." : ""));
        action->setObjectName(item.Name);
    }
    return menu;
}

}  // namespace

// ---- the page's controls ----

void TObWindow::AddComparePageControls(QSplitter& Splitter)
{
    // Left: the enhancement and filter buttons above the thumbnail list.
    auto* left = new QWidget(&Splitter);
    left->setObjectName("CompLeftPanel");
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    leftColumn->setSpacing(0);
    leftColumn->addWidget(CreateEnhanceButtons("Comp", left));
    // Adding the list to the column makes it a child of this panel; its stretch of 1 gives it the
    // height the buttons leave over.
    leftColumn->addWidget(photoList_, 1);
    Splitter.insertWidget(0, left);

    // Right: the saved views above the image area.
    auto* right = new QWidget(&Splitter);
    right->setObjectName("CompRightPanel");
    auto* rightColumn = new QVBoxLayout(right);
    rightColumn->setContentsMargins(0, 0, 0, 0);
    rightColumn->setSpacing(0);
    auto* profiles = new QWidget(right);
    profiles->setObjectName("CompLeftTopIVPanel");
    auto* row = new QHBoxLayout(profiles);
    row->setContentsMargins(2, 2, 2, 2);
    // Has to exist before ConnectCompareCommands runs, which connects to it without a test for
    // null.
    savedViewsCb_ = new QComboBox(profiles);
    savedViewsCb_->setObjectName("CompLeftTopIVCb");
    savedViewsCb_->setEditable(true);
    // Qt would otherwise add typed text as an entry on Return by itself. Entries must come only
    // from stored views, because entry n + 1 is taken to be view n throughout.
    savedViewsCb_->setInsertPolicy(QComboBox::NoInsert);
    savedViewsCb_->setMinimumContentsLength(20);
    // A stored view name holds at most 255 characters.
    savedViewsCb_->lineEdit()->setMaxLength(255);
    savedViewsCb_->setAutoFillBackground(true);
    row->addWidget(savedViewsCb_, 1);
    // The named action, not the button, carries the command: the button merely shows it, and
    // ConnectCompareCommands finds it by its object name.
    auto addProfileButton = [&](const char* Name, int32_t Text, const char* Icon) {
        auto* action = new QAction(QIcon::fromTheme(Icon), LangText(Text), profiles);
        action->setObjectName(Name);
        action->setToolTip(LangText(Text));
        auto* button = new QToolButton(profiles);
        button->setDefaultAction(action);
        row->addWidget(button);
    };
    addProfileButton("CompLeftTopSaveIVBtn", 964, "document-save");
    addProfileButton("CompLeftTopDelIVBtn", 12, "edit-delete");
    rightColumn->addWidget(profiles);
    rightColumn->addWidget(compareArea_, 1);
    Splitter.insertWidget(1, right);
    // Additional width goes to the image area at index 1, while the thumbnail column at index 0
    // keeps its own when the splitter is resized.
    Splitter.setStretchFactor(0, 0);
    Splitter.setStretchFactor(1, 1);
    DrawSavedViewChanged(false);
    CreateComparePopupMenus();
}

// The status items of the image menu must exist before this runs, because they are looked up by
// name and a missing one is simply left out.
void TObWindow::CreateComparePopupMenus()
{
    QMenu* list = BuildPopup(*this, "PhotoLbPopupMenu", PhotoListItems);
    // The mark items name their keys: the first letters of the print and print-wide texts.
    for (const auto& [name, letters] : {std::pair{"FlbBatchPrintItem", 290}, std::pair{"FlbPrintWideItem", 295}}) {
        QAction* item = list->findChild<QAction*>(name);
        item->setCheckable(true);
        // Qt shows what follows the tab in the menu's shortcut column. This only displays the
        // letter and binds no key: a language text "print" would give "P".
        item->setText(item->text() + "\t" + LangText(letters).left(1).toUpper());
    }
    // The status items of the image menu, also offered on the thumbnails.
    auto* status = new QMenu(LangText(1443), list);
    status->setObjectName("FlbImgStatusMenu");
    // Lookups by name search for actions, which would miss the menu object itself, so the entry
    // that opens the submenu gets the name as well.
    status->menuAction()->setObjectName("FlbImgStatusMenu");
    // The very same actions are added, not copies, so their check marks and enabled states agree
    // in both menus and one command serves both.
    for (const char* name : {"ImgStatUndefinedItem", "ImgStatTreatedItem", "ImgStatDiagnosedItem", "ImgStatUntreatedItem",
                             "ImgStatUndiagnosedItem", "ImgStatAttentionItem", "ImgStatCasusItem"})
        if (QAction* item = findChild<QAction*>(name)) status->addAction(item);
    // Inserted before the print item, which places it directly below the separator that follows
    // the mark items.
    list->insertMenu(list->findChild<QAction*>("FlbPrintCurrentItem"), status);
    BuildPopup(*this, "BwPopupMenu", ImageWindowItems);
}

void TObWindow::ConnectCompareCommands()
{
    // Nothing below makes, deletes or renames an action before the commands run.
    const TNamedActions actions(*this);
    // Holds a reference to the local actions, so it may be used only while this method runs. The
    // command itself is moved into the connection and lives on.
    auto on = [this, &actions](const char* Name, std::function<void()> Run) {
        ConnectCommand(*this, actions.All(Name), std::move(Run));
    };
    // The activated signal comes from the user's choice only. Setting the index in code, as
    // FillSavedViewsBox and AddSavedView do, therefore does not load a view.
    connect(savedViewsCb_, &QComboBox::activated, this, [this](int Index) { SavedViewSelected(Index); });
    on("CompLeftTopSaveIVBtn", [this] { SaveSavedViewClick(); });
    on("CompLeftTopDelIVBtn", [this] { DeleteSavedViewClick(); });
    for (const char* name : {"CompHeContrastBtn", "ImpHeContrastBtn", "CephHeContrastBtn"})
        on(name, [this] { EqualiseActiveImage(); });
    for (const char* name : {"CompHsContrastBtn", "ImpHsContrastBtn", "CephHsContrastBtn"})
        on(name, [this] { StretchActiveImage(); });
    // Banding is enhancement type 8 and differencing is 9; SetColourEnhancement does more for 8
    // than for 9.
    on("BwColorBandingItem", [this] { SetColourEnhancement(8); });
    on("BwColorDifferencingItem", [this] { SetColourEnhancement(9); });
    on("BwResetAllItem", [this] { ResetEnhancement(1, 1, 1, 1); });
    on("BwResetContrastItem", [this] { ResetEnhancement(1, 0, 1, 0); });
    on("BwResetZoomItem", [this] {
        if (TO3BitmapWindow* window = GetActiveImageWindow()) window->ResetZoom();
    });
    on("BwCloseItem", [this] { CloseCurrentImage(); });
    on("BwCloseAllItem", [this] {
        CloseShownImages(true);
        if (IsPatientOpen()) SavePatientRecord(false);
    });
    // The twins of the main menu's items run them.
    const std::pair<const char*, const char*> twins[] = {
        {"BwRotate90Item", "Rotate90Item"},     {"BwRotate180Item", "Rotate180Item"},
        {"BwRotate270Item", "Rotate270Item"},   {"BwMirrorXItem", "MirrorXItem"},
        {"BwMirrorYItem", "MirrorYItem"},       {"BwPropertiesItem", "PhotoPropItem"},
        {"FlbPropertiesItem", "PhotoPropItem"}, {"FlbDeleteItem", "DeleteItem"},
        {"FlbExportOriginalItem", "ExportOriginalItem"}, {"FlbExportDisplayedItem", "ExportDisplayedItem"},
        {"FlbPrintCurrentItem", "MainPrintCurrentImageItem"},
        {"FlbPrintToPhotoPrinterItem", "MainPrintCurrentOnPhotoPrinterItem"}};
    for (const auto& [twin, item] : twins) {
        const QString target = item;
        on(twin, [this, target] {
            // The original is looked up at each click and skipped while disabled, so a pop-up item
            // obeys the state of its main menu item. FlbDeleteItem, for instance, does nothing
            // while DeleteItem is disabled.
            if (QAction* original = findChild<QAction*>(target); original != nullptr && original->isEnabled())
                original->trigger();
        });
    }
    on("FlbSendToItem", [this] {
        if (TPhotoData* photo = CurrentPhotoList()->CurrentPhoto()) LaterServices().AddPhotoToSendList(*photo);
    });
    on("FlbBatchPrintItem", [this] { ToggleImageMarks(FilterBits::BatchPrint, false); });
    on("FlbPrintWideItem", [this] { ToggleImageMarks(FilterBits::PrintWide, false); });
    for (const auto& [name, on_] : {std::pair{"FlbSetAllOnItem", true}, std::pair{"FlbSetAllOffItem", false}}) {
        // The command runs long after the loop has ended, so it needs its own copy of the value.
        const bool set = on_;
        on(name, [this, set] {
            if (!IsPatientOpen()) return;
            // Both items pass on only the BatchPrint mark; the PrintWide marks are not part of
            // "all on" and "all off". The list is then redrawn to show the new marks.
            ChangeImageFlags(*imageHost_, static_cast<int32_t>(FilterBits::BatchPrint), set);
            photoList_->RefreshAll();
        });
    }
    // Made checkable here once, because ToggleAnalysisOverlays and SwitchOverlayOn only set the
    // check of these items, while they make the other overlay items checkable themselves.
    for (QAction* action : actions.All("AiAnnotationsItem")) action->setCheckable(true);
    on("AiAnnotationsItem", [this] { ToggleAnalysisOverlays(ShowInferenceFindings | ShowCloudFindings); });
    on("ViewSoAnnotationsItem", [this] { ToggleAnalysisOverlays(ShowCloudFindings); });
}

// ---- saved views ----

void TObWindow::FillSavedViewsBox()
{
    if (savedViewsCb_ == nullptr) return;
    savedViewsCb_->clear();
    // The blank first entry means "no saved view" and shifts the others by one: view 0 is entry 1,
    // view 2 is entry 3.
    savedViewsCb_->addItem(QString());
    for (int32_t i = 0; i < curPatient_.SavedViews.Count(); ++i)
        savedViewsCb_->addItem(QString::fromStdString(curPatient_.SavedViews.Item(i).Name));
    // A LastViewIx of 2 selects entry 3, and -1 selects the blank entry.
    savedViewsCb_->setCurrentIndex(curPatient_.LastViewIx >= 0 ? curPatient_.LastViewIx + 1 : 0);
    DrawSavedViewChanged(false);
}

// Starts from the application's palette each time, so a call with false removes the colours of an
// earlier call with true. The edit field has a palette of its own and needs the same one.
void TObWindow::DrawSavedViewChanged(bool Changed)
{
    if (savedViewsCb_ == nullptr) return;
    QPalette palette = QApplication::palette(savedViewsCb_);
    if (Changed) {
        palette.setColor(QPalette::Base, QColor(182, 222, 224));
        palette.setColor(QPalette::Button, QColor(182, 222, 224));
        palette.setColor(QPalette::Text, Qt::white);
        palette.setColor(QPalette::ButtonText, Qt::white);
    }
    savedViewsCb_->setPalette(palette);
    savedViewsCb_->lineEdit()->setPalette(palette);
}

// Stores the arrangement on screen as a new view under the typed name, without the blanks around
// it. The layout is stored first, since SaveViewAs is given LastView.
void TObWindow::AddSavedView()
{
    if (!IsPatientOpen()) return;
    StoreCompareLayout();
    const std::string name = Trim(savedViewsCb_->currentText().toStdString());
    const TSavedViewSave saved = SaveViewAs(curPatient_, name, curPatient_.LastView);
    // If no view was added, no entry may be added either, or the box and SavedViews would no
    // longer match.
    if (!saved.Added) return;
    savedViewsCb_->addItem(QString::fromStdString(name));
    // The new entry stands at the end of the box, behind the blank one: for the first view, Index
    // 0, this selects entry 1.
    savedViewsCb_->setCurrentIndex(saved.Index + 1);
    SavePatientRecord(true);
    savedViewsCb_->lineEdit()->selectAll();
    DrawSavedViewChanged(false);
}

// Return in the box: an unknown name becomes a new view. A known one is made the current view,
// takes over the arrangement on screen and is then shown afresh through ApplySavedView.
void TObWindow::SavedViewEnter()
{
    if (!IsPatientOpen()) return;
    const int32_t index = curPatient_.SavedViews.IndexOfName(savedViewsCb_->currentText().toStdString());
    if (index < 0) {
        AddSavedView();
        return;
    }
    curPatient_.LastViewIx = index;
    StoreCompareLayout();
    // The patient record is written only when the stored view really differs.
    if (SaveViewAs(curPatient_, curPatient_.SavedViews.Item(index).Name, curPatient_.LastView).Changed) {
        SavePatientRecord(true);
        savedViewsCb_->lineEdit()->selectAll();
    }
    DrawSavedViewChanged(false);
    ApplySavedView();
}

// Unlike Return in the box, the button writes the record for a known name without asking whether
// anything changed, and it does not load the view again.
void TObWindow::SaveSavedViewClick()
{
    if (!IsPatientOpen()) return;
    const std::string name = savedViewsCb_->currentText().toStdString();
    const int32_t index = curPatient_.SavedViews.IndexOfName(name);
    if (index < 0) {
        AddSavedView();
        return;
    }
    StoreCompareLayout();
    SaveViewAs(curPatient_, name, curPatient_.LastView);
    SavePatientRecord(true);
    savedViewsCb_->lineEdit()->selectAll();
    DrawSavedViewChanged(false);
}

// Goes by the text in the box rather than the selected entry. A name that matches no view gives a
// negative index, and then neither the record nor the box is touched.
void TObWindow::DeleteSavedViewClick()
{
    if (!IsPatientOpen()) return;
    const int32_t index = DeleteSavedView(curPatient_, savedViewsCb_->currentText().toStdString());
    if (index < 0) return;
    SavePatientRecord(true);
    // The entry of the deleted view goes, whichever entry is selected.
    savedViewsCb_->removeItem(index + 1);
    // Removing an entry that is not the selected one leaves the edit text as it was, so the
    // deleted name could remain visible after the last view has gone.
    if (curPatient_.SavedViews.Count() == 0) savedViewsCb_->setEditText(QString());
    DrawSavedViewChanged(false);
}

void TObWindow::SavedViewSelected(int Index)
{
    if (!IsPatientOpen()) return;
    // Moves the keyboard to the thumbnails, so that the next keys do not end up in the view's
    // name.
    photoList_->setFocus();
    const int32_t view = Index - 1;
    // With three views, entry 3 gives view 2, while the blank entry gives -1. An index outside the
    // list also becomes -1, meaning that no view is current.
    curPatient_.LastViewIx = view >= 0 && view < curPatient_.SavedViews.Count() ? view : -1;
    ApplySavedView();
    DrawSavedViewChanged(false);
}

void TObWindow::ApplySavedView()
{
    // While this is set, ClearCompareCaption keeps the view's name in the box, though the images
    // are being closed and shown again. It is released on an exception too; otherwise the caption
    // could not be cleared afterwards.
    savedViewLock_ = true;
    try {
        // Also keeps MarkSavedViewChanged quiet: closing the images must not count as a change the
        // user made to the view.
        curPatient_.ViewLoaded = false;
        CloseShownImages(true);
        RefreshPatientView(true, true);
    } catch (...) {
        savedViewLock_ = false;
        throw;
    }
    savedViewLock_ = false;
}

void TObWindow::MarkSavedViewChanged()
{
    // A change is marked only on the compare page, with a saved view current and completely
    // loaded. Arranging images without a view has nothing to differ from.
    if (notebook_->currentIndex() != 0 || curPatient_.LastViewIx < 0 || !curPatient_.ViewLoaded) return;
    LogGeneral("Saved view changed", llInfo);
    DrawSavedViewChanged(true);
}

void TObWindow::ClearCompareCaption()
{
    if (savedViewLock_ || savedViewsCb_ == nullptr) return;
    savedViewsCb_->setEditText(QString());
}

// ---- enhancement ----

void TObWindow::EqualiseActiveImage()
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr) return;
    // Taken from the original image and not from the displayed one, so pressing the button again
    // starts from the same levels instead of equalising an equalised picture.
    const TDibHistogram histogram = OriginalHistogram(*window);
    if (histogram.Distribution.empty()) return;
    // A reference into the photo's own record: the values set here stay with the photo, and the
    // window, the thumbnail and the saving afterwards follow from them.
    TPhotoDisplayRecord& display = window->PhotoData()->Display;
    display.EnhanceType = 2;
    display.Shadow = 0;
    display.Highlight = 1.0;
    display.ParmC = 0;
    display.Gamma = 0;
    // Equalising needs the distribution to map the levels; the stretch and the colour types pass
    // an empty one.
    window->UpdateEnhancement(histogram.Distribution, true, true, false);
    UpdateThumbImage(*window);
    SaveActiveImage(*window);
}

void TObWindow::StretchActiveImage()
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr || !GdSettings || !GdGlobal) return;
    TDibHistogram histogram = OriginalHistogram(*window);
    // The contrast search works on one count for each of the 256 grey levels. This test also
    // catches the empty histogram of a window without an original image.
    if (histogram.Counts.size() != 256) return;
    const TAutoContrastResult found =
        AutoFindLinearContrast(histogram.Counts, histogram.Maximum, AutoContrastOptionsOf(*GdSettings, *GdGlobal));
    // The limits found are written into the photo's display record first, because the update that
    // follows gets no levels of its own.
    SetLinearStretch(window->PhotoData()->Display, found, GdGlobal->EnhanceImgBROffset);
    window->UpdateEnhancement({}, true, true, false);
    UpdateThumbImage(*window);
    SaveActiveImage(*window);
}

void TObWindow::SetColourEnhancement(int32_t EnhanceType)
{
    TO3BitmapWindow* window = GetActiveImageWindow();
    if (window == nullptr) return;
    TPhotoDisplayRecord& display = window->PhotoData()->Display;
    display.EnhanceType = EnhanceType;
    display.Shadow = 0;
    display.Highlight = 1.0;
    window->UpdateEnhancement({}, true, true, false);
    UpdateThumbImage(*window);
    SaveActiveImage(*window);
    if (EnhanceType != 8) return;
    // Banding is tuned with the interactive contrast tool.
    QAction* contrast = findChild<QAction*>("AdjustContrastBtn");
    // Triggering a tool that is already checked could switch it off again, so it is triggered only
    // while unchecked.
    if (contrast != nullptr && !contrast->isChecked()) contrast->trigger();
}

// ---- analysis overlays ----

void TObWindow::ToggleAnalysisOverlays(uint8_t Bits)
{
    if (!GdSettings) return;
    TProgramSettings& settings = *GdSettings;
    bool inference = settings.ViewBoiAnnotations;
    bool cloud = settings.ViewSoAnnotations;
    if (Bits & ShowInferenceFindings) {
        // With the inference bit, the two overlays are switched as a pair: both go off only if
        // both were on. From inference on and cloud off, the first click turns both on and the
        // second turns both off. Without that bit only the cloud findings change.
        const bool both = inference && cloud;
        inference = !both;
        cloud = !both;
    } else {
        cloud = !cloud;
    }
    settings.ViewBoiAnnotations = inference;
    settings.ViewSoAnnotations = cloud;
    // The findings' tool box has nothing to show without its overlay.
    if (!cloud)
        if (TSecondOpinionToolBoxForm* box = SecondOpinionToolBox()) box->close();
    // More than one menu or button may carry the name, so all of them are brought in line with the
    // setting.
    for (QAction* action : findChildren<QAction*>("ViewSoAnnotationsItem")) {
        action->setCheckable(true);
        action->setChecked(cloud);
    }
    // Stands for the pair, so it is checked only while both overlays are shown.
    for (QAction* action : findChildren<QAction*>("AiAnnotationsItem")) action->setChecked(inference && cloud);
    if (ObSettingsMgr != nullptr) {
        const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
        user->WriteBool("Options", "ViewSoAnnotations", cloud);
        // The inference switch is written only when this call could have changed it. With
        // ShowCloudFindings alone the stored value is left as it is.
        if (Bits & ShowInferenceFindings) user->WriteBool("Options", "ViewBoiAnnotations", inference);
        user->UpdateFile();
    }
    // The host reads the switches before the paint buffers are rebuilt, so that the new buffers
    // are drawn with the new settings.
    viewerHost_->LoadSettings();
    for (TO3BitmapWindow* window : compareArea_->Windows()) window->RebuildPaintBuffer(TO3BitmapWindow::RebuildAll);
    InvalidateImageWindows();
}

void TObWindow::ShowInferenceOverlay()
{
    if (GdSettings) SwitchOverlayOn(GdSettings->ViewBoiAnnotations);
}

void TObWindow::ShowCloudOverlay()
{
    if (GdSettings) SwitchOverlayOn(GdSettings->ViewSoAnnotations);
}

// Only ever switches on. Shown refers to a field of GdSettings, so it must be set before the
// checks below read the settings again. Both callers test GdSettings beforehand, which this method
// relies on. Unlike ToggleAnalysisOverlays it does not write the user's settings.
void TObWindow::SwitchOverlayOn(bool& Shown)
{
    // An overlay already shown costs no reloading and no rebuilding of the image windows.
    if (Shown) return;
    Shown = true;
    for (QAction* action : findChildren<QAction*>("ViewSoAnnotationsItem")) {
        action->setCheckable(true);
        action->setChecked(GdSettings->ViewSoAnnotations);
    }
    for (QAction* action : findChildren<QAction*>("AiAnnotationsItem"))
        action->setChecked(GdSettings->ViewSoAnnotations && GdSettings->ViewBoiAnnotations);
    viewerHost_->LoadSettings();
    for (TO3BitmapWindow* window : compareArea_->Windows()) window->RebuildPaintBuffer(TO3BitmapWindow::RebuildAll);
    InvalidateImageWindows();
}

// ---- pop-up menus and hints ----

void TObWindow::ShowPhotoListPopup(const QPoint& GlobalPos)
{
    auto* menu = findChild<QMenu*>("PhotoLbPopupMenu");
    if (menu == nullptr) return;
    // The marks shown are those of the active image, which is why CompareControlEvent opens the
    // clicked photo before calling this. Without an active window the two checks keep their last
    // state.
    if (const TO3BitmapWindow* window = GetActiveImageWindow()) {
        const uint32_t flags = window->PhotoData()->Flags;
        findChild<QAction*>("FlbBatchPrintItem")->setChecked((flags & FilterBits::BatchPrint) != 0);
        findChild<QAction*>("FlbPrintWideItem")->setChecked((flags & FilterBits::PrintWide) != 0);
    }
    UpdateFilterChecks();
    // The image commands are judged just before the menu appears, so its items fit the photo that
    // was opened a moment ago.
    UpdateCommandStates(ckImage);
    menu->popup(GlobalPos);
}

void TObWindow::ShowImageWindowPopup(TO3BitmapWindow& Window, const QPoint& Point)
{
    if (auto* menu = findChild<QMenu*>("BwPopupMenu")) {
        UpdateFilterChecks();
        // Point is relative to the image window, while a menu is placed in screen coordinates.
        menu->popup(Window.mapToGlobal(Point));
    }
}

// Returns true when the event is dealt with and should go no further, false when the control is to
// handle it as usual. It serves the saved views box first and then the thumbnail lists.
bool TObWindow::CompareControlEvent(QObject* Watched, QEvent* Event)
{
    if (savedViewsCb_ != nullptr && Event->type() == QEvent::KeyPress &&
        (Watched == savedViewsCb_ || Watched == savedViewsCb_->lineEdit())) {
        const int key = static_cast<const QKeyEvent*>(Event)->key();
        if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
        SavedViewEnter();
        // Keeping the key back stops the combo box from acting on Return as well, which could
        // select the matching entry a second time.
        return true;
    }
    // The thumbnail lists of the compare page and of the implant, ceph and document pages.
    TO3PhotoListBox* list = nullptr;
    // Qt delivers the mouse and hint events of an item view to its viewport, so that is what
    // Watched is compared with. A page without a list is skipped.
    for (TO3PhotoListBox* candidate : {photoList_, imagePages_->List(3), imagePages_->List(4), imagePages_->List(5)})
        if (candidate != nullptr && Watched == candidate->viewport()) list = candidate;
    if (list == nullptr) return false;
    if (Event->type() == QEvent::MouseButtonPress) {
        const auto* press = static_cast<const QMouseEvent*>(Event);
        // Other buttons pass on to the list, which selects in its usual way.
        if (press->button() != Qt::RightButton) return false;
        const QModelIndex index = list->indexAt(press->position().toPoint());
        // A right click beside the thumbnails is swallowed: there is no photo the menu could work
        // on.
        if (!index.isValid()) return true;
        // The clicked photo is selected and opened before the menu appears, because the menu's
        // commands act on the current photo and not on the mouse position.
        list->SetItemIndex(index.row());
        OpenPhoto(index.row(), false, false, false);
        SavePatientRecord(false);
        ShowPhotoListPopup(press->globalPosition().toPoint());
        return true;
    }
    if (Event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<const QHelpEvent*>(Event);
        const QModelIndex index = list->indexAt(help->pos());
        const TPhotoData* photo = index.isValid() ? list->GetItem(index.row()) : nullptr;
        if (photo == nullptr) {
            // Without a photo below the pointer, a hint left from the thumbnail before would
            // otherwise stay visible.
            QToolTip::hideText();
            return true;
        }
        const std::string when = FormatDateTime("c", photo->CreatedTime);
        // Language text 1355 is the frame into which the photo's creation time is put. Giving the
        // viewport ties the hint to the list.
        QToolTip::showText(help->globalPos(), QString::fromStdString(Format(GetLangStr(1355), when)),
                           list->viewport());
        return true;
    }
    return false;
}

}  // namespace orbenta
