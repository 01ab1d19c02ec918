/*
 * Runs the device settings dialog with its tabbed pages, and the small dialog that picks a video
 * driver. The constructor builds the pages, takes over the pedal's events, fills the controls from
 * the settings and starts the pedal with them. Pedal changes reach the shared settings at once or
 * at a pedal restart, so they can be tried; the other settings are taken from their controls at
 * OK, after the checks. A refused OK rolls back to the state before it, and closing any other way
 * puts the pedal settings back. Scanner, video and X-ray entries are handed to the host as they
 * are made, and Cancel does not take them back here.
 */
#include "settings_ui/devices/ConfigDevForm.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QDateTime>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <utility>
#include <variant>

#include "exchange/print/PrinterProfile.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettingsWriters.h"
#include "foundation/settings/SettingsTransaction.h"
#include "foundation/ui/SettingsDialogOk.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/ui/KrLed.h"
#include "foundation/util/LogCategories.h"
#include "model/records/AcquisitionValues.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/win/MessageDialog.h"
#include "platform/win/PluginNote.h"
#include "settings_ui/devices/ConfigDevHost.h"
#include "settings_ui/devices/PedalCommandDlgs.h"
#include "settings_ui/devices/SetHotkeyForm.h"
#include "settings_ui/printing/PrinterProfilesViewFrame.h"
#include "viewer/window/FootPedal.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

// Holds a page's own number, not its tab position, so the tabs can be reordered without reopening
// the wrong page.
constexpr const char* LastTabKey = "LastDevCfgTab";
// Types run from 0 to 19. PedalTypeCb is filled in that order, so a type number is also its row in
// the combo box and the value of PedalMode.
constexpr int32_t PedalTypeCount = 20;
// The system's joysticks are numbered from 0 to 15.
constexpr int32_t MaxJoysticks = 16;
// The type numbers below are compared with PedalTypeCb's current index, so they hold only while
// the combo box lists the types in number order.
constexpr int32_t PedalSironaType = 9;
constexpr int32_t PedalVistaCamPressureType = 13;
constexpr int32_t PedalSiVisionType = 17;
constexpr int32_t PedalErgoComType = 18;

// The pages with the number under which the last one shown is remembered and their help keywords.
struct TPage {
    // Becomes the page's object name; OptionsNbChange recognizes the video page by it.
    const char* Name;
    int32_t TextId;
    // Written to the user's settings as the last page, so a changed number would reopen another
    // page for existing users.
    int32_t Number;
    // Handed to the host's help when the Help button is pressed on this page.
    const char* HelpKeyword;
    // Fills the empty page widget. It runs before the settings are loaded, so it creates and
    // connects controls without setting values from the settings.
    void (TConfigDevForm::*Build)(QWidget*);
};

// The helpers below give the new control to Parent, which deletes it as Qt parents do; the
// pointers kept in the form do not own anything.
QCheckBox* CheckBox(QWidget* Parent, const char* Name, int32_t TextId)
{
    auto* box = new QCheckBox(LangText(TextId), Parent);
    box->setObjectName(Name);
    return box;
}

QLineEdit* LineEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// The range also limits values set from code: with 100 to 5000, a stored 50 is shown as 100, and
// that 100 is what is read back later.
QSpinBox* SpinBox(QWidget* Parent, const char* Name, int Minimum, int Maximum, int Step)
{
    auto* box = new QSpinBox(Parent);
    box->setObjectName(Name);
    box->setRange(Minimum, Maximum);
    box->setSingleStep(Step);
    return box;
}

// Plain text keeps Qt from guessing at rich text, so a driver description or package name with
// angle brackets is shown as it is written.
QLabel* TextLabel(QWidget* Parent, const char* Name)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(Name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Four radio buttons "Port 1" to "Port 4" in a box; the button ids are the port numbers 0 to 3.
QButtonGroup* PortGroup(QWidget* Parent, QGridLayout& Grid, int Row, const char* Name, int32_t TextId)
{
    auto* box = new QGroupBox(LangText(TextId, ":"), Parent);
    box->setObjectName(Name);
    auto* layout = new QHBoxLayout(box);
    // The group only tracks which button is checked; the radio buttons themselves belong to the
    // box.
    auto* group = new QButtonGroup(box);
    group->setObjectName(Name);
    for (int port = 0; port < 4; ++port) {
        auto* radio = new QRadioButton(QString("Port %1").arg(port + 1), box);
        radio->setObjectName(QString("%1Port%2").arg(Name).arg(port + 1));
        group->addButton(radio, port);
        layout->addWidget(radio);
    }
    Grid.addWidget(box, Row, 0, 1, 2);
    return group;
}

TKrLed* TestLed(QWidget* Parent, const QString& Caption, const QString& Name)
{
    auto* led = new TKrLed(Parent);
    led->setObjectName(Name);
    led->SetCaption(Caption.toStdString());
    led->SetLedOnColor(QColor(0xFF, 0, 0xFF));
    led->SetLedOffColor(Qt::black);
    led->SetColorBackGround(Parent->palette().color(QPalette::Button));
    led->SetLedState(TKrLed::TState::stOff);
    led->setMinimumSize(72, 22);
    return led;
}

// An Id without a button leaves the group as it was, so a stored number outside the shown choices
// checks nothing and raises no error.
void CheckButton(QButtonGroup& Group, int32_t Id)
{
    if (QAbstractButton* button = Group.button(Id)) button->setChecked(true);
}

// The number of joysticks the pedal can read: those with a name, counted from 0.
int32_t JoystickCount(TFootPedal& Pedal)
{
    // Counting stops at the first number without a name, so a joystick behind a gap is not
    // reached: names at 0, 1 and 3 give 2.
    int32_t count = 0;
    while (count < MaxJoysticks && !Pedal.GetJoystickOemName(count).empty()) ++count;
    return count;
}

std::string TextOf(const QLineEdit* Edit) { return Edit->text().toStdString(); }

}  // namespace

// ---- the saved pedal settings ----

TFootPedalCfg::TFootPedalCfg(const TProgramSettings& Settings) : copy_(Settings) {}

// Copies back just the settings whose key is in the "FootPedal" section, although the copy holds
// the whole set. Changes made to other settings in the meantime stay untouched.
void TFootPedalCfg::RestoreTo(TProgramSettings& Settings) const
{
    for (const TSettingKey<TProgramSettings>& key : ProgramSettingKeys()) {
        if (std::string_view(key.Section) != "FootPedal") continue;
        // The key holds a pointer to a member whose type differs from setting to setting; the
        // generic lambda copies the field with whatever type it has.
        std::visit([&](auto Field) { Settings.*Field = copy_.*Field; }, key.Field);
    }
}

// ---- the dialog ----

TConfigDevForm::TConfigDevForm(QWidget* Owner, IConfigDevHost& Host, TProgramSettings& Settings)
    : QDialog(Owner), host_(Host), settings_(Settings), savedPedal_(Settings)
{
    // The order of the steps below matters: pages before values, combo box entries before the
    // selection in them, and loaded controls before the first RestartPedal, because that reads the
    // controls back into the settings. The saved pedal copy is already taken in the initializer
    // list, before anything here can alter the settings.
    setObjectName("ConfigDevForm");
    setWindowTitle(LangText(1084));
    auto* layout = new QVBoxLayout(this);
    // Nine pages: their tabs wrap onto more rows rather than hide behind scroll arrows.
    OptionsNb = new TWrappingTabs(this);
    OptionsNb->setObjectName("OptionsNb");
    layout->addWidget(OptionsNb);
    static const TPage pages[] = {
        {"GeneralPage", 83, 0, "DeviceGeneral", &TConfigDevForm::BuildGeneralPage},
        {"PrintingPage", 799, 1, "DevicePrinting", &TConfigDevForm::BuildPrintingPage},
        {"PrinterProfilesPage", 1025, 2, "DevicePrinterProfiles", &TConfigDevForm::BuildPrinterProfilesPage},
        {"FootPedalPage", 671, 3, "DeviceFootpedal", &TConfigDevForm::BuildFootPedalPage},
        {"ScannerDefsPage", 889, 4, "DeviceScanners", &TConfigDevForm::BuildScannerDefsPage},
        {"WaitingRoomPage", 999, 5, "DeviceWaitingroom", &TConfigDevForm::BuildWaitingRoomPage},
        {"AutoImportPage", 1429, 6, "DeviceAutoImport", &TConfigDevForm::BuildAutoImportPage},
        {"VideoPage", 691, 7, "DeviceVideo", &TConfigDevForm::BuildVideoPage},
        {"XrayDriversPage", 1598, 8, "DeviceXrayDrivers", &TConfigDevForm::BuildXrayDriversPage},
    };
    // The table's order is the tab order. The number and the help keyword travel on the page
    // widget as properties, so later code asks the current page for them and needs no table.
    for (const TPage& page : pages) {
        auto* widget = new QWidget(OptionsNb);
        widget->setObjectName(page.Name);
        widget->setProperty("pageNumber", page.Number);
        widget->setProperty("helpKeyword", page.HelpKeyword);
        (this->*page.Build)(widget);
        OptionsNb->addTab(widget, LangText(page.TextId));
    }
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-browser", LangText(29), "HelpBtn", this);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    layout->addLayout(buttons);
    // OK goes to OKBtnClick and not straight to accept, because the dialog may close only after
    // the settings are stored.
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] { HelpBtnClick(); });
    RestoreFormPlacement(this);

    // Page 0 is the choice when there is no settings manager or no stored number.
    int32_t lastTab = 0;
    if (ObSettingsMgr != nullptr)
        lastTab = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadInteger("Settings", LastTabKey, 0);
    // Looks for the page by its number. A number that no page has leaves the current tab as it is.
    // The change handler is not connected yet, so this selection does not run OptionsNbChange.
    for (int i = 0; i < OptionsNb->count(); ++i)
        if (OptionsNb->widget(i)->property("pageNumber").toInt() == lastTab) OptionsNb->setCurrentIndex(i);

    // From here on pedal events are listed on the pedal page and do not reach the former handler,
    // which is kept for the destructor to put back. The lambda holds this dialog's pointer, so it
    // must be replaced before the dialog is gone.
    previousPedalHandler_ = host_.ExchangePedalHandler([this](uint32_t Bits) { OnPedalEvent(Bits); });

    TFootPedal& pedal = host_.Pedal();
    // Adding the types in number order is what lets the current index stand for PedalMode.
    for (int32_t type = 0; type < PedalTypeCount; ++type) PedalTypeCb->addItem(LangText(PedalModeTextId(type)));
    // This fixed entry takes index 0, so joystick number n, counted from 0, sits at index n + 1.
    JoystickDevCb->addItem(QStringLiteral("[IBM compatible (not NT/2000/XP)]"));
    const int32_t joysticks = JoystickCount(pedal);
    for (int32_t number = 0; number < joysticks; ++number)
        JoystickDevCb->addItem(QString::fromStdString(pedal.GetJoystickOemName(number)));
    // The upper bound is inclusive because of the fixed first entry: with 2 joysticks the indexes
    // 0, 1 and 2 are valid, and a stored 3, from a joystick since unplugged for example, falls
    // back to 0.
    if (settings_.PedalJoyDevIndex < 0 || settings_.PedalJoyDevIndex > joysticks) settings_.PedalJoyDevIndex = 0;

    // Needs the filled combo boxes, since an index can be selected only if its entry exists.
    LoadControls();
    // Selecting an entry from code does not send the activated signal, so the port page and the
    // configure button are brought in line by hand. While creating_ is set this does not restart
    // the pedal.
    PedalTypeCbSelect();
    DtrStateCk->setChecked(pedal.Dtr());
    RtsStateCk->setChecked(pedal.Rts());
    // Writes the loaded controls back into the settings and starts the pedal with them, so a value
    // the controls had to correct is corrected for the pedal too.
    RestartPedal();
    LoadLogo();
    ShowScannerDefs(0);

    // The dialog owns the pedal's events from here on: nothing may leave the constructor by an
    // exception, or the destructor that gives them back would never run.
    ShowingErrors([this] { host_.GetVideoConfigurations(videoConfigurations_); });
    // Row i of the list stands for element i of videoConfigurations_. VideoConfiguration relies on
    // this, so both must be added to and removed from together.
    for (const std::unique_ptr<TDriverSettings>& configuration : videoConfigurations_) {
        const std::string description = configuration->GetSettingsDescription();
        VideoCfgsLb->addItem(
            QString::fromStdString(description.empty() ? configuration->GetDriverDescription() : description));
    }
    // Called once by hand for the page restored above, now that the video list is filled; if that
    // is the video page, its first configuration gets shown. Later tab changes come through the
    // handler set next.
    OptionsNbChange();
    OptionsNb->OnCurrentChanged = [this](int) { OptionsNbChange(); };

    // From now on a change of the pedal type restarts the pedal and an edit of the port parameters
    // closes it. Loading the controls made the same signals fire, and they had to be ignored until
    // here.
    creating_ = false;
    // A check box set from code sends no clicked signal, so the hot key controls get their enabled
    // state here.
    WaitingRoomEnableGhCkClick();
    // Without a connection for printer profiles the frame on that page is left unfilled.
    if (IO3DbPrinterProfilesConnection* profiles = host_.PrinterProfiles()) {
        ShowingErrors([&] { ReloadPrinterProfileNames(*profiles); });
        PrinterProfilesFrame->Fill();
    }
    // Polls the test lights ten times a second.
    JoyTestTimer.setInterval(100);
    connect(&JoyTestTimer, &QTimer::timeout, this, [this] { JoyTestTimerTimer(); });
    JoyTestTimer.start();
}

TConfigDevForm::~TConfigDevForm()
{
    // No further poll may touch the pedal or the lights while the dialog is being taken down.
    JoyTestTimer.stop();
    StoreFormPlacement(this);
    // An exception leaving a destructor ends the program, and it would also skip giving back the
    // pedal handler below. A page number that cannot be stored is therefore just logged.
    try {
        if (ObSettingsMgr != nullptr) {
            const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
            // The tab widget is still alive here: child widgets are deleted by the base class
            // after this body has run.
            user->WriteInteger("Settings", LastTabKey, OptionsNb->currentWidget()->property("pageNumber").toInt());
            user->UpdateFile();
        }
    } catch (const std::exception& e) {
        CoreLogMessage(std::string("The last page of the device settings cannot be kept: ") + e.what(), 0, 1);
    }
    // Gives the pedal's events back to the handler that had them before the dialog opened, and
    // drops the lambda that points to this dialog.
    host_.ExchangePedalHandler(std::move(previousPedalHandler_));
}

// ---- the pages ----

void TConfigDevForm::BuildGeneralPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    DisableDigitalXrayCk = CheckBox(Page, "DisableDigitalXrayCk", 635);
    SimulateDigitalXrayCk = CheckBox(Page, "SimulateDigitalXrayCk", 1004);
    layout->addWidget(DisableDigitalXrayCk);
    layout->addWidget(SimulateDigitalXrayCk);
    layout->addStretch();
}

// The preview label gets its picture from LoadLogo, once at opening and again after a file is
// chosen with the button.
void TConfigDevForm::BuildPrintingPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    PrintPatientNotesCk = CheckBox(Page, "PrintPatientNotesCk", 1342);
    PrintPhotoNotesCk = CheckBox(Page, "PrintPhotoNotesCk", 1344);
    PrintUseLogoCk = CheckBox(Page, "PrintUseLogoCk", 802);
    for (QCheckBox* box : {PrintPatientNotesCk, PrintPhotoNotesCk, PrintUseLogoCk}) layout->addWidget(box);
    auto* file = new QHBoxLayout();
    file->addWidget(new QLabel(LangText(803), Page));
    PrintLogoFileEdit = LineEdit(Page, "PrintLogoFileEdit");
    file->addWidget(PrintLogoFileEdit);
    PrintSelectLogoBtn = DialogButton("document-open", QStringLiteral("..."), "PrintSelectLogoBtn", Page);
    file->addWidget(PrintSelectLogoBtn);
    layout->addLayout(file);
    PrintLogoImg = TextLabel(Page, "PrintLogoImg");
    // LoadLogo scales the picture to this size. A fixed label keeps the page layout still whatever
    // the shape of the logo.
    PrintLogoImg->setFixedSize(160, 120);
    PrintLogoImg->setAlignment(Qt::AlignCenter);
    layout->addWidget(PrintLogoImg);
    layout->addStretch();
    // The work runs inside ShowingErrors because reading the chosen file can throw, and an
    // exception must not escape into Qt's event loop.
    connect(PrintSelectLogoBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { PrintSelectLogoBtnClick(); }); });
}

// The frame gets the host's profile connection, which may be null, and reports changes through the
// callback. Its list is filled at the end of the constructor, not here.
void TConfigDevForm::BuildPrinterProfilesPage(QWidget* Page)
{
    PrinterProfilesFrame = new TPrinterProfilesViewFrame(Page, host_.PrinterProfiles(),
                                                         [this] { host_.PrinterProfilesChanged(); });
    PrinterProfilesFrame->setObjectName("PrinterProfilesFrame");
    PrinterProfilesFrame->setMinimumSize(303, 325);
    auto* layout = new QVBoxLayout(Page);
    layout->setContentsMargins(12, 29, 12, 12);
    layout->addWidget(PrinterProfilesFrame);
}

// Some controls of this page write to the settings as soon as they change: the two times, the
// inversion and the button handling. The joystick device, the ports and the port parameters wait
// for PutPedalControls, which runs at each pedal restart and at OK. Either way, done undoes the
// changes when the dialog is not accepted.
void TConfigDevForm::BuildFootPedalPage(QWidget* Page)
{
    auto* grid = new QGridLayout(Page);
    // A label uses the current row and the control beside it moves the counter on, so a new line
    // needs the increment on its last widget.
    int row = 0;
    PedalTypeCb = new QComboBox(Page);
    PedalTypeCb->setObjectName("PedalTypeCb");
    PedalCfgBtn = DialogButton("configure", QStringLiteral("..."), "PedalCfgBtn", Page);
    auto* type = new QHBoxLayout();
    type->addWidget(PedalTypeCb, 1);
    type->addWidget(PedalCfgBtn);
    grid->addWidget(new QLabel(LangText(672, ":"), Page), row, 0);
    grid->addLayout(type, row++, 1);
    PedalSaveTimeEdit = SpinBox(Page, "PedalSaveTimeEdit", 100, 5000, 20);
    grid->addWidget(new QLabel(LangText(750), Page), row, 0);
    grid->addWidget(PedalSaveTimeEdit, row++, 1);
    PedalSaveDelayEdit = SpinBox(Page, "PedalSaveDelayEdit", 100, 5000, 20);
    grid->addWidget(new QLabel(LangText(1640, ":"), Page), row, 0);
    grid->addWidget(PedalSaveDelayEdit, row++, 1);
    ButtonHandlingCombo = new QComboBox(Page);
    ButtonHandlingCombo->setObjectName("ButtonHandlingCombo");
    // The three entries are in the order of the values 0, 1 and 2 of PedalSwitchSaveFreeze; the
    // index is stored as it is. The last caption is put together from three texts.
    ButtonHandlingCombo->addItems({LangText(1442), LangText(964),
                                   QString::fromStdString(Format("%s, %s+%s", GetLangStr(1983), GetLangStr(964),
                                                                 GetLangStr(1984)))});
    grid->addWidget(new QLabel(LangText(1982, ":"), Page), row, 0);
    grid->addWidget(ButtonHandlingCombo, row++, 1);
    PedalInvertCk = CheckBox(Page, "PedalInvertCk", 979);
    grid->addWidget(PedalInvertCk, row++, 0, 1, 2);

    // Shows one of the two port pages at a time; PedalTypeCbSelect picks it by the pedal type.
    PortPageControl = new QStackedWidget(Page);
    PortPageControl->setObjectName("PortPageControl");
    CommPortPage = new QWidget(PortPageControl);
    CommPortPage->setObjectName("CommPortPage");
    auto* comm = new QGridLayout(CommPortPage);
    PedalCommParmsEdit = LineEdit(CommPortPage, "PedalCommParmsEdit");
    comm->addWidget(new QLabel(LangText(675), CommPortPage), 0, 0);
    comm->addWidget(PedalCommParmsEdit, 0, 1);
    CommPortConnectedBtn = DialogButton("network-connect", LangText(784), "CommPortConnectedBtn", CommPortPage);
    CommPortConnectedBtn->setCheckable(true);
    comm->addWidget(CommPortConnectedBtn, 0, 2);
    DtrStateCk = new QCheckBox(QStringLiteral("DTR"), CommPortPage);
    DtrStateCk->setObjectName("DtrStateCk");
    RtsStateCk = new QCheckBox(QStringLiteral("RTS"), CommPortPage);
    RtsStateCk->setObjectName("RtsStateCk");
    // What the pedal start set on the lines is shown; they are not switched from here.
    DtrStateCk->setEnabled(false);
    RtsStateCk->setEnabled(false);
    comm->addWidget(DtrStateCk, 1, 0);
    comm->addWidget(RtsStateCk, 1, 1);
    auto* commLeds = new QHBoxLayout();
    // JoyTestTimerTimer fills these lights by position, so this order must match its array of line
    // states.
    const char* lines[] = {"CTS", "DSR", "RLSD", "RI"};
    for (int i = 0; i < 4; ++i) {
        CommTestLeds[size_t(i)] = TestLed(CommPortPage, lines[i], QString("CommTestLed%1").arg(i + 1));
        commLeds->addWidget(CommTestLeds[size_t(i)]);
    }
    comm->addLayout(commLeds, 2, 0, 1, 3);
    PortPageControl->addWidget(CommPortPage);

    JoystickPortPage = new QWidget(PortPageControl);
    JoystickPortPage->setObjectName("JoystickPortPage");
    auto* joy = new QGridLayout(JoystickPortPage);
    JoystickDevCb = new QComboBox(JoystickPortPage);
    JoystickDevCb->setObjectName("JoystickDevCb");
    joy->addWidget(new QLabel(LangText(1150, ":"), JoystickPortPage), 0, 0);
    joy->addWidget(JoystickDevCb, 0, 1);
    JoystickPortFreezeGrp = PortGroup(JoystickPortPage, *joy, 1, "JoystickPortFreezeGrp", 676);
    JoystickPortSaveGrp = PortGroup(JoystickPortPage, *joy, 2, "JoystickPortSaveGrp", 747);
    JoystickPortOpenCloseGrp = PortGroup(JoystickPortPage, *joy, 3, "JoystickPortOpenCloseGrp", 1206);
    JoyOpenCloseLevelTrigCk = CheckBox(JoystickPortPage, "JoyOpenCloseLevelTrigCk", 1207);
    JoyOpenCloseInvertedCk = CheckBox(JoystickPortPage, "JoyOpenCloseInvertedCk", 1208);
    joy->addWidget(JoyOpenCloseLevelTrigCk, 4, 0);
    joy->addWidget(JoyOpenCloseInvertedCk, 4, 1);
    auto* joyLeds = new QHBoxLayout();
    for (int i = 0; i < 4; ++i) {
        // Light number i shows bit i of the joystick's button state, the same numbering as the
        // port buttons above; the caption counts from 1.
        JoyTestLeds[size_t(i)] = TestLed(JoystickPortPage, QString("Port %1").arg(i + 1), QString("JoyTestLed%1").arg(i + 1));
        joyLeds->addWidget(JoyTestLeds[size_t(i)]);
    }
    joy->addLayout(joyLeds, 5, 0, 1, 2);
    PortPageControl->addWidget(JoystickPortPage);
    grid->addWidget(PortPageControl, row++, 0, 1, 2);

    grid->addWidget(new QLabel(LangText(1210, ":"), Page), row++, 0, 1, 2);
    PedalEventLb = new QListWidget(Page);
    PedalEventLb->setObjectName("PedalEventLb");
    grid->addWidget(PedalEventLb, row++, 0, 1, 2);

    // The activated signal comes from a choice of the user, not from an index set in code, so
    // loading the controls does not trigger the handler.
    connect(PedalTypeCb, &QComboBox::activated, this, [this] { PedalTypeCbSelect(); });
    connect(PedalCfgBtn, &QPushButton::clicked, this, [this] { PedalCfgBtnClick(); });
    // This signal is also sent when LoadControls sets a differing value, which writes the same
    // value back, or the limited one when the stored value lies outside the range.
    connect(PedalSaveTimeEdit, &QSpinBox::valueChanged, this, [this](int Value) { settings_.PedalSaveTime = Value; });
    connect(PedalSaveDelayEdit, &QSpinBox::valueChanged, this, [this](int Value) { settings_.PedalSaveDelayMs = Value; });
    connect(PedalInvertCk, &QCheckBox::toggled, this, [this](bool On) { settings_.PedalInvert = On; });
    connect(ButtonHandlingCombo, &QComboBox::activated, this, [this](int Index) { settings_.PedalSwitchSaveFreeze = Index; });
    // The textChanged signal is sent for text set from code as well; PedalCommParmsEditChange
    // ignores it while the dialog is being created.
    connect(PedalCommParmsEdit, &QLineEdit::textChanged, this, [this] { PedalCommParmsEditChange(); });
    connect(CommPortConnectedBtn, &QPushButton::clicked, this, [this] { CommPortConnectedBtnClick(); });
}

void TConfigDevForm::BuildWaitingRoomPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    auto* interfaceBox = new QGroupBox(LangText(1000), Page);
    interfaceBox->setObjectName("WaitingRoomInterfaceBox");
    auto* interfaces = new QHBoxLayout(interfaceBox);
    WaitingRoomInterfaceGrp = new QButtonGroup(interfaceBox);
    WaitingRoomInterfaceGrp->setObjectName("WaitingRoomInterfaceGrp");
    // The position of a name is the button id and the value stored in WaitingRoomInterface, from 0
    // to 2.
    const QString names[] = {LangText(277), QStringLiteral("VidCatch"), LangText(1333)};
    for (int i = 0; i < 3; ++i) {
        auto* radio = new QRadioButton(names[i], interfaceBox);
        radio->setObjectName(QString("WaitingRoomInterface%1").arg(i));
        WaitingRoomInterfaceGrp->addButton(radio, i);
        interfaces->addWidget(radio);
    }
    layout->addWidget(interfaceBox);

    auto* vidCatch = new QGroupBox(LangText(1334), Page);
    vidCatch->setObjectName("VidCatchSettingsGrp");
    auto* image = new QHBoxLayout(vidCatch);
    image->addWidget(new QLabel(LangText(949), vidCatch));
    WaitingRoomImgFnEdit = LineEdit(vidCatch, "WaitingRoomImgFnEdit");
    image->addWidget(WaitingRoomImgFnEdit);
    WaitingRoomSelectBtn = DialogButton("document-open", QStringLiteral("..."), "WaitingRoomSelectBtn", vidCatch);
    image->addWidget(WaitingRoomSelectBtn);
    layout->addWidget(vidCatch);

    WaitingRoomEnableGhCk = CheckBox(Page, "WaitingRoomEnableGhCk", 1114);
    layout->addWidget(WaitingRoomEnableGhCk);
    auto* hotkey = new QHBoxLayout();
    WaitingRoomGhLabel = new QLabel(LangText(1115, ":"), Page);
    WaitingRoomGhLabel->setObjectName("WaitingRoomGhLabel");
    WaitingRoomGhEdit = LineEdit(Page, "WaitingRoomGhEdit");
    WaitingRoomSetGhBtn = DialogButton("preferences-desktop-keyboard-shortcuts", QStringLiteral("..."),
                                       "WaitingRoomSetGhBtn", Page);
    hotkey->addWidget(WaitingRoomGhLabel);
    hotkey->addWidget(WaitingRoomGhEdit);
    hotkey->addWidget(WaitingRoomSetGhBtn);
    layout->addLayout(hotkey);

    auto* axis = new QGroupBox(LangText(1335), Page);
    axis->setObjectName("AxisCamSettingsGrp");
    auto* urls = new QFormLayout(axis);
    for (int i = 0; i < 4; ++i) {
        // The temporary byte array lives until the end of this statement, which is long enough
        // because LineEdit copies the name into the widget.
        AxisUrlEdits[size_t(i)] = LineEdit(axis, QString("AxisUrl%1Edit").arg(i + 1).toLatin1().constData());
        urls->addRow(QString("URL %1:").arg(i + 1), AxisUrlEdits[size_t(i)]);
    }
    layout->addWidget(axis);
    layout->addStretch();
    // The clicked signal is not sent when LoadControls sets the box, so the constructor calls the
    // handler once itself.
    connect(WaitingRoomEnableGhCk, &QCheckBox::clicked, this, [this] { WaitingRoomEnableGhCkClick(); });
    connect(WaitingRoomSetGhBtn, &QPushButton::clicked, this, [this] { WaitingRoomSetGhBtnClick(); });
    connect(WaitingRoomSelectBtn, &QPushButton::clicked, this, [this] { WaitingRoomSelectBtnClick(); });
}

void TConfigDevForm::BuildAutoImportPage(QWidget* Page)
{
    auto* layout = new QVBoxLayout(Page);
    AutoImportEnabledCk = CheckBox(Page, "AutoImportEnabledCk", 1433);
    AutoOpenImportCk = CheckBox(Page, "AutoOpenImportCk", 1434);
    layout->addWidget(AutoImportEnabledCk);
    layout->addWidget(AutoOpenImportCk);
    auto* camera = new QHBoxLayout();
    camera->addWidget(new QLabel(LangText(1435, ":"), Page));
    AutoOpenCameraNameEdit = LineEdit(Page, "AutoOpenCameraNameEdit");
    // The camera's name belongs to the device ID kept in wiaDeviceId_. With free typing the two
    // could drift apart, so the name changes only together with the ID, in LoadControls and
    // SelectWiaBtnClick.
    AutoOpenCameraNameEdit->setReadOnly(true);
    camera->addWidget(AutoOpenCameraNameEdit);
    SelectWiaBtn = DialogButton("camera-photo", QStringLiteral("..."), "SelectWiaBtn", Page);
    camera->addWidget(SelectWiaBtn);
    layout->addLayout(camera);
    AutoImportRecompressCk = CheckBox(Page, "AutoImportRecompressCk", 797);
    layout->addWidget(AutoImportRecompressCk);
    auto* quality = new QHBoxLayout();
    quality->addWidget(new QLabel(LangText(167, ":"), Page));
    AutoImportJpegFactorEdit = SpinBox(Page, "AutoImportJpegFactorEdit", 0, 100, 5);
    quality->addWidget(AutoImportJpegFactorEdit);
    quality->addStretch();
    layout->addLayout(quality);
    layout->addStretch();
    connect(SelectWiaBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { SelectWiaBtnClick(); }); });
}

void TConfigDevForm::BuildScannerDefsPage(QWidget* Page)
{
    auto* layout = new QHBoxLayout(Page);
    ScannerDefsLb = new QListWidget(Page);
    ScannerDefsLb->setObjectName("ScannerDefsLb");
    layout->addWidget(ScannerDefsLb, 1);
    auto* buttons = new QVBoxLayout();
    ScannerDefAddBtn = DialogButton("list-add", LangText(538), "ScannerDefAddBtn", Page);
    ScannerDefDelBtn = DialogButton("list-remove", LangText(492), "ScannerDefDelBtn", Page);
    ScannerDefEditBtn = DialogButton("configure", LangText(123), "ScannerDefEditBtn", Page);
    SetDefaultSrcBtn = DialogButton("scanner", LangText(397, "..."), "SetDefaultSrcBtn", Page);
    for (QPushButton* button : {ScannerDefAddBtn, ScannerDefDelBtn, ScannerDefEditBtn, SetDefaultSrcBtn})
        buttons->addWidget(button);
    buttons->addStretch();
    layout->addLayout(buttons);
    // A double click edits the row, as the Edit button does.
    connect(ScannerDefsLb, &QListWidget::itemDoubleClicked, this, [this] { ScannerDefEditBtnClick(); });
    connect(ScannerDefAddBtn, &QPushButton::clicked, this, [this] { ScannerDefAddBtnClick(); });
    connect(ScannerDefDelBtn, &QPushButton::clicked, this, [this] { ScannerDefDelBtnClick(); });
    connect(ScannerDefEditBtn, &QPushButton::clicked, this, [this] { ScannerDefEditBtnClick(); });
    connect(SetDefaultSrcBtn, &QPushButton::clicked, this, [this] { SetDefaultSrcBtnClick(); });
}

void TConfigDevForm::BuildVideoPage(QWidget* Page)
{
    auto* layout = new QHBoxLayout(Page);
    auto* left = new QVBoxLayout();
    VideoCfgsLb = new QListWidget(Page);
    VideoCfgsLb->setObjectName("VideoCfgsLb");
    left->addWidget(VideoCfgsLb);
    auto* buttons = new QHBoxLayout();
    VideoCfgAddBtn = DialogButton("list-add", LangText(538), "VideoCfgAddBtn", Page);
    VideoCfgDelBtn = DialogButton("list-remove", LangText(492), "VideoCfgDelBtn", Page);
    VideoCfgEditBtn = DialogButton("configure", LangText(123), "VideoCfgEditBtn", Page);
    for (QPushButton* button : {VideoCfgAddBtn, VideoCfgDelBtn, VideoCfgEditBtn}) buttons->addWidget(button);
    left->addLayout(buttons);
    layout->addLayout(left);
    VideoCfgPanel = new QWidget(Page);
    VideoCfgPanel->setObjectName("VideoCfgPanel");
    auto* panel = new QFormLayout(VideoCfgPanel);
    VideoDriverText = TextLabel(VideoCfgPanel, "VideoDriverText");
    VideoPackageText = TextLabel(VideoCfgPanel, "VideoPackageText");
    VideoPackageVersionText = TextLabel(VideoCfgPanel, "VideoPackageVersionText");
    VideoPackageDateText = TextLabel(VideoCfgPanel, "VideoPackageDateText");
    VideoDescriptionEdit = LineEdit(VideoCfgPanel, "VideoDescriptionEdit");
    VideoButton = TextLabel(VideoCfgPanel, "VideoButton");
    VideoButton->setFixedSize(48, 48);
    panel->addRow(VideoButton);
    panel->addRow(VideoDriverText);
    panel->addRow(VideoPackageText);
    panel->addRow(VideoPackageVersionText);
    panel->addRow(VideoPackageDateText);
    panel->addRow(VideoDescriptionEdit);
    // Stays hidden until ShowVideoConfiguration has a configuration to show.
    VideoCfgPanel->hide();
    layout->addWidget(VideoCfgPanel, 1);
    connect(VideoCfgsLb, &QListWidget::itemClicked, this, [this] { VideoCfgsLbClick(); });
    connect(VideoCfgsLb, &QListWidget::itemDoubleClicked, this, [this] { VideoCfgEditBtnClick(); });
    connect(VideoCfgAddBtn, &QPushButton::clicked, this, [this] { VideoCfgAddBtnClick(); });
    connect(VideoCfgDelBtn, &QPushButton::clicked, this, [this] { VideoCfgDelBtnClick(); });
    connect(VideoCfgEditBtn, &QPushButton::clicked, this, [this] { VideoCfgEditBtnClick(); });
    // The textEdited signal is sent for typing but not for setText, so showing another
    // configuration does not mark its description as changed.
    connect(VideoDescriptionEdit, &QLineEdit::textEdited, this, [this] { descriptionPending_ = true; });
}

void TConfigDevForm::BuildXrayDriversPage(QWidget* Page)
{
    auto* layout = new QHBoxLayout(Page);
    auto* left = new QVBoxLayout();
    XrayDriversLb = new QListWidget(Page);
    XrayDriversLb->setObjectName("XrayDriversLb");
    left->addWidget(XrayDriversLb);
    XrayCfgAddBtn = DialogButton("list-add", LangText(538), "XrayCfgAddBtn", Page);
    left->addWidget(XrayCfgAddBtn);
    layout->addLayout(left);
    XrayCfgsLb = new QListWidget(Page);
    XrayCfgsLb->setObjectName("XrayCfgsLb");
    layout->addWidget(XrayCfgsLb, 1);
    // Drivers are listed before the configurations are read. If reading the configurations fails,
    // the drivers are already there and new configurations can still be added; if reading the
    // drivers fails, both lists stay empty.
    ShowingErrors([this] {
        xrayDrivers_ = host_.InstalledXrayDrivers();
        for (const TVideoDriverChoice& driver : xrayDrivers_)
            XrayDriversLb->addItem(QString::fromStdString(driver.Description + " (" + driver.PackageFn + ")"));
        if (!xrayDrivers_.empty()) XrayDriversLb->setCurrentRow(0);
        host_.GetXrayConfigurations(xrayConfigurations_);
        for (const std::unique_ptr<TDriverSettings>& configuration : xrayConfigurations_)
            XrayCfgsLb->addItem(QString::fromStdString(configuration->GetDisplayName()));
    });
    // Runs after the block above whether it failed or not, so the button matches the drivers that
    // were really found.
    XrayCfgAddBtn->setEnabled(!xrayDrivers_.empty());
    connect(XrayCfgAddBtn, &QPushButton::clicked, this, [this] { XrayCfgAddBtnClick(); });
    connect(XrayDriversLb, &QListWidget::itemDoubleClicked, this, [this] { XrayCfgAddBtnClick(); });
}

// Creates a configuration for the selected driver and has the host add it. The double click on a
// driver comes here too.
void TConfigDevForm::XrayCfgAddBtnClick()
{
    const int32_t row = XrayDriversLb->currentRow();
    // The row is -1 when nothing is selected. Row i stands for element i of xrayDrivers_.
    if (row < 0 || row >= static_cast<int32_t>(xrayDrivers_.size())) return;
    const TVideoDriverChoice& driver = xrayDrivers_[static_cast<size_t>(row)];
    std::unique_ptr<TDriverSettings> configuration = TDriverSettings::Create();
    configuration->SetDriverDescription(driver.Description);
    configuration->SetDriverPackageFn(driver.PackageFn);
    configuration->SetDriverID(driver.DriverId);
    ShowingErrors([&] {
        // The host gets the configuration before the list does: if it throws, neither the list nor
        // xrayConfigurations_ has changed, and the new object is dropped.
        host_.AddXrayConfiguration(this, *configuration);
        XrayCfgsLb->addItem(QString::fromStdString(configuration->GetDisplayName()));
        XrayCfgsLb->setCurrentRow(XrayCfgsLb->count() - 1);
        // The move comes last because the lines above still read the configuration; afterwards the
        // pointer is empty.
        xrayConfigurations_.push_back(std::move(configuration));
    });
}

// ---- loading and putting back ----

void TConfigDevForm::LoadControls()
{
    // Stored numbers may not fit the controls: a value a control cannot show becomes its first
    // choice, its nearest limit or no choice at all, as noted at the lines below. The settings
    // follow when the controls are put back.
    DisableDigitalXrayCk->setChecked(settings_.DisableDigitalXray);
    SimulateDigitalXrayCk->setChecked(settings_.Simulate);
    PrintPatientNotesCk->setChecked(settings_.PrintPatientNotes);
    PrintPhotoNotesCk->setChecked(settings_.PrintPhotoNotes);
    PrintUseLogoCk->setChecked(settings_.UsePrintLogo);
    PrintLogoFileEdit->setText(QString::fromStdString(settings_.PrintLogoFile));

    const int32_t mode = settings_.PedalMode;
    // A mode outside 0 to 19 is shown as type 0: a stored 25 selects the first entry, and the next
    // PutPedalControls writes that 0 into the settings.
    PedalTypeCb->setCurrentIndex(mode >= 0 && mode < PedalTypeCount ? mode : 0);
    PedalSaveTimeEdit->setValue(settings_.PedalSaveTime);
    PedalSaveDelayEdit->setValue(settings_.PedalSaveDelayMs);
    ButtonHandlingCombo->setCurrentIndex(settings_.PedalSwitchSaveFreeze >= 0 && settings_.PedalSwitchSaveFreeze < 3
                                             ? settings_.PedalSwitchSaveFreeze
                                             : 0);
    PedalInvertCk->setChecked(settings_.PedalInvert);
    JoystickDevCb->setCurrentIndex(settings_.PedalJoyDevIndex);
    // The stored bit numbers 0 to 3 match the button ids. A larger one checks no button, and
    // PutPedalControls then leaves the stored number alone.
    CheckButton(*JoystickPortFreezeGrp, settings_.PedalJoyFreezeBit);
    CheckButton(*JoystickPortSaveGrp, settings_.PedalJoySaveBit);
    CheckButton(*JoystickPortOpenCloseGrp, settings_.PedalJoyOpenCloseBit);
    JoyOpenCloseLevelTrigCk->setChecked(settings_.PedalJoyOCLevelTrig);
    JoyOpenCloseInvertedCk->setChecked(settings_.PedalJoyOCInverted);
    PedalCommParmsEdit->setText(QString::fromStdString(settings_.CommParameters));

    CheckButton(*WaitingRoomInterfaceGrp, settings_.WaitingRoomInterface);
    WaitingRoomImgFnEdit->setText(QString::fromStdString(settings_.WaitingRoomImg));
    WaitingRoomEnableGhCk->setChecked(settings_.WaitingRoomGHEnabled);
    WaitingRoomGhEdit->setText(QString::fromStdString(settings_.WaitingRoomGHotKey));
    const std::string* hosts[] = {&settings_.WaitingRoomAxisHost1, &settings_.WaitingRoomAxisHost2,
                                  &settings_.WaitingRoomAxisHost3, &settings_.WaitingRoomAxisHost4};
    for (size_t i = 0; i < 4; ++i) AxisUrlEdits[i]->setText(QString::fromStdString(*hosts[i]));

    AutoImportEnabledCk->setChecked(settings_.AutoImportEnabled);
    AutoOpenImportCk->setChecked(settings_.AutoCaptureEnabled);
    AutoOpenCameraNameEdit->setText(QString::fromStdString(settings_.AutoImportDevice));
    // The ID has no control of its own, so it is held here until OK puts it back beside the name.
    wiaDeviceId_ = settings_.AutoImportDeviceID;
    AutoImportRecompressCk->setChecked(settings_.AutoImportRecompress);
    AutoImportJpegFactorEdit->setValue(settings_.AutoImportQFactor);
}

// Takes the pedal page's controls over into the settings. It must run before the settings are
// handed to the pedal, because the joystick choices and the port parameters have no other way in.
void TConfigDevForm::PutPedalControls()
{
    // Index and type number are the same, since the combo box was filled in number order.
    settings_.PedalMode = PedalTypeCb->currentIndex();
    settings_.PedalSaveTime = PedalSaveTimeEdit->value();
    settings_.PedalSaveDelayMs = PedalSaveDelayEdit->value();
    settings_.PedalInvert = PedalInvertCk->isChecked();
    settings_.PedalSwitchSaveFreeze = ButtonHandlingCombo->currentIndex();
    settings_.PedalJoyDevIndex = JoystickDevCb->currentIndex();
    // A stored port beyond the four shown checks no button and is kept.
    for (auto [group, field] : {std::pair{JoystickPortFreezeGrp, &TProgramSettings::PedalJoyFreezeBit},
                                std::pair{JoystickPortSaveGrp, &TProgramSettings::PedalJoySaveBit},
                                std::pair{JoystickPortOpenCloseGrp, &TProgramSettings::PedalJoyOpenCloseBit}})
        if (group->checkedId() >= 0) settings_.*field = group->checkedId();
    settings_.PedalJoyOCLevelTrig = JoyOpenCloseLevelTrigCk->isChecked();
    settings_.PedalJoyOCInverted = JoyOpenCloseInvertedCk->isChecked();
    settings_.CommParameters = TextOf(PedalCommParmsEdit);
}

// Takes over the controls of the other pages. It runs at OK only, after ValidatePages, so until
// then these settings keep their old values and Cancel has nothing to undo for them.
void TConfigDevForm::PutOtherControls()
{
    settings_.DisableDigitalXray = DisableDigitalXrayCk->isChecked();
    settings_.Simulate = SimulateDigitalXrayCk->isChecked();
    settings_.PrintPatientNotes = PrintPatientNotesCk->isChecked();
    settings_.PrintPhotoNotes = PrintPhotoNotesCk->isChecked();
    settings_.UsePrintLogo = PrintUseLogoCk->isChecked();
    settings_.PrintLogoFile = TextOf(PrintLogoFileEdit);
    // Without a checked button the id is -1, and the larger of 0 and -1 stores 0, the first
    // interface.
    settings_.WaitingRoomInterface = std::max(0, WaitingRoomInterfaceGrp->checkedId());
    settings_.WaitingRoomImg = TextOf(WaitingRoomImgFnEdit);
    settings_.WaitingRoomGHEnabled = WaitingRoomEnableGhCk->isChecked();
    settings_.WaitingRoomGHotKey = TextOf(WaitingRoomGhEdit);
    std::string* hosts[] = {&settings_.WaitingRoomAxisHost1, &settings_.WaitingRoomAxisHost2,
                            &settings_.WaitingRoomAxisHost3, &settings_.WaitingRoomAxisHost4};
    for (size_t i = 0; i < 4; ++i) *hosts[i] = TextOf(AxisUrlEdits[i]);
    settings_.AutoImportEnabled = AutoImportEnabledCk->isChecked();
    settings_.AutoCaptureEnabled = AutoOpenImportCk->isChecked();
    settings_.AutoImportDevice = TextOf(AutoOpenCameraNameEdit);
    settings_.AutoImportDeviceID = wiaDeviceId_;
    settings_.AutoImportRecompress = AutoImportRecompressCk->isChecked();
    settings_.AutoImportQFactor = AutoImportJpegFactorEdit->value();
}

// ---- confirming, closing, help ----

void TConfigDevForm::ValidatePages() const
{
    // Checks without changing anything; a refusal is an exception, which keeps the steps after it
    // from running.
    CheckStoredTexts({PrintLogoFileEdit, PedalCommParmsEdit, WaitingRoomImgFnEdit, WaitingRoomGhEdit});
    const std::string hotkey = TextOf(WaitingRoomGhEdit);
    // A key text that cannot be read is refused even when the hot key is switched off, since the
    // text would be stored all the same.
    if (!hotkey.empty() && !IsShortcutText(hotkey))
        throw ESettingsFieldRefused(WaitingRoomGhEdit, "Bad global keyboard Waiting-Room hotkey parameter: " + hotkey);
    // An empty key is accepted as long as the hot key is off. With the box checked there would be
    // nothing to register, so that pair is refused.
    if (hotkey.empty() && WaitingRoomEnableGhCk->isChecked())
        throw ESettingsFieldRefused(WaitingRoomGhEdit, "The global keyboard Waiting-Room hotkey is enabled but has no key");
    for (const QLineEdit* edit : AxisUrlEdits) CheckStoredText(edit);
    CheckStoredText(AutoOpenCameraNameEdit);
}

void TConfigDevForm::OKBtnClick()
{
    // Every page is checked before anything is taken over or stored; the hot key is then tried on
    // the running program (only the system knows whether another program holds it); a refused or
    // failed OK puts the settings and the hot key back as they were, and Cancel after it as well.
    const TProgramSettings before = settings_;
    // Tells the rollback whether the running program's hot key may have been touched. A refusal by
    // ValidatePages comes before that, and then there is nothing to put back.
    bool hotKeyTried = false;
    const bool stored = StoreSettingsDialog(
        "DeviceSettings",
        {[&] {
             // The checks come first and throw, so a refused page leaves the settings unread and
             // unchanged.
             ValidatePages();
             PutPedalControls();
             PutOtherControls();
             // Set before the call and not after it, so that an exception from the call itself
             // also leads to the hot key being put back.
             hotKeyTried = true;
             // The call takes no key as an argument, so the new key and the enabled state have to
             // be in the settings by now, which PutOtherControls has seen to.
             const THotKeyAnswer taken = host_.ApplyGlobalHotKey();
             const std::string hotkey = TextOf(WaitingRoomGhEdit);
             if (taken == THotKeyAnswer::NotAKey)
                 throw ESettingsFieldRefused(WaitingRoomGhEdit,
                                             "Bad global keyboard Waiting-Room hotkey parameter: " + hotkey);
             if (taken == THotKeyAnswer::HeldElsewhere)
                 throw ESettingsFieldRefused(WaitingRoomGhEdit,
                                             "The global keyboard Waiting-Room hotkey is in use by another program: " +
                                                 hotkey);
         },
         [&](TSettingsTransaction& Transaction) { SaveFootPedalSettings(settings_, Transaction); },
         [&] {
             host_.UpdateWiaManager();
             // A description typed on the video page is otherwise stored when another
             // configuration is clicked; this catches the one still being edited at OK.
             StorePendingDescription();
         }});
    if (!stored) {
        // The settings must be restored first, because the hot key is then applied again from
        // them. The copy was taken when OK was pressed, so pedal values being tried stay in force,
        // and the dialog remains open with the user's entries.
        settings_ = before;
        if (hotKeyTried) host_.ApplyGlobalHotKey();
        return;
    }
    accept();
}

// Accept, Cancel, Escape and the window's close button all end here, so this is the one place that
// undoes the tried pedal settings.
void TConfigDevForm::done(int Result)
{
    if (Result != QDialog::Accepted) {
        // Restores the pedal settings from the copy taken when the dialog was opened, then starts
        // the pedal anew with them; restoring the settings alone would leave the pedal running
        // with the tried ones.
        savedPedal_.RestoreTo(settings_);
        TFootPedal& pedal = host_.Pedal();
        pedal.SetSettings(FootPedalSettingsOf(settings_));
        pedal.InitPedal();
    }
    QDialog::done(Result);
}

void TConfigDevForm::HelpBtnClick()
{
    const QWidget* page = OptionsNb->currentWidget();
    host_.ShowHelp(page != nullptr ? page->property("helpKeyword").toString().toStdString() : "DeviceSettings");
}

// Gives the video page a selected configuration when it is shown with none selected. An existing
// selection is kept.
void TConfigDevForm::OptionsNbChange()
{
    if (OptionsNb->currentWidget()->objectName() != "VideoPage") return;
    if (VideoCfgsLb->currentRow() < 0 && VideoCfgsLb->count() > 0) {
        VideoCfgsLb->setCurrentRow(0);
        // Selecting a row from code does not send itemClicked, so the panel is filled by calling
        // the handler.
        VideoCfgsLbClick();
    }
}

// ---- the pedal ----

void TConfigDevForm::RestartPedal()
{
    // The controls are read first, so the pedal starts with what the page shows and not with what
    // was last stored.
    PutPedalControls();
    TFootPedal& pedal = host_.Pedal();
    pedal.SetSettings(FootPedalSettingsOf(settings_));
    pedal.InitPedal();
    // The pressure-sensitive camera's trigger is read over the camera's own port, kept open
    // with the camera off.
    if (PedalTypeCb->currentIndex() == PedalVistaCamPressureType)
        if (IVistaCamPressureDevice* camera = host_.VistaCamDevice(); camera != nullptr && camera->Open())
            camera->SetCameraOn(false);
    // Shows whether the port is really open: when opening failed, the button springs back out.
    // Setting it from code sends no clicked signal, so this does not call
    // CommPortConnectedBtnClick again.
    CommPortConnectedBtn->setChecked(pedal.PortOpen());
}

void TConfigDevForm::PedalTypeCbSelect()
{
    // Chooses the port page and the configure button for the selected type. Type 10 counts as
    // serial, type 3 as joystick; type 0 is neither and leaves the port page shown before.
    const int32_t type = PedalTypeCb->currentIndex();
    const bool serial = type == 1 || (type >= 5 && type <= 13) || type == 16 || type == 18;
    const bool joystick = type == 2 || type == 3;
    if (serial) PortPageControl->setCurrentWidget(CommPortPage);
    if (joystick) PortPageControl->setCurrentWidget(JoystickPortPage);
    // The pressure type can be configured only while the host has its camera device; the other two
    // need just the settings.
    PedalCfgBtn->setEnabled(type == PedalSironaType || type == PedalErgoComType ||
                            (type == PedalVistaCamPressureType && host_.VistaCamDevice() != nullptr));
    // While the dialog is being created the controls may not be complete yet, and the constructor
    // starts the pedal itself.
    if (!creating_) RestartPedal();
}

void TConfigDevForm::PedalCfgBtnClick()
{
    // Handles the same three types for which PedalTypeCbSelect enables the button.
    switch (PedalTypeCb->currentIndex()) {
        case PedalSironaType: {
            TSironaFpCommCfgForm form(this, settings_);
            form.Execute();
            break;
        }
        case PedalErgoComType: {
            TKavoErgoComCfgDlg form(this, settings_);
            form.Execute();
            break;
        }
        case PedalVistaCamPressureType:
            // The device is asked for again rather than remembered, since the host may answer
            // null.
            if (IVistaCamPressureDevice* device = host_.VistaCamDevice()) {
                TVistaCamPressureForm form(this, *device, [this] { host_.ShowHelp("DeviceFootpedal"); });
                form.exec();
            }
            break;
        default:
            break;
    }
}

// The open port still runs with the former parameters, so the first edit closes it. The new text
// takes effect when the user presses the connect button, which goes through RestartPedal.
void TConfigDevForm::PedalCommParmsEditChange()
{
    if (creating_) return;
    host_.Pedal().ClosePedal();
    CommPortConnectedBtn->setChecked(false);
}

void TConfigDevForm::CommPortConnectedBtnClick()
{
    // A checkable button has already changed its state when clicked arrives, so checked means that
    // the user wants the port opened.
    if (CommPortConnectedBtn->isChecked())
        RestartPedal();
    else
        host_.Pedal().ClosePedal();
}

void TConfigDevForm::JoyTestTimerTimer()
{
    TFootPedal& pedal = host_.Pedal();
    const uint32_t buttons = pedal.ReadJoystickButtons();
    // Bit 0 belongs to Port 1: a button state of 5, binary 101, lights Port 1 and Port 3.
    for (size_t bit = 0; bit < JoyTestLeds.size(); ++bit)
        JoyTestLeds[bit]->SetLedState(((buttons >> bit) & 1u) != 0 ? TKrLed::TState::stOn : TKrLed::TState::stOff);
    const TModemLines lines = pedal.ModemLines();
    // In the order of the captions given to the lights: CTS, DSR, RLSD, RI.
    const bool states[] = {lines.Cts, lines.Dsr, lines.Rlsd, lines.Ring};
    for (size_t i = 0; i < CommTestLeds.size(); ++i)
        CommTestLeds[i]->SetLedState(states[i] ? TKrLed::TState::stOn : TKrLed::TState::stOff);
}

// Adds one line to the list for each known bit that is set, so an event carrying both pbFreeze and
// pbSave gives two lines. Other bits are ignored.
void TConfigDevForm::OnPedalEvent(uint32_t Bits)
{
    for (auto [bit, text] : {std::pair{pbFreeze, "Live/Freeze"}, std::pair{pbSave, "Save"},
                             std::pair{pbCamera, "Camera Opened/Closed"}}) {
        if ((Bits & bit) == 0) continue;
        PedalEventLb->addItem(QString::fromLatin1(text));
        // Making the newest line the current one keeps it in view as the list grows.
        PedalEventLb->setCurrentRow(PedalEventLb->count() - 1);
    }
}

// ---- printing, waiting room, auto-import ----

void TConfigDevForm::LoadLogo()
{
    // Cleared first, so that an empty name, a missing file or a picture that cannot be read leaves
    // an empty preview and not the former logo.
    PrintLogoImg->clear();
    const std::string file = TextOf(PrintLogoFileEdit);
    QPixmap logo;
    if (file.empty() || !fs::is_regular_file(file) || !logo.load(QString::fromStdString(file))) return;
    // Keeps the proportions: in the 160 by 120 label, a logo of 400 by 100 becomes 160 by 40.
    PrintLogoImg->setPixmap(logo.scaled(PrintLogoImg->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

void TConfigDevForm::PrintSelectLogoBtnClick()
{
    const QString folder = QFileInfo(PrintLogoFileEdit->text()).absolutePath();
    QFileDialog dialog(this, LangText(801), PrintLogoFileEdit->text().isEmpty() ? QString() : folder,
                       LangText(800) + " (*.bmp)");
    dialog.setObjectName("PrintSelectLogoDlg");
    dialog.setDefaultSuffix("bmp");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // Linux file names are case-sensitive: the name is kept as chosen.
    PrintLogoFileEdit->setText(dialog.selectedFiles().front());
    LoadLogo();
}

void TConfigDevForm::WaitingRoomEnableGhCkClick()
{
    const bool on = WaitingRoomEnableGhCk->isChecked();
    // The list's type is spelled out because the three controls have different classes, from which
    // the compiler could not deduce a common one.
    for (QWidget* control : std::initializer_list<QWidget*>{WaitingRoomGhLabel, WaitingRoomGhEdit, WaitingRoomSetGhBtn})
        control->setEnabled(on);
}

void TConfigDevForm::WaitingRoomSetGhBtnClick()
{
    TSetHotkeyForm form(this, [this] { host_.ShowHelp("DeviceWaitingroom"); });
    // The form's text carries the key in both directions: it starts with the present one and is
    // read back only when the form is accepted.
    form.HotkeyText = TextOf(WaitingRoomGhEdit);
    if (form.exec() == QDialog::Accepted) WaitingRoomGhEdit->setText(QString::fromStdString(form.HotkeyText));
}

void TConfigDevForm::WaitingRoomSelectBtnClick()
{
    QFileDialog dialog(this, LangText(998), QFileInfo(WaitingRoomImgFnEdit->text()).absolutePath(),
                       LangText(997) + " (*.jpg)");
    dialog.setObjectName("WaitingRoomSelectDlg");
    dialog.setDefaultSuffix("jpg");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!WaitingRoomImgFnEdit->text().isEmpty()) dialog.selectFile(WaitingRoomImgFnEdit->text());
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        WaitingRoomImgFnEdit->setText(dialog.selectedFiles().front());
}

// Name and ID are replaced together, and only when the host reports a choice; otherwise both keep
// their former values.
void TConfigDevForm::SelectWiaBtnClick()
{
    std::string name, id;
    if (!host_.SelectWiaDevice(this, name, id)) return;
    AutoOpenCameraNameEdit->setText(QString::fromStdString(name));
    wiaDeviceId_ = id;
}

// ---- video driver configurations ----

// ---- scanner page ----

void TConfigDevForm::ShowScannerDefs(int32_t Row)
{
    // Reads the whole list anew from the host, since an added, changed or deleted definition may
    // alter any caption.
    ScannerDefsLb->clear();
    for (const std::string& caption : host_.ScannerDefCaptions()) ScannerDefsLb->addItem(QString::fromStdString(caption));
    // Limits the row to the last one: after deleting row 2 of three, two rows remain and row 1 is
    // selected. With an empty list the result is -1, which selects nothing.
    ScannerDefsLb->setCurrentRow(std::min(Row, ScannerDefsLb->count() - 1));
}

// A negative row from the host means there is nothing new to show, so the list and its selection
// stay as they are. ScannerDefEditBtnClick treats its answer the same way.
void TConfigDevForm::ScannerDefAddBtnClick()
{
    ShowingErrors([this] {
        const int32_t row = host_.AddScannerDef(this);
        if (row >= 0) ShowScannerDefs(row);
    });
}

void TConfigDevForm::ScannerDefEditBtnClick()
{
    const int32_t selected = ScannerDefsLb->currentRow();
    if (selected < 0) return;
    ShowingErrors([this, selected] {
        const int32_t row = host_.EditScannerDef(this, selected);
        if (row >= 0) ShowScannerDefs(row);
    });
}

void TConfigDevForm::ScannerDefDelBtnClick()
{
    const int32_t selected = ScannerDefsLb->currentRow();
    if (selected < 0) return;
    ShowingErrors([this, selected] { host_.DeleteScannerDef(selected); });
    // Outside ShowingErrors on purpose of order: the list is read again after a failed deletion
    // too, and so shows what the host really holds.
    ShowScannerDefs(selected);
}

void TConfigDevForm::SetDefaultSrcBtnClick()
{
    ShowingErrors([this] { host_.SelectDefaultScanner(this); });
}

// Gives the configuration behind a list row, or null for a row outside the list, including the -1
// of an empty selection. The pointer is borrowed and is no longer valid once the entry is erased.
TDriverSettings* TConfigDevForm::VideoConfiguration(int32_t Row) const
{
    return Row >= 0 && Row < static_cast<int32_t>(videoConfigurations_.size()) ? videoConfigurations_[size_t(Row)].get()
                                                                               : nullptr;
}

// Stores the description typed for the shown configuration. It goes by shownVideo_ and not by the
// list's current row, because after a click the current row is already the new one while the text
// still belongs to the old one.
void TConfigDevForm::StorePendingDescription()
{
    TDriverSettings* configuration = VideoConfiguration(shownVideo_);
    if (!descriptionPending_ || configuration == nullptr) return;
    descriptionPending_ = false;
    const std::string description = TextOf(VideoDescriptionEdit);
    configuration->SetSettingsDescription(description);
    // An emptied description shows the driver's own description in the list, as when the list was
    // first filled.
    VideoCfgsLb->item(shownVideo_)->setText(
        QString::fromStdString(description.empty() ? configuration->GetDriverDescription() : description));
    ShowingErrors([&] { host_.UpdateVideoConfiguration(*configuration); });
}

void TConfigDevForm::ShowVideoConfiguration(int32_t Index)
{
    // Off by default, so the button stays disabled when there is no configuration or reading it
    // fails; it is enabled further down if the host can configure this one.
    VideoCfgEditBtn->setEnabled(false);
    TDriverSettings* configuration = VideoConfiguration(Index);
    if (configuration == nullptr) {
        VideoCfgPanel->hide();
        return;
    }
    try {
        VideoDriverText->setText(QString::fromStdString(configuration->GetDriverDescription()));
        const std::string package = configuration->GetDriverPackageFn();
        VideoPackageText->setText(QString::fromStdString(package));
        const std::string path = host_.PackagePath(package);
        std::string error;
        const std::optional<TPluginNote> note = ReadPluginNote(path, error);
        // A package whose note cannot be read is still shown, with this text in place of the
        // version.
        VideoPackageVersionText->setText(QString::fromStdString(note ? note->Version : std::string("no versioninfo")));
        const QFileInfo file(QString::fromStdString(path));
        // The offset turns the UTC seconds into local clock time before the date is formatted. A
        // file changed at 23:30 UTC with an offset of 3600 seconds counts as 00:30 of the next day
        // and shows that day's date. A missing file gives an empty text.
        VideoPackageDateText->setText(
            file.exists() ? QString::fromStdString(FormatDateTime(
                                ProgramFormatSettings().ShortDateFormat,
                                UnixToDateTime(file.lastModified().toSecsSinceEpoch() + file.lastModified().offsetFromUtc())))
                          : QString());
        VideoDescriptionEdit->setText(QString::fromStdString(configuration->GetSettingsDescription()));
        const QImage picture = host_.VideoButtonImage(configuration->GetSettingsID());
        // The picture is fitted into 44 by 44, leaving a small margin in the 48 by 48 label.
        // Without a picture an empty pixmap removes the one shown before.
        VideoButton->setPixmap(picture.isNull() ? QPixmap()
                                                : QPixmap::fromImage(picture.scaled(VideoButton->size() - QSize(4, 4),
                                                                                    Qt::KeepAspectRatio)));
        VideoCfgEditBtn->setEnabled(host_.CanConfigureVideo(*configuration));
        // Set after everything has been read, so the index refers to a configuration whose
        // description is really in the edit field.
        shownVideo_ = Index;
        VideoCfgPanel->show();
    } catch (const std::exception& e) {
        VideoCfgPanel->hide();
        // With -1 no configuration counts as shown, so a later StorePendingDescription cannot
        // write the half-filled panel's text to one.
        shownVideo_ = -1;
        ShowWarningMsg(e.what());
    }
}

void TConfigDevForm::VideoCfgsLbClick()
{
    // Has to come first: ShowVideoConfiguration overwrites both the edit field and shownVideo_,
    // which the pending text needs.
    StorePendingDescription();
    ShowVideoConfiguration(VideoCfgsLb->currentRow());
}

void TConfigDevForm::VideoCfgAddBtnClick()
{
    TSelectVideoDrvForm select(this, host_);
    std::string package, driverId, description;
    // A cancelled choice ends here, before the description being edited is touched.
    if (!select.Execute(package, driverId, description)) return;
    StorePendingDescription();
    shownVideo_ = -1;
    std::unique_ptr<TDriverSettings> configuration = TDriverSettings::Create();
    configuration->SetDriverDescription(description);
    configuration->SetDriverPackageFn(package);
    configuration->SetDriverID(driverId);
    ShowingErrors([&] {
        // The host comes first: if it throws, the vector and the list are both unchanged and still
        // match row for row.
        host_.AddVideoConfiguration(*configuration);
        videoConfigurations_.push_back(std::move(configuration));
        VideoCfgsLb->addItem(QString::fromStdString(description));
        VideoCfgsLb->setCurrentRow(VideoCfgsLb->count() - 1);
        // Called directly because selecting the row from code sends no itemClicked signal.
        ShowVideoConfiguration(VideoCfgsLb->count() - 1);
    });
}

void TConfigDevForm::VideoCfgDelBtnClick()
{
    const int32_t row = VideoCfgsLb->currentRow();
    TDriverSettings* configuration = VideoConfiguration(row);
    // A description that was typed but not stored yet is dropped and not written.
    descriptionPending_ = false;
    if (configuration == nullptr) {
        VideoCfgPanel->hide();
        return;
    }
    try {
        // Must come before the erase, which destroys the configuration. If the host throws, the
        // entry stays in the vector and in the list.
        host_.DeleteVideoConfiguration(*configuration);
        videoConfigurations_.erase(videoConfigurations_.begin() + row);
        // Taking an item out of the list hands it to the caller, so it has to be deleted here.
        delete VideoCfgsLb->takeItem(row);
        // Stays on the same row number, or goes to the last row. With row 1 of three shown and
        // deleted, row 1 now holds the former row 2; with row 2 deleted, two rows remain and row 1
        // is next. Deleting the only one gives -1, for which the panel is hidden.
        const int32_t next = shownVideo_ >= 0 && shownVideo_ < VideoCfgsLb->count() ? shownVideo_ : VideoCfgsLb->count() - 1;
        VideoCfgsLb->setCurrentRow(next);
        // The old index may now mean another configuration or none; ShowVideoConfiguration sets it
        // again when it succeeds.
        shownVideo_ = -1;
        ShowVideoConfiguration(next);
    } catch (const std::exception& e) {
        VideoCfgPanel->hide();
        shownVideo_ = -1;
        ShowWarningMsg(e.what());
    }
}

void TConfigDevForm::VideoCfgEditBtnClick()
{
    TDriverSettings* configuration = VideoConfiguration(VideoCfgsLb->currentRow());
    if (configuration == nullptr) return;
    ShowingErrors([&] {
        if (!host_.ConfigureVideo(this, *configuration)) return;
        // Marks the description as changed even if it was not typed in, because
        // StorePendingDescription passes the configuration to the host for storing only when this
        // flag is set.
        descriptionPending_ = true;
        StorePendingDescription();
    });
}

// ---- choosing a video driver ----

TSelectVideoDrvForm::TSelectVideoDrvForm(QWidget* Owner, IConfigDevHost& Host) : QDialog(Owner), host_(Host)
{
    setObjectName("SelectVideoDrvForm");
    setWindowTitle(QStringLiteral("Select Video Driver"));
    auto* layout = new QVBoxLayout(this);
    VideoDriversLb = new QListWidget(this);
    VideoDriversLb->setObjectName("VideoDriversLb");
    // Sorting puts the rows in an order of their own, so a row number is not an index into the
    // driver list; Execute stores the index on the item for that reason.
    VideoDriversLb->setSortingEnabled(true);
    layout->addWidget(VideoDriversLb);
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // A double click confirms the choice like OK and passes through done as well.
    connect(VideoDriversLb, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
}

// Fills the list anew, runs the dialog and returns true with the three texts of the chosen driver.
// When it returns false the caller's strings are left as they were.
bool TSelectVideoDrvForm::Execute(std::string& PackageFn, std::string& DriverId, std::string& Description)
{
    VideoDriversLb->clear();
    drivers_ = host_.InstalledVideoDrivers();
    for (size_t i = 0; i < drivers_.size(); ++i) {
        auto* item = new QListWidgetItem(QString::fromStdString(drivers_[i].Description));
        // Remembers the item's place in drivers_. If the drivers are "B" and "A", the sorted list
        // shows "A" in row 0, and its stored index 1 leads back to the right element.
        item->setData(Qt::UserRole, static_cast<int>(i));
        VideoDriversLb->addItem(item);
    }
    if (exec() != QDialog::Accepted || VideoDriversLb->currentItem() == nullptr) return false;
    const TVideoDriverChoice& chosen = drivers_[size_t(VideoDriversLb->currentItem()->data(Qt::UserRole).toInt())];
    PackageFn = chosen.PackageFn;
    DriverId = chosen.DriverId;
    Description = chosen.Description;
    return true;
}

void TSelectVideoDrvForm::done(int Result)
{
    // OK without a selected driver shows the message and returns without closing, so the user can
    // still choose. Cancel and Escape are let through without a selection.
    if (Result == QDialog::Accepted && VideoDriversLb->currentItem() == nullptr) {
        MessageDlg("Please select a video driver", TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    QDialog::done(Result);
}

}  // namespace orbenta
