/*
 * Builds the Qt controls for one configured sensor and moves its settings between them and the
 * sensor object. LoadFromObject copies the sensor into the controls, Sets and filters_;
 * SaveToObject is the way back, and until it runs edits stay in the frame. One group of controls
 * serves both parameter sets, so ReadSet must store the visible tab before ShowSet fills the
 * controls with another. The sensor buttons use the shared driver instead and call PrepareDriver
 * first, which hands it the folders as they stand in the edits, saved or not.
 */
#include "plugins/xray_modules/MxSensRsv/E2vUsbInstCfgFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/common/e2vio/E2vIoInfoForms.h"
#include "plugins/driver_packages/common/e2vio/E2vIoXrayUsbDrv.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbMod.h"

namespace orbenta::MxSensRsv {
namespace {

using E2vIo::TE2vIoXrayUsbDriver;
using E2vIo::TE2vValue;

// Text id of the word for "Default". It is shown for the value -1 in the number edits and is
// recognised again by ParameterFromText, so both sides must use the same id.
constexpr int32_t LangDefault = 139;

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Item 0 is "Default" and the texts of E2vValueList follow from item 1. ShowSet and ReadSet
// translate between item and value with ChoiceItemOf and ChoiceValueOf, so an entry added or moved
// here would shift what is stored.
QComboBox* ChoiceList(QWidget* Parent, const char* Name, TE2vValue Kind)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(Name);
    list->addItem(Lang(LangDefault));
    for (const std::string& text : E2vIo::E2vValueList(Kind)) list->addItem(QString::fromStdString(text));
    return list;
}

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    return button;
}

// The row is created without a parent and gets one when the form layout takes it; the control
// becomes a child of the row. Zero margins keep it in line with fields that have no note.
QWidget* WithNote(QWidget* Control, const char* Note)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Control);
    layout->addWidget(new QLabel(Note));
    return row;
}

// Returns a bare layout that belongs to nobody until the form's addRow takes it over, so the
// result must be added to a layout.
QHBoxLayout* FolderRow(QLineEdit* Edit, QPushButton* Button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(Edit);
    row->addWidget(Button);
    return row;
}

}  // namespace

int32_t ParameterFromText(const std::string& Text, bool& Valid)
{
    Valid = true;
    const std::string text = Trim(Text);
    // The English word is accepted beside the translated one, so "Default" works in whatever
    // language the program runs. " 250 " is trimmed and gives 250, while "abc" gives -1 with Valid
    // false.
    if (text.empty() || SameText(text, "Default") || SameText(text, GetLangStr(LangDefault))) return -1;
    int32_t value = 0;
    if (TryStrToInt(text, value)) return value;
    Valid = false;
    return -1;
}

// The controls are children of the frame and Qt deletes them with it; the member pointers do not
// own them.
TE2vUsbCfgFrame::TE2vUsbCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("E2vUsbCfgFrame");
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    layout->addLayout(top);
    CalibrationPathEdit = new QLineEdit(this);
    CalibrationPathEdit->setObjectName("CalibrationPathEdit");
    auto* calibrationBtn = Button(this, "SelectCalibrationPathBtn", "...");
    calibrationBtn->setToolTip("Select calibration files directory");
    top->addRow("Calibration directory:", FolderRow(CalibrationPathEdit, calibrationBtn));
    SdkPathEdit = new QLineEdit(this);
    SdkPathEdit->setObjectName("SdkPathEdit");
    auto* sdkBtn = Button(this, "SelectSdkPathBtn", "...");
    sdkBtn->setToolTip("Select SDK directory");
    top->addRow(Lang(1727), FolderRow(SdkPathEdit, sdkBtn));
    WarnIfNotCalibratedCk = new QCheckBox(Lang(28505), this);
    WarnIfNotCalibratedCk->setObjectName("WarnIfNotCalibratedCk");
    top->addRow(WarnIfNotCalibratedCk);

    tbSensorSize = new QTabBar(this);
    tbSensorSize->setObjectName("tbSensorSize");
    tbSensorSize->addTab("Size #1");
    tbSensorSize->addTab("Size #2");
    layout->addWidget(tbSensorSize);
    auto* parameters = new QFormLayout;
    layout->addLayout(parameters);
    const auto colon = [](int32_t Id) { return Lang(Id) + ":"; };
    IntegerModeCb = ChoiceList(this, "IntegerModeCb", TE2vValue::IntegerMode);
    parameters->addRow(colon(1657), IntegerModeCb);
    IntegrationTimeEdit = new QLineEdit(this);
    IntegrationTimeEdit->setObjectName("IntegrationTimeEdit");
    parameters->addRow(colon(854), WithNote(IntegrationTimeEdit, "(ms) [0 .. 29175]"));
    BinningModeCb = ChoiceList(this, "BinningModeCb", TE2vValue::BinningMode);
    parameters->addRow(colon(1305), BinningModeCb);
    TriggerModeCb = ChoiceList(this, "TriggerModeCb", TE2vValue::TriggerMode);
    parameters->addRow(colon(1680), TriggerModeCb);
    TriggerLevelCb = ChoiceList(this, "TriggerLevelCb", TE2vValue::TriggerLevel);
    parameters->addRow(colon(1728), WithNote(TriggerLevelCb, "(mV)"));
    ChainOffsetSelectionCb = ChoiceList(this, "ChainOffsetSelectionCb", TE2vValue::ChainOffsetSelection);
    parameters->addRow(colon(16501), ChainOffsetSelectionCb);
    ManualChainOffsetEdit = new QLineEdit(this);
    ManualChainOffsetEdit->setObjectName("ManualChainOffsetEdit");
    parameters->addRow(colon(16502), WithNote(ManualChainOffsetEdit, "(mV) [-250 .. 249]"));
    AutoRearmCb = ChoiceList(this, "AutoRearmCb", TE2vValue::AutoRearm);
    parameters->addRow(colon(16503), AutoRearmCb);
    GainCb = ChoiceList(this, "GainCb", TE2vValue::Gain);
    parameters->addRow(colon(1420), GainCb);

    auto* buttons = new QHBoxLayout;
    layout->addLayout(buttons);
    const auto dots = [](int32_t Id) { return Lang(Id) + "..."; };
    DefaultBtn = Button(this, "DefaultBtn", Lang(LangDefault));
    LoadBtn = Button(this, "LoadBtn", Lang(1729));
    InstallCalibrationBtn = Button(this, "InstallCalibrationBtn", dots(1661));
    DeviceInfoBtn = Button(this, "DeviceInfoBtn", dots(1288));
    SensorInfoBtn = Button(this, "SensorInfoBtn", dots(1289));
    CalibrateBtn = Button(this, "CalibrateBtn", dots(1186));
    FiltersBtn = Button(this, "FiltersBtn", dots(500));
    for (QPushButton* button :
         {DefaultBtn, LoadBtn, InstallCalibrationBtn, DeviceInfoBtn, SensorInfoBtn, CalibrateBtn, FiltersBtn})
        buttons->addWidget(button);

    // The signal carries just the new index, so currentTab_ still names the tab whose values are
    // in the controls. They are read into that set first; showing the new set earlier would
    // overwrite them. The connection is made after both tabs were added, because adding the first
    // tab already changes the current index.
    connect(tbSensorSize, &QTabBar::currentChanged, this, [this](int Tab) {
        ReadSet(currentTab_);
        currentTab_ = Tab;
        ShowSet(Tab);
    });
    connect(DefaultBtn, &QPushButton::clicked, this, [this] {
        // Resets the visible tab's set alone. The other size and the sensor object stay as they
        // are.
        Sets[static_cast<size_t>(currentTab_)] = {};
        ShowSet(currentTab_);
    });
    connect(calibrationBtn, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, "Select calibration files directory",
                                                                 CalibrationPathEdit->text());
        // An empty name means the dialog was cancelled, and the typed folder is kept.
        if (!folder.isEmpty()) CalibrationPathEdit->setText(folder);
    });
    connect(sdkBtn, &QPushButton::clicked, this, [this] {
        const QString folder = QFileDialog::getExistingDirectory(this, "Select SDK directory", SdkPathEdit->text());
        if (!folder.isEmpty()) SdkPathEdit->setText(folder);
    });
    connect(LoadBtn, &QPushButton::clicked, this, [this] { LoadParameters(); });
    connect(DeviceInfoBtn, &QPushButton::clicked, this, [this] { ShowDeviceInfo(); });
    connect(SensorInfoBtn, &QPushButton::clicked, this, [this] { ShowSensorInfo(); });
    connect(CalibrateBtn, &QPushButton::clicked, this, [this] { Calibrate(); });
    connect(InstallCalibrationBtn, &QPushButton::clicked, this, [this] { InstallCalibration(); });
    connect(FiltersBtn, &QPushButton::clicked, this, [this] { EditFilters(); });
    // Fills the controls from the initial set, so that they agree with Sets before LoadFromObject
    // is called.
    ShowSet(0);
}

// Maps a parameter's index to its list. The numbers follow the order of ParameterKeys in
// E2vUsbMod.cpp, for example 2 for binning and 8 for gain; if the two drift apart, a value is
// stored under another parameter's key. Indexes 1 and 6 give null here because NumberEdit handles
// them.
QComboBox* TE2vUsbCfgFrame::List(int Index) const
{
    switch (Index) {
    case 0: return IntegerModeCb;
    case 2: return BinningModeCb;
    case 3: return TriggerModeCb;
    case 4: return TriggerLevelCb;
    case 5: return ChainOffsetSelectionCb;
    case 7: return AutoRearmCb;
    case 8: return GainCb;
    default: return nullptr;
    }
}

// The counterpart of List: for 0 to 8 exactly one of the two returns a control, so ShowSet and
// ReadSet can ask both and use the one that is not null.
QLineEdit* TE2vUsbCfgFrame::NumberEdit(int Index) const
{
    return Index == 1 ? IntegrationTimeEdit : Index == 6 ? ManualChainOffsetEdit : nullptr;
}

void TE2vUsbCfgFrame::ShowSet(int Tab)
{
    const E2vIo::TE2vSensorParameters& set = Sets[static_cast<size_t>(Tab)];
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) {
        const int32_t value = set.Value(i);
        if (QComboBox* list = List(i)) list->setCurrentIndex(E2vIo::ChoiceItemOf(E2vIo::ParameterKind(i), value));
        // -1 stands for "Default" and is shown as the word. Other values appear as plain numbers,
        // which ParameterFromText reads back unchanged.
        if (QLineEdit* edit = NumberEdit(i)) edit->setText(value == -1 ? Lang(LangDefault) : QString::number(value));
    }
}

// Stores the controls into the set of Tab, which must be the tab they currently show; with another
// index one sensor size would receive the values of the other.
void TE2vUsbCfgFrame::ReadSet(int Tab)
{
    E2vIo::TE2vSensorParameters& set = Sets[static_cast<size_t>(Tab)];
    for (int i = 0; i < E2vIo::SensorParameterCount; ++i) {
        if (QComboBox* list = List(i)) set.Value(i) = E2vIo::ChoiceValueOf(E2vIo::ParameterKind(i), list->currentIndex());
        if (QLineEdit* edit = NumberEdit(i)) {
            bool valid = true;
            set.Value(i) = ParameterFromText(edit->text().toStdString(), valid);
            // A text that is no integer is kept as -1 too, and the edit is rewritten so that the
            // user sees the value that was taken.
            if (set.Value(i) == -1) edit->setText(Lang(LangDefault));
        }
    }
}

void TE2vUsbCfgFrame::LoadFromObject()
{
    auto* sensor = dynamic_cast<TE2vUsbSensorBase*>(EditedInstance);
    // Null when no instance is set or it is of another type; the controls then keep their
    // contents.
    if (sensor == nullptr) return;
    CalibrationPathEdit->setText(QString::fromStdString(sensor->CalibrationFilesPath));
    SdkPathEdit->setText(QString::fromStdString(sensor->SdkPath));
    WarnIfNotCalibratedCk->setChecked(sensor->WarnIfNotCalibrated);
    Sets = {sensor->Parameters1, sensor->Parameters2};
    // filters_ is a list of the frame's own, so the filter dialog does not touch the sensor's
    // list.
    filters_->Assign(*sensor->PreFilters);
    ShowSet(currentTab_);
}

void TE2vUsbCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TE2vUsbSensorBase*>(EditedInstance);
    if (sensor == nullptr) return;
    // Edits of the visible tab exist just in the controls until now, so they must be read before
    // Sets is copied. The hidden tab was stored when the user left it.
    ReadSet(currentTab_);
    sensor->CalibrationFilesPath = CalibrationPathEdit->text().toStdString();
    sensor->SdkPath = SdkPathEdit->text().toStdString();
    sensor->WarnIfNotCalibrated = WarnIfNotCalibratedCk->isChecked();
    sensor->Parameters1 = Sets[0];
    sensor->Parameters2 = Sets[1];
    sensor->PreFilters->Assign(*filters_);
}

void TE2vUsbCfgFrame::PrepareDriver(bool WithSdk)
{
    TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
    driver.CalibrationFilesPath = CalibrationPathEdit->text().toStdString();
    const std::string sdk = SdkPathEdit->text().toStdString();
    // An unchanged folder leaves the driver in its state, so pressing several buttons in a row
    // does not unload it between them.
    if (driver.SdkPath != sdk) {
        driver.SdkPath = sdk;
        if (WithSdk) driver.DescendTo(E2vIo::exrUnloaded);
    }
}

void TE2vUsbCfgFrame::LoadParameters()
{
    PrepareDriver(true);
    // Held until the method returns, so the wait cursor covers the slow reading from the sensor on
    // the early return as well.
    const IntfPtr<IInterface> hourGlass = AutoHourGlass();
    TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
    // Read into a local set, so a failed read leaves the values on the tab untouched. A successful
    // one replaces them, unsaved edits included.
    E2vIo::TE2vSensorParameters read;
    const bool done = currentTab_ == 0 ? driver.ReadSmallSensorParameters(read) : driver.ReadLargeSensorParameters(read);
    if (!done) return;
    Sets[static_cast<size_t>(currentTab_)] = read;
    ShowSet(currentTab_);
}

void TE2vUsbCfgFrame::ShowDeviceInfo()
{
    PrepareDriver(true);
    TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
    E2vIo::TE2vDeviceInfo info;
    // The flag asks for the large sensor, which is tab 1, the same pairing as in LoadParameters.
    // On failure no form is opened.
    if (!driver.GetDeviceInfo(currentTab_ == 1, info)) return;
    E2vIo::TE2VIoXrayDeviceInfoForm form(this, driver.GetSdkName(), info);
    form.exec();
}

void TE2vUsbCfgFrame::ShowSensorInfo()
{
    PrepareDriver(true);
    TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
    E2vIo::TE2vSensorInfo info;
    std::string calibration;
    // Fills both info and calibration for the form, so neither may be used when it returns false.
    if (!driver.GetSensorInfo(currentTab_ == 1, info, calibration)) return;
    E2vIo::TE2VIoXraySensorInfoForm form(this, driver.GetSdkName(), info, calibration);
    form.exec();
}

void TE2vUsbCfgFrame::Calibrate()
{
    PrepareDriver(true);
    TE2vIoXrayUsbDriver::Shared().Calibrate(this, currentTab_ == 1);
}

void TE2vUsbCfgFrame::InstallCalibration()
{
    PrepareDriver(false);
    TE2vIoXrayUsbDriver::Shared().ImportCalibrationFile(this);
}

// Edits the working list; the result reaches the sensor with SaveToObject.
void TE2vUsbCfgFrame::EditFilters() { TPreFiltersDlg::Execute(this, *filters_, false); }

}  // namespace orbenta::MxSensRsv
