// The main window's menu and button commands other than the image commands: printing, export,
// delete, the patient menu, the settings dialogs of the Tools menu, the role unlock, the waiting
// room, the quick guide and the replication of the open patient. Each asks the role manager
// first, then hands the work to its service; the services this version lacks stand behind
// ILaterServices.
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "acquisition/XrayManager.h"
#include "app/core/CoreStages.h"
#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/StoredImageOps.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/HelpFileNames.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowComponents.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/VideoAcquisition.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/PatientSyncFile.h"
#include "app/mainwindow/ReplicationSite.h"
#include "app/mainwindow/ReplicationTargets.h"
#include "app/mainwindow/SendToDlg.h"
#include "remoting/replication/ReplicationMgr.h"
#include "app/mainwindow/ToolBarFlowPanel.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/WindowDbSettings.h"
#include "app/mainwindow/WindowExportForms.h"
#include "app/mainwindow/WindowComSettings.h"
#include "app/mainwindow/WindowExtSettings.h"
#include "app/mainwindow/WindowDevSettings.h"
#include "app/mainwindow/WindowAppSettings.h"
#include "app/mainwindow/WindowToolForms.h"
#include "app/mainwindow/WindowWaitingRoom.h"
#include "app/mainwindow/WindowMail.h"
#include "app/mainwindow/WindowPrinting.h"
#include "app/roles/UserRoleMgr.h"
#include "app/roles/ui/EnableSelectRoleDlg.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "model/storage_api/DbConnection.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/O3DbSettingsConnection.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "links/programs/Extensions.h"
#include "model/records/DbImage2D.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/DbRecordConnections.h"
#include "model/storage_api/ObDbController.h"
#include "model/ui/DentistListSqlDlg.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "model/ui/PatientPropertiesViewSqlDlg.h"
#include "foundation/settings/GdCommonSettings.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "settings_ui/external/LinkCfgForms.h"
#include "viewer/lists/EditPatientSqlDlg.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/lists/PatientListSqlDlg.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

TPatientFormSettings PatientFormSettings()
{
    const TProgramSettings& settings = MainSettings();
    TPatientFormSettings form;
    form.Perform11Test = settings.Perform11Test;
    form.AutoCreatePatientID = settings.AutoCreatePatientID;
    form.EnableDeletePhotos = settings.EnableDeletePhotos;
    form.StartupSplitMode = settings.StartupSplitMode;
    form.DefDentition = settings.DefDentition;
    if (GdCommonSettings != nullptr) {
        form.GenderCodesMale = GdCommonSettings->GenderCodesMale;
        form.GenderCodesFemale = GdCommonSettings->GenderCodesFemale;
    }
    return form;
}

// The patient statuses of the Patient Status menu: language text and code.
const std::pair<int32_t, int32_t> PatientStatuses[] = {{1221, -999}, {1223, 300}, {1444, 350}, {1225, 400},
                                                       {1224, 500},  {1222, 600}, {1504, 700}};

// The print items of the file menu repeat those of the print button's menu under "Main" names.
const char* const PrintItems[] = {"PrintOpenThePrintWindowItem", "PrintCurrentImageItem",
                                  "PrintCurrentOnPhotoPrinterItem", "PrintMarkedPhotosItem",
                                  "PrintEntireStatusItem", "PrintFrontTeethStatusItem",
                                  "PrintMolarTeethStatusItem", "PrintBitewingStatusItem",
                                  "PrintBitewingsSeparatedItem", "PrintBitewingsTallItem"};

std::string MainTwin(const char* Item) { return std::string("Main") + Item; }

}  // namespace

void TObWindow::SetLaterServices(std::unique_ptr<ILaterServices> Services)
{
    replicationMgr_.reset();
    laterServices_ = std::move(Services);
}

void TObWindow::ConnectMenuCommands()
{
    laterServices_ = MakeDbSettingsServices(
        *this, core_,
        MakeMailServices(*this, MakeExportFormsServices(
                                    *this, MakePrintingServices(*this, MakeNotYetServices([this](const std::string& Text) {
                                        if (statusBar_) statusBar_->SetStatusText(Text);
                                    })))));
    laterServices_ = MakeComSettingsServices(*this, std::move(laterServices_));
    laterServices_ = MakeExtSettingsServices(*this, std::move(laterServices_));
    laterServices_ = MakeAppSettingsServices(*this, std::move(laterServices_));
    laterServices_ = MakeDevSettingsServices(*this, core_, std::move(laterServices_));
    laterServices_ = MakeToolFormsServices(*this, std::move(laterServices_));
    laterServices_ = MakeWaitingRoomServices(*this, std::move(laterServices_));
    // A record freed by any path (a delete, a reload, the patient's close) leaves the print, send
    // and paint lists first.
    curPatient_.Photos.Going = [this](const TPhotoData& Photo) {
        if (laterServices_) laterServices_->ForgetPreparedImage(Photo);
    };
    ConnectPrintCommands();
    ConnectPatientCommands();
    ConnectToolsCommands();
    // The profile button shows only once there are profiles.
    RunGuarded([this] { LoadPrintProfilesMenu(); });
}

// ---- printing ----

void TObWindow::ConnectPrintCommands()
{
    auto on = [this](const std::string& Name, std::function<void()> Run) {
        for (QAction* action : findChildren<QAction*>(QString::fromStdString(Name)))
            connect(action, &QAction::triggered, this, [Run] { RunGuarded(Run); });
    };
    auto onBoth = [&](const char* Item, std::function<void()> Run) {
        on(Item, Run);
        on(MainTwin(Item), Run);
    };
    onBoth("PrintOpenThePrintWindowItem", [this] { laterServices_->TogglePrintSelectionForm(); });
    onBoth("PrintCurrentImageItem", [this] {
        if (const TPhotoData* photo = ActiveImagePhoto()) laterServices_->PrintImages(photo, TPrinterKind::Normal);
    });
    onBoth("PrintCurrentOnPhotoPrinterItem", [this] {
        if (const TPhotoData* photo = ActiveImagePhoto()) laterServices_->PrintImages(photo, TPrinterKind::Photo);
    });
    onBoth("PrintMarkedPhotosItem", [this] { laterServices_->PrintImages(nullptr, TPrinterKind::Normal); });
    onBoth("PrintEntireStatusItem", [this] {
        const int32_t mode = notebook_->currentIndex();
        if (mode == 1 || mode == 2) laterServices_->PrintEntireStatus(mode);
    });
    onBoth("PrintFrontTeethStatusItem", [this] { laterServices_->PrintStatusView(0, false, false); });
    onBoth("PrintMolarTeethStatusItem", [this] { laterServices_->PrintStatusView(1, false, false); });
    onBoth("PrintBitewingStatusItem", [this] {
        laterServices_->PrintStatusView(2, MainSettings().DefaultBWSeperated, MainSettings().DefaultBWTall);
    });
    onBoth("PrintBitewingsSeparatedItem", [this] {
        ToggleBitewingSetting("PrintBitewingsSeparatedItem", &TProgramSettings::DefaultBWSeperated,
                              "DefaultBWSeperated");
    });
    onBoth("PrintBitewingsTallItem", [this] {
        ToggleBitewingSetting("PrintBitewingsTallItem", &TProgramSettings::DefaultBWTall, "DefaultBwTall");
    });
    on("NormalPrinterSetupItem", [this] { laterServices_->PrinterSetup(TPrinterKind::Normal); });
    on("PhotoPrinterSetupItem", [this] { laterServices_->PrinterSetup(TPrinterKind::Photo); });
    on("PhotoPrinterTestPageItem", [this] { laterServices_->PrintPhotoPrinterTestPage(); });

    // The print buttons drop their menus down below themselves, shown pressed while open.
    auto* profiles = new QMenu(this);
    profiles->setObjectName("PrintProfPopupMenu");
    if (QAction* button = findChild<QAction*>("PrintProfBtn")) button->setMenu(profiles);
    for (const char* name : {"PrintBtn", "PrintProfBtn"}) {
        QAction* button = findChild<QAction*>(name);
        if (button == nullptr) continue;
        for (QToolBar* bar : findChildren<QToolBar*>())
            if (auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
                widget->setPopupMode(QToolButton::InstantPopup);
    }
    for (const char* menu : {"PrintPopupMenu", "MainPrintMenu"})
        if (auto* opened = findChild<QMenu*>(menu))
            connect(opened, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { LoadPrintProfilesMenu(); }); });
}

void TObWindow::ToggleBitewingSetting(const char* Item, bool TProgramSettings::*Setting, const char* Key)
{
    if (!GdSettings) return;
    const bool value = !((*GdSettings).*Setting);
    (*GdSettings).*Setting = value;
    for (const std::string& name : {std::string(Item), MainTwin(Item)})
        if (QAction* action = findChild<QAction*>(QString::fromStdString(name))) {
            action->setCheckable(true);
            action->setChecked(value);
        }
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteBool("Settings", Key, value);
    user->UpdateFile();
}

void TObWindow::LoadPrintProfileItems()
{
    auto* profiles = findChild<QMenu*>("PrintProfPopupMenu");
    profiles->clear();
    for (const auto& [id, name] : laterServices_->PrinterProfileNames()) {
        QAction* item = profiles->addAction(QString::fromStdString(name));
        item->setData(id);
        const int32_t profileId = id;
        connect(item, &QAction::triggered, this, [this, profileId] {
            RunGuarded([this, profileId] {
                laterServices_->PrintFromProfile(profileId);
                findChild<QAction*>("PrintProfBtn")->setEnabled(false);
            });
        });
    }
    findChild<QAction*>("PrintProfBtn")->setVisible(!profiles->isEmpty());
}

void TObWindow::LoadPrintProfilesMenu()
{
    LogGeneral("Loading print profiles to view", llInfo);
    LoadPrintProfileItems();

    // What follows only sets the items' states.
    const TNamedActions actions(*this);
    auto item = [&actions](const char* Name) { return actions.First(Name); };
    auto check = [&](const char* Name, bool Checked) {
        item(Name)->setCheckable(true);
        item(Name)->setChecked(Checked);
    };
    check("PrintOpenThePrintWindowItem", laterServices_->PrintSelectionFormOpen());
    item("PrintBitewingStatusItem")->setEnabled(true);
    const bool settings = core_.IsFunctionAllowed(4000, 1);
    item("PrintBitewingsSeparatedItem")->setEnabled(settings);
    item("PrintBitewingsTallItem")->setEnabled(settings);
    check("PrintBitewingsSeparatedItem", MainSettings().DefaultBWSeperated);
    check("PrintBitewingsTallItem", MainSettings().DefaultBWTall);

    const bool active = ActiveImagePhoto() != nullptr;
    auto states = [&](bool Current, bool Photo, bool Marked, bool Entire, bool Teeth) {
        item("PrintCurrentImageItem")->setEnabled(Current);
        item("PrintCurrentOnPhotoPrinterItem")->setEnabled(Photo);
        item("PrintMarkedPhotosItem")->setEnabled(Marked);
        item("PrintEntireStatusItem")->setEnabled(Entire);
        item("PrintFrontTeethStatusItem")->setEnabled(Teeth);
        item("PrintMolarTeethStatusItem")->setEnabled(Teeth);
    };
    switch (notebook_->currentIndex()) {
    case 1: states(false, false, false, true, true); break;
    case 2: states(false, false, false, true, false); break;
    case 5: states(active, false, true, false, false); break;
    case 0:
    case 3:
    case 4: states(active, active, true, false, false); break;
    default: break;
    }
    for (const char* name : PrintItems) {
        QAction* twin = actions.First(QString::fromStdString(MainTwin(name)));
        if (twin == nullptr) continue;
        twin->setEnabled(item(name)->isEnabled());
        if (item(name)->isCheckable()) {
            twin->setCheckable(true);
            twin->setChecked(item(name)->isChecked());
        }
    }
}

// ---- export, delete and the patient menu ----

void TObWindow::ConnectPatientCommands()
{
    auto on = [this](const char* Name, std::function<void()> Run) { ConnectCommand(*this, Name, std::move(Run)); };
    for (const char* name : {"ExportOriginalItem", "ExportDisplayedItem"}) {
        const bool original = std::string(name) == "ExportOriginalItem";
        on(name, [this, original] {
            TPhotoData* photo = ActiveImagePhoto();
            if (photo != nullptr && core_.IsFunctionAllowed(3006, 1)) ExportActiveImage(*photo, original);
        });
    }
    on("PatExportItem", [this] {
        if (IsPatientOpen() && curPatient_.Photos.Count() > 0 && core_.IsFunctionAllowed(3006, 1))
            laterServices_->ExportPatient();
    });
    // The import itself is the import command's; afterwards the imported images may be replicated.
    on("ImportItem", [this] { AutoReplicate(); });
    for (const char* name : {"DeleteItem", "DeleteBtn"}) on(name, [this] { DeleteCommand(); });
    on("SelectPatItem", [this] { SelectPatItemClick(); });
    on("NewPatientItem", [this] { NewPatientItemClick(); });
    on("DeletePatientItem", [this] { DeletePatientItemClick(); });
    on("PatientPropItem", [this] { PatientPropItemClick(); });
    on("RefreshPatItem", [this] { RefreshPatItemClick(); });
    on("SynchronizeItem", [this] { SynchronizeItemClick(); });
    on("PatientDentitionPrimaryItem", [this] { PatientDentitionClick(true); });
    on("PatientDentitionPermanentItem", [this] { PatientDentitionClick(false); });
    on("PhotoPropItem", [this] { PhotoPropItemClick(); });

    // The Patient Status sub-menu: one radio item per status, the code as its data.
    QAction* statusItem = findChild<QAction*>("PatientStatusItem");
    auto* statusMenu = new QMenu(this);
    statusMenu->setObjectName("PatientStatusMenu");
    auto* statusGroup = new QActionGroup(statusMenu);
    for (const auto& [text, code] : PatientStatuses) {
        QAction* status = statusMenu->addAction(QString::fromStdString(GetLangStr(text)));
        status->setCheckable(true);
        status->setData(code);
        statusGroup->addAction(status);
        connect(status, &QAction::triggered, this,
                [this, status] { RunGuarded([this, status] { SetPatientStatus(status); }); });
    }
    statusItem->setMenu(statusMenu);
    connect(statusMenu, &QMenu::aboutToShow, this, [this, statusMenu] {
        for (QAction* status : statusMenu->actions())
            status->setChecked(status->data().toInt() == curPatient_.StatusIndex);
    });

    // The replication button: a click replicates to the configured server, its drop-down lists
    // the other servers.
    QAction* replicate = findChild<QAction*>("ReplicateBtn");
    auto* servers = new QMenu(this);
    servers->setObjectName("ReplicateBtnDropDownMenu");
    replicate->setMenu(servers);
    for (QToolBar* bar : findChildren<QToolBar*>())
        if (auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(replicate)))
            widget->setPopupMode(QToolButton::MenuButtonPopup);
    connect(replicate, &QAction::triggered, this, [this] { RunGuarded([this] { ReplicateBtnClick(nullptr); }); });
    connect(servers, &QMenu::aboutToShow, this, [this] { RunGuarded([this] { ReplicateBtnDropDownMenuPopup(); }); });
}

void TObWindow::DeleteCommand()
{
    // On the X-ray and colour status pages the image the user clicked in a box is the list's
    // selected one, so it goes as on every other image page.
    switch (notebook_->currentIndex()) {
    case 7: return;
    case 6:
        DeleteSelectedMediaFile();
        return;
    default:
        if (TPhotoData* photo = CurrentPhotoList()->CurrentPhoto()) ConfirmDeletePhoto(photo);
    }
}

void TObWindow::SelectPatItemClick()
{
    TObDbController* controller = Controller();
    if (controller == nullptr) return;
    const IntfPtr<IObDbProperties> properties = StorageOf<IObDbProperties>(controller);
    TPatientListSqlForm form(this, *controller, PatientFormSettings());
    form.OnHelp = [] { ProgramHelp().ShowContext(0); };
    int32_t clinic = curDentist_->ClinicID;
    std::string patient = curPatient_.PatientID;
    if (!form.SelectPatient(properties && properties->HasExtPatID(), clinic, patient)) return;
    if (clinic == curDentist_->ClinicID && patient == curPatient_.PatientID) return;
    if (clinic != curDentist_->ClinicID && !GotoDentist(clinic, false, true, false, false)) return;
    OpenPatient(patient, false, true, true, true, true, true);
}

void TObWindow::NewPatientItemClick()
{
    TObDbController* controller = Controller();
    if (controller == nullptr || !core_.IsAccessAllowed()) return;
    TEditPatientSqlForm form(this, *controller, PatientFormSettings());
    const std::unique_ptr<TDbPatient> added = form.NewPatient(curDentist_->ClinicID);
    if (!added) return;
    OpenPatient(added->Data().PatientID, false, true, true, true, true, true);
    if (ExternalLinkSwitches.EnableTasqLink) WriteTasqNewPatientFile(added->Data(), curDentist_->ClinicID);
}

void TObWindow::DeletePatientItemClick()
{
    TObDbController* controller = Controller();
    const IntfPtr<IO3DbReadConnection> read = StorageOf<IO3DbReadConnection>(controller);
    if (!MainSettings().EnableDeletePhotos || !read || !IsPatientOpen()) return;
    const int32_t clinic = curDentist_->ClinicID;
    const std::string patientId = curPatient_.PatientID;
    if (!read->PatientExists(clinic, patientId)) return;
    TDbPatient stored;
    read->SelectPatient(clinic, patientId, stored, false);
    // Named by the ID the user knows: the practice program's where the patient has one.
    const TPatientData& data = stored.Data();
    std::string caption;
    FormatPatientCaptionByRights(data.PatientSrcID.empty() ? data.PatientID : data.PatientSrcID, data.FirstName,
                                 data.LastName, caption, 0);
    caption = "'" + caption + "'";
    if (AppMessageDlg(Format(GetLangStr(106), caption), TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes) return;
    if (const IntfPtr<IO3DbReadAdvancedConnection> advanced = StorageOf<IO3DbReadAdvancedConnection>(controller)) {
        const int32_t images = advanced->PatientImageCount(clinic, patientId);
        if (images >= 1 &&
            AppMessageDlg(Format(GetLangStr(1213), caption, images) + ".\r\n\r\n" + GetLangStr(1214),
                          TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes)
            return;
    }
    DeletePatientFromDatabase(*imageHost_, patientId, stored.Data().PatientSrcID);
}

void TObWindow::PatientPropItemClick()
{
    TObDbController* controller = Controller();
    if (controller == nullptr || !IsPatientOpen()) return;
    if (core_.IsFunctionAllowed(2007, 1)) {
        TEditPatientSqlForm form(this, *controller, PatientFormSettings());
        std::string patientId = curPatient_.PatientID;
        bool idChanged = false;
        const std::unique_ptr<TDbPatient> edited = form.EditPatient(curDentist_->ClinicID, patientId, idChanged);
        if (!edited) return;
        if (idChanged)
            OpenPatient(patientId, false, true, true, true, true, true);
        else
            curPatient_.Assign(edited->Data());
        UpdateCaption();
    } else if (core_.IsFunctionAllowed(2013, 1)) {
        TPatientData copy;
        copy.Assign(curPatient_);
        TDbPatient patient;
        patient.SetData(&copy, false);
        TPatientPropertiesSqlForm view(this);
        view.ShowPatient(patient);
    }
}

void TObWindow::PatientDentitionClick(bool Primary)
{
    findChild<QAction*>(Primary ? "PatientDentitionPrimaryItem" : "PatientDentitionPermanentItem")->setChecked(true);
    findChild<QAction*>(Primary ? "PatientDentitionPermanentItem" : "PatientDentitionPrimaryItem")->setChecked(false);
    if (!IsPatientOpen() || curPatient_.ShowChildStatus == Primary) return;
    curPatient_.ShowChildStatus = Primary;
    SavePatientRecord(true);
}

void TObWindow::SetDentitionChecks()
{
    const bool primary = IsPatientOpen() && curPatient_.ShowChildStatus;
    findChild<QAction*>("PatientDentitionPrimaryItem")->setChecked(primary);
    findChild<QAction*>("PatientDentitionPermanentItem")->setChecked(!primary);
}

void TObWindow::SetPatientStatus(QAction* Item)
{
    if (Item == nullptr || !IsPatientOpen() || !core_.IsFunctionAllowed(2004, 1)) return;
    curPatient_.StatusIndex = Item->data().toInt();
    if (const IntfPtr<IO3DbUpdateConnection> update = StorageOf<IO3DbUpdateConnection>(Controller())) {
        try {
            auto copy = std::make_unique<TPatientData>();
            copy->Assign(curPatient_);
            copy->DentistID = curPatient_.DentistID;
            TDbPatient patient;
            patient.SetData(copy.release(), true);
            update->UpdatePatient(patient, 2, true);
        } catch (const std::exception& e) {
            ShowAppErrorBoxActive(std::string("Exception saving patient:\r\n\r\n") + e.what());
        }
    }
    UpdateCommandStates(ckPatient);
}

void TObWindow::SynchronizeItemClick()
{
    if (MainSettings().EnableSynchWrite && !MainSettings().SynchFilepathWrite.empty()) Services().WritePatientSyncFile();
}

void TObWindow::RefreshPatItemClick()
{
    if (!IsPatientOpen()) return;
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    const std::string patientId = curPatient_.PatientID;
    // The views let go of the image records before the patient's records are read again.
    compareArea_->ClearAllWindows(false);
    photoList_->Clear();
    if (!LoadPatient(patientId, false, true, false)) return;
    LoadThumbnails();
    imageHost_->RefreshStatusView();
    imageHost_->UpdateStatusViewButtons(true);
    RefreshPatientView(true, true);
    try {
        AutoReplicate();
    } catch (const std::exception& e) {
        LogReplication(std::string("Automatic replication failed: ") + e.what(), llInfo);
    }
}

void TObWindow::PhotoPropItemClick()
{
    TObDbController* controller = Controller();
    TPhotoData* photo = ActiveImagePhoto();
    if (controller == nullptr || photo == nullptr || !core_.IsFunctionAllowed(3025, 1)) return;
    if (replicationMgr_ && replicationMgr_->IsRunning()) return;
    TImagePropertiesForm form(this, *controller,
                              [this](int32_t Function) { return core_.IsFunctionAllowed(Function, 0); });
    TDbImage2D record(GlobalLangManager.get());
    record.AttachPhotoData(*photo);
    bool autoOpen = false;
    std::unique_ptr<TCustomIniFile> controls;
    if (ObSettingsMgr != nullptr) {
        controls = ObSettingsMgr->OpenDbIni("obcontrols", GROUP_OBINI_DEFUSER);
        autoOpen = controls->ReadBool("Settings", "AutoOpenNewNotes", false);
    }
    if (!form.Execute(record, MainSettings().DefToothNumberMode, autoOpen)) return;
    if (controls) {
        controls->WriteBool("Settings", "AutoOpenNewNotes", autoOpen);
        controls->UpdateFile();
    }
    SelectPhotoInList(photo, false);
    if (TO3BitmapWindow* window = GetActiveImageWindow()) window->RebuildPaintBuffer(0);
    CurrentPhotoList()->viewport()->update();
    SaveImageChanges(*photo);
    const std::string mask = curPatient_.ImgStatusMask;
    imageHost_->RefreshStatusView();
    if (curPatient_.ImgStatusMask != mask) SavePatientRecord(false);
    if (TO3BitmapWindow* window = GetActiveImageWindow()) window->update();
}

// ---- replication ----

void TObWindow::ReplicateBtnClick(const TReplicationHost* Target)
{
    const TProgramSettings& settings = MainSettings();
    if (!settings.PatReplicationClient || !IsPatientOpen()) return;
    if (settings.ReplicationHost.empty() || settings.ReplicationPort <= 0) {
        ShowErrorMsg(GetLangStr(3113));
        return;
    }
    if (const std::string missing = MissingReplicationSiteSettings(settings); !missing.empty()) {
        ShowErrorMsg(missing);
        return;
    }
    const TReplicationHost target = Target != nullptr ? *Target
                                                      : TReplicationHost{settings.ReplicationHost, settings.ReplicationPort,
                                                                         curDentist_->ClinicName};
    TObDbController* db = Controller();
    if (db == nullptr) return;
    if (!replicationMgr_ || (replicationDb_ != db && !replicationMgr_->IsRunning())) {
        replicationMgr_ = std::make_unique<TReplicationMgr>(db, ReplicationClientFactory());
        replicationDb_ = db;
        replicationMgr_->OnStatus = [this](const std::string& Text) { statusBar_->SetStatusText(Text); };
        replicationMgr_->OnImageChanged = [this](const std::string& ImageId, int32_t Kind) {
            if (Kind == 0) LoadNewThumbnails();
            if (Kind == 2) RemovePhotoItem(ImageId);
        };
    }
    replicationMgr_->Start(curDentist_->ClinicID, curPatient_.PatientID, curPatient_.PatientSrcID, "",
                           target.Description, target.Host, target.Port);
}

void TObWindow::ReplicateBtnDropDownMenuPopup()
{
    if (replicationServers_) return;
    auto* menu = findChild<QMenu*>("ReplicateBtnDropDownMenu");
    menu->clear();
    if (!IsPatientOpen()) return;
    const TProgramSettings& settings = MainSettings();
    if (settings.ReplicationHost.empty() || settings.ReplicationPort <= 0) {
        ShowErrorMsg(GetLangStr(3113));
        return;
    }
    if (const std::string missing = MissingReplicationSiteSettings(settings); !missing.empty()) {
        ShowErrorMsg(missing);
        return;
    }
    // A manager of its own: the server list has nothing to do with a running replication. The
    // request runs beside the window, which stays responsive; the menu fills when the answer comes.
    if (serverLister_ && serverLister_->LoadingServerList()) return;
    serverLister_ = std::make_unique<TReplicationMgr>(nullptr, ReplicationClientFactory());
    serverLister_->LoadServerList(settings.ReplicationHost, settings.ReplicationPort,
                                  [this](std::vector<TReplicationHost> servers) { ShowReplicationServers(servers); });
}

void TObWindow::ShowReplicationServers(const std::vector<TReplicationHost>& servers)
{
    auto* menu = findChild<QMenu*>("ReplicateBtnDropDownMenu");
    if (menu == nullptr) return;
    replicationServers_ = servers;
    menu->clear();
    for (const TReplicationMenuEntry& entry : ReplicationMenuEntries(servers, GetAdapterList(), ResolveHostAddress)) {
        QAction* item = menu->addAction(QString::fromStdString(entry.Caption));
        const TReplicationHost server = entry.Server;
        connect(item, &QAction::triggered, this,
                [this, server] { RunGuarded([this, &server] { ReplicateBtnClick(&server); }); });
    }
}

void TObWindow::AutoReplicate()
{
    const QAction* button = findChild<QAction*>("ReplicateBtn");
    if (MainSettings().AutoReplicate && button != nullptr && button->isVisible()) ReplicateBtnClick(nullptr);
}

// ---- tools and help ----

void TObWindow::ConnectToolsCommands()
{
    auto on = [this](const char* Name, std::function<void()> Run) { ConnectCommand(*this, Name, std::move(Run)); };
    on("CfgAppSettingsItem", [this] {
        laterServices_->RunSettingsDialog(TSettingsDialog::Application);
        UpdateCaption();
    });
    on("CfgDbSettingsItem", [this] { CfgDbSettingsItemClick(); });
    on("CfgExtSettingsItem", [this] {
        if (laterServices_->RunSettingsDialog(TSettingsDialog::External)) UpdateCommandStates(ckPatient);
        toolBarPanel_->LayoutToolBars();
    });
    on("CfgXraySettingsItem", [this] {
        repaint();
        TXrayManager& xray = components_->Xray().Manager();
        if (xray.RunDbConfigurationDialog())
            ShowXrayConfigurations();
        else
            xray.RunFileConfigurationDialog([this] { ShowXrayConfigurations(); });
        toolBarPanel_->LayoutToolBars();
    });
    for (const auto& [item, dialog] : {std::pair{"CfgComSettingsItem", TSettingsDialog::Communication},
                                       std::pair{"CfgDevSettingsItem", TSettingsDialog::Devices}}) {
        const TSettingsDialog shown = dialog;
        on(item, [this, shown] {
            // The device settings choose the waiting room, whose command follows at once.
            if (laterServices_->RunSettingsDialog(shown)) UpdateCommandStates(ckAll);
            // The device settings add, change and remove video drivers and their buttons.
            if (shown == TSettingsDialog::Devices) components_->Video().LoadVideoButtons();
            toolBarPanel_->LayoutToolBars();
        });
    }
    on("MonitorTestItem", [this] { laterServices_->ShowMonitorTest(); });
    on("WaitingRoomItem", [this] { WaitingRoomItemClick(); });
    on("SendNotesToAdminItem", [this] { SendNotesToAdminItemClick(); });
    on("DentistsItem", [this] { DentistsItemClick(); });
    // The File menu's own entry opens a transport file as "Receive from diskette" does.
    for (const char* item : {"ImportObdItem", "FromDisketteItem"}) on(item, [this] { ImportTransportFile(); });
    on("FromInternetItem", [this] { laterServices_->ReceiveTransportMail(); });

    // The role unlock has no place in the menus: only its short cut reaches it.
    auto* unlock = new QAction("//", this);
    unlock->setObjectName("UserRolesHotkeyItem");
    unlock->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
    addAction(unlock);
    connect(unlock, &QAction::triggered, this, [this] { RunGuarded([this] { UserRolesHotkeyItemClick(); }); });

    auto* help = findChild<QMenu*>("HelpMenu");
    auto* guide = new QAction(QString::fromStdString(GetLangStr(2168)), help);
    guide->setObjectName("QuickGuideItm");
    help->insertAction(findChild<QAction*>("AboutItem"), guide);
    connect(guide, &QAction::triggered, this, [this] { RunGuarded([this] { QuickGuideItmClick(); }); });
}

void TObWindow::CfgDbSettingsItemClick()
{
    const TDbSettingsAnswer answer = laterServices_->RunDbSettingsDialog();
    UpdateCaption();
    TObDbController* controller = core_.GetDbController();
    const bool reopen =
        answer.Accepted && (answer.ReopenDatabase || controller == nullptr || !controller->IsConnected());
    // The command states and the tool bars follow whatever the reopening reached, also after a
    // failure.
    std::exception_ptr failure;
    if (reopen) {
        try {
            core_.StageDown(StageDbReady);
            SelectStartupClinic(true);
        } catch (...) {
            failure = std::current_exception();
        }
        UpdateCaption();
    }
    if (answer.Accepted) UpdateCommandStates(ckAll);
    toolBarPanel_->LayoutToolBars();
    if (failure) std::rethrow_exception(failure);
}

void TObWindow::WaitingRoomItemClick()
{
    if (MainSettings().WaitingRoomInterface == 0 || !core_.IsFunctionAllowed(4010, 1)) return;
    if (laterServices_->WaitingRoomOpen()) {
        laterServices_->BringWaitingRoomForward();
        return;
    }
    QAction* item = findChild<QAction*>("WaitingRoomItem");
    item->setEnabled(false);
    try {
        laterServices_->RunWaitingRoom();
    } catch (...) {
        item->setEnabled(true);
        throw;
    }
    item->setEnabled(true);
}

bool TObWindow::CheckRolesPassword(const std::string& Text)
{
    TRoleMgr* roles = core_.GetRoleMgr();
    if (roles == nullptr || Trim(Text).empty()) return false;
    return roles->UnlockWithPassword(Text);
}

void TObWindow::UserRolesHotkeyItemClick()
{
    TEnableSelectRoleForm form(this);
    if (form.exec() != QDialog::Accepted || !CheckRolesPassword(form.PasswordEdit()->text().toStdString())) return;
    for (const char* name : {"CfgAppSettingsItem", "UserSecuritySettingsItem", "SelectUserRoleItem"})
        findChild<QAction*>(name)->setEnabled(true);
}

void TObWindow::DentistsItemClick()
{
    TObDbController* controller = Controller();
    if (controller == nullptr || ObSettingsMgr == nullptr) return;
    ClosePatient(false);
    const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
    TDentistListSqlForm form(this, *controller, *computer,
                             [this](int32_t Function) { return core_.IsFunctionAllowed(Function, 0); });
    form.OnHelp = [] { ProgramHelp().ShowContext(0); };
    int32_t clinic = curDentist_->ClinicID;
    if (form.Execute(clinic) && clinic != 0) GotoDentist(clinic, true, true, true, true);
}

void TObWindow::QuickGuideItmClick()
{
    std::string stored;
    if (const IntfPtr<IO3DbSettingsConnection> settings = StorageOf<IO3DbSettingsConnection>(Controller()))
        settings->GetGlobalSetting("QuickGuideFn", stored);
    const std::string pattern = QuickGuidePattern(stored);
    if (pattern.empty()) return;
    const std::optional<TQuickGuide> guide =
        FindQuickGuide(DocumentationFolder(), pattern, Gd ? Gd->LanguageCode : std::string("us"));
    // Opened as a file address, so that the desktop shows the document and never runs it.
    if (guide && guide->Found) {
        const QUrl address = QUrl::fromLocalFile(QString::fromStdString(guide->FileName));
        if (CreateDesktopLauncher()->OpenUrl(address.toString(QUrl::FullyEncoded).toStdString())) return;
    }
    // Also without the documentation folder the user learns which file was looked for.
    const std::string looked = guide ? guide->FileName : ExpandHelpFileName(DocumentationFolder(), "Us", pattern);
    std::string fileWord = GetLangStr(4);
    std::erase(fileWord, '&');
    ShowAppErrorBoxActive(GetLangStr(1153) + "\r\n\r\n" + Format(fileWord + ": %s", looked));
}

// A role that does not allow the notes makes the command do nothing, without a message.
void TObWindow::SendNotesToAdminItemClick()
{
    if (!core_.IsFunctionAllowed(4011, 1) || !IsPatientOpen()) return;
    TSendToDlg dialog(this);
    dialog.OnHelp = [] { ProgramHelp().ShowContextPopup(HelpContextAdminNotes); };
    if (dialog.exec() != QDialog::Accepted) return;
    services_->SendAdminNotification(AdminNotesNotification(CurrentClinic().ClinicID, CurrentPatient().PatientSrcID,
                                                            dialog.toothposedit->text().toStdString(),
                                                            dialog.codeedit->text().toStdString(),
                                                            dialog.notesedit->text().toStdString()));
}

}  // namespace orbenta
