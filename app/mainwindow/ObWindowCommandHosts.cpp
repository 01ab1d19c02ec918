/*
 * Joins the main window's menu and button actions to the parts that carry them out. The
 * constructor adds the log and sound clip items, then connects actions by their object names; a
 * click goes on to acquisition_, maintenance_, logSwitches_, patientTools_ or help_. The first
 * four got this object as their host and call back into it for the window, the database, the
 * settings files and the dialogs. The form for moving images outlives the command that opened it:
 * moveForm_ tracks it, its callbacks hold this object, and the destructor cuts that tie.
 */
#include "app/mainwindow/ObWindowCommandHosts.h"

#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QMenu>
#include <QStackedWidget>

#include <exception>
#include <functional>
#include <utility>
#include <vector>

#include "app/admin/statistics/StatisticsDlg.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/help/WhatsThisMenu.h"
#include "foundation/settings/ProgramSettings.h"
#include "viewer/window/O3ImgArea.h"
#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/DirectImport.h"
#include "app/mainwindow/InputDateTime.h"
#include "exchange/logwindow/LogForm.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowExtensions.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/PatientMediaFiles.h"
#include "app/mainwindow/VideoFormWindow.h"
#include "acquisition/ct/CtViewListbox.h"
#include "viewer/lists/PatientListModel.h"
#include "acquisition/XrayManager.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/WindowToolForms.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "model/records/PatientData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbController.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/lists/FindImagesDlg.h"
#include "viewer/lists/MoveImagesDlgSql.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/ui/SoundClipDlgs.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {

namespace {

// The log items in the order of TLogItem, with their captions.
struct TLogItemDef {
    const char* Name;
    const char* Caption;
    TLogItem Item;
};
// The position counts: SetLogMenuChecks pairs entry i with check i of its array of seven, so
// reordering or adding entries here must go along with that array. Name becomes the action's
// object name, by which it is found again later.
const TLogItemDef LogItems[] = {
    {"LogGfxItem", "Log Graphics", TLogItem::Gfx},          {"LogLinkItem", "Log Link", TLogItem::Link},
    {"LogXrayItem", "Log X-Ray", TLogItem::Xray},           {"LogVideoItem", "Log Video", TLogItem::Video},
    {"LogDbItem", "Log DB", TLogItem::Db},                  {"LogUtilItem", "Log Util", TLogItem::Util},
    {"LogReplicationItem", "Log Replication", TLogItem::Replication},
};

// A settings group of the settings manager; none before the manager exists.
std::unique_ptr<TCustomIniFile> OpenGroup(int32_t Group, const char* Name = "obini")
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni(Name, Group) : nullptr;
}

// UpdateFile writes the value out at once instead of leaving it in the open ini object. Without a
// settings manager there is no ini and the value is dropped silently.
void WriteGroupBool(int32_t Group, const char* Section, const std::string& Key, bool Value)
{
    if (const std::unique_ptr<TCustomIniFile> ini = OpenGroup(Group)) {
        ini->WriteBool(Section, Key, Value);
        ini->UpdateFile();
    }
}

}  // namespace

void ShowNotInThisVersion(TObWindow& Window)
{
    Window.StatusBarManager().SetStatusText("This command is not part of this version yet.");
}

TObWindowCommandHosts::TObWindowCommandHosts(TObWindow& Window, TObAppCoreLinked& Core,
                                             TObWindowComponents& Components)
    : window_(Window),
      core_(Core),
      components_(Components),
      launcher_(CreateDesktopLauncher()),
      help_(std::make_unique<THelpCommands>(*launcher_)),
      acquisition_(*this),
      scanning_(Window, acquisition_),
      logSwitches_(*this),
      maintenance_(*this),
      patientTools_(*this),
      whatsThis_(std::make_unique<TCompModule>(ProgramHelp()))
{
    // Both calls must come before ConnectCommands, which looks up RecordSoundClipItem and
    // PlaySoundClipItem by name and would not find them otherwise.
    AddLogItems();
    AddSoundClipItems();
    // Behind the Tools menu's own items.
    extensions_ = std::make_unique<TObWindowExtensions>(Window, patientTools_);
    ConnectCommands();
}

TObWindowCommandHosts::~TObWindowCommandHosts()
{
    whatsThis_.reset();
    if (moveForm_) {
        // The callback would untick the menu item through this object, which is already being
        // destroyed, so it is cut before the form is deleted.
        moveForm_->OnDestroyed = nullptr;
        delete moveForm_.data();
    }
}

void TObWindowCommandHosts::SetLauncher(std::unique_ptr<IDesktopLauncher> Launcher)
{
    // The order matters: the old help commands refer to the old launcher, so they are replaced
    // before the second line destroys it. Moving the pointer leaves the new launcher at its
    // address, so the reference taken here stays valid. Launcher must not be null.
    help_ = std::make_unique<THelpCommands>(*Launcher);
    launcher_ = std::move(Launcher);
}

void TObWindowCommandHosts::AddLogItems()
{
    // The window must have built its LogWindowsMenu by now; the same holds for ToolsMenu in
    // AddSoundClipItems.
    QMenu* menu = window_.findChild<QMenu*>("LogWindowsMenu");
    for (const TLogItemDef& def : LogItems) {
        QAction* action = menu->addAction(def.Caption);
        action->setObjectName(def.Name);
        action->setCheckable(true);
        const TLogItem item = def.Item;
        // The signal triggered comes from a user's click and not from setChecked, so
        // SetLogMenuChecks can set the checks without running LogItemClick again.
        QObject::connect(action, &QAction::triggered, &window_, [this, item](bool On) {
            logSwitches_.LogItemClick(item, On);
        });
    }
}

void TObWindowCommandHosts::AddSoundClipItems()
{
    QMenu* tools = window_.findChild<QMenu*>("ToolsMenu");
    const std::pair<const char*, const char*> items[] = {{"RecordSoundClipItem", "Record sound clip"},
                                                         {"PlaySoundClipItem", "Play sound clip"}};
    for (const auto& item : items) {
        QAction* action = tools->addAction(item.second);
        action->setObjectName(item.first);
    }
}

void TObWindowCommandHosts::ConnectCommands()
{
    // A failure inside a command ends the command with its message, never the program.
    // Nothing below makes, deletes or renames an action before the commands run.
    const TNamedActions actions(window_);
    // Connects every action of the given name to one function. The lambda borrows the local
    // actions and is used only within this method, whereas the functions passed as Run are kept
    // for later clicks and therefore capture by value or through this.
    auto on = [this, &actions](const char* Name, std::function<void()> Run) {
        ConnectCommand(window_, actions.All(Name), std::move(Run));
    };
    // "What's this?" of the thumbnail list and of the file list: the item's own help as a pop-up.
    const std::pair<const char*, int32_t> whatsThisItems[] = {{"FlbWhatsThisItem", HelpContextThumbnails},
                                                              {"FdbLbWhatsThisItem", HelpContextFileDatabase}};
    for (const auto& [name, context] : whatsThisItems)
        for (QAction* item : actions.All(name)) {
            SetHelpContext(item, context);
            QObject::connect(item, &QAction::triggered, &window_, [this, item] { whatsThis_->ShowContextHelp(item); });
        }
    // Of an image window: the help of the view the page shows (the compare area on the compare
    // page; the other pages show no image view of their own).
    if (window_.CompareArea() != nullptr) SetHelpContext(window_.CompareArea(), HelpContextImageView);
    on("BwWhatsThisItem", [this] {
        // Page 0 is the compare page. On the other pages view is null, and a context of 0 opens no
        // pop-up.
        const QObject* view = window_.MainNotebook()->currentIndex() == 0 ? window_.CompareArea() : nullptr;
        if (const int32_t context = HelpContextOf(view); context != 0) ProgramHelp().ShowContextPopup(context);
    });

    // Scanning and acquisition.
    on("ScanItem", [this] { ScanItemCommand(); });
    // With a drop-down menu of definitions, a click on the button itself only drops it down.
    on("ScannerBtn", [this] { acquisition_.ScannerBtnClick(window_.findChild<QAction*>("ScannerBtn")->menu() != nullptr); });
    // The document page's scan asks for the document's date when its check box says so.
    on("DocScanBtn", [this] {
        const auto* askDate = window_.findChild<QCheckBox*>("DocAskDateCk");
        // With a menu on the button, the click itself starts no scan. Without one, definition 0 is
        // scanned, and the date is asked for only if the check box exists and is ticked.
        if (window_.findChild<QAction*>("DocScanBtn")->menu() == nullptr)
            acquisition_.DocScanItemClick(0, askDate != nullptr && askDate->isChecked());
    });
    if (auto* askDate = window_.findChild<QCheckBox*>("DocAskDateCk"))
        QObject::connect(askDate, &QCheckBox::clicked, &window_,
                         [this](bool Checked) { acquisition_.DocAskDateCkClick(Checked, false); });
    for (const char* name : {"VideoItem", "VideoBtn"}) on(name, [this] { acquisition_.VideoItemClick(); });
    // The four acquisition entries, each only while its menu item shows.
    for (int32_t configuration = 0; configuration < 4; ++configuration) {
        // The names count from 1 and the configurations from 0: configuration 0 belongs to
        // NewPhoto1Btn and Acquire1Item, configuration 3 to NewPhoto4Btn and Acquire4Item.
        const QString number = QString::number(configuration + 1);
        for (const QString& name : {"NewPhoto" + number + "Btn", "Acquire" + number + "Item"})
            on(name.toUtf8().constData(), [this, number, configuration] {
                // Looked up at the click, so the visibility of that moment decides. The button
                // follows the menu item too: if Acquire2Item is hidden, NewPhoto2Btn does nothing.
                // A menu item that does not exist blocks nothing.
                const QAction* item = window_.findChild<QAction*>("Acquire" + number + "Item");
                if (item == nullptr || item->isVisible()) acquisition_.AcquireItemClick(configuration);
            });
    }
    for (const auto& [name, mode] : {std::pair{"ImportFilesManualItem", 0}, std::pair{"ImportFilesAutomaticItem", 1}}) {
        // A plain copy for the lambda below, since a structured binding cannot be captured before
        // C++20.
        const int32_t importMode = mode;
        actions.First(name)->setCheckable(true);
        on(name, [this, importMode] {
            acquisition_.ImportFilesModeClick(importMode);
            // The checks show the mode in force, also when the role refused the change.
            window_.findChild<QAction*>("ImportFilesManualItem")->setChecked(!MainSettings().ImportFilesAutomatic);
            window_.findChild<QAction*>("ImportFilesAutomaticItem")->setChecked(MainSettings().ImportFilesAutomatic);
        });
    }
    // The scan entries are worked out anew each time the Image menu opens, so a change of patient
    // or scanner needs no update of its own here.
    QObject::connect(window_.findChild<QMenu*>("ImageMenu"), &QMenu::aboutToShow, &window_, [this] { UpdateScanItems(); });

    // Maintenance.
    on("StatisticsItem", [this] { maintenance_.Run(TMaintenanceItem::Statistics); });
    on("DatabaseHealthCheckitem", [this] { maintenance_.Run(TMaintenanceItem::DatabaseHealthCheck); });
    on("IniFileSettingsItem", [this] { maintenance_.Run(TMaintenanceItem::IniFileSettings); });

    // Help and small tools: what they start or open is the installation's word (HelpCommands.h).
    on("OpenVideoHelpItem", [this] {
        // Read at the click; with no root path set the command does nothing.
        const std::string root = ReadInstallationHelpSettings().VideoHelpRootPath;
        if (!root.empty()) help_->OpenVideoHelpItemClick(root);
    });
    on("OrbentaManualOnTheWebItem", [this] { help_->OrbentaManualOnTheWebItemClick(ReadInstallationHelpSettings().Web); });
    on("OrbentaOnTheWebItem", [this] { help_->OrbentaOnTheWebItemClick(ReadInstallationHelpSettings().Web); });
    on("WindowsExplorerItem", [this] { help_->FileManagerItemClick(); });
    on("RecordSoundClipItem", [this] {
        Tsndcliprec dialog(&window_);
        dialog.exec();
    });
    on("PlaySoundClipItem", [this] {
        Tsndclipplay dialog(&window_);
        dialog.exec();
    });

    // Patient and image tools.
    for (const char* name : {"BitewingStatusItem", "BitewingStatusBtn"})
        on(name, [this] { patientTools_.BitewingStatusClick(); });
    for (const char* name : {"SearchImagesItem", "SearchImagesBtn"}) on(name, [this] { patientTools_.SearchImagesClick(); });
    on("EmailBtn", [this] { window_.LaterServices().ShowEPrepSelectionForm(); });
    on("MoveFromPatientItem", [this] { ShowMoveImagesFromPatientForm(window_); });
    on("PaintBtn", [this] { window_.LaterServices().ShowPaintPrepSelectionForm(); });
    QAction* moveTo = actions.First("MoveToPatientItem");
    // A click toggles a checkable action by itself. The check is meant to say that the move form
    // is open, so SetMoveToPatientChecked corrects it, also when the form goes away on its own.
    moveTo->setCheckable(true);
    on("MoveToPatientItem", [this] { patientTools_.MoveToPatientClick(); });
    QAction* profiles = actions.First("ViewImageAreaProfilesItem");
    profiles->setCheckable(true);
    // Connected directly, because the handler needs the new check state and the functions given to
    // on take no argument.
    QObject::connect(profiles, &QAction::triggered, &window_,
                     [this](bool Checked) { patientTools_.ViewImageAreaProfilesClick(Checked); });
}

void TObWindowCommandHosts::ApplyLogSwitches() { logSwitches_.UpdateLogWindow(); }

void TObWindowCommandHosts::ScanItemCommand() { acquisition_.ScanItemClick(); }

// Carries the state worked out by acquisition_ over to the menu. ScanItem must exist, while
// ScanMenu may be missing.
void TObWindowCommandHosts::UpdateScanItems()
{
    const TScanMenuState state = acquisition_.ImageMenuScanItems();
    QAction* scanItem = window_.findChild<QAction*>("ScanItem");
    scanItem->setVisible(state.ScanItemVisible);
    scanItem->setEnabled(state.ScanItemEnabled);
    if (QMenu* scanMenu = window_.findChild<QMenu*>("ScanMenu")) {
        // A submenu's entry in its parent menu is its menuAction, so that is what has to be
        // hidden; setVisible on the QMenu itself would act on the pop-up.
        scanMenu->menuAction()->setVisible(state.ScanMenuVisible);
        scanMenu->setEnabled(state.ScanMenuEnabled);
    }
}

// ---- acquisition ----

bool TObWindowCommandHosts::PatientOpen() const { return window_.IsPatientOpen(); }

std::vector<TScannerDefinition> TObWindowCommandHosts::ScannerDefinitions(int32_t Usage) const
{
    return scanning_.ScannerDefinitions(Usage);
}

bool TObWindowCommandHosts::IsFunctionAllowed(int32_t FuncId) { return core_.IsFunctionAllowed(FuncId, 1); }

bool TObWindowCommandHosts::InputDateTime(const std::string& Caption, TDateTime& Value)
{
    // Qualified, as this method hides the free function of the same name and the plain call would
    // not reach it. ShowStatisticsDialog below does the same.
    return orbenta::InputDateTime(&window_, Caption, Value);
}

std::unique_ptr<IScanManager> TObWindowCommandHosts::CreateScanManager() { return scanning_.CreateScanManager(); }

void TObWindowCommandHosts::BindScanImages(IScanManager&) { scanning_.BindScanImages(); }

// Opens the input form for one acquisition configuration. The pending teeth are fetched only if no
// form is open yet; with a form already there an empty text is passed and the window is not asked
// for them.
void TObWindowCommandHosts::OpenXrayInputForm(int32_t Configuration)
{
    TXrayManager& manager = components_.Xray().Manager();
    // The teeth a practice program's newphoto named are marked by the form that opens for it.
    manager.ShowInputForm(0, Configuration, manager.HasInputForm() ? std::string() : window_.TakeLinkPendingTeeth());
}

bool TObWindowCommandHosts::VideoUseTwain() const { return MainSettings().VideoUseTwain; }

void TObWindowCommandHosts::OpenVideoForm() { ShowVideoForm(window_, core_, &window_); }

void TObWindowCommandHosts::WriteDocScanAskDate(bool Value)
{
    WriteGroupBool(GROUP_OBINI_DEFCOMPUTER, "Options", "DocScanAskDate", Value);
}

// The user's own setting on this workstation, as the direct-import folder it goes with.
void TObWindowCommandHosts::WriteImportFilesAutomatic(bool Value)
{
    // The value in memory changes first and does not depend on the settings manager. Without a
    // manager the method ends after this step, and the choice is not written to the user's ini
    // file.
    if (GdSettings) GdSettings->ImportFilesAutomatic = Value;
    if (ObSettingsMgr == nullptr) return;
    TIniFile user(ObSettingsMgr->GetUserIniFileName());
    user.WriteBool("ImportExport", "ImportFilesAutomatic", Value);
    user.UpdateFile();
}

void TObWindowCommandHosts::ApplyDirectImportSettings() { components_.DirectImport().ApplyDirectImportSettings(); }

// ---- log switches ----

// Read back at the next start with the other program settings of the user's program ini.
void TObWindowCommandHosts::WriteLogSwitch(const std::string& Key, bool On)
{
    // Without a settings manager there is no user ini to name, so the switch is not stored.
    if (ObSettingsMgr == nullptr) return;
    TIniFile user(ObSettingsMgr->GetUserIniFileName());
    user.WriteBool("Options", Key, On);
    user.UpdateFile();
}

void TObWindowCommandHosts::ShowLogWindow()
{
    // A form is made only if none exists, so later calls show the same one again and OnClose is
    // hooked once per form.
    TLogForm* form = LogForm();
    if (form == nullptr) {
        form = new TLogForm(&window_);
        // The user closed it: its switches are off, the menu's checks follow.
        form->OnClose = [this] { logSwitches_.LogWindowChanged(); };
    }
    form->show();
}

// Deleting null does nothing, so this may be called when there is no log window.
void TObWindowCommandHosts::FreeLogWindow() { delete LogForm(); }

void TObWindowCommandHosts::SetLogMenuChecks(const std::array<bool, 7>& Checks)
{
    // Entry i of Checks belongs to LogItems[i], so the caller's array must keep that order:
    // Checks[0] is the check of LogGfxItem, Checks[6] that of LogReplicationItem.
    for (size_t i = 0; i < Checks.size(); ++i) window_.findChild<QAction*>(LogItems[i].Name)->setChecked(Checks[i]);
}

// ---- maintenance ----

void TObWindowCommandHosts::ClosePatient() { window_.ClosePatient(false); }

void TObWindowCommandHosts::OpenNoPatient() { window_.OpenPatient("", false, true, false, true, true, false); }

void TObWindowCommandHosts::InsertPatient(const std::string& FirstName, const std::string& LastName)
{
    // Only the two names are filled in; the other fields keep what the constructor of TPatientData
    // gives them.
    TPatientData patient;
    patient.FirstName = FirstName;
    patient.LastName = LastName;
    window_.AddPatient(patient, false, true, true, 0);
}

void TObWindowCommandHosts::SwapAllFirstNameLastName()
{
    TObDbController* controller = window_.Controller();
    if (controller == nullptr) return;
    // The interface is optional: a storage that does not offer it yields null, and the command
    // ends before anything is closed or changed.
    const IntfPtr<IO3DbDebugConnection> debug = controller->GetInterface<IO3DbDebugConnection>();
    if (!debug) return;
    // The shown images are closed before the names change in the database, so no window goes on
    // showing a patient under the old names. The swap covers the current clinic only.
    window_.CloseShownImages(true);
    debug->SwapPatientNames(window_.CurrentClinic().ClinicID);
}

void TObWindowCommandHosts::RebuildPatientStatusView() { ShowNotInThisVersion(window_); }

void TObWindowCommandHosts::ShowStatisticsDialog()
{
    // The dialog gets the help as a callback and the open clinic as its starting point.
    orbenta::ShowStatisticsDialog(&window_, window_.Controller(), window_.CurrentClinic().ClinicID,
                                  [](int32_t Context) { ProgramHelp().ShowContext(Context); });
}

// Has the storage look for images whose data is damaged and reports the outcome in a box: no
// checksums kept, check failed, nothing damaged, or the list of damaged images. Only without an
// open database does it end silently.
void TObWindowCommandHosts::CheckStoredImageData()
{
    TObDbController* controller = window_.Controller();
    if (controller == nullptr) return;
    const IntfPtr<IO3DbImageDataCheck> check = controller->GetInterface<IO3DbImageDataCheck>();
    if (!check) {
        AppMessageDlg("This database keeps no checksums of image data to check them by.", TMsgDlgType::mtInformation,
                      {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    std::vector<TDbImageKeys> damaged;
    try {
        // The cursor lasts as long as this object. It is released at the end of the try block,
        // also when the check throws, so the message boxes further down come up with the normal
        // cursor.
        IntfPtr<IInterface> hourGlass = AutoHourGlass();
        damaged = check->FindImagesWithDamagedData();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Checking the stored image data failed: ") + e.what());
        return;
    }
    if (damaged.empty()) {
        // Asked for by the user: the answer is a box, not a line of the log.
        AppMessageDlg("The stored data and thumbnails of every image can be read and match their checksums.", TMsgDlgType::mtInformation,
                      {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    std::string text = "The stored data or thumbnails of these images are lost or do not match their checksums: the "
                       "database is damaged, and they are not shown.";
    // One line is added for each image, so three damaged images give the introduction and three
    // lines naming clinic, patient and image.
    for (const TDbImageKeys& image : damaged)
        text += Format("\r\nClinic %d, patient %s, image %s", image.ClinicID, image.PatientID, image.ImageID);
    // The log gets the same text as the box, so the list can still be read after the box is
    // closed.
    LogDatabase(text, llInfo);
    ShowWarningMsg(text);
}

void TObWindowCommandHosts::ShowTestMessage(const std::string& Text)
{
    // Shows all four buttons at once; which one is pressed has no effect.
    AppMessageDlg(Text, TMsgDlgType::mtInformation,
                  {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0);
}

void TObWindowCommandHosts::ShowGaussianFilterTest() { ShowGaussianFilterTestForm(window_); }

void TObWindowCommandHosts::ShowIniFileSettings() { ShowIniFileSettingsForm(window_, core_); }

uint32_t TObWindowCommandHosts::MapFootPedalBits(uint32_t Bits)
{
    // Bits is this method's own copy and is mapped in place, so the caller's value stays as it was
    // and the result is the return value.
    components_.FootPedal().MapFootPedalBits(Bits);
    return Bits;
}

void TObWindowCommandHosts::PedalSignal(uint32_t Bits) { components_.OnPedalSignal(Bits); }

// ---- patient tools ----

bool TObWindowCommandHosts::DefaultBWSeperated() const { return MainSettings().DefaultBWSeperated; }

void TObWindowCommandHosts::SearchBitewings(int32_t Flags) { window_.SearchBitewings(Flags); }

bool TObWindowCommandHosts::CoreAllowsOpeningPatients() const { return core_.IsAccessAllowed(); }

void TObWindowCommandHosts::RunFindImagesDialog()
{
    TObDbController* controller = window_.Controller();
    if (controller == nullptr) return;
    // The dialog lives on the stack and its callbacks capture this object, so both are valid for
    // as long as Execute runs.
    TFindImagesForm dialog(&window_, *controller);
    dialog.OnHelp = [] { ProgramHelp().ShowContext(0); };
    dialog.OnOpenImage = [this](TFindImagesForm&, int32_t ClinicID, int32_t VNumber, const std::string& PatientID) {
        // Asked again for each image picked, since access can end while the dialog stays open.
        if (!core_.IsAccessAllowed()) return;
        // Switches to the compare page before the photo is opened, so that the image comes up on
        // the page in front.
        if (window_.MainNotebook()->currentIndex() != 0) window_.MainNotebook()->setCurrentIndex(0);
        window_.OpenClinicPatientPhoto(ClinicID, PatientID, false, VNumber);
    };
    dialog.Execute(window_.CurrentClinic().ClinicID);
}

// Null before the first form is made and again once a closed form has been deleted.
bool TObWindowCommandHosts::MoveFormOpen() const { return !moveForm_.isNull(); }

void TObWindowCommandHosts::CloseMoveForm()
{
    // The form has WA_DeleteOnClose, so closing also deletes it. Qt does that through deleteLater,
    // so MoveFormOpen can still return true until the event loop has run.
    if (moveForm_) moveForm_->close();
}

// Makes the form and hooks it up but does not show it; that is left to ShowMoveForm. Returns false
// without an open database, and also, after an error box, when the database cannot move images.
bool TObWindowCommandHosts::StartMovingImages()
{
    TObDbController* controller = window_.Controller();
    if (controller == nullptr) return false;
    try {
        // Reports a lack of support by throwing, so it has to run before the form is made.
        CheckMoveImagesSupported(*controller);
    } catch (const std::exception& e) {
        ShowAppErrorBoxActive(e.what());
        return false;
    }
    auto* form = new TMoveImagesSqlForm(&window_, *controller, window_.CurrentClinic().ClinicID);
    // The form is owned by nobody but its Qt parent and itself: it deletes itself when closed, or
    // goes with the window or with this object's destructor.
    form->setAttribute(Qt::WA_DeleteOnClose);
    form->setWindowFlag(Qt::Tool);
    // Only the image's ID is of use here, to take the image out of the open patient's list; the
    // two other arguments are ignored.
    form->OnImageMoved = [this](const TDraggedImage& Image, const std::string&, int32_t) { ImageMoved(Image.ImageID); };
    form->GotoDentist = [this](int32_t ClinicID) { return window_.GotoDentist(ClinicID, false, true, false, true); };
    form->OpenPatient = [this](int32_t, const std::string& PatientID) {
        window_.OpenPatient(PatientID, false, true, true, true, true, true);
    };
    form->RecordingDrops = CtRecordingDrops();
    // Unticks the menu item however the form came to its end, by the command or by its own close
    // button.
    form->OnDestroyed = [this] { SetMoveToPatientChecked(false); };
    form->OnHelp = [] { ProgramHelp().ShowContext(0); };
    moveForm_ = form;
    return true;
}

// Builds the two functions by which the move form handles a CT recording dragged onto it: Describe
// names it, Move carries out the drop. Each looks the recording up afresh, because the list or the
// open patient may have changed in between. They outlive this method, so they hold find by value.
TRecordingDrops TObWindowCommandHosts::CtRecordingDrops()
{
    // The CT list's drag names the recording by its folder name; the selected row is the one dragged.
    auto find = [this](const QByteArray& Data) -> IntfPtr<ICtRecording> {
        TCtViewPage* page = window_.Components().CtPage();
        // Without a CT page or an open patient nothing is found; Describe then returns no value
        // and Move returns false.
        if (page == nullptr || !window_.IsPatientOpen()) return {};
        const std::string name = Data.toStdString();
        // The selected row is tried first: if two recordings had the same folder name, the
        // selected one would win over the first in the list. The loop below is the fallback when
        // the selection has changed since the drag began.
        if (IntfPtr<ICtRecording> selected = page->SelectedRecording(); selected && selected->GetFolderName() == name)
            return selected;
        for (int32_t i = 0; i < page->Manager().GetRecordingCount(); ++i)
            if (IntfPtr<ICtRecording> recording = page->Manager().GetRecording(i); recording->GetFolderName() == name)
                return recording;
        return {};
    };
    TRecordingDrops drops;
    drops.MimeType = CtRecordingMimeType;
    drops.Describe = [this, find](const QByteArray& Data) -> std::optional<TDroppedRecording> {
        const IntfPtr<ICtRecording> recording = find(Data);
        if (!recording) return std::nullopt;
        const std::string description = recording->GetDescription();
        // A recording without a description goes by its folder name: one in the folder scan7 is
        // announced as scan7. Clinic and patient are those open now, which makes them the source
        // of the move.
        return TDroppedRecording{description.empty() ? recording->GetFolderName() : description,
                                 window_.CurrentClinic().ClinicID, window_.CurrentPatient().PatientID};
    };
    drops.Move = [this, find](const QByteArray& Data, int32_t ClinicID, const std::string& ClinicFilesFolder,
                              const TPatientInfo& Target) {
        const IntfPtr<ICtRecording> recording = find(Data);
        if (!recording) return false;
        // The destination clinic's own files folder comes first, then the program's general one.
        // If neither is known the text is empty and is handed to PatientFolderOf as it is.
        const std::string filesFolder = !ClinicFilesFolder.empty() ? ClinicFilesFolder : (Gd ? Gd->FilesFolder : "");
        // Patient folders are named by the unpadded patient id wherever the program opens them.
        const std::string folderName = UnpadIdKey(Target.PatientID);
        const std::string folder = PatientFolderOf(filesFolder, ClinicID, folderName);
        // Ends the drop before anything is moved, so the recording stays with its present patient.
        if (folder.empty()) {
            ShowAppErrorBoxActive("The CT recording cannot be moved: the destination patient has no folder.");
            return false;
        }
        // The CT page can be used here without a test, since find returns a recording only when
        // the page exists. The target is given with the same unpadded ID that its folder was built
        // from, so name and path agree.
        return window_.Components().CtPage()->Manager().MoveRecordingToPatient(
            *recording, {ClinicID, Target.BirthDate, Target.LastName, Target.FirstName, folderName, folder});
    };
    return drops;
}

void TObWindowCommandHosts::ShowMoveForm()
{
    // Does nothing if StartMovingImages made no form or if it is already gone.
    if (moveForm_) moveForm_->show();
}

void TObWindowCommandHosts::SetMoveToPatientChecked(bool Checked)
{
    window_.findChild<QAction*>("MoveToPatientItem")->setChecked(Checked);
}

void TObWindowCommandHosts::ImageMoved(const std::string& ImageId)
{
    // The window has a photo list to correct only while a patient is open.
    if (window_.IsPatientOpen()) window_.RemovePhotoItem(ImageId);
}

// The user-defined programs of the practice-program links come with a later version.
void TObWindowCommandHosts::RunUserProgram(int32_t Position, TExtensionContext Context)
{
    // The context is reduced to a yes or no: true for the main window, false for any other place
    // the program is started from.
    extensions_->RunExtensionMenuItem(Position, Context == TExtensionContext::MainWindow);
}

void TObWindowCommandHosts::SetToolButtonCaptions(bool On) { SetTextOnIcons(window_, On); }

void TObWindowCommandHosts::ArrangeToolBars()
{
    // Found by its type, not by an object name; a window without such a panel needs no arranging.
    if (auto* panel = window_.findChild<TToolBarFlowPanel*>()) panel->LayoutToolBars();
}

void TObWindowCommandHosts::PatientCommandsChanged() { window_.UpdateCommandStates(ckPatient); }

void TObWindowCommandHosts::ReloadWorkstationPanel() { window_.LoadWorkstations(); }

void TObWindowCommandHosts::SetWorkstationPanelVisible(bool Visible) { window_.UpdateWorkstationButton(Visible); }

void TObWindowCommandHosts::WriteBoolSetting(const std::string& Key, bool Value)
{
    // The key decides where the value goes: TextOnIcons is written to the section Settings of the
    // GROUP_OBINI_DEFUSER group, any other key to the section Options of the GROUP_OBINI_WORKPLACE
    // group. A new setting that belongs to the user needs its own case here.
    if (Key == "TextOnIcons")
        WriteGroupBool(GROUP_OBINI_DEFUSER, "Settings", Key, Value);
    else
        WriteGroupBool(GROUP_OBINI_WORKPLACE, "Options", Key, Value);
}

}  // namespace orbenta
