// The window's side of its command states: it gathers the facts from the core, the open records,
// the active image window and the settings, and applies the states the rules give; the delete
// commands, the patient-status marks, the CT page's commands and the width rule follow the same way.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>

#include "app/mainwindow/AutoImport.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/StatusPages.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/roles/UserRoleMgr.h"
#include "app/core/StartupGlobals.h"
#include "exchange/print/PrintFromProfForm.h"
#include "foundation/log/LogFile.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

// The view mode of the CT page.
constexpr int32_t CtViewMode = 8;

}  // namespace

// Takes the snapshot from which both UpdateCommandStates and UpdateDeleteCommands judge. The basic
// facts pass through EvaluateFacts first; the assignments after it add to the same record, so they
// must stay behind that call to have the last word.
void TObWindow::GatherCommandFacts(TCommandFacts& Facts)
{
    TFactSources sources;
    sources.Stage = core_.GetStage();
    // Without a clinic or a patient the identifiers keep the initial values of TFactSources.
    if (const TDentistData* clinic = core_.CurrentClinic()) sources.ClinicID = clinic->ClinicID;
    sources.AccessAllowed = core_.IsAccessAllowed();
    const TPatientData* patient = core_.CurrentPatient();
    if (patient != nullptr) sources.PatientID = patient->PatientID;
    sources.ImageWindowActive = ActiveImagePhoto() != nullptr;
    // The page index doubles as the view mode, so the order of the pages in the notebook matters:
    // the compare page is expected at 0 and the CT page at 8.
    sources.ViewMode = notebook_->currentIndex();
    EvaluateFacts(sources, Facts);
    Facts.FullAccess = Gd && Gd->FullAccess;
    // This and AllowedForDate ask when a rule calls them, not while the facts are gathered. They
    // hold this window's pointer, so the facts must not outlive the window; both callers keep them
    // in a local variable.
    Facts.Allowed = [this](int32_t Function) { return core_.IsFunctionAllowed(Function, 1); };
    Facts.RolesChecking = core_.GetRoleMgr() != nullptr && core_.GetRoleMgr()->IsActive();
    Facts.AllowedForDate = [this](int32_t Function, TDateTime Date) {
        TRoleMgr* roles = core_.GetRoleMgr();
        // Without a role manager the answer for a date is no.
        return roles != nullptr && roles->IsFunctionAllowedFor(Function, {Date}, true);
    };
    const TProgramSettings& settings = MainSettings();
    Facts.EnableRecentPatients = settings.EnableRecentPatients;
    Facts.EnableDeletePhotos = settings.EnableDeletePhotos;
    Facts.AutoImportEnabled = settings.AutoImportEnabled;
    Facts.HasImageDeviceManager = components_ && components_->AutoImport().Manager() != nullptr;
    Facts.PatReplicationClient = settings.PatReplicationClient;
    Facts.WaitingRoom = Gd != nullptr && settings.WaitingRoomInterface != 0;
    TObDbController* controller = core_.GetDbController();
    // A backend counts as able to replicate when it offers all three interfaces. Without a
    // connected controller the fact keeps its initial value.
    if (controller != nullptr && controller->IsConnected()) {
        Facts.ReplicationBackend = controller->GetInterface<IO3DbReplicationConnection>() &&
                                   controller->GetInterface<IO3DbReplicationV1Connection>() &&
                                   controller->GetInterface<IO3DbReadAdvancedConnection>();
    }
    // The item's own check mark is the source of this fact; there is no separate setting behind it
    // here.
    if (const QAction* profiles = findChild<QAction*>("ViewImageAreaProfilesItem"))
        Facts.ImageAreaProfilesChecked = profiles->isChecked();
    Facts.PrintFromProfileOpen = PrintFromProfForm() != nullptr;
    Facts.PrimaryDentition = patient != nullptr && patient->ShowChildStatus;
    if (const TO3BitmapWindow* window = GetActiveImageWindow(); window != nullptr && window->GetDisplayedDib()) {
        const int32_t bits = DibHandleBitCount(window->GetDisplayedDib());
        // Colour is decided by the depth of the displayed bitmap: 24 and 32 bits count as colour,
        // while an 8-bit image does not. With no active window or no displayed bitmap the fact
        // stays at its initial value.
        Facts.ActiveImageColour = bits == 24 || bits == 32;
    }
    Facts.ViewMode = sources.ViewMode;
    Facts.FileEntrySelected = statusPages_ != nullptr && statusPages_->FilePage().SelectedItem() != nullptr;
    if (const TO3PhotoListBox* list = CurrentPhotoList())
        if (const TPhotoData* selected = list->CurrentPhoto())
            Facts.SelectedImageCreated = selected->CreatedTime;
}

TCtViewPage* TObWindow::PlacedCtPage() const
{
    // The page scrolls inside the notebook when a narrow window cannot hold its row of buttons.
    QWidget* placed = notebook_->widget(CtViewMode);
    // A scroll area in the page's place is unwrapped first; otherwise the cast below would fail
    // for it. If the notebook has no such page, the null pointer passes through both casts and the
    // caller gets null.
    if (auto* scroller = qobject_cast<QScrollArea*>(placed)) placed = scroller->widget();
    return dynamic_cast<TCtViewPage*>(placed);
}

void TObWindow::UpdateCommandStates(uint8_t Kinds)
{
    TCommandFacts facts;
    GatherCommandFacts(facts);
    // The namespace must be spelled out, because inside this method the plain name means the
    // member function itself.
    const TCommandStates states = orbenta::UpdateCommandStates(Kinds, facts);
    for (const std::string& line : states.LogLines) LogGeneral(line, llInfo);
    ApplyCommandStates(*this, states);
    if (states.PatientStatusMarks) {
        const std::pair<const char*, int32_t> menus[] = {{"PatientStatusItem", 0}, {"PatientStatusItmPopup", 58}};
        // Both menus show the same status with a different base, 0 and 58. Several actions can
        // carry one name, so each one found is updated.
        for (const auto& [name, base] : menus)
            for (QAction* item : findChildren<QAction*>(name))
                SetPatientStatusImages(*item, base, curPatient_.StatusIndex);
    }
    if (states.CtPageStates)
        if (TCtViewPage* page = PlacedCtPage()) page->UpdateCtPageState();
}

// A narrow refresh: the facts are gathered in full, but the states handed on hold entries for just
// the three delete commands, all with the same answer.
void TObWindow::UpdateDeleteCommands()
{
    TCommandFacts facts;
    GatherCommandFacts(facts);
    TCommandStates states;
    const bool enabled = DeleteCommandsEnabled(facts);
    for (const char* name : {"FlbDeleteItem", "DeleteBtn", "DeleteItem"}) states.States[name].Enabled = enabled;
    ApplyCommandStates(*this, states);
}

void TObWindow::ApplyWidthRule()
{
    // A minimized window can still carry the maximized flag, so this test has to come before that
    // flag is read. While layoutBusy_ is set the rule stays out of the running layout.
    if (!Gd || layoutBusy_ || (windowState() & Qt::WindowMinimized)) return;
    const bool maximized = (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) != 0;
    const QScreen* display = screen();
    // Without a screen the width passed is 0.
    const bool wide = IsWideWindow(maximized, display != nullptr ? display->geometry().width() : 0,
                                   Gd->WindowPlacements[0].Width);
    const QAction* paint = findChild<QAction*>("PaintBtn");
    // Remembered before the states are applied, since they may show or hide this button. The tool
    // bars are laid out again only if its visibility really changed, which spares a layout on
    // every other resize.
    const bool paintShown = paint != nullptr && paint->isVisible();
    ApplyCommandStates(*this, WidthRuleStates(wide, MainSettings().AutoImportEnabled));
    if (paint != nullptr && paint->isVisible() != paintShown) toolBarPanel_->LayoutToolBars();
}

}  // namespace orbenta
