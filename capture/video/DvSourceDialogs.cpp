/*
 * Lists the V4L2 capture devices and lets the user pick one in a dialog whose controls load from
 * and save to the program ini. The base constructor builds and fills the common controls. A
 * variant's constructor then adds its own to Extra, and those are filled by Preset on the first
 * show, when virtual calls reach the variant. OK or a double click on a device runs WriteChoice,
 * and the dialog closes if it returns true; the overrides call the base version first and stop if
 * it refuses. The DV resolution dialog stands apart and takes no ini.
 */
#include "capture/video/DvSourceDialogs.h"

#include "capture/cameras/VistaCamIxDriver.h"

#include <linux/videodev2.h>

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// TDvVideo reads TvFormat from the same section, so a key renamed here has to be renamed in
// ReadDvVideoSettings too.
constexpr const char* SourceDialogSection = "Video";

QString SourceDialogText(const std::string& Text) { return QString::fromStdString(Text); }

// A group of radio buttons Items in a box Caption; the button ids are the positions.
QButtonGroup* RadioGroup(QWidget* Owner, QGroupBox*& Box, const QString& Caption, const QStringList& Items)
{
    // Both the box and the group belong to Owner, which deletes them. No button starts checked, so
    // checkedId() is -1 until Check or the user sets one.
    Box = new QGroupBox(Caption, Owner);
    auto* group = new QButtonGroup(Owner);
    auto* layout = new QVBoxLayout(Box);
    for (int i = 0; i < Items.size(); ++i) {
        auto* radio = new QRadioButton(Items[i], Box);
        group->addButton(radio, i);
        layout->addWidget(radio);
    }
    return group;
}

void Check(QButtonGroup* Group, int Id)
{
    // An id without a button does nothing: a stored renderer type of 7 leaves the group unchecked,
    // and WriteChoice then saves 0 unless the user picks a button.
    if (QAbstractButton* button = Group->button(Id)) button->setChecked(true);
}

// Separate key pairs let the two camera forms remember different joysticks in one ini section.
constexpr DAzDvSrcSelJoystickForm::TKeys DiagnoCamKeys{"DiagnoCam_JoystickDevName", "DiagnoCam_JoystickOEMName"};
constexpr DAzDvSrcSelJoystickForm::TKeys IrisKeys{"Iris_JoystickDevName", "Iris_JoystickOEMName"};

}  // namespace

// Opens the devices one by one to learn the card names. A device that opens but refuses the
// capability query still gets an entry, with an empty Version.
std::vector<TVideoDeviceEntry> VideoDeviceEntries(const TV4l2Opener& Opener, const std::string& Folder)
{
    std::vector<TVideoDeviceEntry> entries;
    for (const std::string& path : VideoCaptureDevices(Opener, Folder)) {
        int error = 0;
        const TVideoCaptureDevice device = OpenVideoCaptureDevice(path, Opener, error);
        if (!device.Device) continue;
        v4l2_capability caps{};
        std::string version;
        // The version number holds the major part above two single bytes for minor and patch:
        // 0x00060102 gives 6.1.2.
        if (V4l2Xioctl(*device.Device, VIDIOC_QUERYCAP, &caps) == 0)
            version = Format("%s %u.%u.%u", reinterpret_cast<const char*>(caps.driver), caps.version >> 16,
                             (caps.version >> 8) & 0xFF, caps.version & 0xFF);
        entries.push_back({device.Card, path, version});
    }
    return entries;
}

const std::vector<TTvFormatEntry>& OfferedTvFormats()
{
    // The values are flags with gaps between them, so the combo box carries the value as item data
    // and the row number is not stored. "None" has to stay first: row 0 is the fallback when
    // loading and is saved as 0.
    static const std::vector<TTvFormatEntry> formats = {
        {"None", 0},           {"NTSC_M", 1},          {"NTSC_M_J", 2},        {"NTSC_433", 4},
        {"PAL_B", 16},         {"PAL_H", 128},         {"PAL_M", 512},         {"PAL_N", 1024},
        {"PAL_60", 2048},      {"SECAM_B", 4096},      {"SECAM_D", 8192},      {"SECAM_G", 16384},
        {"SECAM_H", 32768},    {"SECAM_K1", 131072},   {"SECAM_L", 262144},    {"SECAM_L1", 524288},
        {"PAL_N_COMBO", 1048576},
    };
    return formats;
}

// Ini is kept by reference and must outlive the dialog; the device list is moved in and owned.
DAzDvSrcSelForm::DAzDvSrcSelForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices)
    : QDialog(Owner), ini_(Ini), devices_(std::move(Devices))
{
    setObjectName("DAzDvSrcSelForm");
    setWindowTitle(LangText(1171));
    DvDevLb = new QListWidget(this);
    DvDevLb->setObjectName("DvDevLb");
    QGroupBox* sourceBox = nullptr;
    // The button ids are the stored VideoSourceMode. TDvVideo routes 1 to composite, 2 to S-Video
    // and 3 to the tuner, so this order must stay.
    SourceModeGrp = RadioGroup(this, sourceBox, LangText(656), {"None", "Composite", "S-Video", "Tuner"});
    TvFormatCombo = new QComboBox(this);
    TvFormatCombo->setObjectName("TvFormatCombo");
    for (const TTvFormatEntry& format : OfferedTvFormats()) TvFormatCombo->addItem(format.Name, format.Value);
    QGroupBox* rendererBox = nullptr;
    VideoRendererGroup =
        RadioGroup(this, rendererBox, LangText(1784), {"Default", "Old Video Renderer", "VMR7", "VMR9"});
    MaxWaitEdit = new QLineEdit("0", this);
    MaxWaitEdit->setObjectName("MaxWaitEdit");

    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-contents", LangText(29), "HelpBtn", this);
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(DvDevLb, &QListWidget::itemDoubleClicked, this, [this] { OKBtnClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        // Help is a public member set after construction, so it is tested at the click; an unset
        // one does nothing.
        if (Help) Help();
    });

    auto* fields = new QFormLayout;
    fields->addRow(LangText(1783, ":"), TvFormatCombo);
    auto* wait = new QHBoxLayout;
    wait->addWidget(MaxWaitEdit);
    wait->addWidget(new QLabel("s", this));
    fields->addRow(LangText(1247, ":"), wait);
    // It must exist before this constructor ends, because the variants' constructors add to it
    // next. In the plain dialog it stays empty.
    Extra = new QVBoxLayout;
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LangText(1175, ":"), this));
    layout->addWidget(DvDevLb);
    layout->addWidget(new QLabel(LangText(1176), this));
    layout->addWidget(sourceBox);
    layout->addLayout(fields);
    layout->addWidget(rendererBox);
    layout->addLayout(Extra);
    layout->addLayout(buttons);

    // The path travels with the item as user data, so two cards with the same name still save
    // different device names.
    for (const TVideoDeviceEntry& device : devices_) {
        auto* item = new QListWidgetItem(SourceDialogText(device.Name), DvDevLb);
        item->setData(Qt::UserRole, SourceDialogText(device.Path));
    }
    const int32_t mode = ini_.ReadInteger(SourceDialogSection, "VideoSourceMode", 0);
    // A stored mode outside 1 to 3 shows as None.
    Check(SourceModeGrp, mode >= 1 && mode <= 3 ? mode : 0);
    // The ini holds the standard's value, not its row: 512 selects row 6, PAL_M, while an unlisted
    // 8 is not found and falls back to row 0.
    const int formatIndex = TvFormatCombo->findData(ini_.ReadInteger(SourceDialogSection, "TvFormat", 0));
    TvFormatCombo->setCurrentIndex(formatIndex >= 0 ? formatIndex : 0);
    Check(VideoRendererGroup, ini_.ReadInteger(SourceDialogSection, "VideoRendererType", 0));
    MaxWaitEdit->setText(QString::number(ini_.ReadInteger(SourceDialogSection, "MaxWaitForVideoSource", 0)));
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

DAzDvSrcSelForm::~DAzDvSrcSelForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// The flag makes this happen once: a dialog shown again neither reads the variant's settings anew
// nor repeats the message about an empty device list. Called from the base constructor, Preset
// would run the empty base version instead.
void DAzDvSrcSelForm::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    if (shown_) return;
    shown_ = true;
    Preset();
    if (devices_.empty()) ShowErrorMsg(GetLangStr(1177));
}

// Refuses when no device is selected or the wait time is not a whole number. With an empty device
// list it returns false every time, so OK cannot close the dialog.
bool DAzDvSrcSelForm::WriteChoice()
{
    QListWidgetItem* device = DvDevLb->currentItem();
    // A list can have a current item that is not selected, so both are tested.
    if (device == nullptr || !device->isSelected()) return false;
    ini_.WriteString(SourceDialogSection, "DVDeviceName", device->data(Qt::UserRole).toString().toStdString());
    ini_.WriteString(SourceDialogSection, "DVDeviceDescription", device->text().toStdString());
    const int mode = SourceModeGrp->checkedId();
    ini_.WriteInteger(SourceDialogSection, "VideoSourceMode", mode >= 1 && mode <= 3 ? mode : 0);
    // Row 0 and row -1, when nothing is current, are both saved as 0.
    ini_.WriteInteger(SourceDialogSection, "TvFormat", TvFormatCombo->currentIndex() > 0 ? TvFormatCombo->currentData().toInt() : 0);
    // With no button checked the id is -1, which max turns into 0, the default renderer.
    ini_.WriteInteger(SourceDialogSection, "VideoRendererType", std::max(VideoRendererGroup->checkedId(), 0));
    ini_.UpdateFile();
    try {
        // StrToInt throws on text that is no number. The values above are already in the file by
        // then, and MaxWaitForVideoSource keeps its former value.
        ini_.WriteInteger(SourceDialogSection, "MaxWaitForVideoSource", StrToInt(MaxWaitEdit->text().toStdString()));
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
    ini_.UpdateFile();
    return true;
}

void DAzDvSrcSelForm::OKBtnClick()
{
    if (WriteChoice()) accept();
}

void TJoystickCombo::showPopup()
{
    // The owner fills the list here, before the popup opens; the other way round the popup would
    // open on the old rows.
    if (OnDropDown) OnDropDown();
    QComboBox::showPopup();
}

void TJoystickCombo::hidePopup()
{
    QComboBox::hidePopup();
    if (OnCloseUp) OnCloseUp();
}

DAzDvSrcSelJoystickForm::DAzDvSrcSelJoystickForm(QWidget* Owner, TCustomIniFile& Ini,
                                                 std::vector<TVideoDeviceEntry> Devices, TKeys Keys, int32_t PedalMode,
                                                 std::function<TJoystickList()> Joysticks)
    : DAzDvSrcSelForm(Owner, Ini, std::move(Devices)), keys_(Keys), joysticks_(std::move(Joysticks))
{
    JoystickDevicesCombo = new TJoystickCombo(this);
    JoystickDevicesCombo->setObjectName("JoystickDevicesCombo");
    JoystickDevicesCombo->setEditable(true);
    // Without this, Enter in the edit field would add the typed text as a row that carries no
    // joystick id.
    JoystickDevicesCombo->setInsertPolicy(QComboBox::NoInsert);
    JoystickDeviceLabel = new QLabel(LangText(1150, ":"), this);
    auto* row = new QHBoxLayout;
    row->addWidget(JoystickDeviceLabel);
    row->addWidget(JoystickDevicesCombo, 1);
    Extra->addLayout(row);
    // One joystick is not used twice: a pedal on a joystick leaves none for the camera.
    const bool shown = !PedalUsesJoystick(PedalMode);
    // Hidden controls are still filled by Preset and written back by WriteChoice, so a stored name
    // and key survive while the pedal holds the joystick.
    JoystickDevicesCombo->setVisible(shown);
    JoystickDeviceLabel->setVisible(shown);
    JoystickDevicesCombo->OnDropDown = [this] { DropDown(); };
    JoystickDevicesCombo->OnCloseUp = [this] { CloseUp(); };
    // The activated signal comes from a user's choice and not from setCurrentIndex, so refilling
    // the list does not run Select.
    connect(JoystickDevicesCombo, &QComboBox::activated, this, [this](int Index) { Select(Index); });
}

void DAzDvSrcSelJoystickForm::Preset()
{
    // The name goes in as free text, because the list is still empty and the stored joystick need
    // not be connected.
    JoystickDevicesCombo->setEditText(SourceDialogText(ini_.ReadString(SourceDialogSection, keys_.DevName, DefaultJoystickName)));
    key_ = ini_.ReadString(SourceDialogSection, keys_.OemName, "");
}

// Saves the text and key before anything else, since clear() also wipes the edit field and CloseUp
// needs both.
void DAzDvSrcSelJoystickForm::DropDown()
{
    droppedText_ = JoystickDevicesCombo->currentText();
    droppedKey_ = key_;
    // Keeps the combo box from signalling index and text changes while its rows are replaced.
    const QSignalBlocker block(JoystickDevicesCombo);
    JoystickDevicesCombo->clear();
    const TJoystickList joysticks = joysticks_ ? joysticks_() : TJoystickList{};
    // Empty slots are skipped, so a row number is not a joystick id. With slots 0 and 2 filled,
    // rows 0 and 1 carry the ids 0 and 2.
    for (size_t id = 0; id < joysticks.size(); ++id)
        if (joysticks[id]) JoystickDevicesCombo->addItem(SourceDialogText(joysticks[id]->Name), static_cast<int>(id));
    // Adding to an empty combo box makes row 0 current, which would look like a choice. The text
    // is set after this, as the index change empties the field.
    JoystickDevicesCombo->setCurrentIndex(-1);
    JoystickDevicesCombo->setEditText(droppedText_);
}

// Puts back what DropDown saved, so closing the popup without a choice leaves name and key as they
// were.
void DAzDvSrcSelJoystickForm::CloseUp()
{
    // A choice, if one is made, follows as the activation.
    JoystickDevicesCombo->setEditText(droppedText_);
    key_ = droppedKey_;
}

// Clears the key before looking up the new one, so that the key of the former joystick cannot stay
// beside a new name.
void DAzDvSrcSelJoystickForm::Select(int Index)
{
    key_.clear();
    if (Index < 0) return;
    const size_t id = static_cast<size_t>(JoystickDevicesCombo->itemData(Index).toInt());
    // The joystick may have gone since the list was filled: then the name alone is kept.
    const TJoystickList joysticks = joysticks_ ? joysticks_() : TJoystickList{};
    if (id < joysticks.size() && joysticks[id]) key_ = JoystickKey(joysticks[id]->VendorId, joysticks[id]->ProductId);
    // CloseUp has put the former name back, so the chosen one is set here.
    JoystickDevicesCombo->setEditText(JoystickDevicesCombo->itemText(Index));
}

// The base goes first, so a refused choice leaves the stored joystick name and key untouched. The
// name is saved as it stands in the edit field, whether picked or typed.
bool DAzDvSrcSelJoystickForm::WriteChoice()
{
    if (!DAzDvSrcSelForm::WriteChoice()) return false;
    ini_.WriteString(SourceDialogSection, keys_.DevName, JoystickDevicesCombo->currentText().toStdString());
    ini_.WriteString(SourceDialogSection, keys_.OemName, key_);
    ini_.UpdateFile();
    return true;
}

DAzDvSrcSelDiagnoCamForm::DAzDvSrcSelDiagnoCamForm(QWidget* Owner, TCustomIniFile& Ini,
                                                   std::vector<TVideoDeviceEntry> Devices, int32_t PedalMode,
                                                   std::function<TJoystickList()> Joysticks)
    : DAzDvSrcSelJoystickForm(Owner, Ini, std::move(Devices), DiagnoCamKeys, PedalMode, std::move(Joysticks))
{
}

DAzDvSrcSelIrisForm::DAzDvSrcSelIrisForm(QWidget* Owner, TCustomIniFile& Ini, std::vector<TVideoDeviceEntry> Devices,
                                         int32_t PedalMode, std::function<TJoystickList()> Joysticks)
    : DAzDvSrcSelJoystickForm(Owner, Ini, std::move(Devices), IrisKeys, PedalMode, std::move(Joysticks))
{
}

bool PedalUsesJoystick(int32_t PedalMode) { return PedalMode == 2 || PedalMode == 3; }

// The pointers lead to constants of this file, so they stay valid for the whole run and are not to
// be freed. Callers must expect null for other kinds.
const DAzDvSrcSelJoystickForm::TKeys* JoystickKeysOfKind(uint8_t Kind)
{
    if (Kind == 9) return &DiagnoCamKeys;
    if (Kind == 10) return &IrisKeys;
    return nullptr;
}

DAzDvSrcSelVistaCamIxForm::DAzDvSrcSelVistaCamIxForm(QWidget* Owner, TCustomIniFile& Ini,
                                                     std::vector<TVideoDeviceEntry> Devices)
    : DAzDvSrcSelForm(Owner, Ini, std::move(Devices))
{
    auto* box = new QGroupBox("Camera interface", this);
    ImagingServerPortEdit = new QLineEdit(box);
    ImagingServerPortEdit->setObjectName("ImagingServerPortEdit");
    SocketServerPortEdit = new QLineEdit(box);
    SocketServerPortEdit->setObjectName("SocketServerPortEdit");
    EventResourceNameEdit = new QLineEdit(box);
    EventResourceNameEdit->setObjectName("EventResourceNameEdit");
    auto* fields = new QFormLayout(box);
    fields->addRow("Vozeduz server port:", ImagingServerPortEdit);
    fields->addRow("Socket server port:", SocketServerPortEdit);
    fields->addRow("Event resourcename:", EventResourceNameEdit);
    Extra->addWidget(box);
}

// The defaults come from a fresh TVistaCamIxSettings, the same source WriteChoice uses, so both
// agree on what a missing value means.
void DAzDvSrcSelVistaCamIxForm::Preset()
{
    const TVistaCamIxSettings defaults;
    ImagingServerPortEdit->setText(
        QString::number(ini_.ReadInteger(SourceDialogSection, "VistaCamIx_ImagingServerPort", defaults.ImagingServerPort)));
    SocketServerPortEdit->setText(
        QString::number(ini_.ReadInteger(SourceDialogSection, "VistaCamIx_SocketServerPort", defaults.SocketServerPort)));
    EventResourceNameEdit->setText(SourceDialogText(ini_.ReadString(SourceDialogSection, "VistaCamIx_EventResourceName", defaults.EventResourceName)));
}

// A port that is no number is replaced by its default and does not hold the dialog open, unlike
// the wait time in the base. An empty resource name is saved as empty.
bool DAzDvSrcSelVistaCamIxForm::WriteChoice()
{
    if (!DAzDvSrcSelForm::WriteChoice()) return false;
    const TVistaCamIxSettings defaults;
    ini_.WriteInteger(SourceDialogSection, "VistaCamIx_ImagingServerPort",
                      StrToIntDef(ImagingServerPortEdit->text().toStdString(), defaults.ImagingServerPort));
    ini_.WriteInteger(SourceDialogSection, "VistaCamIx_SocketServerPort",
                      StrToIntDef(SocketServerPortEdit->text().toStdString(), defaults.SocketServerPort));
    ini_.WriteString(SourceDialogSection, "VistaCamIx_EventResourceName", EventResourceNameEdit->text().toStdString());
    ini_.UpdateFile();
    return true;
}

// No button is checked here and the choice is not stored, so dvresolutiongrp gives -1 as its
// checked id until a button is set.
DAzDvFmtSelForm::DAzDvFmtSelForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("DAzDvFmtSelForm");
    setWindowTitle(LangText(1165));
    dvresolutiongrp = RadioGroup(this, dvresolutionBox, LangText(345),
                                 {LangText(1166), LangText(1167), LangText(1168), LangText(1169)});
    dvresolutionBox->setObjectName("dvresolutiongrp");
    QDialogButtonBox* buttons = OkCancelButtons(*this);
    // The names must match those OkCancelButtons gives its buttons: findChild returns null for an
    // unknown name, and OKBtn is used right after.
    OKBtn = buttons->findChild<QPushButton*>("OKBtn");
    CancelBtn = buttons->findChild<QPushButton*>("CancelBtn");
    OKBtn->setDefault(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(dvresolutionBox);
    layout->addWidget(buttons);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

DAzDvFmtSelForm::~DAzDvFmtSelForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

}  // namespace orbenta
