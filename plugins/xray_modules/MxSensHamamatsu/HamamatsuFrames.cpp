/*
 * Builds the two settings frames and the information dialog as Qt widgets, and moves values
 * between those widgets and the edited device instance. Each frame's constructor makes two port
 * pages with MakePage; LoadFromObject fills page i from device->Ports[i] and SaveToObject writes
 * it back to the same index. The default buttons change widgets only, so the device's port
 * settings stay as they are until SaveToObject runs. The information dialog does not use the
 * edited instance: it reads the shared DCam driver, which it may have to open for that time.
 */
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuFrames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensHamamatsu/HamamatsuModule.h"

namespace orbenta::MxSensHamamatsu {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// A language text as a label caption: with one colon at its end.
std::string Caption(int32_t TextID)
{
    // The emptiness test must come first, because back() on an empty string is undefined. "Gain"
    // becomes "Gain:", "Gain:" stays as it is, and an empty text gives ":".
    const std::string text = GetLangStr(TextID);
    return !text.empty() && text.back() == ':' ? text : text + ":";
}

QLabel* Label(QWidget* Parent, const std::string& Caption)
{
    auto* label = new QLabel(Text(Caption), Parent);
    // QLabel guesses the format by default and would render a text that looks like markup as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Returns the same pointer with its concrete type, so a widget can be created, named and stored in
// one expression. The port pages append their number to the name, which keeps the two pages'
// widgets distinguishable.
template <typename T>
T* Named(T* Widget, const std::string& Name)
{
    Widget->setObjectName(Text(Name));
    return Widget;
}

QSpinBox* SpinEdit(QWidget* Parent, const std::string& Name, int Minimum, int Maximum)
{
    auto* spin = Named(new QSpinBox(Parent), Name);
    // A spin box clamps what setValue gives it, so a stored value outside the range is shown, and
    // later saved, as the nearest bound: an offset of 300 becomes 255.
    spin->setRange(Minimum, Maximum);
    return spin;
}

QComboBox* DropDown(QWidget* Parent, const std::string& Name, const std::vector<std::string>& Items)
{
    auto* combo = Named(new QComboBox(Parent), Name);
    for (const std::string& item : Items) combo->addItem(Text(item));
    return combo;
}

QWidget* WithUnit(QWidget* Parent, QWidget* Edit, const std::string& Unit)
{
    auto* row = new QWidget(Parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    // The edit was created as a child of the page. It moves into the row so that the row's layout
    // can place it and the row owns it.
    Edit->setParent(row);
    layout->addWidget(Edit);
    layout->addWidget(Label(row, Unit));
    return row;
}

QPushButton* Button(QWidget* Parent, const std::string& Name, const std::string& Caption)
{
    return Named(new QPushButton(Text(Caption), Parent), Name);
}

// The number of a decimal text with ',' or '.'; NaN, with the conversion's warning, for a text
// that is none.
double DecimalOf(const std::string& Text) { return StrToFloatCommaDef(Text, std::numeric_limits<double>::quiet_NaN()); }

// The integer of an edit; a text that is none keeps Value, with a warning.
void ReadInteger(const QLineEdit* Edit, int32_t& Value)
{
    const std::string text = Edit->text().toStdString();
    int32_t read = 0;
    // The number is read into a local, so a failed conversion cannot disturb Value. Blanks around
    // the number are accepted, while the warning quotes the text exactly as typed.
    if (TryStrToInt(Trim(text), read))
        Value = read;
    else
        ShowWarningMsg(Format("'%s' is not a valid integer value", text));
}

void ReadInteger(const QLineEdit* Edit, uint16_t& Value)
{
    // Starting from the current value lets one range check serve both outcomes: after a failed
    // conversion value is still the old one, passes the check and is written back unchanged. 65535
    // is taken, while 65536 and -1 bring the warning and keep the old value.
    int32_t value = Value;
    ReadInteger(Edit, value);
    if (value >= 0 && value <= 0xFFFF)
        Value = static_cast<uint16_t>(value);
    else
        ShowWarningMsg(Format("'%d' is out of range", value));
}

}  // namespace

// Value is written only on success, so callers may pass the stored field directly. The prefixes
// are dropped in a fixed order: "0x$4400" is accepted, but "$0x4400" fails at the 'x'.
bool ParseProductId(const std::string& Text, int32_t& Value)
{
    std::string text = Trim(Text);
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.erase(0, 2);
    if (!text.empty() && text[0] == '$') text.erase(0, 1);
    // Eight hexadecimal digits are exactly 32 bits, so the loop below cannot overflow. Leading
    // zeros count towards the eight.
    if (text.empty() || text.size() > 8) return false;
    uint32_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        // "4400" runs through 4, 68 and 1088 to 17408, which is 0x4400.
        value = value * 16 + static_cast<uint32_t>(digit);
    }
    // Eight-digit ids from 80000000 upwards come out negative; "FFFFFFFF" gives -1.
    Value = static_cast<int32_t>(value);
    return true;
}

// ---- DCam frame ----

THamamatsuSensorCfgFrame::THamamatsuSensorCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("HamamatsuSensorCfgFrame");
    // Must be set before MakePage, which chooses the model list's texts by it. LoadFromObject and
    // SaveToObject use the same flag to interpret the list position, so it has to stay unchanged
    // while the frame lives.
    CcdTypes = GlobalHamamatsuDriver().SupportsCcdType();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Created before the pages, because MakePage uses it as their parent.
    PageControl = Named(new QTabWidget(this), "PageControl");
    layout->addWidget(PageControl);
    Ports[0] = MakePage(1);
    Ports[1] = MakePage(2);
    PageControl->addTab(Ports[0].Page, Text(GetLangStr(1667)));
    PageControl->addTab(Ports[1].Page, Text(GetLangStr(1666)));
    PageControl->setCurrentIndex(0);
    auto* buttons = new QHBoxLayout;
    bnDefault = Button(this, "bnDefault", GetLangStr(139));
    bnInfo = Button(this, "bnInfo", GetLangStrDots(1690));
    buttons->addWidget(bnDefault);
    buttons->addStretch();
    buttons->addWidget(bnInfo);
    layout->addLayout(buttons);
    connect(bnDefault, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(bnInfo, &QPushButton::clicked, this, [this] { InfoClick(); });
}

// Builds the widgets of one port without any device values. Number is 1 or 2: it ends the object
// names, and Number - 1 is the page's index in Ports.
THamamatsuSensorCfgFrame::TPortPage THamamatsuSensorCfgFrame::MakePage(int Number)
{
    const std::string n = std::to_string(Number);
    TPortPage p;
    p.Page = Named(new QWidget(PageControl), "tsPort" + n);
    auto* form = new QFormLayout(p.Page);
    // Port 2 starts at gain 1 and port 1 at 0, so a stored gain of 0 for port 2 is shown and saved
    // as 1.
    p.seGain = SpinEdit(p.Page, "seGain" + n, Number == 2 ? 1 : 0, 10);
    p.seOffset = SpinEdit(p.Page, "seOffset" + n, 0, 255);
    // The list position is the stored DriveMode itself: 0 for Idle, 1 for Standby. Reordering the
    // texts would change what is saved; polarity and binning work the same way.
    p.cbDriveMode = DropDown(p.Page, "cbDriveMode" + n, {"Idle", "Standby"});
    p.seTimeOut = SpinEdit(p.Page, "seTimeOut" + n, 0, 300);
    p.seCaptureTimeOut = SpinEdit(p.Page, "seCaptureTimeOut" + n, 0, 300);
    std::vector<std::string> models;
    // Walks the positions and asks for the name at each one, so the texts follow the same mapping
    // that SaveToObject uses to turn a position back into a type or model.
    for (int32_t position = 0; position < 4; ++position)
        models.push_back(CcdTypes ? CcdTypeName(ListPositionToCcdType(position))
                                  : ModelNameShort(ListPositionToModel(position)));
    p.cbModel = DropDown(p.Page, "cbModel" + n, models);
    // Unlike the drive mode, this position is not the stored value. TriggerModeToListPosition and
    // ListPositionToTriggerMode translate between them, so the order of these texts has to match
    // those functions.
    p.cbTriggerMode = DropDown(p.Page, "cbTriggerMode" + n,
                               {"Internal Mode", "External Mode 1", "External Trigger Level Mode", "External Mode 3",
                                "External Trigger Edge Mode"});
    p.cbTriggerPolarity = DropDown(p.Page, "cbTriggerPolarity" + n, {"Positive", "Negative"});
    p.cbBinning = DropDown(p.Page, "cbBinning" + n, {"1X1", "2X2"});
    p.ckDoGamma = Named(new QCheckBox(p.Page), "ckDoGamma" + n);
    p.edGamma = Named(new QLineEdit(p.Page), "edGamma" + n);
    p.CkEnableMedianFilter = Named(new QCheckBox(Text(Caption(1200)), p.Page), "CkEnableMedianFilter" + n);
    form->addRow(Label(p.Page, Caption(1420)), p.seGain);
    form->addRow(Label(p.Page, Caption(1675)), p.seOffset);
    form->addRow(Label(p.Page, Caption(1676)), p.cbDriveMode);
    form->addRow(Label(p.Page, Caption(1677)), WithUnit(p.Page, p.seTimeOut, "s"));
    form->addRow(Label(p.Page, Caption(1678)), WithUnit(p.Page, p.seCaptureTimeOut, "s"));
    form->addRow(Label(p.Page, Caption(1679)), p.cbModel);
    form->addRow(Label(p.Page, Caption(1680)), p.cbTriggerMode);
    form->addRow(Label(p.Page, Caption(1681)), p.cbTriggerPolarity);
    form->addRow(Label(p.Page, Caption(1305)), p.cbBinning);
    auto* gamma = new QWidget(p.Page);
    auto* gammaRow = new QHBoxLayout(gamma);
    gammaRow->setContentsMargins(0, 0, 0, 0);
    // Check box and edit move into one container, because the form gives a row a single field
    // widget.
    p.ckDoGamma->setParent(gamma);
    p.edGamma->setParent(gamma);
    gammaRow->addWidget(p.ckDoGamma);
    gammaRow->addWidget(p.edGamma);
    form->addRow(Label(p.Page, Caption(920)), gamma);
    form->addRow(p.CkEnableMedianFilter);
    // The lambda keeps the index and not a reference to p, since p is a local whose content
    // reaches Ports only after the return. The edit cannot finish before the constructor has
    // stored the page.
    const size_t index = static_cast<size_t>(Number - 1);
    connect(p.edGamma, &QLineEdit::editingFinished, this, [this, index] { CheckGamma(Ports[index]); });
    return p;
}

// Runs when the user leaves the gamma edit or presses Enter. An accepted text is remembered as
// typed, so "1,5" keeps its comma; infinite values are turned down along with texts that are no
// number.
void THamamatsuSensorCfgFrame::CheckGamma(TPortPage& Page)
{
    const std::string text = Page.edGamma->text().toStdString();
    if (std::isfinite(DecimalOf(text))) {
        Page.LastGamma = text;
        return;
    }
    // The conversion has said why.
    Page.edGamma->setText(Text(Page.LastGamma));
}

void THamamatsuSensorCfgFrame::LoadFromObject()
{
    // With no instance, or one of another class, the cast gives null and the widgets keep what
    // they show.
    auto* device = dynamic_cast<THamamatsuDevice*>(EditedInstance);
    if (device == nullptr) return;
    for (size_t i = 0; i < Ports.size(); ++i) {
        const THamamatsuPortSettings& s = device->Ports[i];
        TPortPage& p = Ports[i];
        p.seGain->setValue(s.Gain);
        p.seOffset->setValue(s.Offset);
        p.cbDriveMode->setCurrentIndex(s.DriveMode);
        // Whole seconds only: 3000 ms shows as 3, and 3500 ms also shows as 3 and is saved back as
        // 3000.
        p.seTimeOut->setValue(s.DriveModeTimeout / 1000);
        p.cbModel->setCurrentIndex(CcdTypes ? CcdTypeToListPosition(s.CcdType) : ModelToListPosition(s.ModelNumber));
        p.cbTriggerMode->setCurrentIndex(TriggerModeToListPosition(s.TriggerMode));
        p.cbTriggerPolarity->setCurrentIndex(s.TriggerPolarity);
        p.cbBinning->setCurrentIndex(s.Binning);
        p.seCaptureTimeOut->setValue(s.CaptureTimeout / 1000);
        p.ckDoGamma->setChecked(s.DoGamma);
        // Remembered before the edit is filled, so that a bad entry made right after loading has
        // the stored gamma to return to.
        p.LastGamma = FloatToStrDot(s.Gamma);
        p.edGamma->setText(Text(p.LastGamma));
        p.CkEnableMedianFilter->setChecked(s.EnableMedianFilter);
    }
}

void THamamatsuSensorCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<THamamatsuDevice*>(EditedInstance);
    if (device == nullptr) return;
    for (size_t i = 0; i < Ports.size(); ++i) {
        THamamatsuPortSettings& s = device->Ports[i];
        const TPortPage& p = Ports[i];
        s.Gain = p.seGain->value();
        s.Offset = p.seOffset->value();
        // currentIndex is -1 when nothing is selected, as after loading a value outside the list.
        // The max turns that into position 0; a loaded DriveMode of 5 is therefore saved as 0.
        s.DriveMode = std::max(p.cbDriveMode->currentIndex(), 0);
        s.DriveModeTimeout = p.seTimeOut->value() * 1000;
        const int32_t position = std::max(p.cbModel->currentIndex(), 0);
        // Only the field that the list names is written. The other one keeps its stored value,
        // even if a different entry was picked.
        if (CcdTypes)
            s.CcdType = ListPositionToCcdType(position);
        else
            s.ModelNumber = ListPositionToModel(position);
        s.TriggerMode = ListPositionToTriggerMode(p.cbTriggerMode->currentIndex());
        s.TriggerPolarity = std::max(p.cbTriggerPolarity->currentIndex(), 0);
        s.Binning = std::max(p.cbBinning->currentIndex(), 0);
        s.CaptureTimeout = p.seCaptureTimeOut->value() * 1000;
        s.DoGamma = p.ckDoGamma->isChecked();
        // A text that is no number keeps the stored gamma.
        const double gamma = DecimalOf(p.edGamma->text().toStdString());
        if (std::isfinite(gamma)) s.Gamma = gamma;
        s.EnableMedianFilter = p.CkEnableMedianFilter->isChecked();
    }
}

// Fills both pages, in the widgets' units: 3 and 90 are seconds and become 3000 and 90000 ms on
// saving. Model and trigger mode are set by list position, not by stored value.
void THamamatsuSensorCfgFrame::DefaultClick()
{
    for (TPortPage& p : Ports) {
        p.seGain->setValue(1);
        p.seOffset->setValue(10);
        p.cbDriveMode->setCurrentIndex(1);
        p.seTimeOut->setValue(3);
        p.cbModel->setCurrentIndex(0);
        p.cbTriggerMode->setCurrentIndex(2);
        p.cbTriggerPolarity->setCurrentIndex(1);
        p.cbBinning->setCurrentIndex(0);
        p.seCaptureTimeOut->setValue(90);
        p.ckDoGamma->setChecked(false);
        // Set together with the text, because a text set by code does not pass through CheckGamma.
        p.LastGamma = "1";
        p.edGamma->setText("1");
        p.CkEnableMedianFilter->setChecked(true);
    }
}

// window() is the top-level dialog around this frame, so the information dialog is modal to the
// whole of it.
void THamamatsuSensorCfgFrame::InfoClick() { THamamatsuInfoForm::Execute(window()); }

// ---- CMOS frame ----

THamamatsuCmosSensorCfgFrame::THamamatsuCmosSensorCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("HamamatsuCmosSensorCfgFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* top = new QFormLayout;
    edSdkLocation = Named(new QLineEdit(this), "edSdkLocation");
    SdkFolderBtn = Button(this, "SdkFolderBtn", "...");
    auto* sdkRow = new QWidget(this);
    auto* sdkLayout = new QHBoxLayout(sdkRow);
    sdkLayout->setContentsMargins(0, 0, 0, 0);
    edSdkLocation->setParent(sdkRow);
    SdkFolderBtn->setParent(sdkRow);
    sdkLayout->addWidget(edSdkLocation);
    sdkLayout->addWidget(SdkFolderBtn);
    UsbProductIDEdit = Named(new QLineEdit(this), "UsbProductIDEdit");
    top->addRow(Label(this, "SDK location:"), sdkRow);
    top->addRow(Label(this, "USB product ID:"), UsbProductIDEdit);
    layout->addLayout(top);
    // As in the DCam frame, the tab widget has to exist before MakePage makes it the pages'
    // parent.
    PageControl = Named(new QTabWidget(this), "PageControl");
    layout->addWidget(PageControl);
    Ports[0] = MakePage(1);
    Ports[1] = MakePage(2);
    PageControl->addTab(Ports[0].Page, Text(GetLangStr(1667)));
    PageControl->addTab(Ports[1].Page, Text(GetLangStr(1666)));
    auto* buttons = new QHBoxLayout;
    bnDefault = Button(this, "bnDefault", GetLangStr(139));
    FiltersBtn = Button(this, "FiltersBtn", GetLangStrDots(500));
    buttons->addWidget(bnDefault);
    buttons->addStretch();
    buttons->addWidget(FiltersBtn);
    layout->addLayout(buttons);
    connect(bnDefault, &QPushButton::clicked, this, [this] { DefaultClick(); });
    connect(FiltersBtn, &QPushButton::clicked, this, [this] { FiltersClick(); });
}

// The two thresholds and the time are free-text edits. Their content is converted only in
// SaveToObject, where ReadInteger warns about a text it cannot take.
THamamatsuCmosSensorCfgFrame::TPortPage THamamatsuCmosSensorCfgFrame::MakePage(int Number)
{
    const std::string n = std::to_string(Number);
    TPortPage p;
    p.Page = Named(new QWidget(PageControl), "tsPort" + n);
    auto* form = new QFormLayout(p.Page);
    p.IntegrationModeCombo = DropDown(p.Page, "IntegrationModeCombo" + n, {"Edge detection", "Fixed"});
    p.IncidentThresholdEdit = Named(new QLineEdit(p.Page), "IncidentThresholdEdit" + n);
    p.IntegrationEndThresholdEdit = Named(new QLineEdit(p.Page), "IntegrationEndThresholdEdit" + n);
    p.IntegrationTimeEdit = Named(new QLineEdit(p.Page), "IntegrationTimeEdit" + n);
    form->addRow(Label(p.Page, "Integration mode:"), p.IntegrationModeCombo);
    form->addRow(Label(p.Page, "X-Ray Incident threshold:"), WithUnit(p.Page, p.IncidentThresholdEdit, "(1-1023)"));
    form->addRow(Label(p.Page, "Integration end threshold:"),
                 WithUnit(p.Page, p.IntegrationEndThresholdEdit, "(1-1023)"));
    form->addRow(Label(p.Page, "Integration time:"), WithUnit(p.Page, p.IntegrationTimeEdit, "(1-10000 ms) "));
    return p;
}

void THamamatsuCmosSensorCfgFrame::LoadFromObject()
{
    auto* device = dynamic_cast<THamamatsuCmosUsbDevice*>(EditedInstance);
    if (device == nullptr) return;
    edSdkLocation->setText(Text(device->SdkPath));
    // Written with the "0x" prefix that ParseProductId strips, so an untouched id is read back as
    // the same value.
    UsbProductIDEdit->setText(Text(Format("0x%x", device->UsbProductId)));
    for (size_t i = 0; i < Ports.size(); ++i) {
        const TCmosPortSettings& s = device->Ports[i];
        const TPortPage& p = Ports[i];
        // AcqMode counts from 1 and the list from 0: mode 1 is "Edge detection" at position 0,
        // mode 2 is "Fixed" at position 1. A stored 0 gives -1 and leaves the list without a
        // selection.
        p.IntegrationModeCombo->setCurrentIndex(s.AcqMode - 1);
        p.IncidentThresholdEdit->setText(QString::number(s.IncidentThreshold));
        p.IntegrationEndThresholdEdit->setText(QString::number(s.EndThreshold));
        p.IntegrationTimeEdit->setText(QString::number(s.IntegrationTime));
    }
    // Points into the device, so it is valid only while the edited device lives. Until a load has
    // succeeded it is null and the filter button does nothing.
    preFilters_ = &device->PreFilters;
}

void THamamatsuCmosSensorCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<THamamatsuCmosUsbDevice*>(EditedInstance);
    if (device == nullptr) return;
    device->SdkPath = edSdkLocation->text().toStdString();
    const std::string productId = UsbProductIDEdit->text().toStdString();
    // A refused id leaves UsbProductId as it was, and the remaining fields are still saved.
    if (!ParseProductId(productId, device->UsbProductId))
        ShowWarningMsg(Format("'%s' is not a valid integer value", productId));
    for (size_t i = 0; i < Ports.size(); ++i) {
        TCmosPortSettings& s = device->Ports[i];
        const TPortPage& p = Ports[i];
        // Reverses the shift made on loading; with no selection the result is mode 1.
        s.AcqMode = std::max(p.IntegrationModeCombo->currentIndex(), 0) + 1;
        // The field's type picks the ReadInteger overload. Each bad text brings its own warning
        // and holds back only its own field.
        ReadInteger(p.IncidentThresholdEdit, s.IncidentThreshold);
        ReadInteger(p.IntegrationEndThresholdEdit, s.EndThreshold);
        ReadInteger(p.IntegrationTimeEdit, s.IntegrationTime);
    }
}

// The same values that LoadSettings of the device uses for missing keys; list position 1 stands
// for AcqMode 2. The pre-filter list is not reset here.
void THamamatsuCmosSensorCfgFrame::DefaultClick()
{
    edSdkLocation->clear();
    UsbProductIDEdit->setText("0x4400");
    for (const TPortPage& p : Ports) {
        p.IntegrationModeCombo->setCurrentIndex(1);
        p.IncidentThresholdEdit->setText("440");
        p.IntegrationEndThresholdEdit->setText("437");
        p.IntegrationTimeEdit->setText("750");
    }
}

void THamamatsuCmosSensorCfgFrame::FiltersClick()
{
    if (preFilters_ != nullptr) TPreFiltersDlg::Execute(window(), *preFilters_, false);
}

// ---- information dialog ----

THamamatsuInfoForm::THamamatsuInfoForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("HamamatsuInfoForm");
    setWindowTitle(Text(GetLangStr(1690)));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Makes one read-only edit and appends its row, so the order of the calls below is the order
    // on screen.
    const auto edit = [this, form](const std::string& Name, const std::string& Caption) {
        auto* e = Named(new QLineEdit(this), Name);
        // Read-only rather than disabled, so the user can still select and copy a serial number.
        e->setReadOnly(true);
        form->addRow(Label(this, Caption), e);
        return e;
    };
    edUnitType = edit("edUnitType", "Unit type:");
    edUnitSerialNumber = edit("edUnitSerialNumber", "Unit serial number:");
    edUnitVersion = edit("edUnitVersion", "Unit version:");
    edSensorSerialNumber = edit("edSensorSerialNumber", "Sensor serial number:");
    edFirmwareVersion = edit("edFirmwareVersion", "Firmware version:");
    edDriverVersion = edit("edDriverVersion", "Driver version:");
    layout->addLayout(form);
    bnClose = Button(this, "bnClose", GetLangStr(371));
    bnClose->setDefault(true);
    layout->addWidget(bnClose, 0, Qt::AlignRight);
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void THamamatsuInfoForm::Execute(QWidget* Owner)
{
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    THamamatsuDriver& driver = GlobalHamamatsuDriver();
    // Taken before the climb: a driver that was already open, for instance for a running
    // connection, must not be closed by this dialog.
    const bool wasOpened = driver.State() >= hsOpened;
    // Works through its destructor, so each way out, including the early return and an exception,
    // takes the driver back. It is set up before ClimbTo so that a climb that throws halfway is
    // undone too.
    struct TBack {
        THamamatsuDriver& Driver;
        bool WasOpened;
        ~TBack()
        {
            if (!WasOpened) Driver.DescendTo(hsLoaded);
        }
    } back{driver, wasOpened};
    driver.ClimbTo(hsOpened);
    // Declared after back and so destroyed before it: the dialog is gone when the driver steps
    // down.
    THamamatsuInfoForm form(Owner);
    const auto fill = [](QLineEdit* Edit, const std::string& Value) { Edit->setText(Text(Value)); };
    // One failing query drops the whole dialog: the user gets the error text instead of a partly
    // filled form.
    try {
        fill(form.edUnitType, driver.GetUnitType());
        fill(form.edUnitSerialNumber, driver.GetUnitSerialNumber());
        fill(form.edUnitVersion, driver.GetUnitVersion());
        fill(form.edSensorSerialNumber, driver.GetSensorSerialNumber());
        fill(form.edFirmwareVersion, driver.GetFirmwareVersion());
        fill(form.edDriverVersion, driver.GetDriverVersion());
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return;
    }
    form.exec();
}

}  // namespace orbenta::MxSensHamamatsu
