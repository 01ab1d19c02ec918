/*
 * Builds the main window's components, wires them to each other and takes them down again. Three
 * nested adapter classes turn the requests of the configuration link, the CT page and the direct
 * import into calls on the window, the core and the sibling components. The constructor creates
 * the parts in dependency order, AfterDatabaseOpen then applies the stored settings, and
 * PatientChanged and OnSysTimer bring in later events. Pedal bits come from the timer or from the
 * pedal's own callback and meet in OnPedalSignal. Close lets the devices go, and the destructor
 * removes the objects in an order that respects their references.
 */
#include "app/mainwindow/ObWindowComponents.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "acquisition/sivision/SiVisionPedal.h"
#include "app/mainwindow/AutoImport.h"
#include "acquisition/XrayManager.h"
#include "acquisition/ct/RootFolders.h"
#include "acquisition/imagedevices/CameraDeviceFolders.h"
#include "acquisition/interfaces/MxIntf.h"
#include "app/configlink/ObConfigLink.h"
#include "app/core/StartupGlobals.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/CtViewPage.h"
#include "app/mainwindow/DirectImport.h"
#include "app/mainwindow/MainMessageBoxes.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/ObWindowCommandHosts.h"
#include "app/mainwindow/ObWindowExtensions.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/WindowVistaCamUsb.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "model/records/DentistData.h"
#include "exchange/import/SelectFolderDialog.h"
#include "model/records/PatientData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/status/StatusView.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "app/mainwindow/ObWindowXray.h"
#include "app/mainwindow/VideoAcquisition.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {

namespace {

// Gives null when there is no settings manager, so a caller must test the result before it reads
// or writes.
std::unique_ptr<TCustomIniFile> OpenGroup(const char* Name, int32_t Group)
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni(Name, Group) : nullptr;
}

// The pedal bits: camera (4), live/frozen (1), save (2); the camera bit is qualified by its high
// byte, where 0x200 alone means "close".
constexpr uint32_t PedalCameraCloseOnly = 0x200;
constexpr uint32_t PedalCameraOpen = 0x100;

}  // namespace

// ---- what the configuration link asks of the window ----

class TObWindowComponents::TConfigLinkForm : public IConfigLinkMainForm {
public:
    explicit TConfigLinkForm(TObWindowComponents& Owner) : owner_(Owner) {}

    void StartProgress(int32_t Minimum, int32_t Maximum, int32_t Position) override
    {
        Bar().StartProgress(Minimum, Maximum, Position);
    }
    void StepProgress(int32_t Delta) override { Bar().StepProgress(Delta); }
    void SetProgress(int32_t Position) override { Bar().SetProgress(Position); }
    // Ending the progress only puts the position back to 0; the text beside it has its own call,
    // ClearMainStatusText.
    void EndProgress() override { Bar().SetProgress(0); }
    void ClearMainStatusText() override { Bar().SetStatusText({}); }
    void ShowMainStatusText(const std::string& Text) override { Bar().SetStatusText(Text); }
    TObHandle MainWindowHandle() override { return static_cast<QWidget*>(&owner_.window_); }
    // The open X-ray input form takes the image; without one it is stored for the open patient.
    int32_t SaveImage(const TConfigLinkImage& Image) override { return owner_.Xray().Manager().SaveImage(Image) ? 1 : 0; }
    // The automatic 2D import runs in the open X-ray input form.
    void StartAuto2DImport(const std::string& DeviceID) override
    {
        // The link is created before xray_, and the destructor resets xray_ first of the
        // components, so the pointer can be empty here. The request is then dropped.
        if (owner_.xray_) owner_.xray_->Manager().StartAuto2DImport(DeviceID);
    }
    void StopAuto2DImport() override
    {
        if (owner_.xray_) owner_.xray_->Manager().StopAuto2DImport();
    }
    int32_t TakeCtRecording(const std::string& CtID, int32_t Parameter) override
    {
        // ctPage_ is a QPointer and turns null by itself when Qt destroys the page. The caller
        // gets the same 0 for a missing page as for a recording that was not taken.
        if (!owner_.ctPage_) return 0;
        return owner_.ctPage_->Manager().TakeRecording(CtID, Parameter) ? 1 : 0;
    }
    void WakeUp() override { owner_.window_.PostWakeUp(); }
    int32_t SelectStatusView(int32_t Kind) override
    {
        // Kind is used twice: it selects the role function, and it is the notebook index of the
        // view. The order of the notebook's pages must therefore match the kinds. A function of 0
        // marks a kind that cannot be selected; otherwise both the general right 2500 and the
        // kind's own right are needed.
        const int32_t function = StatusModeRoleFunction(Kind);
        if (function == 0 || !owner_.core_.IsFunctionAllowed(2500, 1) || !owner_.core_.IsFunctionAllowed(function, 1))
            return 0;
        owner_.window_.MainNotebook()->setCurrentIndex(Kind);
        owner_.window_.UpdateCommandStates(ckAll);
        return 1;
    }
    void RescanCtRecordings() override
    {
        if (owner_.ctPage_) owner_.ctPage_->Manager().ScanRecordings();
    }

private:
    TMainStatusBarManager& Bar() { return owner_.window_.StatusBarManager(); }
    TObWindowComponents& owner_;
};

// ---- what the CT page asks of the window ----

class TObWindowComponents::TCtHost : public ICtPageHost {
public:
    explicit TCtHost(TObWindowComponents& Owner) : owner_(Owner) {}

    bool IsFunctionAllowed(int32_t Function) override { return owner_.core_.IsFunctionAllowed(Function, 1); }
    bool IsFunctionAllowedForDate(int32_t Function, TDateTime Date) override
    {
        TRoleMgr* roles = owner_.core_.GetRoleMgr();
        // With a role manager the right is judged for the given date; without one the check falls
        // back to the plain right, which ignores the date.
        return roles != nullptr ? roles->IsFunctionAllowedFor(Function, {Date}, true) : IsFunctionAllowed(Function);
    }
    bool IsPatientOpen() override { return owner_.window_.IsPatientOpen(); }
    // A driver's 2D image is stored with its identifier as the image's source id.
    bool HasImageOfId(const std::string& ImageId) override
    {
        const TDbPhotoItems& photos = owner_.window_.CurrentPatient().Photos;
        return photos.IndexOf(ImageId) >= 0 || photos.FindBySourceId(ImageId) != nullptr;
    }
    // True while AfterDatabaseOpen puts stored values into the page's controls, so that the page
    // can tell those changes from the user's own.
    bool IsApplyingOptions() override { return owner_.applyingOptions_; }
    void WriteDefaultCtPlugIndex(int32_t Index) override
    {
        // Without a settings manager the choice is not stored and no error is raised.
        if (const auto ini = OpenGroup("obini", GROUP_OBINI_DEFCOMPUTER)) {
            ini->WriteInteger("CTLink", "DefaultCtPlugIndex", Index);
            ini->UpdateFile();
        }
    }
    void WriteDefaultPackCt(bool Pack) override
    {
        if (const auto ini = OpenGroup("obini", GROUP_OBINI_DEFCOMPUTER)) {
            ini->WriteBool("CTLink", "DefaultPackCt", Pack);
            ini->UpdateFile();
        }
    }
    IConfigLink* ConfigLink() override { return owner_.link_.get(); }
    // Every patient opening asks the drivers again: there is no failure to forget.
    void ForgetCtOpenFailure() override {}
    void UpdateStatusViewButtons() override { owner_.window_.UpdateCommandStates(ckPatient); }
    std::shared_ptr<TPatientHold> HoldPatient(const std::string& Driver) override
    {
        return owner_.window_.TakePatientHold(Driver);
    }

private:
    TObWindowComponents& owner_;
};

// ---- what the direct import asks of the window ----

class TObWindowComponents::TImportHost : public IDirectImportHost {
public:
    explicit TImportHost(TObWindowComponents& Owner) : owner_(Owner) {}

    bool IsPatientOpen() override { return owner_.window_.IsPatientOpen(); }
    bool IsFunctionAllowed(int32_t Function) override { return owner_.core_.IsFunctionAllowed(Function, 1); }
    bool IsModalDialogOpen() override { return QApplication::activeModalWidget() != nullptr; }
    bool HasXrayInputForm() override { return owner_.Xray().Manager().HasInputForm(); }
    bool IsMeasureToolBoxOpen() override
    {
        // The tool box is recognised by its object name among all widgets of the application.
        // Visibility is tested as well, because a hidden form stays in this list until it is
        // destroyed.
        for (const QWidget* widget : QApplication::allWidgets())
            if (widget->objectName() == "ToolBoxForm" && widget->isVisible()) return true;
        return false;
    }
    int32_t CurrentClinicID() override { return owner_.window_.CurrentClinic().ClinicID; }
    std::string CurrentPatientKey() override
    {
        // The clinic is part of the key, so equal patient numbers in two clinics stay apart:
        // clinic 3 with patient 42 gives "3:42".
        return std::to_string(CurrentClinicID()) + ":" + owner_.window_.CurrentPatient().PatientID;
    }
    std::string PatientCaption() override
    {
        const TPatientData& patient = owner_.window_.CurrentPatient();
        std::string caption;
        FormatPatientCaptionByRights(patient.PatientID, patient.FirstName, patient.LastName, caption, 0);
        return caption;
    }
    bool Confirm(const std::string& Text) override
    {
        // Only Yes confirms; any other way of leaving the box counts as a refusal.
        return AppMessageDlg(Text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) == mrYes;
    }
    // The form reads the pixel size from the image.
    bool AddImageToInputForm(HGLOBAL& Image, int32_t Kind, double) override
    {
        // The two DIB kinds share one format for the input form; every other kind is passed on as
        // an image file. The image is dated with the current time.
        const int32_t format = Kind == StoredFormatDib || Kind == StoredFormatDib2 ? MxFormatDib : MxFormatImageFile;
        return owner_.Xray().Manager().AddImageToInputForm(Image, format, {}, Now());
    }
    bool InsertPhoto(HGLOBAL& Image, int32_t Kind, TDateTime Created) override
    {
        return InsertPhotoFromDib(owner_.window_.ImageHost(), Image, Kind, 0, Created, {}, {});
    }
    TDirectImportSettings ReadSettings() override
    {
        // The values come from two stores: path and automatic mode from the user's ini file, the
        // recompress switch from a settings group. Where a store is not available, the defaults of
        // TDirectImportSettings stand; where just the recompress key is absent, the result is
        // true.
        TDirectImportSettings settings;
        if (ObSettingsMgr != nullptr) {
            const TIniFile user(ObSettingsMgr->GetUserIniFileName());
            settings.Path = user.ReadString("ImportExport", "ImportFilesPath", "");
            settings.Automatic = user.ReadBool("ImportExport", "ImportFilesAutomatic", false);
        }
        if (const auto dialog = OpenGroup("importdlg", 17))
            settings.Recompress = dialog->ReadBool("Settings", "ImportRecompress", true);
        return settings;
    }
    void WriteImportPath(const std::string& Path) override
    {
        // The settings in memory are changed first, so the new path applies for this run even when
        // there is no settings manager to write it to the user's file.
        if (GdSettings) GdSettings->ImportFilesPath = Path;
        if (ObSettingsMgr == nullptr) return;
        TIniFile user(ObSettingsMgr->GetUserIniFileName());
        user.WriteString("ImportExport", "ImportFilesPath", Path);
        user.UpdateFile();
    }
    // commands_ is created after directImport_, so the import must not call this while it is still
    // being constructed.
    void WriteAutomatic(bool Automatic) override { owner_.commands_->WriteImportFilesAutomatic(Automatic); }
    // Kept inside the root folder the practice gives the choice of this folder.
    std::optional<std::string> ChooseFolder(const std::string& Start) override
    {
        TObSelectFolderDialog dialog;
        dialog.Title = "Select Direct Import folder";
        dialog.SetFolder(ReadRootFolder("directimgimport"));
        dialog.Folder = Start;
        dialog.Options = SelectFolderClassic | SelectFolderShowPath;
        // A cancelled dialog and an empty folder give the same answer, so the caller never
        // receives an empty path.
        if (!dialog.Execute(&owner_.window_) || dialog.Folder.empty()) return std::nullopt;
        return dialog.Folder;
    }
    void ShowButtonState(const std::string& Hint, bool Automatic) override
    {
        // The action is looked up by name on each call and used without a test, so the window must
        // have created it before the import shows its state.
        QAction* button = owner_.window_.findChild<QAction*>("DirectImportBtn");
        button->setToolTip(QString::fromStdString(Hint));
        // The button shows the automatic mode as pressed.
        button->setCheckable(true);
        // A click on a checkable action flips its mark by itself; setting it here makes the mark
        // follow the mode and not the number of clicks.
        button->setChecked(Automatic);
    }
    void PostImportMessage() override { owner_.PostImportMessage(); }
    void ShowErrorBox(const std::string& Text) override { ShowAppErrorBoxActive(Text); }
    void ShowProgress(int32_t Done, int32_t Total) override
    {
        TMainStatusBarManager& bar = owner_.window_.StatusBarManager();
        // A Total of 0 resets the display. With 3 of 12 the range is 0 to 12, the position 3 and
        // the text contains "3/12"; with Total 0 the range becomes 0 to 1, the position 0 and the
        // text empty. The lower limit of 1 keeps the range from collapsing.
        bar.StartProgress(0, std::max(Total, 1), Total > 0 ? Done : 0);
        bar.SetStatusText(Total > 0 ? Format(GetLangStr(1360), Format("%d/%d", Done, Total)) : std::string());
    }

private:
    TObWindowComponents& owner_;
};

// ---- the components ----

TObWindowComponents::TObWindowComponents(TObWindow& Window, TObAppCoreLinked& Core)
    : window_(Window),
      core_(Core),
      linkForm_(std::make_unique<TConfigLinkForm>(*this)),
      ctHost_(std::make_unique<TCtHost>(*this)),
      importHost_(std::make_unique<TImportHost>(*this))
{
    // Functions and not values: the link asks for the clinic and patient when it needs them, so a
    // change of patient does not have to be passed on to it.
    TConfigLinkSources sources{[this] { return core_.CurrentClinic(); }, [this] { return core_.CurrentPatient(); }};
    // The link keeps a plain pointer to linkForm_, which this object owns; the destructor has to
    // detach it before the form goes.
    link_ = MakeIntf<TObConfigLinkedToMainForm>(std::move(sources), linkForm_.get());
    TFootPedal::TDevices pedalDevices;
    // Pedal mode 17: the SiVision camera's pick-up and foot controller.
    pedalDevices.CreateCameraDriver = [] { return std::make_unique<TO3SiVisionDriver>(*GdSettings); };
    // These settings are a first state. AfterDatabaseOpen sets them again and then calls
    // InitPedal.
    pedal_ = std::make_unique<TFootPedal>(FootPedalSettingsOf(MainSettings()), std::move(pedalDevices));
    vistaCamUsb_ = std::make_unique<TWindowVistaCamUsb>();
    pedal_->OnCloseVistaCamUsb = [this] { vistaCamUsb_->Close(); };
    // Before the CT page, as its drivers may ask for video drivers.
    video_ = std::make_unique<TVideoAcquisition>(Window, Core, *pedal_);
    PlaceCtPage();
    directImport_ = std::make_unique<TDirectImport>(*importHost_);
    autoImport_ = std::make_unique<TAutoImport>(Window);
    cameraFolders_ = RegisterDeviceFolderSource(std::make_shared<TCameraDeviceFolderSource>());
    // This is the second way for pedal bits to arrive, beside the polling in OnSysTimer. Both end
    // in OnPedalSignal, so the choice of receiver is made in one place.
    pedal_->OnPedalSignal = [this](uint32_t Bits) {
        LogVideo("DelayPedalEvent sending event", llInfo);
        OnPedalSignal(Bits);
    };
    commands_ = std::make_unique<TObWindowCommandHosts>(Window, Core, *this);
    // Nothing in this class assigns pedalHandler_; handing it over here is what lets the X-ray
    // input form redirect the pedal.
    xray_ = std::make_unique<TObWindowXray>(Window, Core, pedalHandler_);

    auto on = [this](const char* Name, std::function<void()> Run) { ConnectCommand(window_, Name, std::move(Run)); };
    on("DirectImportBtn", [this] { directImport_->DirectImportBtnClick(); });
    on("ImportFilesSetPathItem", [this] { directImport_->ImportFilesSetPathItemClick(); });
    for (const char* name : {"AutoImportBtn", "AutoImportItem"}) on(name, [this] { autoImport_->AutoImportClick(); });
    // The direct-import button's drop-down menu: the mode and the folder.
    auto* dropDown = new QMenu(&window_);
    dropDown->setObjectName("ImgImportDropDownMenu");
    // The menu shows the window's existing actions and makes no copies, so their state and
    // connections apply here too. Each of the three names must already exist in the window.
    for (const char* item : {"ImportFilesManualItem", "ImportFilesAutomaticItem", "ImportFilesSetPathItem"})
        dropDown->addAction(window_.findChild<QAction*>(item));
    window_.findChild<QAction*>("DirectImportBtn")->setMenu(dropDown);
}

TObWindowComponents::~TObWindowComponents()
{
    // Detaching comes first, because plug-ins may still hold the link and their calls would
    // otherwise reach components that are being removed.
    if (link_) link_->DetachMainForm();
    xray_.reset();
    commands_.reset();
    // The video acquisition was given a reference to the pedal, so it has to go before the pedal
    // does.
    video_.reset();
    // The pedal's close callback uses vistaCamUsb_, which is not reset here: as a member it is
    // destroyed after this body and is still there for the callback.
    pedal_.reset();
    directImport_.reset();
    cameraFolders_.reset();
    // The page goes with the notebook; it must not ask this object anything from here on.
    delete ctPage_.data();
}

IConfigLink* TObWindowComponents::ConfigLink() const { return link_.get(); }

// Null once the page has been destroyed, so callers must test it. The pointer carries no
// ownership.
TCtViewPage* TObWindowComponents::CtPage() const { return ctPage_.data(); }

// Creates the CT page with its captions, ties the Tools menu to it, puts it into the notebook and
// finally loads its drivers.
void TObWindowComponents::PlaceCtPage()
{
    // The page starts without a parent. The scroll area takes it over in setWidget, and ctPage_
    // merely watches it.
    auto* page = new TCtViewPage(*ctHost_);
    // Buttons and menu actions have just QObject in common, hence the base pointer and the casts
    // in the loop below. Dots marks the captions that get an ellipsis: text 141 is shown with
    // "...", text 1671 without.
    struct TText {
        QObject* Control;
        int32_t Id;
        bool Dots;
    };
    const TText texts[] = {
        {page->CtViewOpenBtn, 141, true},        {page->CtViewDeleteBtn, 12, true},
        {page->CtViewImportBtn, 16, true},       {page->CtViewPackNewCk, 1671, false},
        {page->CtViewPackedBtn, 1672, false},    {page->CtViewUnpackedBtn, 1673, false},
        {page->CtViewBrowseBtn, 1674, true},     {page->ExportCtBtn, 907, true},
        {page->AcquireCtBtn, 11, true},          {page->CtPlugConfigurationBtn, 1878, true},
        {page->CtLocalsettingsItem, 2029, false}, {page->CtPlugConfigurationItem, 296, true},
    };
    for (const TText& text : texts) {
        const QString caption = QString::fromStdString(GetLangStr(text.Id) + (text.Dots ? "..." : ""));
        if (auto* button = qobject_cast<QAbstractButton*>(text.Control))
            button->setText(caption);
        else if (auto* action = qobject_cast<QAction*>(text.Control))
            action->setText(caption);
    }
    // The Tools menu's CT items run the page's own.
    QMenu* tools = window_.findChild<QMenu*>("ToolsMenu");
    // The menu's items are matched by object name; the others are left alone.
    for (QAction* item : tools->actions()) {
        QAction* target = item->objectName() == "CtLocalsettingsItem"       ? page->CtLocalsettingsItem
                          : item->objectName() == "CtPlugConfigurationItem" ? page->CtPlugConfigurationItem
                                                                            : nullptr;
        if (target == nullptr) continue;
        QObject::connect(item, &QAction::triggered, target, &QAction::trigger);
        // The menu's item follows the page's: disabled, it says why.
        auto follow = [item, target, page] {
            // The item copies the state of the page's action. For a disabled item the lack of a
            // driver is given as the reason before the role, since without a driver no right would
            // help.
            item->setEnabled(target->isEnabled());
            item->setCheckable(target->isCheckable());
            item->setChecked(target->isChecked());
            const bool noDriver = page->CtViewDriverCb->count() == 0;
            item->setToolTip(target->isEnabled() ? QString()
                             : noDriver          ? QStringLiteral("No CT program is installed")
                                                 : QStringLiteral("Not allowed for the current role"));
        };
        QObject::connect(target, &QAction::changed, item, follow);
        // The tooltip also depends on the number of drivers, which can change without the action
        // itself changing, so the driver list is watched as well.
        QObject::connect(page->CtViewDriverCb, &QComboBox::currentIndexChanged, item, follow);
        // Called once directly, as the signals report later changes but not the present state.
        follow();
    }
    // The page's row of buttons must not widen the window: a narrow window scrolls it.
    auto* scroller = new QScrollArea;
    scroller->setFrameShape(QFrame::NoFrame);
    scroller->setWidgetResizable(true);
    scroller->setWidget(page);
    // The index 8 is the same page that the drag and drop code knows as CtViewPage; the two
    // numbers must stay equal.
    window_.ReplacePage(8, scroller);
    ctPage_ = page;
    // Loading comes last: by now ctPage_ is set, so a request that reaches the link or the host
    // meanwhile finds the page, and the menu items already follow the driver list as it fills.
    page->Manager().LoadDrivers();
}

void TObWindowComponents::AfterDatabaseOpen()
{
    applyingOptions_ = true;
    // A failure on the CT page is shown in a box and goes no further, so that the flag is cleared
    // and the import, pedal, video and scanner settings are still applied.
    try {
        if (ctPage_) {
            const auto computer = OpenGroup("obini", GROUP_OBINI_DEFCOMPUTER);
            ctPage_->CtViewPackNewCk->setChecked(computer && computer->ReadBool("CTLink", "DefaultPackCt", false));
            // The drivers' settings groups may live in the database.
            ctPage_->Manager().ReleaseDrivers();
            const int32_t drivers = ctPage_->CtViewDriverCb->count();
            // With fewer than two drivers there is no choice to restore, and the upper limit of
            // the clamp stays valid. A stored index may be older than the installed drivers: with
            // three of them, 5 becomes 2 and -1 becomes 0.
            if (drivers > 1 && computer)
                ctPage_->CtViewDriverCb->setCurrentIndex(
                    std::clamp(computer->ReadInteger("CTLink", "DefaultCtPlugIndex", 0), 0, drivers - 1));
            ctPage_->UpdateCtPageState();
        }
    } catch (const std::exception& e) {
        ShowAppErrorBox(e.what());
    }
    applyingOptions_ = false;
    directImport_->ApplyDirectImportSettings();
    // The settings have to be in place before InitPedal, which starts the pedal with them.
    pedal_->SetSettings(FootPedalSettingsOf(MainSettings()));
    pedal_->InitPedal();
    video_->LoadVideoButtons();
    // The scanner definitions may live in the database.
    commands_->Scanning().LoadScannerDefs();
    commands_->ApplyLogSwitches();
    // The link settings may live in the database.
    commands_->Extensions().LoadAndApply();
}

void TObWindowComponents::PatientChanged()
{
    if (ctPage_) {
        TCtViewMgr& manager = ctPage_->Manager();
        if (window_.IsPatientOpen()) {
            std::string folder;
            // The folder comes from the link, which asks the core for the current patient; the new
            // patient must therefore be current before this is called.
            link_->GetPatientFolder(folder);
            manager.OpenPatient(folder);
        } else {
            manager.PatientClosed();
        }
    }
    // From here on the steps run for a closed patient too, not just for an opened one.
    directImport_->ApplyDirectImportSettings();
    video_->Manager().SignalPatientChanged();
    commands_->Extensions().UpdateExtensionsMenu();
}

void TObWindowComponents::PostImportMessage()
{
    // The import runs later from the event loop and not inside the caller. The window is the
    // context, so a call still waiting is dropped if the window is destroyed. Exceptions are
    // caught inside, because they must not pass through Qt's event loop.
    QMetaObject::invokeMethod(
        &window_,
        [this] {
            try {
                directImport_->OnImportMessage();
            } catch (const std::exception& e) {
                ShowAppErrorBox(e.what());
            }
        },
        Qt::QueuedConnection);
}

void TObWindowComponents::OnSysTimer()
{
    if (const uint32_t bits = pedal_->ReadRawPedals()) OnPedalSignal(bits);
    // Files that came while a dialog was open are imported once it has closed.
    const bool modalOpen = QApplication::activeModalWidget() != nullptr;
    // Compares this tick with the previous one, so a closing dialog posts once: over the ticks
    // open, open, closed, closed only the third posts a message.
    if (modalWasOpen_ && !modalOpen && window_.IsPatientOpen()) PostImportMessage();
    modalWasOpen_ = modalOpen;
}

void TObWindowComponents::Close()
{
    // Closing may run the pedal's callback that closes the VistaCam USB camera. The objects
    // themselves live on until the destructor.
    pedal_->ClosePedal();
    video_->Stop();
    commands_->Scanning().Close();
}

void TObWindowComponents::OnPedalSignal(uint32_t Bits)
{
    // An installed handler takes all the bits; none of the actions below runs beside it.
    if (pedalHandler_) {
        pedalHandler_(Bits);
        return;
    }
    // With the camera bit 4, the values 0x004, 0x104 and 0x304 open the video form, while 0x204
    // does not, because there 0x200 stands without 0x100.
    if ((Bits & pbCamera) != 0 && !((Bits & PedalCameraCloseOnly) != 0 && (Bits & PedalCameraOpen) == 0))
        commands_->Acquisition().VideoItemClick();
    // The bits are tested independently, so one signal can do several things: 3 first toggles live
    // video and then saves.
    if ((Bits & pbFreeze) != 0) video_->Manager().SignalToggleLive();
    if ((Bits & pbSave) != 0) video_->Manager().SignalSave();
}

// ---- the window's side ----

void TObWindow::PatientChanged()
{
    // The window can report a patient change while it has no components; there is then nobody to
    // tell.
    if (components_) components_->PatientChanged();
}

}  // namespace orbenta
