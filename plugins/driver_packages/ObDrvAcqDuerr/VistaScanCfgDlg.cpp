/*
 * Lets the user edit a settings record through widgets and writes it back only once the numbers
 * entered can be read. Execute loads the record, keeps a working copy and runs the dialog; OK goes
 * through accept to Store, which builds a full result before it touches the caller's record. The
 * device combo is the hub: opening it starts the scanner job and reads the registered devices, and
 * its selection decides in Refresh whether scan modes come from that device's mode list or from
 * the device type.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfgDlg.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include <filesystem>

#include "acquisition/vistascan/VistaScanDriver.h"
#include "acquisition/vistascan/VistaScanReader.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/SystemFolders.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Registry.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

namespace fs = std::filesystem;

// The position is the index in DeviceTypeComboBox, so the order must match the captions added
// there: IMDA is 1 and so is VistaScan NET. The two conversion functions below also count on five
// entries.
constexpr const char* DeviceTypes[] = {"VSCAN", "IMDA", "VRAY", "VIDEO", "VPANO"};
constexpr int32_t RunningFileWaitMs = 8000;

QString L(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
QString LColon(int32_t Id) { return QString::fromStdString(GetLangStrColon(Id)); }
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

bool IsFile(const std::string& Name)
{
    std::error_code ec;
    return !Name.empty() && fs::is_regular_file(Name, ec);
}

std::string Text(const QLineEdit& Edit) { return Trim(Edit.text().toStdString()); }

}  // namespace

int32_t DeviceTypeIndex(const std::string& DeviceType)
{
    for (int32_t i = 0; i < 5; ++i)
        if (SameText(DeviceType, DeviceTypes[i])) return i;
    return 0;
}

// A combo without a selection has index -1, which gives VSCAN like any other index outside 0 to 4.
std::string DeviceTypeOfIndex(int32_t Index) { return Index >= 0 && Index < 5 ? DeviceTypes[Index] : DeviceTypes[0]; }

// The callback runs before the base class opens the list, so it can still replace the items that
// are about to be shown.
void TDropDownCombo::showPopup()
{
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
}

// Here the base class goes first, so the callback finds the list already closed and may rebuild
// the items.
void TDropDownCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (OnCloseUp) OnCloseUp();
}

TVsEasyFiltersV4Cfg::TVsEasyFiltersV4Cfg(QWidget* Parent) : QWidget(Parent)
{
    auto* form = new QFormLayout(this);
    ScanModeCombo = new QComboBox(this);
    ScanModeCombo->setObjectName("ScanModeCombo");
    form->addRow(L(899), ScanModeCombo);
    NoiseFilterCheck = new QCheckBox(L(1006), this);
    NoiseFilterCheck->setObjectName("NoiseFilterCheck");
    form->addRow(NoiseFilterCheck);
    StrengthEdit = new QLineEdit(this);
    StrengthEdit->setObjectName("StrengthEdit");
    form->addRow(LColon(1502), StrengthEdit);
    GammaEdit = new QLineEdit(this);
    GammaEdit->setObjectName("GammaEdit");
    auto* gammaRow = new QHBoxLayout();
    gammaRow->addWidget(GammaEdit);
    gammaRow->addWidget(new QLabel("(0=neutral)", this));
    form->addRow(LColon(920), gammaRow);
    CustomGroup = new QGroupBox("Custom rotation/mirror", this);
    auto* custom = new QFormLayout(CustomGroup);
    CustomCheck = new QCheckBox(L(1426), CustomGroup);
    CustomCheck->setObjectName("CustomCheck");
    custom->addRow(CustomCheck);
    RotationCombo = new QComboBox(CustomGroup);
    RotationCombo->setObjectName("RotationCombo");
    // The index is what gets stored: 1, 2 and 3 are the turns that OrientationCodes looks up, so
    // 180 is stored as 2.
    RotationCombo->addItems({L(277), "90", "180", "270"});
    custom->addRow(L(276), RotationCombo);
    MirrorCombo = new QComboBox(CustomGroup);
    MirrorCombo->setObjectName("MirrorCombo");
    // OrientationCodes reads index 1 as MirrorX, 2 as MirrorY and 3 as both.
    MirrorCombo->addItems({L(277), L(279), L(280), L(281)});
    custom->addRow(L(278), MirrorCombo);
    form->addRow(CustomGroup);
}

// The scan mode is not set here, since its list depends on the device; FillScanModes does that.
void TVsEasyFiltersV4Cfg::Load(const TVsEasyFilterV4Cfg& Record)
{
    NoiseFilterCheck->setChecked(Record.NoiseFilter);
    StrengthEdit->setText(Q(FloatToStr(Record.NoiseFilterStrength)));
    GammaEdit->setText(Q(FloatToStr(Record.Gamma)));
    CustomCheck->setChecked(Record.CustomRotMir);
    // A stored value outside 0 to 3 shows as the first entry, and the next Save then stores 0.
    RotationCombo->setCurrentIndex(Record.Rotation >= 0 && Record.Rotation < 4 ? Record.Rotation : 0);
    MirrorCombo->setCurrentIndex(Record.Mirror >= 0 && Record.Mirror < 4 ? Record.Mirror : 0);
}

bool TVsEasyFiltersV4Cfg::Save(TVsEasyFilterV4Cfg& Record, std::string& Problem) const
{
    double strength = 0;
    double gamma = 0;
    // Both numbers are parsed before the first write, which is what leaves the record whole when
    // one of them fails.
    if (!TryStrToFloat(Text(*StrengthEdit), strength)) {
        Problem = GetLangStr(1502) + ": '" + Text(*StrengthEdit) + "' is not a valid number";
        return false;
    }
    if (!TryStrToFloat(Text(*GammaEdit), gamma)) {
        Problem = GetLangStr(920) + ": '" + Text(*GammaEdit) + "' is not a valid number";
        return false;
    }
    Record.NoiseFilterStrength = strength;
    Record.Gamma = gamma;
    Record.NoiseFilter = NoiseFilterCheck->isChecked();
    Record.CustomRotMir = CustomCheck->isChecked();
    Record.Rotation = RotationCombo->currentIndex();
    Record.Mirror = MirrorCombo->currentIndex();
    return true;
}

void TVsEasyFiltersV4Cfg::FillScanModes(const TVsScanModesV4& Modes, int32_t Mask, int32_t Wanted)
{
    ScanModeCombo->clear();
    int32_t selected = -1;
    for (const TVsScanModeV4& mode : Modes.ForModality(Mask, Wanted, selected)) ScanModeCombo->addItem(Q(mode.Name), mode.Number);
    // Qt makes the first item added to an empty combo current, so the row reported by ForModality
    // is set after the loop; -1 leaves the combo without a selection.
    ScanModeCombo->setCurrentIndex(selected);
}

int32_t TVsEasyFiltersV4Cfg::SelectedScanMode() const
{
    if (ScanModeCombo->currentIndex() >= 0) return ScanModeCombo->currentData().toInt();
    int32_t number = 0;
    return TryStrToInt(Trim(ScanModeCombo->currentText().toStdString()), number) ? number : 0;
}

// Builds the pages first and connects the signals last. The quick endo page is hidden but exists,
// so Load and Store can pass its filter values through a frame like those of the other records.
TVistaScanCfgDlg::TVistaScanCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("VistaScanCfgDlg");
    setWindowTitle("VistaScan Settings");
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    layout->addWidget(Pages);

    auto* general = new QWidget(Pages);
    auto* form = new QFormLayout(general);
    VersionsList = new QListWidget(general);
    VersionsList->setObjectName("VersionsList");
    form->addRow(LColon(2), VersionsList);
    DeviceSelectCombo = new TDropDownCombo(general);
    DeviceSelectCombo->setObjectName("DeviceSelectCombo");
    form->addRow(LColon(1364), DeviceSelectCombo);
    DeviceTypeComboBox = new QComboBox(general);
    DeviceTypeComboBox->setObjectName("DeviceTypeComboBox");
    DeviceTypeComboBox->addItems({"VistaScan", "VistaScan NET", "VistaRay", "VistaCam", "VistaPano"});
    form->addRow(LColon(1482), DeviceTypeComboBox);
    LockingCheck = new QCheckBox("Enable locking", general);
    LockingCheck->setObjectName("LockingCheck");
    form->addRow(LockingCheck);
    LockNameEdit = new QLineEdit(general);
    LockNameEdit->setObjectName("LockNameEdit");
    form->addRow(LColon(72), LockNameEdit);
    StayOnTopCheck = new QCheckBox("?Stay on top", general);
    StayOnTopCheck->setObjectName("StayOnTopCheck");
    form->addRow(StayOnTopCheck);
    Pages->addTab(general, L(83));

    auto addFrame = [this](int32_t Caption, const char* Name) {
        auto* frame = new TVsEasyFiltersV4Cfg(Pages);
        frame->setObjectName(Name);
        Pages->addTab(frame, L(Caption));
        return frame;
    };
    IntraFrame = addFrame(1188, "IntraFrame");
    OcclFrame = addFrame(1400, "OcclFrame");
    PanFrame = addFrame(1719, "PanFrame");
    CephFrame = addFrame(623, "CephFrame");
    EndoFrame = addFrame(23501, "EndoFrame");
    Pages->setTabVisible(Pages->indexOf(EndoFrame), false);
    Pages->setCurrentIndex(0);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton("&OK", QDialogButtonBox::AcceptRole);
    ok->setObjectName("OkBtn");
    ok->setIcon(QIcon::fromTheme("dialog-ok"));
    QPushButton* cancel = buttons->addButton("&Cancel", QDialogButtonBox::RejectRole);
    cancel->setObjectName("CancelBtn");
    cancel->setIcon(QIcon::fromTheme("dialog-cancel"));
    layout->addWidget(buttons);
    // OK runs the accept of this class, which can refuse to close; Cancel goes straight to QDialog
    // and stores nothing.
    connect(buttons, &QDialogButtonBox::accepted, this, &TVistaScanCfgDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    DeviceSelectCombo->OnDropDown = [this] { DeviceDropDown(); };
    DeviceSelectCombo->OnCloseUp = [this] { DeviceCloseUp(); };
    // The activated signal is sent for a user's choice and not for setCurrentIndex, so filling the
    // combos from code does not come back through these handlers.
    connect(DeviceSelectCombo, QOverload<int>::of(&QComboBox::activated), this, &TVistaScanCfgDlg::DeviceSelected);
    connect(DeviceTypeComboBox, QOverload<int>::of(&QComboBox::activated), this, [this](int) { Refresh(false); });
    ObDrvAcqBase::RestoreFormPlacement(*this);
}

TVistaScanCfgDlg::~TVistaScanCfgDlg() { ObDrvAcqBase::StoreFormPlacement(*this); }

std::string TVistaScanCfgDlg::VistaScanConfigIni()
{
    return SystemFolderPath(TSystemFolder::CommonData) + "/Duerr/Config/VistaScanConfig.ini";
}

std::string TVistaScanCfgDlg::NetDefIni()
{
    return (fs::path(ObDrvAcqBase::TDriver::GetPackageFilePath()).parent_path() / "VistaScanNetDef.ini").string();
}

// cfg_ is set only while exec runs, because accept writes through it to the caller's record. With
// a null cfg_, accept closes the dialog without storing.
bool TVistaScanCfgDlg::Execute(TVistaScanCfg& Cfg)
{
    cfg_ = &Cfg;
    Load(Cfg);
    const bool confirmed = exec() == QDialog::Accepted;
    cfg_ = nullptr;
    return confirmed;
}

// Fills the widgets without starting the scanner job. Refresh reads working_, the device list and
// both device combos, so it has to come after all of these are set.
void TVistaScanCfgDlg::Load(const TVistaScanCfg& Cfg)
{
    working_ = Cfg;
    loading_ = true;
    IntraFrame->Load(Cfg.Intra);
    EndoFrame->Load(Cfg.Endo);
    PanFrame->Load(Cfg.Pan);
    CephFrame->Load(Cfg.Ceph);
    OcclFrame->Load(Cfg.Occl);
    devices_.Clear();
    DeviceTypeComboBox->setCurrentIndex(DeviceTypeIndex(Cfg.VistaScanDeviceType));
    // The stored device is entered as the only known one, so its name can be shown before the
    // registered devices are read. Without both uid and name no device is entered.
    if (!Cfg.DeviceUid.empty() && !Cfg.DeviceName.empty()) {
        TVsRegisteredDeviceV4 device;
        device.DeviceUid = Cfg.DeviceUid;
        device.Name = Cfg.DeviceName;
        device.ModeListFileName = Cfg.DeviceModeListFn;
        device.DeviceType = Cfg.VistaScanDeviceType;
        devices_.Add(device);
    }
    FillDevices(Cfg.DeviceUid);
    LockingCheck->setChecked(Cfg.VistaScanEnableLocking);
    LockNameEdit->setText(Q(Cfg.LockName));
    Refresh(false);
    const std::string ini = VistaScanConfigIni();
    const bool present = IsFile(ini);
    StayOnTopCheck->setEnabled(present);
    StayOnTopCheck->setChecked(present && TMemIniFile(ini).ReadBool("Settings", "ScanDlgsAlwaysOnTop", false));
    loading_ = false;
}

void TVistaScanCfgDlg::FillDevices(const std::string& SelectedUid)
{
    // Load calls this with loading_ already true, so the earlier value is put back at the end and
    // not simply false.
    const bool wasLoading = loading_;
    loading_ = true;
    DeviceSelectCombo->clear();
    DeviceSelectCombo->addItem("");
    for (const TVsRegisteredDeviceV4& device : devices_.Items) DeviceSelectCombo->addItem(Q(device.Name));
    const int32_t index = SelectedUid.empty() ? -1 : devices_.IndexOf(SelectedUid);
    // Row 0 is the blank entry, so Items[0] is row 1 and Items[2] is row 3. An empty uid, or one
    // that is not found, selects the blank row.
    DeviceSelectCombo->setCurrentIndex(index >= 0 ? index + 1 : 0);
    loading_ = wasLoading;
}

// Derives the device type, the mode list and the scan-mode combos from the current selection.
// WithVersions also rebuilds the version list, which DeviceDropDown asks for once it has tried to
// start the job.
void TVistaScanCfgDlg::Refresh(bool WithVersions)
{
    const int32_t device = DeviceSelectCombo->currentIndex();
    if (device > 0 && device <= static_cast<int32_t>(devices_.Items.size())) {
        const TVsRegisteredDeviceV4& selected = devices_.Items[static_cast<size_t>(device - 1)];
        // A registered device fixes its type, so the type combo only shows it and cannot be
        // changed.
        DeviceTypeComboBox->setEnabled(false);
        DeviceTypeComboBox->setCurrentIndex(DeviceTypeIndex(selected.DeviceType));
        modes_.LoadFromModeList(selected.ModeListFileName);
    } else {
        DeviceTypeComboBox->setEnabled(true);
        // There may be no job yet, so the pointer can be null. The registry then supplies the path
        // of the ini, and an empty path is passed on when it has none either.
        const TVistaScanEasyDriver* job = ExistingVistaScanEasy();
        std::string scannerIni = job != nullptr ? job->ConfigIni() : std::string();
        if (scannerIni.empty()) scannerIni = ReadLocalMachineValue(VistaScanRegistryKey, "IniFile").value_or("");
        modes_.LoadForDeviceType(DeviceTypeOfIndex(DeviceTypeComboBox->currentIndex()), scannerIni, NetDefIni());
    }
    if (WithVersions) {
        VersionsList->clear();
        const TVistaScanEasyDriver* job = ExistingVistaScanEasy();
        if (job != nullptr && !job->ConfigIni().empty()) {
            const std::string library = (fs::path(job->ConfigIni()).parent_path() / VistaScanLibraryName).string();
            const std::string version = VistaScanLibraryVersion(library);
            VersionsList->addItem(Q(version.empty() ? Format("%s: (no versioninfo)", library.c_str())
                                                    : library + ": Version " + version));
        }
    }
    // The wanted modes come from working_ and not from the combos, so a refresh goes back to the
    // mode held there. The quick endo combo is not filled.
    IntraFrame->FillScanModes(modes_, ImageTypeIntra, working_.Intra.ScanMode);
    OcclFrame->FillScanModes(modes_, ImageTypeIntra | ImageTypeOcclusal, working_.Occl.ScanMode);
    PanFrame->FillScanModes(modes_, ImageTypePano, working_.Pan.ScanMode);
    CephFrame->FillScanModes(modes_, ImageTypeCeph, working_.Ceph.ScanMode);
}

// Brings the job up and reads the registered devices before the list opens. The call blocks the
// dialog: once the job has started, it polls for the running file. When the file does not appear,
// devices_ keeps its earlier entries.
void TVistaScanCfgDlg::DeviceDropDown()
{
    IntfPtr<IInterface> hourglass = AutoHourGlass();
    TVistaScanEasyDriver& job = VistaScanEasy();
    job.SetTarget(vesStarted);
    DeviceSelectCombo->clear();
    // The states are ordered, so this covers everything up to and including starting. The combo
    // stays empty with index -1, the condition DeviceCloseUp tests.
    if (job.State() <= vesStarting) return;
    // The time is checked before each sleep of 500 ms, so about 16 rounds fit into the 8000 ms.
    QElapsedTimer waited;
    waited.start();
    while (!IsFile(job.RunningFile()) && waited.elapsed() < RunningFileWaitMs) QThread::msleep(500);
    if (IsFile(job.RunningFile())) devices_.LoadFromRunning(TMemIniFile(job.RunningFile()));
    FillDevices("");
    Refresh(true);
}

// Acts only when no row is current, as the early return of DeviceDropDown leaves it. devices_
// still holds the former entries, from which the list and the loaded device are restored.
void TVistaScanCfgDlg::DeviceCloseUp()
{
    if (DeviceSelectCombo->currentIndex() >= 0) return;
    FillDevices(working_.DeviceUid);
    Refresh(false);
}

void TVistaScanCfgDlg::DeviceSelected(int Index)
{
    if (loading_) return;
    // Row 0 drops the device, and its mode numbers go with it: the records are reset before
    // Refresh uses them as the wanted modes.
    if (Index == 0)
        for (TVsEasyFilterV4Cfg* record : {&working_.Intra, &working_.Endo, &working_.Pan, &working_.Ceph, &working_.Occl})
            record->ScanMode = ScanModeLastUsed;
    Refresh(false);
}

// Collects everything in a copy, so a number that cannot be read leaves Cfg as it was. Starting
// from Cfg also carries over the fields that have no widget, such as CustomJobPath, MaxCheckTime
// and the clips.
bool TVistaScanCfgDlg::Store(TVistaScanCfg& Cfg)
{
    TVistaScanCfg result = Cfg;
    std::string problem;
    const std::pair<TVsEasyFiltersV4Cfg*, TVsEasyFilterV4Cfg*> frames[] = {
        {IntraFrame, &result.Intra}, {EndoFrame, &result.Endo}, {PanFrame, &result.Pan},
        {CephFrame, &result.Ceph},   {OcclFrame, &result.Occl}};
    for (const auto& [frame, record] : frames) {
        if (!frame->Save(*record, problem)) {
            AppMessageDlg(problem, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
            return false;
        }
    }
    const int32_t device = DeviceSelectCombo->currentIndex();
    // Both branches write all four device fields, so a cleared device leaves no old uid or mode
    // list beside the new type.
    if (device > 0 && device <= static_cast<int32_t>(devices_.Items.size())) {
        const TVsRegisteredDeviceV4& selected = devices_.Items[static_cast<size_t>(device - 1)];
        result.DeviceUid = selected.DeviceUid;
        result.VistaScanDeviceType = selected.DeviceType;
        result.DeviceModeListFn = selected.ModeListFileName;
        result.DeviceName = selected.Name;
    } else {
        result.DeviceUid.clear();
        result.DeviceModeListFn.clear();
        result.DeviceName.clear();
        result.VistaScanDeviceType = DeviceTypeOfIndex(DeviceTypeComboBox->currentIndex());
    }
    // The frames' Save leaves ScanMode untouched, so the modes are read separately.
    result.Intra.ScanMode = IntraFrame->SelectedScanMode();
    result.Pan.ScanMode = PanFrame->SelectedScanMode();
    result.Ceph.ScanMode = CephFrame->SelectedScanMode();
    result.Occl.ScanMode = OcclFrame->SelectedScanMode();
    // The quick-endo record has no combo of its own: its mode is the one loaded, or -2 after the
    // device was cleared.
    result.Endo.ScanMode = working_.Endo.ScanMode;
    result.VistaScanEnableLocking = LockingCheck->isChecked();
    result.LockName = LockNameEdit->text().toStdString();
    const std::string ini = VistaScanConfigIni();
    // This option lives in VistaScan's own ini and not in Cfg. The file is tested again because it
    // may have gone since Load.
    if (StayOnTopCheck->isEnabled() && IsFile(ini)) {
        TMemIniFile options(ini);
        options.WriteBool("Settings", "ScanDlgsAlwaysOnTop", StayOnTopCheck->isChecked());
        options.UpdateFile();
    }
    Cfg = result;
    return true;
}

// Returning without the base call keeps the dialog open with the entries as typed.
void TVistaScanCfgDlg::accept()
{
    if (cfg_ != nullptr && !Store(*cfg_)) return;
    QDialog::accept();
}

}  // namespace orbenta::ObDrvAcqDuerr
