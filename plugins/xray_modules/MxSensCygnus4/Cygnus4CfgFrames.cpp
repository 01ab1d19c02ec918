/*
 * Builds the Qt settings frames for the MPSe sensor and the Progeny SDK devices and moves values
 * between their controls and the edited device. `LoadFromObject` fills the controls from
 * `EditedInstance` and `SaveToObject` writes them back; both do nothing if the instance is not of
 * the class the frame expects. The MPSe frame has a general page and one page per CCD type, whose
 * track bars go through the position functions below. The two SDK frames share a base with the
 * folder choice, the device list and the driver reload. Their device option and calibration
 * buttons act on the shared driver at once, without waiting for a save, and go on only if the
 * reload succeeded.
 */
#include "plugins/xray_modules/MxSensCygnus4/Cygnus4CfgFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <filesystem>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensCygnus4/MpseSensor.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkConnection.h"
#include "plugins/xray_modules/MxSensCygnus4/ProgenySdkDriver.h"
#include "plugins/xray_modules/common/PluginHost.h"

namespace orbenta::MxSensCygnus4 {
namespace {

using enum ProgenyDriverDxState;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// The track-bar position at which the super filter amount is 0. It serves as the bar's minimum and
// in both conversions, which have to agree on it.
constexpr int kAmMin = -10;
// In seconds. It is also what the frame shows for a stored timeout of 0.
constexpr int kTimeoutMin = 20;
// Stored for a decimal text that is no number, in place of keeping the old value.
constexpr double kNoNumber = 1.7e308;

QSlider* TrackBar(QWidget* Parent, const QString& Name, int Min, int Max, int Tick)
{
    auto* bar = new QSlider(Qt::Horizontal, Parent);
    bar->setObjectName(Name);
    bar->setRange(Min, Max);
    bar->setTickPosition(QSlider::TicksBelow);
    bar->setTickInterval(Tick);
    return bar;
}

// The mask lets in at most five digits, none of them required, so the edit can also be empty.
QLineEdit* PortEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    edit->setInputMask("00000");
    return edit;
}

// The integer of a port edit; a text that is no integer raises the conversion error.
int32_t PortOf(const QLineEdit* Edit) { return StrToInt(Edit->text().trimmed().toStdString()); }

// Rounds in the current floating-point mode, by default to the nearest with halves going to the
// even number: 12.5 gives 12 and 13.5 gives 14.
int RoundHalfEven(double Value) { return static_cast<int>(std::nearbyint(Value)); }

// Returns the widget with its own type, so that a member can be created and named in one
// initializer. The names are what `findChild` looks controls up by.
template <class Widget>
Widget* Named(Widget* W, const char* Name)
{
    W->setObjectName(Name);
    return W;
}

// The version line of the protocol component as it is installed.
std::string ProtocolVersionLine()
{
    return Format("%s: (no versioninfo)", std::string(Mps4ProtocolFileName));
}

// The combo box fills its list as it drops down.
class TDroppingComboBox : public QComboBox {
public:
    TDroppingComboBox(QWidget* Parent, std::function<void()> OnDropDown)
        : QComboBox(Parent), onDropDown_(std::move(OnDropDown))
    {
    }
    void showPopup() override
    {
        // The list has to be filled before the base class opens the popup, which shows the items
        // present at that moment.
        onDropDown_();
        QComboBox::showPopup();
    }

private:
    std::function<void()> onDropDown_;
};

}  // namespace

// One step is 0.1, starting at 1: position 0 gives 1.0, 10 gives 2.0 and 30 gives 4.0.
double SuperFilterSdOfPosition(int Position) { return Position / 10.0 + 1; }

// One step is 0.1 on both sides of zero, and the two branches meet there: -10 gives 0, -3 gives
// (-3 + 10) / 10 = 0.7, 0 gives 1.0 and 40 gives 5.0.
double SuperFilterAmOfPosition(int Position)
{
    return Position >= 0 ? Position / 10.0 + 1 : (Position - kAmMin) / 10.0;
}

// The inverse of `SuperFilterSdOfPosition` up to rounding: 2.25 gives 12.5, hence position 12,
// which reads back as 2.2. The result is not limited here; the slider does that when it is set.
int PositionOfSuperFilterSd(double Sd) { return RoundHalfEven((Sd - 1) * 10); }

// Amounts below 1 become negative positions: 0.9 gives 0.1 * -10 = -1, and 0 gives -10. Like the
// Sd conversion it may leave the bar's range, as 7.0 does with 60.
int PositionOfSuperFilterAm(double Am) { return RoundHalfEven(Am >= 1 ? (Am - 1) * 10 : (1 - Am) * kAmMin); }

// ---- the MPSe frame ----

TCygnus4SensorCfgFrame::TCygnus4SensorCfgFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      PageControl(Named(new QTabWidget(this), "PageControl")),
      MPS4HostIPEdit(Named(new QLineEdit(Q(Mps4FactoryHostAddress)), "MPS4HostIPEdit")),
      LocalIpEdit(Named(new QLineEdit(Q(Mps4FactoryHostAddress)), "LocalIpEdit")),
      MPS4HostPortEdit(PortEdit(nullptr, "MPS4HostPortEdit")),
      LocalPortEdit(PortEdit(nullptr, "LocalPortEdit")),
      seResponseTimeOut(Named(new QSpinBox, "seResponseTimeOut")),
      fileversionslb(Named(new QListWidget, "fileversionslb"))
{
    resize(407, 306);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PageControl);

    auto* general = new QWidget;
    general->setObjectName("General");
    auto* form = new QFormLayout;
    // A starting text until `LoadFromObject` replaces it. The local port gets none, and `PortOf`
    // raises on an empty text, so a frame has to be loaded or filled in before it is saved.
    MPS4HostPortEdit->setText("104");
    // The box counts seconds while the sensor keeps milliseconds; loading and saving convert by
    // 1000.
    seResponseTimeOut->setRange(kTimeoutMin, 120);
    seResponseTimeOut->setValue(20);
    form->addRow(new QLabel("MPSe Host IP:"), MPS4HostIPEdit);
    form->addRow(new QLabel("Local IP:"), LocalIpEdit);
    form->addRow(new QLabel("MPSe Host Port:"), MPS4HostPortEdit);
    form->addRow(new QLabel("Local Port:"), LocalPortEdit);
    form->addRow(new QLabel("Response timeout:"), seResponseTimeOut);
    auto* generalLayout = new QVBoxLayout(general);
    // The edits were created without a parent. Joining the form to this page's layout makes the
    // page their parent, so they are deleted with the frame.
    generalLayout->addLayout(form);
    generalLayout->addWidget(fileversionslb, 1);
    PageControl->addTab(general, Q(GetLangStr(83)));

    // The first argument is the CCD type, which is also the index into the sensor's `Filters`. It
    // runs against the order of the tabs: the 38 page edits `Filters[2]` and the 76 page
    // `Filters[0]`.
    Pages = {MakePage(2, "38", false), MakePage(1, "78", true), MakePage(0, "76", true)};
    // `addTab` takes over the page, which had no owner since `MakePage` created it.
    for (const TCcdPage& page : Pages) PageControl->addTab(page.Page, Q(CcdTypeName(page.CcdType)));
    PageControl->setCurrentIndex(0);

    LogDevice("Current directory: " + QDir::currentPath().toStdString(), llInfo);
    fileversionslb->addItem(Q(ProtocolVersionLine()));
}

// Builds the controls of one CCD type, with `Number` in their object names to keep them distinct
// between pages. Without `HighRes` no high-resolution box is made, and loading and saving both
// have to allow for that.
TCygnus4SensorCfgFrame::TCcdPage TCygnus4SensorCfgFrame::MakePage(int32_t CcdType, const char* Number, bool HighRes)
{
    const QString n = QString::fromLatin1(Number);
    TCcdPage page;
    page.CcdType = CcdType;
    page.Page = new QWidget;
    page.Page->setObjectName(Q(CcdTypeName(CcdType)));
    auto* grid = new QGridLayout(page.Page);
    // Only the last widget placed in a row advances the counter, so the following rows move up by
    // one if the first box is left out.
    int row = 0;
    if (HighRes) {
        page.HiResSensorCk = new QCheckBox(Q(GetLangStr(26003)), page.Page);
        page.HiResSensorCk->setObjectName("HiResSensor" + n + "Ck");
        grid->addWidget(page.HiResSensorCk, row++, 0, 1, 3);
    }
    page.EnableNoiseFilterCk = new QCheckBox(Q(GetLangStr(1006)), page.Page);
    page.EnableNoiseFilterCk->setObjectName("EnableNoiseFilter" + n + "Ck");
    grid->addWidget(page.EnableNoiseFilterCk, row++, 0, 1, 3);
    page.FilterStrengthEdit = new QLineEdit("2", page.Page);
    page.FilterStrengthEdit->setObjectName("FilterStrength" + n + "Edit");
    grid->addWidget(new QLabel(Q(GetLangStrColon(1502)), page.Page), row, 0);
    grid->addWidget(page.FilterStrengthEdit, row++, 1);
    page.EnableMedianFilterCk = new QCheckBox(Q(GetLangStr(1200)), page.Page);
    page.EnableMedianFilterCk->setObjectName("EnableMedianFilter" + n + "Ck");
    grid->addWidget(page.EnableMedianFilterCk, row++, 0, 1, 3);
    page.EnableSuperFilterCk = new QCheckBox(Q(GetLangStr(1625)), page.Page);
    page.EnableSuperFilterCk->setObjectName("EnableSuperFilter" + n + "Ck");
    grid->addWidget(page.EnableSuperFilterCk, row++, 0, 1, 3);
    page.SfSdTb = TrackBar(page.Page, "SfSd" + n + "Tb", 0, 30, 2);
    // A page step moves Sd by 0.5, as one position is 0.1.
    page.SfSdTb->setPageStep(5);
    grid->addWidget(new QLabel(Q(GetLangStrColon(1142)), page.Page), row, 0);
    grid->addWidget(page.SfSdTb, row, 1);
    grid->addWidget(new QLabel("()", page.Page), row++, 2);
    // The range covers amounts from 0 to 5.0, with 1.0 at position 0.
    page.SfAmTb = TrackBar(page.Page, "SfAm" + n + "Tb", kAmMin, 40, 5);
    grid->addWidget(new QLabel(Q(GetLangStr(1102)), page.Page), row, 0);
    grid->addWidget(page.SfAmTb, row, 1);
    grid->addWidget(new QLabel("()", page.Page), row++, 2);
    // The empty row after the last control takes the spare height and keeps the controls together
    // at the top.
    grid->setRowStretch(row, 1);
    return page;
}

// The cast also gives null if no instance is set, and the controls then keep what they show.
void TCygnus4SensorCfgFrame::LoadFromObject()
{
    auto* sensor = dynamic_cast<TMpseSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    MPS4HostIPEdit->setText(Q(sensor->HostIP));
    LocalIpEdit->setText(Q(sensor->LocalIP));
    MPS4HostPortEdit->setText(QString::number(sensor->HostPort));
    LocalPortEdit->setText(QString::number(sensor->LocalPort));
    // Whole seconds are shown and the spin box limits them to 20 to 120. A stored 45500 appears as
    // 45 and a stored 5000 as 20, and the next save writes the shown value back as 45000 or 20000.
    seResponseTimeOut->setValue(sensor->ResponseTimeOut == 0 ? seResponseTimeOut->minimum()
                                                             : sensor->ResponseTimeOut / 1000);
    for (const TCcdPage& page : Pages) {
        const TMpseFilterSettings& f = sensor->Filters[size_t(page.CcdType)];
        if (page.HiResSensorCk != nullptr) page.HiResSensorCk->setChecked(f.HighResSensor);
        page.EnableNoiseFilterCk->setChecked(f.EnableNoiseFilter);
        page.FilterStrengthEdit->setText(Q(FloatToStr(f.NoiseFilterStrength)));
        page.EnableMedianFilterCk->setChecked(f.EnableMedianFilter);
        page.EnableSuperFilterCk->setChecked(f.EnableSuperFilter);
        // The slider limits the position to its range: an Sd of 9.0 gives position 80, shows as 30
        // and is saved as 4.0.
        page.SfSdTb->setValue(PositionOfSuperFilterSd(f.SuperFilterSd));
        page.SfAmTb->setValue(PositionOfSuperFilterAm(f.SuperFilterAm));
    }
}

// Writes every field from the controls, whether edited or not, so values that loading rounded or
// limited are stored in that form.
void TCygnus4SensorCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TMpseSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    sensor->HostIP = MPS4HostIPEdit->text().toStdString();
    sensor->LocalIP = LocalIpEdit->text().toStdString();
    // A port text that is no integer raises here. The two addresses are already stored by then,
    // while the timeout and the filters keep their old values.
    sensor->HostPort = PortOf(MPS4HostPortEdit);
    sensor->LocalPort = PortOf(LocalPortEdit);
    sensor->ResponseTimeOut = seResponseTimeOut->value() * 1000;
    for (const TCcdPage& page : Pages) {
        TMpseFilterSettings& f = sensor->Filters[size_t(page.CcdType)];
        // A page without the box stands for a sensor that is always high resolution, so true is
        // stored whatever was there before.
        f.HighResSensor = page.HiResSensorCk == nullptr || page.HiResSensorCk->isChecked();
        f.EnableNoiseFilter = page.EnableNoiseFilterCk->isChecked();
        f.NoiseFilterStrength = StrToFloatCommaDef(page.FilterStrengthEdit->text().toStdString(), kNoNumber);
        f.EnableMedianFilter = page.EnableMedianFilterCk->isChecked();
        f.EnableSuperFilter = page.EnableSuperFilterCk->isChecked();
        f.SuperFilterSd = SuperFilterSdOfPosition(page.SfSdTb->value());
        f.SuperFilterAm = SuperFilterAmOfPosition(page.SfAmTb->value());
    }
}

// ---- the SDK frames ----

TProgenySdkFrameBase::TProgenySdkFrameBase(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      SdkPathLabel(Named(new QLabel(Q(GetLangStrColon(1727)), this), "SdkPathLabel")),
      SdkPathEdit(Named(new QLineEdit(this), "SdkPathEdit")),
      SelectDbPathBtn(Named(new QToolButton(this), "SelectDbPathBtn")),
      cbUseFilters(Named(new QCheckBox(Q(GetLangStr(1606)), this), "cbUseFilters")),
      lbDevice(Named(new QLabel(this), "lbDevice")),
      cbDevices(Named(new TDroppingComboBox(this, [this] { cbDevicesDropDown(); }), "cbDevices")),
      bnSetDeviceOptions(Named(new QPushButton(Q(GetLangStrDots(1084)), this), "bnSetDeviceOptions"))
{
    SelectDbPathBtn->setIcon(QIcon::fromTheme("folder-open"));
    SelectDbPathBtn->setAutoRaise(true);
    // Lets the user type a device name that is not in the list. `setEditText`, which the frames
    // use to show the stored name, has no effect on a combo box that is not editable.
    cbDevices->setEditable(true);
    BrowseFolder.Flags = {TBrowseInfoFlags::bfStatusText};
    BrowseFolder.ShowFullPath = true;
    BrowseFolder.OnInitialized = [this](QFileDialog* Browser, int32_t) {
        TBrowseFolder::SetSelectionPath(Browser, AnsiLowerCase(SdkPathEdit->text().toStdString()));
    };
    QObject::connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] { SelectDbPathBtnClick(); });
}

// Asks the driver for its devices each time the list opens, so the list follows the current state
// and nothing is queried while the frame is being built.
void TProgenySdkFrameBase::cbDevicesDropDown()
{
    std::vector<std::string> devices;
    SharedProgenySdkDriver(true)->GetDevices(devices);
    // `clear()` also empties the edit field, so the typed or loaded name is kept here and put back
    // after the refill.
    const QString text = cbDevices->currentText();
    cbDevices->clear();
    for (const std::string& device : devices) cbDevices->addItem(Q(device));
    cbDevices->setEditText(text);
}

void TProgenySdkFrameBase::SelectDbPathBtnClick()
{
    BrowseFolder.Title = "Select folder";
    // The frame is blocked while the folder dialog is open. Every way out has to enable it again,
    // hence the catch that does so and rethrows.
    setEnabled(false);
    bool chosen = false;
    try {
        chosen = BrowseFolder.Execute(this);
    } catch (...) {
        setEnabled(true);
        throw;
    }
    setEnabled(true);
    // A cancelled dialog or an empty path leaves the old text in place.
    if (chosen && !BrowseFolder.Path.empty()) SdkPathEdit->setText(Q(BrowseFolder.Path));
}

// Takes the shared driver down and up again before a button uses it. Any state other than
// `dsUnloaded` counts as success, and callers must not go on to the driver after false.
bool TProgenySdkFrameBase::ReloadDriver()
{
    TProgenySdkDriver& driver = *SharedProgenySdkDriver(true);
    driver.StepDown(dsInitialized);
    driver.StepUp(dsLoaded);
    return driver.State() != dsUnloaded;
}

// The two pixel size edits take `CalibrationGroup` as their parent while the members are
// initialized. That follows the order of declaration, so the class has to declare the group before
// them.
TProgenySdkCfgFrame::TProgenySdkCfgFrame(QWidget* Owner)
    : TProgenySdkFrameBase(Owner),
      CalibrationGroup(Named(new QGroupBox(Q(GetLangStr(1503)), this), "CalibrationGroup")),
      PixelSizeXEdit(Named(new QLineEdit(CalibrationGroup), "PixelSizeXEdit")),
      PixelSizeYEdit(Named(new QLineEdit(CalibrationGroup), "PixelSizeYEdit"))
{
    resize(436, 210);
    lbDevice->setText(Q(GetLangStrColon(1364)));
    auto* group = new QFormLayout(CalibrationGroup);
    group->addRow(new QLabel(Q(GetLangStrColon(349))), PixelSizeXEdit);
    group->addRow(new QLabel(Q(GetLangStrColon(389))), PixelSizeYEdit);
    // The base class creates the shared controls but places none of them, so each SDK frame sets
    // up its own grid.
    auto* grid = new QGridLayout(this);
    grid->addWidget(SdkPathLabel, 0, 0);
    grid->addWidget(SdkPathEdit, 0, 1);
    grid->addWidget(SelectDbPathBtn, 0, 2);
    grid->addWidget(cbUseFilters, 1, 0, 1, 3);
    grid->addWidget(CalibrationGroup, 2, 0, 1, 3);
    grid->addWidget(lbDevice, 3, 0);
    grid->addWidget(cbDevices, 3, 1);
    grid->addWidget(bnSetDeviceOptions, 4, 1);
    QObject::connect(bnSetDeviceOptions, &QPushButton::clicked, this, [this] { bnSetDeviceOptionsClick(); });
}

void TProgenySdkCfgFrame::LoadFromObject()
{
    auto* device = dynamic_cast<TProgenyGenericDevice*>(EditedInstance);
    if (device == nullptr) return;
    cbDevices->setEditText(Q(device->DeviceName));
    cbUseFilters->setChecked(device->UseFilters);
    // A size of 0 is shown as an empty edit, and saving turns an empty edit back into 0.
    PixelSizeXEdit->setText(device->PixSzX == 0 ? QString() : Q(FloatToStrDot(device->PixSzX)));
    PixelSizeYEdit->setText(device->PixSzY == 0 ? QString() : Q(FloatToStrDot(device->PixSzY)));
    SdkPathEdit->setText(Q(device->SdkPath));
}

void TProgenySdkCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<TProgenyGenericDevice*>(EditedInstance);
    if (device == nullptr) return;
    // Blanks around the text are ignored. An empty text gives 0.0, while one that is no number
    // gives `kNoNumber`.
    const auto sizeOf = [](const QLineEdit* Edit) {
        const std::string text = Edit->text().trimmed().toStdString();
        return text.empty() ? 0.0 : StrToFloatCommaDef(text, kNoNumber);
    };
    device->DeviceName = cbDevices->currentText().toStdString();
    device->UseFilters = cbUseFilters->isChecked();
    device->PixSzX = sizeOf(PixelSizeXEdit);
    device->PixSzY = sizeOf(PixelSizeYEdit);
    device->SdkPath = SdkPathEdit->text().toStdString();
}

// Works with the device name now in the combo box, saved or not. It is given to the driver first
// because `SetDeviceOptions` takes no name itself.
void TProgenySdkCfgFrame::bnSetDeviceOptionsClick()
{
    if (!ReloadDriver()) return;
    TProgenySdkDriver& driver = *SharedProgenySdkDriver(false);
    driver.DeviceName = cbDevices->currentText().toStdString();
    driver.SetDeviceOptions();
}

TProgenySdkFixedCfgFrame::TProgenySdkFixedCfgFrame(QWidget* Owner)
    : TProgenySdkFrameBase(Owner),
      InstallCalibrationBtn(Named(new QPushButton(Q(GetLangStrDots(1661)), this), "InstallCalibrationBtn")),
      FiltersBtn(Named(new QPushButton("&Filters...", this), "FiltersBtn"))
{
    resize(436, 184);
    lbDevice->setText("Device:");
    auto* grid = new QGridLayout(this);
    grid->addWidget(SdkPathLabel, 0, 0);
    grid->addWidget(SdkPathEdit, 0, 1);
    grid->addWidget(SelectDbPathBtn, 0, 2);
    grid->addWidget(cbUseFilters, 1, 0, 1, 3);
    grid->addWidget(lbDevice, 2, 0);
    grid->addWidget(cbDevices, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(bnSetDeviceOptions);
    buttons->addWidget(InstallCalibrationBtn);
    buttons->addWidget(FiltersBtn);
    grid->addLayout(buttons, 3, 0, 1, 3);
    QObject::connect(bnSetDeviceOptions, &QPushButton::clicked, this, [this] { bnSetDeviceOptionsClick(); });
    QObject::connect(InstallCalibrationBtn, &QPushButton::clicked, this, [this] { InstallCalibrationBtnClick(); });
    QObject::connect(FiltersBtn, &QPushButton::clicked, this, [this] { FiltersBtnClick(); });
}

// Needs a device whose connection is a `TProgenySdkConnection`. With any other connection nothing
// is loaded, not even the fields that come from the device itself.
void TProgenySdkFixedCfgFrame::LoadFromObject()
{
    auto* device = dynamic_cast<TProgenySdkDevice*>(EditedInstance);
    auto* connection = device != nullptr ? dynamic_cast<TProgenySdkConnection*>(device->Connection) : nullptr;
    if (connection == nullptr) return;
    DefaultNameV1 = connection->DefaultNameV1;
    DefaultNameV2 = connection->DefaultNameV2;
    cbUseFilters->setChecked(device->UseFilters);
    // Points at the device's own filters, not at a copy, so `SaveToObject` has nothing to write
    // for them. The device must live as long as the frame can still open the filter dialog.
    Filters = &device->PreFilters;
    cbDevices->setEditText(Q(device->DeviceName));
    SdkPathEdit->setText(Q(device->SdkPath));
}

// Unlike loading, this does not look at the connection, because the three values belong to the
// device.
void TProgenySdkFixedCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<TProgenySdkDevice*>(EditedInstance);
    if (device == nullptr) return;
    device->UseFilters = cbUseFilters->isChecked();
    device->DeviceName = cbDevices->currentText().toStdString();
    device->SdkPath = SdkPathEdit->text().toStdString();
}

// Picks the driver's device by SDK version and ignores the name in the combo box. Callers reload
// the driver first and only then ask for its version. An empty default name means the connection
// has no device for that version: the user gets the message, and false stops the action.
bool TProgenySdkFixedCfgFrame::SelectDefaultDevice()
{
    TProgenySdkDriver& driver = *SharedProgenySdkDriver(false);
    // Any version other than `ProgenySdk2` takes the V1 name.
    driver.DeviceName = driver.SdkVersion() == ProgenySdk2 ? DefaultNameV2 : DefaultNameV1;
    if (!driver.DeviceName.empty()) return true;
    ShowErrorMsg("Device is not implemented in the installed version of the Progeny driver pack");
    return false;
}

void TProgenySdkFixedCfgFrame::bnSetDeviceOptionsClick()
{
    // The order of the conditions matters: the device is chosen only after a successful reload,
    // and the options open only once a device name is set.
    if (ReloadDriver() && SelectDefaultDevice()) SharedProgenySdkDriver(false)->SetDeviceOptions();
}

// Does nothing while `Filters` is null, as no device's filters are there to edit.
void TProgenySdkFixedCfgFrame::FiltersBtnClick()
{
    // The image road applies the illumination values too, so they stay editable.
    if (Filters != nullptr) TPreFiltersDlg::Execute(this, *Filters, false);
}

// Only asks for the file; a cancelled dialog returns an empty name and ends here. The work is in
// `InstallCalibration`, which can also be called with a known path and no dialog.
void TProgenySdkFixedCfgFrame::InstallCalibrationBtnClick()
{
    const QString file =
        QFileDialog::getOpenFileName(this, QString(), QString(), "Calibration files (*.raw)", nullptr);
    if (!file.isEmpty()) InstallCalibration(file.toStdString());
}

// Passes the file on under the same conditions as the options button, so after a failed reload or
// without a default device the driver never receives it.
void TProgenySdkFixedCfgFrame::InstallCalibration(const std::string& FileName)
{
    if (ReloadDriver() && SelectDefaultDevice()) SharedProgenySdkDriver(false)->InstallCalibration(FileName);
}

}  // namespace orbenta::MxSensCygnus4
