/*
 * Builds the settings form of a TMpsSensor and moves values between its controls and the sensor.
 * The constructor makes the controls, so the form is complete before LoadFromObject fills it from
 * EditedInstance and SaveToObject writes it back. Both work through Pages, which is indexed by
 * sensor type, not by tab position. Texts are converted only on saving, where an integer that
 * can't be read leaves the sensor's value alone. The super filter values are held as slider
 * positions and converted in both directions, with ShowTrackBarValues showing the result beside
 * the sliders.
 */
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3SensorCfgFrame.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensCygnus3/Cygnus3Module.h"
#include "plugins/xray_modules/common/PluginHost.h"
#include "plugins/xray_modules/common/SuperFilterTrackBars.h"

namespace orbenta::MxSensCygnus3 {

namespace {

// The same number that Cygnus3Module.cpp gives for a decimal it can't convert, so an unreadable
// text means the same from the form and from the ini file. Both constants have to change together.
constexpr double kNoStoredNumber = 1.7e308;

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// TextID picks the caption in the current language, while Name is the fixed object name. The
// parent widget owns the control, so it is never deleted by hand here.
QCheckBox* CheckBox(QWidget* Parent, const std::string& Name, int32_t TextID)
{
    auto* box = new QCheckBox(Text(GetLangStr(TextID)), Parent);
    box->setObjectName(Text(Name));
    return box;
}

QLineEdit* Edit(QWidget* Parent, const std::string& Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Text(Name));
    return edit;
}

QLabel* Label(QWidget* Parent, const std::string& Caption, const std::string& Name = {})
{
    auto* label = new QLabel(Text(Caption), Parent);
    // By default a QLabel guesses the format, and a caption that looks like markup would be
    // rendered as rich text.
    label->setTextFormat(Qt::PlainText);
    if (!Name.empty()) label->setObjectName(Text(Name));
    return label;
}

// An edit with a unit label after it.
QWidget* WithUnit(QLineEdit* Edit, const std::string& Unit)
{
    // The row has to be made while the edit still has its old parent, which the row takes over
    // before the edit moves into it.
    auto* row = new QWidget(Edit->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    Edit->setParent(row);
    layout->addWidget(Edit);
    if (!Unit.empty()) layout->addWidget(Label(row, Unit));
    return row;
}

// The range counts whole slider steps, not filter values. PageStep is the jump made by a page key
// or a click beside the handle.
QSlider* TrackBar(QWidget* Parent, const std::string& Name, int Minimum, int Maximum, int PageStep, int TickInterval)
{
    auto* bar = new QSlider(Qt::Horizontal, Parent);
    bar->setObjectName(Text(Name));
    bar->setRange(Minimum, Maximum);
    bar->setPageStep(PageStep);
    bar->setTickInterval(TickInterval);
    bar->setTickPosition(QSlider::TicksBelow);
    return bar;
}

// The edit's integer; a text that is none keeps Value, with the conversion's warning.
void ReadInteger(const QLineEdit* Edit, int32_t& Value)
{
    const std::string text = Edit->text().toStdString();
    // Read into a separate variable, so that a failed conversion can't touch Value: with 500
    // stored, the text 5x0 brings the warning and leaves 500.
    int32_t read = 0;
    if (TryStrToInt(text, read))
        Value = read;
    else
        ShowWarningMsg(Format("'%s' is not a valid integer value", text));
}

double ReadDecimal(const QLineEdit* Edit) { return StrToFloatCommaDef(Edit->text().toStdString(), kNoStoredNumber); }

// The sensor types in the order of the pages.
constexpr std::array<int, Cr3SensorTypeCount> kPageOrder = {0, 2, 1};

}  // namespace

TCygnus3SensorCfgFrame::TCygnus3SensorCfgFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("Cygnus3SensorCfgFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Made before the pages, which take it as their parent.
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl);
    PageControl->addTab(MakeGeneralPage(), Text(GetLangStr(83)));
    // The tabs follow kPageOrder while Pages stays indexed by type: the second tab is type 2, the
    // CCD78, and is kept in Pages[2]. Storing by tab position would swap the settings of CCD76 and
    // CCD78 on loading and saving.
    for (const int type : kPageOrder) {
        Pages[size_t(type)] = MakeSensorTypePage(type);
        PageControl->addTab(Pages[size_t(type)].Page, Text(Cr3SensorTypeNames[size_t(type)]));
    }
    // Needs the list box that MakeGeneralPage creates, so it can't run earlier.
    ListFileVersions();
}

QWidget* TCygnus3SensorCfgFrame::MakeGeneralPage()
{
    auto* page = new QWidget(PageControl);
    page->setObjectName("GeneralPage");
    auto* layout = new QVBoxLayout(page);
    SimulateCk = CheckBox(page, "SimulateCk", 1004);
    HistStretchCk = CheckBox(page, "HistStretchCk", 1005);
    FullRangeCk = CheckBox(page, "FullRangeCk", 1357);
    for (QCheckBox* box : {SimulateCk, HistStretchCk, FullRangeCk}) layout->addWidget(box);
    auto* gamma = new QFormLayout;
    GammaEdit = Edit(page, "GammaEdit");
    gamma->addRow(Label(page, GetLangStrColon(920)), WithUnit(GammaEdit, "(0=neutral)"));
    layout->addLayout(gamma);

    AdvancedGrp = new QGroupBox(Text(GetLangStr(1093)), page);
    AdvancedGrp->setObjectName("AdvancedGrp");
    auto* advanced = new QFormLayout(AdvancedGrp);
    AcqModeGrp = new QGroupBox(Text(GetLangStr(641)), AdvancedGrp);
    AcqModeGrp->setObjectName("AcqModeGrp");
    auto* modes = new QGridLayout(AcqModeGrp);
    AcqModeButtons = new QButtonGroup(AcqModeGrp);
    // The column is also the button's id, and LoadFromObject and SaveToObject use that id as
    // AcquisitionMode: 0 is the Windows message, 1 the event signal. Reordering the items would
    // change the meaning of settings already stored.
    int column = 0;
    for (const char* item : {"Windows message", "Event signal"}) {
        auto* button = new QRadioButton(Text(item), AcqModeGrp);
        AcqModeButtons->addButton(button, column);
        modes->addWidget(button, 0, column++);
    }
    advanced->addRow(AcqModeGrp);
    PixelThresholdEdit = Edit(AdvancedGrp, "PixelThresholdEdit");
    IntegrationEdit = Edit(AdvancedGrp, "IntegrationEdit");
    MaxPowerTimeEdit = Edit(AdvancedGrp, "MaxPowerTimeEdit");
    HoldOffTimeEdit = Edit(AdvancedGrp, "HoldOffTimeEdit");
    advanced->addRow(Label(AdvancedGrp, "Pixel threshold:"), PixelThresholdEdit);
    advanced->addRow(Label(AdvancedGrp, "Integration time:"), IntegrationEdit);
    advanced->addRow(Label(AdvancedGrp, "Maximum power time:"), WithUnit(MaxPowerTimeEdit, "(min)"));
    advanced->addRow(Label(AdvancedGrp, "Hold-off time:"), WithUnit(HoldOffTimeEdit, "(s)"));
    layout->addWidget(AdvancedGrp);

    FileVersionsLb = new QListWidget(page);
    FileVersionsLb->setObjectName("FileVersionsLb");
    layout->addWidget(FileVersionsLb);
    return page;
}

TCygnus3SensorCfgFrame::TSensorTypePage TCygnus3SensorCfgFrame::MakeSensorTypePage(int Type)
{
    // Drops the leading CCD, so CCD78 gives 78 and the controls get names such as
    // FilterStrength78Edit, distinct on the three pages.
    const std::string n = std::string(Cr3SensorTypeNames[size_t(Type)]).substr(3);
    TSensorTypePage p;
    p.Page = new QWidget(PageControl);
    p.Page->setObjectName(Text("CCD" + n + "Page"));
    auto* layout = new QFormLayout(p.Page);
    p.EnableNoiseFilterCk = CheckBox(p.Page, "EnableNoiseFilter" + n + "Ck", 1006);
    p.FilterStrengthEdit = Edit(p.Page, "FilterStrength" + n + "Edit");
    layout->addRow(p.EnableNoiseFilterCk);
    layout->addRow(Label(p.Page, GetLangStrColon(1502)), p.FilterStrengthEdit);
    p.EnableMedianFilterCk = CheckBox(p.Page, "EnableMedianFilter" + n + "Ck", 1200);
    layout->addRow(p.EnableMedianFilterCk);
    p.EnableSuperFilterCk = CheckBox(p.Page, "EnableSuperFilter" + n + "Ck", 1625);
    layout->addRow(p.EnableSuperFilterCk);
    // SuperFilterToTrackBars and SuperFilterFromTrackBars translate between filter values and
    // these positions, so a range changed here has to suit both of them.
    p.SfSdTb = TrackBar(p.Page, "SfSd" + n + "Tb", 0, 30, 5, 2);
    p.SfAmTb = TrackBar(p.Page, "SfAm" + n + "Tb", SuperFilterAmMinimum, 40, 1, 5);
    // The empty brackets stay until ShowTrackBarValues writes the first value.
    p.SfSdValueLabel = Label(p.Page, "()", "SfSd" + n + "ValueLabel");
    p.SfAmValueLabel = Label(p.Page, "()", "SfAm" + n + "ValueLabel");
    // Puts a slider and its value label side by side in one form row. Both were made as children
    // of the page, so they are moved into the row first.
    for (auto [bar, value, caption] : {std::tuple{p.SfSdTb, p.SfSdValueLabel, GetLangStrColon(1142)},
                                       std::tuple{p.SfAmTb, p.SfAmValueLabel, GetLangStr(1102)}}) {
        auto* row = new QWidget(p.Page);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        bar->setParent(row);
        value->setParent(row);
        rowLayout->addWidget(bar);
        rowLayout->addWidget(value);
        layout->addRow(Label(p.Page, caption), row);
    }
    // On the CCD38 page the pointer stays null, and LoadFromObject and SaveToObject test for that
    // before using it.
    if (Type != 0) {
        p.HiResSensorCk = CheckBox(p.Page, "HiResSensor" + n + "Ck", 26003);
        layout->addRow(p.HiResSensorCk);
    }
    // The slots below outlive this function, so they capture a copy of the page's pointers by
    // value; a reference to p would dangle after the return. The copy is taken only now, when the
    // pointers are set.
    const TSensorTypePage page = p;
    for (QSlider* bar : {p.SfSdTb, p.SfAmTb})
        connect(bar, &QSlider::valueChanged, this, [this, page] { ShowTrackBarValues(page); });
    return p;
}

void TCygnus3SensorCfgFrame::ShowTrackBarValues(const TSensorTypePage& Page)
{
    double sd = 0, am = 0;
    // One conversion gives both values, so both labels are rewritten whichever slider has moved.
    // SaveToObject uses the same conversion, so the labels show, in rounded form, what will be
    // stored.
    SuperFilterFromTrackBars(Page.SfSdTb->value(), Page.SfAmTb->value(), sd, am);
    Page.SfSdValueLabel->setText(Text(Format("(%0.1f)", sd)));
    // The amount is a fraction shown as a percentage: 0.25 gives (25%).
    Page.SfAmValueLabel->setText(Text(Format("(%0.0f%%)", am * 100)));
}

// Runs once, when the frame is built; loading another sensor doesn't refresh the list.
void TCygnus3SensorCfgFrame::ListFileVersions()
{
    const std::filesystem::path folder = ModuleVendorFolder(Ccd38SdkName);
    for (const char* file : {Ccd38LibraryFileName, Ccd38DriverFileName})
        FileVersionsLb->addItem(Text(FileVersionText((folder / file).string())));
}

void TCygnus3SensorCfgFrame::LoadFromObject()
{
    // Null without an edited instance or for one of another class; the controls then keep what
    // they show.
    auto* sensor = dynamic_cast<TMpsSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    SimulateCk->setChecked(sensor->Simulate);
    HistStretchCk->setChecked(sensor->EnableHistoStretch);
    FullRangeCk->setChecked(sensor->FullRange);
    // A mode without a button, such as 5, finds none and checks nothing. In a fresh frame
    // checkedId() then stays -1, and SaveToObject leaves the stored 5 as it is.
    if (QAbstractButton* mode = AcqModeButtons->button(sensor->AcquisitionMode)) mode->setChecked(true);
    PixelThresholdEdit->setText(Text(std::to_string(sensor->PixelThreshold)));
    IntegrationEdit->setText(Text(std::to_string(sensor->IntegrationMillisecTime)));
    MaxPowerTimeEdit->setText(Text(std::to_string(sensor->MaxPowerTime)));
    HoldOffTimeEdit->setText(Text(std::to_string(sensor->HoldOffTime)));
    GammaEdit->setText(Text(FloatToStrDot(sensor->Gamma)));
    for (size_t type = 0; type < Pages.size(); ++type) {
        const TSensorTypePage& p = Pages[type];
        const TCr3SensorTypeSettings& s = sensor->SensorTypes[type];
        p.EnableNoiseFilterCk->setChecked(s.EnableNoiseFilter);
        p.EnableMedianFilterCk->setChecked(s.EnableMedianFilter);
        p.EnableSuperFilterCk->setChecked(s.EnableSuperFilter);
        if (p.HiResSensorCk != nullptr) p.HiResSensorCk->setChecked(s.HighResSensor);
        p.FilterStrengthEdit->setText(Text(FloatToStr(s.NoiseFilterStrength)));
        int sd = 0, am = 0;
        SuperFilterToTrackBars(s.SuperFilterSd, s.SuperFilterAm, sd, am);
        // The slider keeps a position within its range, so a value beyond it is shown at the
        // nearest end.
        p.SfSdTb->setValue(sd);
        p.SfAmTb->setValue(am);
        // Needed although the sliders are connected: setValue sends valueChanged only when the
        // position differs. A new slider already at 0 that is set to 0 would leave its label at
        // the empty brackets.
        ShowTrackBarValues(p);
    }
}

// Writes straight into the edited sensor, field by field, with no step that undoes earlier fields.
void TCygnus3SensorCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TMpsSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    sensor->Simulate = SimulateCk->isChecked();
    sensor->EnableHistoStretch = HistStretchCk->isChecked();
    sensor->FullRange = FullRangeCk->isChecked();
    // checkedId() is -1 when no button is checked; without the test the cast would turn that into
    // mode 255.
    if (AcqModeButtons->checkedId() >= 0) sensor->AcquisitionMode = static_cast<uint8_t>(AcqModeButtons->checkedId());
    // Each of these four edits is judged by itself: an unreadable one warns and keeps its old
    // value, and the others are still saved.
    ReadInteger(PixelThresholdEdit, sensor->PixelThreshold);
    ReadInteger(IntegrationEdit, sensor->IntegrationMillisecTime);
    ReadInteger(MaxPowerTimeEdit, sensor->MaxPowerTime);
    ReadInteger(HoldOffTimeEdit, sensor->HoldOffTime);
    sensor->Gamma = ReadDecimal(GammaEdit);
    for (size_t type = 0; type < Pages.size(); ++type) {
        const TSensorTypePage& p = Pages[type];
        TCr3SensorTypeSettings& s = sensor->SensorTypes[type];
        s.EnableNoiseFilter = p.EnableNoiseFilterCk->isChecked();
        s.EnableMedianFilter = p.EnableMedianFilterCk->isChecked();
        s.EnableSuperFilter = p.EnableSuperFilterCk->isChecked();
        // The CCD38 has only the one resolution.
        s.HighResSensor = p.HiResSensorCk == nullptr || p.HiResSensorCk->isChecked();
        s.NoiseFilterStrength = ReadDecimal(p.FilterStrengthEdit);
        // The values are rebuilt from whole slider positions, so a loaded value that lies between
        // two positions is saved as the value of the position shown, even if the slider wasn't
        // touched.
        SuperFilterFromTrackBars(p.SfSdTb->value(), p.SfAmTb->value(), s.SuperFilterSd, s.SuperFilterAm);
    }
}

}  // namespace orbenta::MxSensCygnus3
