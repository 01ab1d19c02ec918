/*
 * Connects the main window's named actions to the image tools: the annotation tool box, the
 * cloud-analysis tool box, the loupe and the tooth whitener. Opening one tool box closes the
 * other, and a closing box is let go in eventFilter, whether the user or this class closed it. The
 * annotation box reaches an image through an adapter held per image window, the cloud-analysis box
 * takes the image window itself. In the destructor closing_ is set before the boxes are deleted,
 * so their late calls find the host already shutting down.
 */
#include "app/mainwindow/ObWindowTools.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>

#include <exception>
#include <string>

#include "app/core/HelpViewerIntf.h"
#include "app/core/StartupGlobals.h"
#include "app/export/ImportExportImageUtils.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowViewerHost.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/FormPlacement.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/tools/ImageWindowToolBox.h"
#include "viewer/tools/ToolBoxForm.h"
#include "viewer/tools/ToothWhitener.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {

namespace {

// Both tool boxes ask for this one function, so a user without it gets neither.
constexpr int32_t RoleToolBoxes = 4012;

// The loupe's zoom items by zoom index and its size items by size index.
const char* const LoupeZoomItems[] = {"LoupeZoom125Item", "LoupeZoom15Item", "LoupeZoom2Item", "LoupeZoom3Item",
                                      "LoupeZoom4Item"};
// The position in these arrays is the value stored as ZoomIndex or SizeIndex: reordering the names
// would change what saved settings mean. The callers of CheckedIndex pass the lengths 5 and 3 by
// hand.
const char* const LoupeSizeItems[] = {"LoupeLargeItem", "LoupeMediumItem", "LoupeSmallItem"};

// Gives the position of the first checked item. An item the window lacks is passed over without
// shifting the others: with LoupeMediumItem absent, a checked LoupeSmallItem still gives 2.
// Default is the answer when none is checked.
int32_t CheckedIndex(const TObWindow& Window, const char* const* Items, int32_t Count, int32_t Default)
{
    for (int32_t i = 0; i < Count; ++i)
        if (const QAction* item = Window.findChild<QAction*>(Items[i]); item != nullptr && item->isChecked()) return i;
    return Default;
}

}  // namespace

TObWindowTools::TObWindowTools(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core)
{
    // Read once here; the other tool box globals are refreshed at each call of Globals().
    if (Gd) globals_.ImplantsFolder = Gd->ImplantsFolder;
    ConnectCommands();
    // Comes after ConnectCommands, which makes the items checkable and groups them. setChecked
    // does not emit triggered, so marking the stored choice does not save it again.
    CheckLoupeItems();
}

TObWindowTools::~TObWindowTools()
{
    // Must come first: eventFilter and InvalidateImageWindows return early on this flag while the
    // boxes are being deleted below.
    closing_ = true;
    // The tool boxes ask this host and the image windows on their way out, also those closed
    // but not deleted yet.
    const QObjectList children = window_.children();
    // Walks a copy of the list, because deleting a child takes it out of the window's own list.
    for (QObject* child : children)
        if (dynamic_cast<TToolBoxForm*>(child) != nullptr || dynamic_cast<TSecondOpinionToolBoxForm*>(child) != nullptr)
            delete child;
    // The last whitened image belongs to this object until the next whitener run or this point.
    if (whitened_ != nullptr) GlobalFree(whitened_);
}

void TObWindowTools::ConnectCommands()
{
    // Nothing below makes, deletes or renames an action before the commands run.
    const TNamedActions actions(window_);
    // Connects every action of that name. Run is copied into each connection, while actions is
    // held by reference and so serves only during this method. Exceptions end in a message box
    // here, because Qt does not support them leaving a slot.
    auto on = [this, &actions](const char* Name, std::function<void(QAction&)> Run) {
        for (QAction* action : actions.All(Name))
            connect(action, &QAction::triggered, this, [Run, action] {
                try {
                    Run(*action);
                } catch (const std::exception& e) {
                    ShowAppErrorBox(e.what());
                }
            });
    };
    // The image commands chose the cursor of the pressed tool button before these run.
    on("OpenMeasurementsBtn", [this](QAction& Button) {
        // The button has already toggled when triggered arrives, so unchecked means this click
        // released it; the closing handler below deals with that.
        if (!Button.isChecked()) return;
        // A refused tool box must not leave its button pressed. The handler connected below runs
        // next, finds the button unchecked and calls CloseToolBoxes too.
        if (OpenMeasureToolBox() == nullptr) Button.setChecked(false);
    });
    on("OpenSecondOpinionBtn", [this](QAction& Button) {
        if (!Button.isChecked()) return;
        if (OpenSecondOpinionToolBox() == nullptr) Button.setChecked(false);
    });
    // With no tool button pressed the cursor is the arrow again, and the tool boxes close.
    for (const char* name : {"OpenMeasurementsBtn", "OpenSecondOpinionBtn", "ZoomOutBtn", "ZoomInBtn",
                             "AutoContrastBtn", "AdjustContrastBtn", "LoupeBtn"})
        on(name, [this](QAction& Button) {
            if (!Button.isChecked()) CloseToolBoxes();
        });
    on("SubtractModeItem", [this](QAction&) { CloseToolBoxes(); });
    on("OpenMeasurementsItem", [this](QAction&) {
        // Asked before the button is touched, so a refused command leaves the pressed tool as it
        // was.
        if (window_.GetActiveImageWindow() == nullptr || !core_.IsFunctionAllowed(RoleToolBoxes, 1)) return;
        if (toolBox_) {
            toolBox_->raise();
            toolBox_->activateWindow();
            return;
        }
        // trigger() toggles a checkable button. Unchecking it first makes the click end in the
        // pressed state, which takes the same path as a press by the user; a button left checked
        // would be released instead.
        if (QAction* button = window_.findChild<QAction*>("OpenMeasurementsBtn")) {
            button->setChecked(false);
            button->trigger();
        }
    });
    for (const char* name : {"ToothWhitenerItem", "SmileBtn"}) on(name, [this](QAction&) { ToothWhitenerClick(*this); });

    // The loupe menu: a zoom and a size, each a radio group.
    auto* zoomGroup = new QActionGroup(this);
    // A group of its own, as QActionGroup keeps one item checked: in a shared group, choosing a
    // size would uncheck the zoom.
    auto* sizeGroup = new QActionGroup(this);
    for (const char* name : LoupeZoomItems)
        if (QAction* item = actions.First(name)) {
            item->setCheckable(true);
            zoomGroup->addAction(item);
        }
    for (const char* name : LoupeSizeItems)
        if (QAction* item = actions.First(name)) {
            item->setCheckable(true);
            sizeGroup->addAction(item);
        }
    // The group has moved the check mark before triggered arrives, so both choices are read back
    // from the menu. With LoupeZoom3Item and LoupeSmallItem checked, SetLoupeSettings gets 3 and
    // 2.
    for (const char* name : LoupeZoomItems) on(name, [this](QAction&) {
        SetLoupeSettings(CheckedIndex(window_, LoupeZoomItems, 5, 2), CheckedIndex(window_, LoupeSizeItems, 3, 1), true);
    });
    for (const char* name : LoupeSizeItems) on(name, [this](QAction&) {
        SetLoupeSettings(CheckedIndex(window_, LoupeZoomItems, 5, 2), CheckedIndex(window_, LoupeSizeItems, 3, 1), true);
    });
}

// ---- the annotation tool box ---------------------------------------------------------------------

bool TObWindowTools::IsMeasureToolBoxOpen() const { return !toolBox_.isNull(); }

// Sees the Close event before the box does and returns false, so the box still closes itself.
// Matching against the current pointers makes a late event of an older box fall through.
bool TObWindowTools::eventFilter(QObject* Watched, QEvent* Event)
{
    // A closed tool box is gone for the window at once, although Qt deletes it later: a new one
    // may open meanwhile and must not be undone by the old one's end.
    if (Event->type() != QEvent::Close || closing_) return false;
    if (Watched == toolBox_.data()) {
        // Cleared before the calls below, so that whatever they ask of this class already finds no
        // open tool box.
        toolBox_ = nullptr;
        SetToolBoxOpenSetting(false);
        // setChecked emits no triggered, so this does not lead back into CloseToolBoxes.
        if (QAction* button = window_.findChild<QAction*>("OpenMeasurementsBtn")) button->setChecked(false);
        window_.SetCursorMode(0);
        window_.UpdateFilterChecks();
    } else if (Watched == secondOpinion_.data()) {
        secondOpinion_ = nullptr;
        if (QAction* button = window_.findChild<QAction*>("OpenSecondOpinionBtn")) button->setChecked(false);
        window_.SetCursorMode(0);
        window_.InvalidateImageWindows();
    }
    return false;
}

TToolBoxForm* TObWindowTools::MeasureToolBox() const { return toolBox_.data(); }

// Gives the same adapter for a window at each call, made at the first one and owned by adapters_
// until the window is destroyed. Null gives null.
TImageWindowToolBox* TObWindowTools::ToolBoxWindowOf(TO3BitmapWindow* Window)
{
    if (Window == nullptr) return nullptr;
    auto found = adapters_.find(Window);
    if (found != adapters_.end()) return found->second.get();
    auto adapter = std::make_unique<TImageWindowToolBox>(*Window);
    TImageWindowToolBox* result = adapter.get();
    adapters_.emplace(Window, std::move(adapter));
    // destroyed is emitted while the window is being torn down, so Window serves here as a map key
    // and must not be dereferenced.
    connect(Window, &QObject::destroyed, this, [this, Window] {
        auto gone = adapters_.find(Window);
        if (gone == adapters_.end()) return;
        // The box lets go of its adapter before the erase deletes it; the other way round it would
        // hold a dangling pointer.
        if (toolBox_) toolBox_->SetWindow(nullptr);
        adapters_.erase(gone);
    });
    return result;
}

namespace {

// Until the user moves the tool box, it opens beside the images rather than over them.
void PlaceBesideImagesUnlessMoved(QWidget& Box, const QWidget& Images)
{
    if (ObSettingsMgr == nullptr || Images.screen() == nullptr) return;
    const TIniFile ini(ObSettingsMgr->GetUserIniFileName());
    // Placements are stored under the box's object name; a stored X means the user's position wins
    // and nothing is moved here.
    if (ReadFormPlacement(ini, Box.objectName().toStdString(), false, 0, 0).X != UnsetFormPos) return;
    const QRect area(Images.mapToGlobal(QPoint(0, 0)), Images.size());
    const QRect screen = Images.screen()->availableGeometry();
    // QRect::right() is the last pixel inside, so 1 is added to get the edge beyond it: left 100
    // and width 50 give 149, passed on as 150.
    const TPoint at = PlaceBesideArea({area.left(), area.top(), area.right() + 1, area.bottom() + 1}, Box.width(),
                                      Box.height(), {screen.left(), screen.top(), screen.right() + 1, screen.bottom() + 1});
    Box.move(at.X, at.Y);
}

}  // namespace

// Null means the user may not use the tool boxes. A box that is already open is shown again and
// bound to the active image, not made anew.
TToolBoxForm* TObWindowTools::OpenMeasureToolBox()
{
    if (!core_.IsFunctionAllowed(RoleToolBoxes, 1)) return nullptr;
    CloseSecondOpinionToolBox();
    if (!toolBox_) {
        toolBox_ = new TToolBoxForm(*this, &window_);
        toolBox_->installEventFilter(this);
        SetToolBoxOpenSetting(true);
        const QWidget* active = window_.GetActiveImageWindow();
        // On the notebook's first page, or with no active image, the box goes beside the whole
        // compare area; otherwise beside the active image.
        PlaceBesideImagesUnlessMoved(*toolBox_, window_.MainNotebook()->currentIndex() == 0 || active == nullptr
                                                    ? *window_.CompareArea()
                                                    : *active);
    }
    toolBox_->show();
    if (TO3BitmapWindow* active = window_.GetActiveImageWindow()) toolBox_->SetWindow(ToolBoxWindowOf(active));
    if (QAction* button = window_.findChild<QAction*>("OpenMeasurementsBtn")) button->setChecked(true);
    return toolBox_;
}

// close() delivers its event at once, so eventFilter does the cleaning up within this call.
void TObWindowTools::CloseImageTools()
{
    if (toolBox_) toolBox_->close();
}

void TObWindowTools::ShowAnnotItem(TO3BitmapWindow& Window, TAnnotItem& Item, bool IsNew)
{
    // Items of a window other than the active one are ignored, since the box is bound to the
    // active one.
    if (!toolBox_ || window_.GetActiveImageWindow() != &Window) return;
    // A new item and one the mouse picked both bring their page up; a new text is typed at once.
    toolBox_->ShowItem(&Item, true);
    if (IsNew) toolBox_->FocusNewItemText(Item);
}

void TObWindowTools::ToolBoxPick(TO3BitmapWindow& Window, const TPoint& AnnotPoint)
{
    if (toolBox_ && window_.GetActiveImageWindow() == &Window) toolBox_->ShowSample(AnnotPoint);
}

void TObWindowTools::SetToolBoxOpenSetting(bool Open)
{
    // An open tool box shows every annotation, whatever the display switches say.
    window_.ViewerHost().SetToolBoxOpen(Open);
    window_.InvalidateImageWindows();
}

// ---- the cloud-analysis tool box -------------------------------------------------------------------

TSecondOpinionToolBoxForm* TObWindowTools::OpenSecondOpinionToolBox()
{
    if (!core_.IsFunctionAllowed(RoleToolBoxes, 1)) return nullptr;
    CloseImageTools();
    if (!secondOpinion_) {
        secondOpinion_ = new TSecondOpinionToolBoxForm(&window_);
        // Qt deletes the box after closing; eventFilter has dropped secondOpinion_ by then.
        secondOpinion_->setAttribute(Qt::WA_DeleteOnClose);
        secondOpinion_->installEventFilter(this);
        secondOpinion_->OnPropertiesChanged = [this](TSecondOpinionToolBoxForm&) { window_.InvalidateImageWindows(); };
        secondOpinion_->OnCacheUpdated = [this](TSecondOpinionToolBoxForm& Sender) {
            // The box may be bound to no window, or to one without a photo; there is then nothing
            // to save to.
            if (TO3BitmapWindow* bound = Sender.BoundWindow(); bound != nullptr && bound->PhotoData() != nullptr)
                window_.SaveImageChanges(*bound->PhotoData());
        };
        window_.InvalidateImageWindows();
    }
    secondOpinion_->show();
    if (TO3BitmapWindow* active = window_.GetActiveImageWindow()) secondOpinion_->SetWindow(active);
    if (QAction* button = window_.findChild<QAction*>("OpenSecondOpinionBtn")) button->setChecked(true);
    return secondOpinion_;
}

void TObWindowTools::CloseSecondOpinionToolBox()
{
    if (secondOpinion_) secondOpinion_->close();
}

void TObWindowTools::CloseToolBoxes()
{
    CloseImageTools();
    CloseSecondOpinionToolBox();
}

// The result tells the caller whether a tool box was there to take the window.
bool TObWindowTools::BindToolBoxes(TO3BitmapWindow& Window)
{
    if (!toolBox_ && !secondOpinion_) return false;
    if (toolBox_) toolBox_->SetWindow(ToolBoxWindowOf(&Window));
    if (secondOpinion_) secondOpinion_->SetWindow(&Window);
    return true;
}

void TObWindowTools::RefreshToolForms()
{
    if (!secondOpinion_) return;
    if (TO3BitmapWindow* active = window_.GetActiveImageWindow()) secondOpinion_->SetWindow(active);
}

// ---- the loupe -----------------------------------------------------------------------------------

void TObWindowTools::CheckLoupeItems()
{
    static const TProgramSettings defaults;
    const TProgramSettings& settings = GdSettings ? *GdSettings : defaults;
    // Keeps the array lookups below in range: a stored ZoomIndex of 7 marks item 2, and a
    // SizeIndex other than 0 or 2 marks item 1.
    const int32_t zoom = settings.ZoomIndex >= 0 && settings.ZoomIndex <= 4 ? settings.ZoomIndex : 2;
    const int32_t size = settings.SizeIndex == 0 || settings.SizeIndex == 2 ? settings.SizeIndex : 1;
    if (QAction* item = window_.findChild<QAction*>(LoupeZoomItems[zoom])) item->setChecked(true);
    if (QAction* item = window_.findChild<QAction*>(LoupeSizeItems[size])) item->setChecked(true);
}

// The indexes go into GdSettings before the viewer host reloads its settings and the current loupe
// is refreshed. The user's ini comes last, and only with Save. Without GdSettings nothing changes.
void TObWindowTools::SetLoupeSettings(int32_t ZoomIndex, int32_t SizeIndex, bool Save)
{
    if (!GdSettings) return;
    GdSettings->ZoomIndex = ZoomIndex;
    GdSettings->SizeIndex = SizeIndex;
    window_.ViewerHost().LoadSettings();
    if (TO3BitmapWindow* current = window_.CompareArea()->CurrentWindow()) current->RefreshLoupe();
    if (!Save || ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteInteger("Loupe", "ZoomIndex", ZoomIndex);
    user->WriteInteger("Loupe", "SizeIndex", SizeIndex);
    user->UpdateFile();
}

// ---- IToolBoxHost --------------------------------------------------------------------------------

IToolBoxWindow* TObWindowTools::ActiveImageWindow() { return ToolBoxWindowOf(window_.GetActiveImageWindow()); }

void TObWindowTools::SaveImageChanges(IToolBoxWindow& Window)
{
    TPhotoData* photo = Window.PhotoData();
    // A photo without an ImageId is passed over silently.
    if (photo != nullptr && !photo->ImageId.empty()) window_.SaveImageChanges(*photo);
}

bool TObWindowTools::InsertNewPhoto(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TCompressionSetting Compression)
{
    // The qualifier is needed: unqualified, the name would find this method instead of the free
    // function.
    return orbenta::InsertNewPhoto(window_.ImageHost(), Photo, Dib, 0, StoredFormatDib2, Compression, false, false, true, 0);
}

void TObWindowTools::ExportSelectionToFile(HGLOBAL Dib)
{
    TO3BitmapWindow* active = window_.GetActiveImageWindow();
    window_.ExportUtils().ExportSelectionToFile(Dib, active != nullptr ? active->PhotoData() : nullptr);
}

bool TObWindowTools::IsFunctionAllowed(int32_t Function) { return core_.IsFunctionAllowed(Function, 1); }

// Overwrites the shared values at each call, so a change a caller makes to them through the
// reference lasts only until the next call. Without GdSettings the last three keep their earlier
// values.
TToolBoxGlobals& TObWindowTools::Globals()
{
    globals_.HideTomoRulers = window_.ViewerHost().WindowSettings().AnnotPaint.HideTomoRulers;
    if (GdSettings) {
        globals_.DefaultXMuPD = GdSettings->DefaultXMuPD;
        globals_.DefaultYMuPD = GdSettings->DefaultYMuPD;
        globals_.NonSelectedColor = static_cast<uint32_t>(GdSettings->NonSelectedColor);
    }
    return globals_;
}

void TObWindowTools::SetHideTomoRulers(bool Hide)
{
    window_.ViewerHost().SetHideTomoRulers(Hide);
}

void TObWindowTools::StepWindowLevel(bool Contrast, bool Up)
{
    // Up narrows the contrast window (more contrast) or moves it down (brighter).
    const int32_t step = Up ? -1 : 1;
    // One of the two steps is always 0: contrast up gives (-1, 0), brightness down gives (0, 1).
    window_.StepWindowLevel(Contrast ? step : 0, Contrast ? 0 : step);
}

void TObWindowTools::ToolBoxActivated()
{
    if (QAction* button = window_.findChild<QAction*>("OpenMeasurementsBtn")) button->setChecked(true);
}

void TObWindowTools::InvalidateImageWindows(IToolBoxWindow* Except)
{
    if (closing_ || window_.CompareArea() == nullptr) return;
    // Except is an adapter, so it is turned into its image window for the comparison; with null,
    // all windows are repainted.
    const TO3BitmapWindow* except = Except != nullptr ? Except->BitmapWindow() : nullptr;
    for (TO3BitmapWindow* shown : window_.CompareArea()->Windows())
        if (shown != except) shown->InvalidateImage(false);
}

void TObWindowTools::ShowHelp(int32_t Context, const std::string& Keyword)
{
    THelpSubject subject;
    subject.HelpContext = Context;
    subject.HelpKeyword = Keyword;
    core_.ShowHelp(&subject);
}

// The window let go of the tool box when it closed (eventFilter).
void TObWindowTools::ToolBoxClosed() {}

// ---- the tooth whitener --------------------------------------------------------------------------

bool TObWindowTools::HasActiveImageWindow() const { return window_.GetActiveImageWindow() != nullptr; }

// True means the user confirmed the form; Produced tells separately whether that left a new image
// in whitened_ for InsertWhitenedImage.
bool TObWindowTools::RunToothWhitener(bool& Produced)
{
    Produced = false;
    // GlobalFree returns null on success, so the handle is freed and cleared in one step.
    if (whitened_ != nullptr) whitened_ = GlobalFree(whitened_);
    TO3BitmapWindow* active = window_.GetActiveImageWindow();
    if (active == nullptr || active->GetDisplayedDib() == nullptr) return false;
    TToothWhitenerForm form(&window_);
    const HGLOBAL shown = active->GetDisplayedDib();
    form.SourceDib = shown;
    if (form.exec() != TToothWhitenerForm::ResultYes) return false;
    // A handle equal to the displayed one still belongs to the image window; keeping it would make
    // this class free it later.
    if (form.SourceDib != nullptr && form.SourceDib != shown) {
        whitened_ = form.SourceDib;
        whitenedScale_ = form.SourcePixelsPerResultPixel();
        Produced = true;
    }
    return true;
}

void TObWindowTools::SetCompareLayout(int32_t Layout)
{
    window_.CompareArea()->SetViewLayout(Layout, nullptr);
    window_.UpdateCommandStates(ckImage);
}

// Relies on an earlier RunToothWhitener that produced an image, and on a photo in the active image
// to serve as its source; lacking either, it returns false and stores nothing.
bool TObWindowTools::InsertWhitenedImage()
{
    TPhotoData* source = window_.ActiveImagePhoto();
    if (whitened_ == nullptr || source == nullptr) return false;
    return StoreWhitenedImage(window_.ImageHost(), *source, whitened_, whitenedScale_);
}

}  // namespace orbenta
