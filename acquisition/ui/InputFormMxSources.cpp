// The input form's further image sources: the kept copies, the CT recordings modules hand over
// through it and the 2D images CT drivers leave behind (by command or by the automatic import).
#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMetaObject>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "acquisition/ct/CtViewMgrBase.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InformImages.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormMxParts.h"
#include "acquisition/ui/InputFormSources.h"
#include "acquisition/ui/SideDialogs.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/util/LogCategories.h"
#include "imaging/tiff/TiffDib.h"
#include "model/records/PhotoData.h"
#include "model/storage_api/ImageList.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/window/SaveLastImagesIntf.h"

namespace orbenta {

namespace {

using input_form_mx::RoleConfigurationOptions;

// Yields null when there is no settings manager, so a caller tests the pointer before reading or
// writing. The caller owns the returned object.
std::unique_ptr<TCustomIniFile> WorkplaceIni()
{
    return ObSettingsMgr != nullptr ? ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_WORKPLACE) : nullptr;
}

// In this pattern nn stands for the minutes, since mm is taken by the month.
std::string DateText(TDateTime Date) { return FormatDateTime("yyyy-mm-dd hh:nn:ss", Date); }

}  // namespace

// Lists the files kept for the open patient, turns them one by one into a DIB and hands them to
// AcceptXrayImageMulti, then reports. Without a keeper or a folder it ends silently; with a folder
// but no files the user still gets a message.
void TInputFormMx::LoadLastSavedImages()
{
    TSaveLastImage* keeper = host_.LastImageKeeper();
    if (keeper == nullptr || keeper->Folder().empty()) return;
    const std::vector<TLastImgData> files = ListKeptImages(keeper->Folder(), patient_.ClinicID, patient_.PatientID);
    for (const TLastImgData& file : files) {
        // Called inside the loop, so an image taken in by the previous pass is dealt with before
        // the next one arrives.
        SaveWaitingImage();
        double pixelSize = 0;
        HGLOBAL dib = nullptr;
        // The TIFF route can supply a pixel size. Files read through the host go on with a pixel
        // size of 0.
        if (std::filesystem::path(file.FileName).extension() == ".tif") {
            size_t size = 0;
            double pixelSizeY = 0;
            bool known = false;
            dib = LoadTiffToDib(file.FileName, size, false, false, pixelSize, pixelSizeY, known, false, 0,
                                TiffMessageBox);
            // A size the TIFF does not vouch for is passed on as 0, the same value the other
            // branch leaves, so AcceptXrayImageMulti sees one form of "unknown".
            if (!known) pixelSize = 0;
        } else {
            TDateTime created = 0;
            int32_t kind = 0;
            dib = host_.ReadImageFile(file.FileName, created, kind);
        }
        // A file that gives no image is skipped and the loop goes on with the next.
        if (dib == nullptr) continue;
        // The image carries the date of its list entry, not the creation date ReadImageFile may
        // have returned.
        AcceptXrayImageMulti(dib, nullptr, file.FileDate, {}, {}, {}, 2, pixelSize, 0, 1.0, 0, 0, false);
    }
    const std::string report =
        files.empty() ? GetLangStr(1595) : Format(GetLangStr(1596), static_cast<int>(files.size()));
    AppMessageDlg(report, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

// Stores the request and, on a visible form, queues its handling. A call with Pending false
// replaces the stored state, so a handler already queued finds nothing pending and returns.
void TInputFormMx::SetNntImportRequest(const std::string& FileName, bool Pending)
{
    nntImportFile_ = FileName;
    nntImportPending_ = Pending;
    if (!Pending || !isVisible()) return;  // a form not yet shown starts it when it shows
    LogDevice("HandleNNT import for file: " + FileName, llInfo);
    // The queued call runs from the event loop, after the caller has returned. Two requests made
    // before that lead to one import, with the later file name: the first handler takes it and the
    // second finds the flag cleared.
    QMetaObject::invokeMethod(this, [this] { HandleNntImport(); }, Qt::QueuedConnection);
}

void TInputFormMx::HandleNntImport()
{
    if (!nntImportPending_) return;
    // Name and flag are taken before the import starts. A call that comes in meanwhile finds
    // nothing pending, and a new request set during the import is not wiped at its end.
    const std::string request = std::exchange(nntImportFile_, {});
    nntImportPending_ = false;
    LogDevice("HandleNNT import for file: " + request, llInfo);
    std::string exportPath;
    if (ObSettingsMgr)
        exportPath = ObSettingsMgr->OpenDbIni("folders", GROUP_FOLDERSETTINGS)->ReadString("ImportExport", "NntExportPath", "");
    const std::string folder = NntImportFolder(request, exportPath);
    // The request is already used up here, so one that leads to no folder is not tried again.
    if (folder.empty()) return;
    SaveWaitingImage();
    ImportNntFolder(
        folder,
        [this](const std::string& FileName, int32_t& Format, TDateTime& Date) {
            // The kind reported by the host is not passed on; the format is set to 2, the number
            // the form's other image routes in these sources use too.
            int32_t kind = 0;
            HGLOBAL dib = host_.ReadImageFile(FileName, Date, kind);
            Format = 2;
            return dib;
        },
        [this](HGLOBAL Block, int32_t Format, TDateTime Date) {
            // The pixel size is 0, as for an image of unknown scale, and the callback reports
            // success whatever becomes of the image.
            AcceptXrayImageMulti(Block, nullptr, Date, {}, {}, {}, Format, 0, 0, 1.0, 0, 0, true);
            return true;
        });
}

// Passes the recording to the CT view manager. False means that the import failed or that there is
// no such manager.
bool TInputFormMx::ImportCtRecording(const std::string& CtID, const std::string& Folder)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->ImportCtRecording(CtID, Folder);
}

// False can also mean that there is no CT view manager to ask, not just that the recording is new.
bool TInputFormMx::IsCtRecordingKnown(const std::string& CtID)
{
    return manager_.CtViewManager != nullptr && manager_.CtViewManager->IsCtRecordingKnown(CtID);
}

// ---- kept copies ----

void TInputFormMx::GetlastimagesItemClick()
{
    // A loaded module brings back its own last images, with the multi-image panel shown first to
    // receive them. The form's kept copies are the fallback without a module.
    if (IXRayModule* module = Module()) {
        multiImgPanel_->show();
        module->LoadLastImages();
        return;
    }
    LoadLastSavedImages();
}

// ---- CT 2D images ----

// The form as the CT 2D import sees it.
class TInputFormMx::TCt2DTarget : public ICt2DImportTarget {
public:
    // Holds references and owns neither object; RunCt2DImport creates it on the stack for the
    // length of one import.
    TCt2DTarget(TInputFormMx& Form, TCtViewMgrBase& Views) : form_(Form), views_(Views) {}

    bool IsStoredForPatient(const std::string& ImageId) override { return views_.Is2DImageImported(ImageId); }
    bool IsHeldByForm(const std::string& ImageId) override
    {
        // IsImageShown has to be tested first, since current_ is read on the strength of it. After
        // the image on show come the entries of the list, so an image still unsaved in either
        // place is recognised by its source id.
        if (form_.IsImageShown() && form_.current_->SourceId == ImageId) return true;
        for (const auto& entry : form_.entries_)
            if (entry->Photo->SourceId == ImageId) return true;
        return false;
    }
    void SaveWaitingImage() override { form_.SaveWaitingImage(); }
    void Accept(HGLOBAL Dib, HGLOBAL Preview, TDateTime Date, const std::string& Notes,
                const std::string& ToothPosition, const std::string& SourceId) override
    {
        form_.AcceptXrayImageMulti(Dib, Preview, Date, Notes, ToothPosition, SourceId, 2, 0, 0, 1.0, 0, 0, true);
    }

private:
    TInputFormMx& form_;
    TCtViewMgrBase& views_;
};

// ---- scanners ----

namespace {

// User-role function of the scanner commands.
constexpr int32_t RoleScanImage = 3013;
// The text has two parts divided by a bar: from "A|B" the caption takes A and the hint takes B.
constexpr int32_t ScanButtonText = 55;
constexpr int32_t ScanProfilesText = 888;

}  // namespace

// Builds a single item, a submenu and a toolbar button for scanning. Item and submenu both go in
// before xraySep_, which therefore has to be in the menu already, and ImageMenuClick decides which
// of the two is visible.
void TInputFormMx::BuildScanCommands(QMenu& ImageMenu)
{
    const QString scanText = QString::fromStdString(GetLangStr(ScanButtonText));
    scanItem_ = new QAction(QIcon::fromTheme("scanner"), scanText.section('|', 0, 0) + "...", this);
    scanItem_->setObjectName("ScanItem");
    // An index of -1 stands for "no profile chosen"; ScanItemClick turns it into the first
    // profile.
    connect(scanItem_, &QAction::triggered, this, [this] { ScanItemClick(-1); });
    ImageMenu.insertAction(xraySep_, scanItem_);
    scanMenu_ = new QMenu(QString::fromStdString(GetLangStr(ScanProfilesText)), this);
    scanMenu_->setObjectName("ScanMenu");
    scanMenu_->setIcon(QIcon::fromTheme("scanner"));
    ImageMenu.insertMenu(xraySep_, scanMenu_);
    // Profiles, rights and the open patient can change while the form lives, so the scan entries
    // are refreshed each time the menu opens.
    connect(&ImageMenu, &QMenu::aboutToShow, this, [this] { ImageMenuClick(); });

    // The button: with two or more profiles a drop-down of them and no click of its own.
    scanBtn_ = new QAction(QIcon::fromTheme("scanner"), scanText.section('|', 0, 0), mainToolbar_);
    scanBtn_->setObjectName("ScanBtn");
    // The button's drop-down is filled once from this list, unlike the submenu. ScanItemClick
    // therefore checks an index against the profiles present at the time of the click.
    const std::vector<std::string> profiles = host_.InputFormScanProfiles();
    if (profiles.size() >= 2) {
        auto* dropDown = new QMenu(this);
        dropDown->setObjectName("ScanBtnMenu");
        for (size_t i = 0; i < profiles.size(); ++i) {
            QAction* entry = dropDown->addAction(QIcon::fromTheme("scanner"), QString::fromStdString(profiles[i]));
            const auto index = static_cast<int32_t>(i);
            connect(entry, &QAction::triggered, this, [this, index] { ScanItemClick(index); });
        }
        scanBtn_->setMenu(dropDown);
        scanBtn_->setToolTip(scanText.section('|', 1));
    } else {
        // A single profile gives the button its name as hint. With an empty hint Qt falls back to
        // the action's text.
        scanBtn_->setToolTip(profiles.empty() ? QString() : QString::fromStdString(profiles.front()));
        connect(scanBtn_, &QAction::triggered, this, [this] { ScanItemClick(-1); });
    }
    mainToolbar_->addAction(scanBtn_);
    // The toolbar creates the widget when the action is added, so the popup mode can be set only
    // after addAction. InstantPopup opens the list on a click on any part of the button.
    if (scanBtn_->menu() != nullptr)
        if (auto* button = qobject_cast<QToolButton*>(mainToolbar_->widgetForAction(scanBtn_)))
            button->setPopupMode(QToolButton::InstantPopup);
    // Gives item, submenu and button their first state; it needs the three of them to exist, hence
    // its place at the end.
    ImageMenuClick();
}

// Shows the single item for up to one profile and the submenu for more. With no profile the item
// is visible but disabled; with one it can be clicked; with three it gives way to a submenu of
// three entries.
void TInputFormMx::ImageMenuClick()
{
    const std::vector<std::string> profiles = host_.InputFormScanProfiles();
    // Clearing deletes the entries the menu created itself, and their connections with them, so
    // refilling leaves no doubles.
    scanMenu_->clear();
    for (size_t i = 0; i < profiles.size(); ++i) {
        QAction* entry = scanMenu_->addAction(QIcon::fromTheme("scanner"), QString::fromStdString(profiles[i]));
        const auto index = static_cast<int32_t>(i);
        connect(entry, &QAction::triggered, this, [this, index] { ScanItemClick(index); });
    }
    const bool allowed = host_.IsPatientOpen() && host_.IsFunctionAllowed(RoleScanImage);
    scanItem_->setVisible(profiles.size() <= 1);
    scanItem_->setEnabled(profiles.size() == 1 && allowed);
    scanMenu_->menuAction()->setVisible(profiles.size() > 1);
    scanMenu_->menuAction()->setEnabled(profiles.size() > 1 && allowed);
    // The button follows whichever of the two menu forms is in use, which makes the order of these
    // lines matter.
    scanBtn_->setEnabled(scanItem_->isEnabled() || scanMenu_->menuAction()->isEnabled());
}

// Checks everything anew, because the entry clicked may date from an earlier profile list. With
// two profiles left, index 2 is refused, while -1 becomes 0.
void TInputFormMx::ScanItemClick(int32_t Index)
{
    const size_t count = host_.InputFormScanProfiles().size();
    if (count == 0) return;
    const int32_t profile = Index < 0 ? 0 : Index;
    if (static_cast<size_t>(profile) >= count) return;
    // A scan is not started while an acquisition is prepared, nor without a patient to receive the
    // image.
    if (manager_.IsAcquisitionPrepared() || !host_.IsPatientOpen()) return;
    // The callback holds the form's pointer, so the form has to exist when the host delivers the
    // image.
    host_.StartInputFormScan(profile, [this](HGLOBAL Dib, const std::string& SourceName) {
        ScannedImageArrived(Dib, SourceName);
    });
}

void TInputFormMx::BuildSourceCommands(QMenu& ImageMenu, QMenu& ToolsMenu)
{
    BuildScanCommands(ImageMenu);
    BuildDriverSourceCommands(ImageMenu);
    QAction* getLastItem = new QAction(QString::fromStdString(GetLangStr(1594)), this);
    getLastItem->setObjectName("GetlastimagesItem");
    ImageMenu.insertAction(xraySep_, getLastItem);
    connect(getLastItem, &QAction::triggered, this, [this] { GetlastimagesItemClick(); });

    QAction* configure2D = new QAction(QString::fromStdString(GetLangStr(1764) + "..."), this);
    configure2D->setObjectName("ConfigureAuto2DImportItem");
    configure2D->setEnabled(host_.IsFunctionAllowed(RoleConfigurationOptions));
    ToolsMenu.insertAction(findChild<QAction*>("ConfigureItem"), configure2D);
    connect(configure2D, &QAction::triggered, this, [this] { ConfigureAuto2DImportItemClick(); });

    // The timer is created here but not started. Its running state is what IsAuto2DImportRunning
    // reads, so it has to exist before the automatic import is started, stopped or queried.
    autoImport2DTimer_ = new QTimer(this);
    autoImport2DTimer_->setObjectName("AutoImport2DTimer");
    autoImport2DTimer_->setInterval(3000);
    connect(autoImport2DTimer_, &QTimer::timeout, this, [this] { AutoImport2DTimerTimer(); });

    // One radio item per driver that scans 2D images; its data is the driver's index in the list.
    ctImagesMenu_ = new QMenu(this);
    ctImagesMenu_->setObjectName("CtImagesMenu");
    auto* group = new QActionGroup(ctImagesMenu_);
    std::string last;
    if (const std::unique_ptr<TCustomIniFile> ini = WorkplaceIni()) last = ini->ReadString("Settings", "LastCtImportDev", "");
    if (TCtViewMgrBase* views = host_.CtViewManager()) {
        const TCtDrivers& drivers = views->Drivers();
        for (int32_t i = 0; i < drivers.Count(); ++i) {
            const TCtDriver& driver = drivers[i];
            // A driver is offered if it both implements the 2D scan interface and has 2D enabled.
            if (!driver.Query<ICt2DScanner>() || !driver.Is2DEnabled()) continue;
            QAction* item = ctImagesMenu_->addAction(QString::fromStdString(driver.GetName()));
            item->setCheckable(true);
            // The list index is stored because menu positions differ from it: if driver 1 of 0, 1
            // and 2 is left out, the second menu item holds 2.
            item->setData(i);
            group->addAction(item);
            // Checking an item in code does not emit triggered, so restoring the last device
            // starts no import.
            if (!last.empty() && SameText(driver.GetCtId(), last)) item->setChecked(true);
            connect(item, &QAction::triggered, this, [this, item] { CtImagesItemClick(item); });
        }
    }
    // The button imports from the last device used, else from the first.
    if (!group->actions().isEmpty() && group->checkedAction() == nullptr) group->actions().front()->setChecked(true);
    ctImagesBtn_ = new QAction(QIcon::fromTheme("document-open"), QString(), mainToolbar_);
    ctImagesBtn_->setObjectName("CtImagesBtn");
    ctImagesBtn_->setMenu(ctImagesMenu_);
    ctImagesBtn_->setVisible(!group->actions().isEmpty());
    if (const QAction* checked = group->checkedAction())
        ctImagesBtn_->setToolTip(QString::fromStdString(Format(GetLangStr(1765), checked->text().toStdString())));
    mainToolbar_->addAction(ctImagesBtn_);
    // MenuButtonPopup splits the button: the arrow opens the device menu, the main part triggers
    // CtImagesBtnClick.
    if (auto* button = qobject_cast<QToolButton*>(mainToolbar_->widgetForAction(ctImagesBtn_)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    connect(ctImagesBtn_, &QAction::triggered, this, [this] { CtImagesBtnClick(); });
}

// Applies the stored settings to the timer and to the filter of the next import. An interval of
// 250 ms becomes 1000, one of 5000 stays.
void TInputFormMx::LoadAuto2DImportSettings()
{
    const TAuto2DImportSettings settings =
        ReadAuto2DImportSettings(manager_.ConfigIni(), Auto2DImportSection());
    // Scanning without pause would keep the driver busy: an interval below a second is a second.
    autoImport2DTimer_->setInterval(std::max(settings.IntervalMs, 1000));
    auto2DAllModalities_ = settings.AllModalities;
    auto2DModalities_ = settings.Modalities;
    auto2DFromDate_ = 0;
}

// Menu, button and timer reach the import through this method, so a standard exception ends in a
// message instead of leaving a Qt slot.
void TInputFormMx::CtImagesItemClick(QAction* Item)
{
    try {
        RunCt2DImport(Item);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
}

void TInputFormMx::CtImagesBtnClick()
{
    // Stopping first makes this a manual import: RunCt2DImport then finds the timer inactive. A
    // click on a menu item leaves the automatic import running.
    StopAuto2DImport();
    for (QAction* item : ctImagesMenu_->actions()) {
        if (!item->isChecked()) continue;
        CtImagesItemClick(item);
        return;
    }
}

// Remembers the device, has its driver scan the patient's folder and passes the images found to
// Import2DImages, which reaches the form through TCt2DTarget.
void TInputFormMx::RunCt2DImport(QAction* Item)
{
    TCtViewMgrBase* views = host_.CtViewManager();
    if (views == nullptr) return;
    // The item's data is trusted as an index, so the driver list must keep the order it had when
    // the menu was built.
    TCtDriver& driver = views->Drivers()[Item->data().toInt()];
    // A click has checked the item already; a run started by the timer has not.
    Item->setChecked(true);
    // The hint names the driver the button now imports from.
    ctImagesBtn_->setToolTip(QString::fromStdString(Format(GetLangStr(1765), Item->text().toStdString())));
    // The device is stored before the scan, so it is remembered even if the scan fails.
    if (const std::unique_ptr<TCustomIniFile> ini = WorkplaceIni()) {
        ini->WriteString("Settings", "LastCtImportDev", driver.GetCtId());
        ini->UpdateFile();
    }
    const IntfPtr<T2DImages> images = MakeIntf<T2DImages>();
    try {
        driver.Scan2DImages(views->PatientFolder(), images.get());
    } catch (const std::exception& e) {
        // Without this stop a failing driver would bring up the same error at every timer
        // interval. The exception goes on to CtImagesItemClick, which shows it.
        StopAuto2DImport();
        throw Exception(e.what());
    }
    // No pause for the driver to finish its files: the import leaves a file still being written
    // for the next run.
    const bool running = IsAuto2DImportRunning();
    TCt2DTarget target(*this, *views);
    const int taken = Import2DImages(*images, {running, auto2DAllModalities_, auto2DModalities_}, target);
    // The date moves on when an automatic run has taken at least one image; an empty run or a
    // manual one leaves it as it was.
    if (running && taken > 0) {
        auto2DFromDate_ = Now();
        LogDevice(Format("From date: %s", DateText(auto2DFromDate_)), llInfo);
    }
}

bool TInputFormMx::IsAuto2DImportRunning() const { return autoImport2DTimer_->isActive(); }

// The device must be set and the timer started before the direct call at the end, since that first
// run looks up the device and asks whether the import is running. It spares the user a wait of one
// interval.
void TInputFormMx::StartAuto2DImport(const std::string& DeviceID)
{
    auto2DDevice_ = DeviceID;
    autoImport2DTimer_->start();
    LogDevice("Enabling auto 2D import for device " + DeviceID, llInfo);
    LogDevice(Format("From date: %s", DateText(auto2DFromDate_)), llInfo);
    AutoImport2DTimerTimer();
}

void TInputFormMx::StopAuto2DImport()
{
    // Without a running import the call has no effect and logs nothing, so callers need not check
    // first.
    if (!IsAuto2DImportRunning()) return;
    auto2DFromDate_ = 0;
    auto2DDevice_.clear();
    autoImport2DTimer_->stop();
    LogDevice("Auto 2D import disabled", llInfo);
}

void TInputFormMx::AutoImport2DTimerTimer()
{
    TCtViewMgrBase* views = host_.CtViewManager();
    if (views == nullptr) return;
    for (QAction* item : ctImagesMenu_->actions()) {
        // Devices are matched by their CT id, ignoring case. If none matches, this tick does
        // nothing and the timer keeps running.
        if (!SameText(views->Drivers()[item->data().toInt()].GetCtId(), auto2DDevice_)) continue;
        CtImagesItemClick(item);
        return;
    }
}

void TInputFormMx::ConfigureAuto2DImportItemClick()
{
    TAuto2DImportCfgDlg dialog(this);
    // The settings are read back after a confirmed dialog, which also resets the date of the last
    // automatic import to 0.
    if (dialog.Execute(manager_.ConfigIni(), Auto2DImportSection())) LoadAuto2DImportSettings();
}

// The settings belong to the selected configuration, in the section its manager names (a
// combination's own manager keeps it elsewhere than the computer's); none without one.
std::string TInputFormMx::Auto2DImportSection() const
{
    return manager_.GetCurrentInformIndex() < 0 ? std::string() : manager_.CurrentInformSection();
}

}  // namespace orbenta
