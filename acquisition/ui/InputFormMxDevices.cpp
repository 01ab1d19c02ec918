// The device controls of the X-ray input form and its per-configuration options: built from the
// capabilities of the module's connections on every InformDevicesChanged, and their handlers.
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "acquisition/config/InformConfig.h"
#include "acquisition/config/filedlg/InformDevCfgDlg.h"
#include "acquisition/inform/InformOptions.h"
#include "acquisition/interfaces/XrayStitchingIntf.h"
#include "acquisition/manager/XRayModuleManager.h"
#include "acquisition/ui/InputFormMx.h"
#include "acquisition/ui/InputFormMxParts.h"
#include "acquisition/ui/XRayDevicePanels.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/util/LogCategories.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3ToothStatus.h"

namespace orbenta {

namespace {

using input_form_mx::Caption;

constexpr int SensorButtonCount = 4;
// Four sensor buttons take indexes 0 to 3 and the three instance buttons 4 to 6, so this must
// equal SensorButtonCount plus three. The same index goes to the manager in IsDeviceReady and
// ToggleDevice.
constexpr int DeviceButtonCount = 7;
constexpr int DeviceBoxWidth = 160;
// The images of TbInst1, TbInst2 and tbInst3 by design.
constexpr int32_t InstanceButtonImages[] = {13, 24, 25};
// AcquisitionMode values of the chart's entries that start a source of their own.
constexpr uint8_t AcquireScanner = 3, AcquireVideo = 8;

// The theme icon name of the form's device image ImageIndex (a connection's Setting2 names one):
// the design's images have pictures of their own, any other index the common device picture.
const char* DeviceImage(int32_t ImageIndex)
{
    switch (ImageIndex) {
    case 13: return "scanner";
    case 24: return "video-display";
    case 25: return "camera-web";
    default: return "camera-photo";
    }
}

// The first connection of Module (index order) that offers I; with Config, only one whose
// DeviceID stands in an enabled category entry of it.
template <class I>
IntfPtr<I> FirstConnectionOffering(IXRayModule& Module, const TInformConfig* Config)
{
    for (int i = 0; i < Module.GetDeviceInfoCount(); ++i) {
        const IntfPtr<IXRayDeviceInfo> connection = Module.GetDeviceInfo(i);
        if (!connection) continue;
        IntfPtr<I> offered = Supports<I>(connection.get());
        if (offered && (Config == nullptr || Config->HasEnabledDeviceID(connection->GetDeviceID()))) return offered;
    }
    return nullptr;
}

QAction* NewCheckButton(QToolBar& Toolbar, const char* Name, const QString& Hint, const char* Icon)
{
    auto* action = new QAction(QIcon::fromTheme(Icon), Hint, &Toolbar);
    action->setObjectName(Name);
    action->setToolTip(Hint);
    // A checkable action flips its own state before triggered fires, so handlers already see the
    // new state. setChecked from code does not fire triggered, which lets a rebuild set these
    // buttons without running their handlers or saving the configuration.
    action->setCheckable(true);
    // Hidden at first; the rebuild after a device change decides which buttons appear.
    action->setVisible(false);
    return action;
}

QAction* NewOption(QObject* Parent, const char* Name, int32_t TextId)
{
    auto* action = new QAction(Caption(TextId), Parent);
    action->setObjectName(Name);
    action->setCheckable(true);
    return action;
}

// A Windows colour value (red in the low byte); 0 means the standard colour.
QString CssColour(uint32_t Value)
{
    // Qt takes red, green, blue in that order, so the bytes are picked from the low end up:
    // 0x00336699 gives red 0x99, green 0x66, blue 0x33 and the text "#996633". Zero would come out
    // as black here, so callers test for it before calling.
    return QColor(Value & 0xFF, (Value >> 8) & 0xFF, (Value >> 16) & 0xFF).name();
}

// The timer of the brightness offset on the form's QTimer.
class TQtBrightnessTimer : public IBrightnessOffsetTimer {
public:
    explicit TQtBrightnessTimer(QTimer& Timer) : timer_(Timer) {}
    // Starting a running QTimer restarts its interval, so repeated calls push the timeout back.
    void Start() override { timer_.start(); }
    void Stop() override { timer_.stop(); }
    bool IsActive() const override { return timer_.isActive(); }

private:
    // Only a reference: the QTimer must outlive this object. It is a child of the form, which
    // deletes its children after its own members are gone.
    QTimer& timer_;
};

}  // namespace

// Creates the controls once and leaves choosing the visible ones to RebuildDeviceControls. The
// order of the calls is the order on the toolbar. The push order into deviceButtons_ matters as
// well: sensors first, then instances, because a button's position in that vector is its device
// index.
void TInputFormMx::BuildDeviceControls(QMenu& ImageMenu, QMenu& ViewMenu)
{
    QToolBar& toolbar = *mainToolbar_;
    selSensorSep_ = toolbar.addSeparator();
    selSensorSep_->setObjectName("SelSensorSep");
    selSensorSep_->setVisible(false);
    for (int i = 0; i < SensorButtonCount; ++i) {
        // Object names and captions count from 1, the captured position i from 0: SelSensor1Btn
        // selects intra-oral position 0.
        const std::string name = "SelSensor" + std::to_string(i + 1) + "Btn";
        QAction* button = NewCheckButton(toolbar, name.c_str(), QString::number(i + 1), "camera-photo");
        button->setText(QString::number(i + 1));
        connect(button, &QAction::triggered, this, [this, i] {
            // The manager decides which device is ready; the buttons follow it.
            RefreshPressedStates();
            // The click has already flipped the button, so the states are read back from the
            // manager before the selection, to undo that, and again after it, to show what the
            // manager accepted.
            manager_.SelectIntraOral(i);
            RefreshPressedStates();
        });
        deviceButtons_.push_back(button);
    }
    toolbar.addActions({deviceButtons_.begin(), deviceButtons_.end()});
    selPortSep_ = toolbar.addSeparator();
    selPortSep_->setObjectName("SelPortSep");
    selPortSep_->setVisible(false);
    for (int port = 0; port < 2; ++port) {
        QAction* button = NewCheckButton(toolbar, port == 0 ? "SelectPort1Btn" : "SelectPort2Btn", QString(),
                                         "drive-removable-media");
        button->setText(QString::number(port + 1));
        connect(button, &QAction::triggered, this, [this, port] {
            LogDevice(port == 0 ? "InputForm: Small sensor selected" : "InputForm: Large sensor selected", 1);
            // The two port buttons act as a pair. Setting both by hand also keeps the pressed one
            // down when it is clicked again, which would otherwise uncheck it.
            for (int other = 0; other < 2; ++other) portButtons_[size_t(other)]->setChecked(other == port);
            // The port is stored as 0 or 1 in the current configuration and saved before the
            // manager switches. Without a configuration the port is still selected, but not
            // remembered.
            if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
                config->SensorPortNumber = port;
                SaveConfiguration();
            }
            manager_.SelectPort(port);
        });
        portButtons_.push_back(button);
        toolbar.addAction(button);
    }
    xraySep3_ = toolbar.addSeparator();
    xraySep3_->setObjectName("XraySep3");
    xraySep3_->setVisible(false);
    const char* instanceNames[] = {"TbInst1", "TbInst2", "tbInst3"};
    for (int n = 0; n < 3; ++n) {
        QAction* button = NewCheckButton(toolbar, instanceNames[n], QString(), DeviceImage(InstanceButtonImages[n]));
        button->setText(QString::number(n + 1));
        connect(button, &QAction::triggered, this, [this, n] {
            const size_t index = size_t(SensorButtonCount + n);
            // A visible button without an instance does nothing.
            if (!deviceButtons_[index]->isVisible() || !buttonInstances_[index]) return;
            // Takes back the flip made by the click; the pressed look then depends on the
            // manager's ready state and not on the mouse.
            RefreshPressedStates();
            manager_.ToggleDevice(buttonInstances_[index].get(), int(index));
        });
        deviceButtons_.push_back(button);
        toolbar.addAction(button);
    }
    // Keeps one instance entry for each device button, all null for now. It has to follow the last
    // push_back into deviceButtons_, since both vectors are read with the same index.
    buttonInstances_.resize(deviceButtons_.size());
    stitchingBtn_ = NewCheckButton(toolbar, "tbStitchingEnabledBtn", Caption(230), "view-dual");
    connect(stitchingBtn_, &QAction::triggered, this, [this](bool Pressed) { StitchingBtnClick(Pressed); });
    toolbar.addAction(stitchingBtn_);
    reloadImageBtn_ = new QAction(QIcon::fromTheme("view-refresh"), Caption(1781), &toolbar);
    reloadImageBtn_->setObjectName("ReloadImageBtn");
    reloadImageBtn_->setVisible(false);
    connect(reloadImageBtn_, &QAction::triggered, this, [this] { ReloadImageBtnClick(); });
    toolbar.addAction(reloadImageBtn_);

    brOffsetSep_ = toolbar.addSeparator();
    brOffsetSep_->setObjectName("BrOffsetSep");
    brOffsetSep_->setVisible(false);
    showBrOffsetBtn_ = NewCheckButton(toolbar, "ShowBrOffsetBtn", Caption(11058), "preferences-desktop-display");
    connect(showBrOffsetBtn_, &QAction::triggered, this, [this](bool Checked) { ShowBrightnessPanel(Checked); });
    toolbar.addAction(showBrOffsetBtn_);

    cbDevices_ = new QComboBox(&toolbar);
    cbDevices_->setObjectName("cbDevices");
    cbDevices_->setFixedWidth(DeviceBoxWidth);
    deviceSelection_ = toolbar.addWidget(cbDevices_);
    deviceSelection_->setObjectName("pnDeviceSelection");
    // The activated signal comes from a user's choice only, so clearing and refilling the box in a
    // rebuild does not switch the module's category.
    connect(cbDevices_, &QComboBox::activated, this, [this](int Index) {
        if (Index < 0 || Module() == nullptr) return;
        // The box holds only descriptions, so the connection is found again by its text. The items
        // are filled from GetDescription, and the two must stay the same string.
        IXRayDeviceInfo* connection = manager_.FindConnectionByDescription(cbDevices_->itemText(Index).toStdString());
        if (connection == nullptr) return;
        const TXrayDeviceCategories categories = connection->GetSupportedCategories();
        // The lowest supported category wins: with the bits of categories 2 and 4 set, the module
        // goes to category 2. A connection that supports none changes nothing.
        for (int c = 0; c < XrayDeviceCategoryCount; ++c)
            if ((categories & CategoryBit(TXrayDeviceCategory(c))) != 0) {
                manager_.SetModuleCategory(TXrayDeviceCategory(c));
                return;
            }
    });

    // The options of the configuration in the image menu, before the foot pedal.
    autoAcquireItem_ = NewOption(this, "AutoAcquireItem", 629);
    activatedByLinkItem_ = NewOption(this, "ActivatedByLinkItem", 1981);
    ImageMenu.insertActions(footpedalEnabledItem_, {autoAcquireItem_});
    ImageMenu.addAction(activatedByLinkItem_);
    connect(autoAcquireItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->SetEnableAutoAcquire(Checked);
            SaveConfiguration();
        }
    });
    connect(activatedByLinkItem_, &QAction::triggered, this, [this] {
        // Only making another configuration the default unchecks this one.
        if (creating_) return;
        // The state read here is the one after the click, so unchecked means the item was checked
        // before. It is checked again and the user gets a message instead.
        if (!activatedByLinkItem_->isChecked()) {
            activatedByLinkItem_->setChecked(true);
            AppMessageDlg(GetLangStr(1976), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
            return;
        }
        // The check mark is removed while the question is open and returns only on Yes, so any
        // other answer leaves the item as it was before the click.
        activatedByLinkItem_->setChecked(false);
        if (AppMessageDlg(GetLangStr(1978), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) !=
            mrYes)
            return;
        activatedByLinkItem_->setChecked(true);
        // This stores the manager's index, while RebuildDeviceControls compares the
        // configuration's Number with the stored index plus one. A stored index of 2 therefore
        // marks the configuration with Number 3.
        manager_.WriteDefaultInformIndex(manager_.GetCurrentInformIndex());
    });

    viewLargeFilmButtonsItem_ = NewOption(this, "ViewLargeFilmButtonsItem", 718);
    viewImageSequencesItem_ = NewOption(this, "ViewImageSequencesItem", 926);
    viewBrOffsetItem_ = NewOption(this, "ViewBrOffsetItem", 11059);
    viewBrOffsetItem_->setVisible(false);
    ViewMenu.addActions({viewLargeFilmButtonsItem_, viewImageSequencesItem_, viewBrOffsetItem_});
    connect(viewLargeFilmButtonsItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->ViewLargeFilmButtons = Checked;
            SaveConfiguration();
        }
        // The chart is laid out first, then the sequence group is centred and the chart repainted.
        // This also runs without a configuration; only the saving is skipped then.
        toothStatusWnd_->LayoutTeeth();
        CenterSequenceGroup();
        toothStatusWnd_->update();
    });
    connect(viewImageSequencesItem_, &QAction::triggered, this, [this](bool Checked) {
        if (TInformConfig* config = manager_.GetCurrentInformConfig()) {
            config->ViewImageSequences = Checked;
            SaveConfiguration();
        }
        imgSeqGrp_->setVisible(Checked);
    });
    connect(viewBrOffsetItem_, &QAction::triggered, this, [this](bool Checked) { ShowBrightnessPanel(Checked); });

    // The brightness panel at the form's left edge: the track bar shows the negated offset.
    digoraBcPanel_ = new QWidget(this);
    digoraBcPanel_->setObjectName("DigoraBcPanel");
    digoraBcPanel_->hide();
    auto* panelLayout = new QVBoxLayout(digoraBcPanel_);
    panelLayout->setContentsMargins(2, 2, 2, 2);
    auto* plus = new QLabel("+99", digoraBcPanel_);
    digoraBrOffsetTb_ = new QSlider(Qt::Vertical, digoraBcPanel_);
    digoraBrOffsetTb_->setObjectName("DigoraBrOffsetTb");
    // The range is symmetric, so negating an offset never leaves it.
    digoraBrOffsetTb_->setRange(-99, 99);
    digoraBrOffsetTb_->setPageStep(10);
    digoraBrOffsetTb_->setTickInterval(33);
    digoraBrOffsetTb_->setTickPosition(QSlider::TicksBothSides);
    // A vertical slider normally has its maximum at the top. Inverted, -99 is at the top, which is
    // offset +99 once negated and so agrees with the "+99" label above. An offset of 40 puts the
    // slider at -40, in the upper half.
    digoraBrOffsetTb_->setInvertedAppearance(true);
    digoraBrOffsetTb_->setToolTip(Caption(11055));
    auto* minus = new QLabel("-99", digoraBcPanel_);
    brOffsetLabel_ = new QLabel("(0)", digoraBcPanel_);
    brOffsetLabel_->setObjectName("BrOffsetLabel");
    panelLayout->addWidget(plus, 0, Qt::AlignHCenter);
    panelLayout->addWidget(digoraBrOffsetTb_, 1, Qt::AlignHCenter);
    panelLayout->addWidget(minus, 0, Qt::AlignHCenter);
    panelLayout->addWidget(brOffsetLabel_, 0, Qt::AlignHCenter);

    auto* timer = new QTimer(this);
    timer->setObjectName("DigoraBrOfsTimer");
    timer->setInterval(500);
    // One timeout per start, 500 ms after the latest one. The slider's value is read when the
    // timer fires, not when it was started, so the final position counts.
    timer->setSingleShot(true);
    brOffsetTimer_ = std::make_unique<TQtBrightnessTimer>(*timer);
    // The sender works on the timer wrapper, so the wrapper is made first. Its two callbacks are
    // set before the signals are connected below, so that neither signal can reach a sender
    // without them.
    brOffset_ = std::make_unique<TBrightnessOffsetSender>(*brOffsetTimer_);
    brOffset_->Send = [this](const std::string& Message) { host_.SendToXrayHelper(Message); };
    brOffset_->Apply = [this] { ApplyBrightnessOffset(); };
    connect(timer, &QTimer::timeout, this, [this] { brOffset_->TimerElapsed(digoraBrOffsetTb_->value()); });
    connect(digoraBrOffsetTb_, &QSlider::valueChanged, this, [this](int Position) {
        // valueChanged also fires when code moves the slider, unlike the triggered signal of the
        // actions. Changes during the form's creation are therefore ignored here.
        if (creating_) return;
        brOffsetLabel_->setText(QString::fromStdString(brOffset_->PositionChanged(Position)));
    });
}

void TInputFormMx::SaveConfiguration()
{
    // Without a current configuration there is nothing to save and the call does nothing, so
    // handlers may call it freely.
    if (TInformConfig* config = manager_.GetCurrentInformConfig())
        config->SaveToIni(manager_.ConfigIni(), ConfigurationSection());
}

void TInputFormMx::ShowBrightnessPanel(bool Show)
{
    // The panel's visibility has to be set before ApplyBrightnessOffset, which takes it as an
    // input. The menu item and the toolbar button are two switches for the same panel and are kept
    // equal here, whichever was used.
    digoraBcPanel_->setVisible(Show);
    viewBrOffsetItem_->setChecked(Show);
    showBrOffsetBtn_->setChecked(Show);
    ApplyBrightnessOffset();
}

void TInputFormMx::ApplyBrightnessOffset()
{
    TInformConfig* config = manager_.GetCurrentInformConfig();
    // Both a module and a configuration are needed; otherwise the saved offset stays as it is and
    // the manager is not called.
    if (Module() == nullptr || config == nullptr) return;
    // The applied offset depends on three things: whether the panel is shown, the sender's offset
    // and the status of the current tooth, if there is one. isHidden is used because isVisible
    // would also be false while the form itself is not yet on screen.
    const TTooth* entry = CurrentToothEntry();
    const int32_t offset =
        AppliedBrightnessOffset(!digoraBcPanel_->isHidden(), brOffset_->Offset(), entry ? &entry->Status : nullptr);
    config->BrightnessOffset = offset;
    SaveConfiguration();
    manager_.SetBrightnessOffset(offset);
}

void TInputFormMx::RefreshPressedStates()
{
    if (Module() == nullptr) return;
    // The position in deviceButtons_ is the manager's device index, so all seven are asked, hidden
    // ones too. Without a module the buttons keep their state.
    for (size_t k = 0; k < deviceButtons_.size(); ++k) deviceButtons_[k]->setChecked(manager_.IsDeviceReady(int(k)));
}

void TInputFormMx::AssignDeviceButton(IXrayDeviceInstance* Instance, int Index)
{
    if (Index < 0 || Index >= DeviceButtonCount) return;
    // An instance gets one button only: if a visible button already holds it, nothing is changed.
    // For a null Instance, a visible button with an empty entry also matches and ends the call.
    // RebuildDeviceControls relies on hiding and emptying all buttons first, or old assignments
    // would block new ones.
    for (size_t k = 0; k < deviceButtons_.size(); ++k)
        if (deviceButtons_[k]->isVisible() && buttonInstances_[k].get() == Instance) return;
    QAction* button = deviceButtons_[size_t(Index)];
    buttonInstances_[size_t(Index)] = Instance;
    // Only the instance buttons take a picture from the connection; sensor buttons keep the common
    // one. A negative image number means none is named, and the present icon stays.
    if (Index >= SensorButtonCount && Instance != nullptr)
        if (const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo())
            if (const int32_t image = connection->GetSetting2(); image >= 0)
                button->setIcon(QIcon::fromTheme(DeviceImage(image)));
    button->setVisible(true);
    button->setToolTip(Instance != nullptr ? QString::fromStdString(Instance->GetDisplayName()) : QString());
    button->setChecked(manager_.IsDeviceReady(Index));
}

void TInputFormMx::RefreshDeviceButton(IXRayDeviceInfo* Connection)
{
    if (Connection == nullptr) return;
    QLabel* panel = devicePanels_->FindPanel(Connection->GetDeviceID());
    if (panel == nullptr) return;
    const TButtonAppearance* look = Connection->GetButtonAppearance();
    const std::string text = look != nullptr ? std::string(look->Text) : std::string();
    const std::string name = Connection->GetDeviceName();
    // Name and text are joined only when both exist: "Sensor" and "Ready" give "Sensor: Ready".
    // With one of them empty the other stands alone.
    std::string caption = name;
    if (!text.empty()) caption = name.empty() ? text : name + ": " + text;
    // Shown as plain text: the module's words are not markup.
    panel->setTextFormat(Qt::PlainText);
    panel->setText(QString::fromStdString(caption));
    QString style;
    // Each colour is added only when it is not zero. With neither set the style sheet is emptied,
    // which also removes the bold type and any colours from an earlier state.
    if (look != nullptr && look->Color != 0) style += "background-color:" + CssColour(look->Color) + ";";
    if (look != nullptr && look->TextColor != 0) style += "color:" + CssColour(look->TextColor) + ";";
    panel->setAutoFillBackground(!style.isEmpty());
    panel->setStyleSheet(style.isEmpty() ? QString() : "QLabel{" + style + "font-weight:bold;}");
    // repaint draws at once instead of waiting for the event loop, so the new state shows even if
    // the program is busy right after.
    panel->repaint();
}

void TInputFormMx::DeviceAppearanceChanged(uint8_t, IXrayDeviceInstance* Instance)
{
    if (Instance == nullptr) return;
    if (const IntfPtr<IXRayDeviceInfo> connection = Instance->GetDeviceInfo()) RefreshDeviceButton(connection.get());
}

void TInputFormMx::DeviceDisplayNameChanged(IXrayDeviceInstance* Instance)
{
    // The port hints are cut from the display name of the instance in slot 0, so they have to
    // follow any change of name.
    UpdatePortHints();
    if (Instance == nullptr) return;
    for (size_t k = 0; k < deviceButtons_.size(); ++k)
        if (buttonInstances_[k].get() == Instance)
            deviceButtons_[k]->setToolTip(QString::fromStdString(Instance->GetDisplayName()));
}

void TInputFormMx::UpdatePortHints()
{
    // Does nothing while the port buttons are hidden, so a caller must set their visibility first.
    if (!portButtons_[0]->isVisible()) return;
    IXrayDeviceInstance* instance = manager_.GetSlotInstance(0);
    if (instance == nullptr) return;
    const std::string name = instance->GetDisplayName();
    // The display name carries both hints, parted by the first CR LF: in "Small\r\nLarge" the
    // break is at 5, so port 1 gets "Small" and port 2 the text from 7, "Large". Without a break
    // both hints are cleared.
    const size_t lineBreak = name.find("\r\n");
    portButtons_[0]->setToolTip(lineBreak == std::string::npos ? QString() : QString::fromStdString(name.substr(0, lineBreak)));
    portButtons_[1]->setToolTip(lineBreak == std::string::npos ? QString()
                                                               : QString::fromStdString(name.substr(lineBreak + 2)));
    const TInformConfig* config = manager_.GetCurrentInformConfig();
    // Any port number but 1, and also a missing configuration, counts as the first port, so
    // exactly one button is pressed.
    const bool second = config != nullptr && config->SensorPortNumber == 1;
    portButtons_[0]->setChecked(!second);
    portButtons_[1]->setChecked(second);
}

void TInputFormMx::ReloadImageBtnClick()
{
    TInformConfig* config = manager_.GetCurrentInformConfig();
    if (config == nullptr) return;
    std::vector<IXrayDeviceInstance*> handled;
    std::vector<IXRayDeviceInfo*> connections;
    for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) {
        IXrayDeviceInstance* instance = manager_.GetSlotInstance(slot);
        if (instance == nullptr || !config->IsCategoryEnabled(TXrayDeviceCategory(slot))) continue;
        // One instance can stand in several slots, and two instances can share a connection. The
        // first list keeps an instance from being handled twice, the second keeps a connection
        // from loading its images twice. Both hold plain pointers for comparison only.
        if (std::find(handled.begin(), handled.end(), instance) != handled.end()) continue;
        handled.push_back(instance);
        const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo();
        const IntfPtr<IXRayLoadImages> reload = Supports<IXRayLoadImages>(connection.get());
        if (!reload || std::find(connections.begin(), connections.end(), connection.get()) != connections.end()) continue;
        // The images come on the multi-image road; the configuration keeps its option.
        multiImageItem_->setVisible(true);
        multiImageItem_->setChecked(true);
        multiImgPanel_->setVisible(true);
        connections.push_back(connection.get());
        // The instance is activated before its connection is asked to load.
        instance->Activate();
        reload->LoadImages();
    }
}

void TInputFormMx::StitchingBtnClick(bool Pressed)
{
    // Any connection of the module that offers it, also one the profile does not enable.
    if (IXRayModule* module = Module())
        if (const IntfPtr<IXrayStitchingControl> stitching = FirstConnectionOffering<IXrayStitchingControl>(*module, nullptr))
            stitching->SetStitchingEnabled(Pressed);
}

void TInputFormMx::StartToothImageSource(uint8_t Mode, const std::string& ScannerProfile)
{
    if (Mode == AcquireVideo) {
        // Posted, as the chart's other commands are, so that the chart finishes its click first.
        QMetaObject::invokeMethod(this, [this] { host_.OpenVideoSource(); }, Qt::QueuedConnection);
        return;
    }
    if (Mode != AcquireScanner) return;
    if (ScannerProfile.empty()) {
        host_.OpenScannerSource();
        return;
    }
    // A profile the program does not know starts nothing; nor does one while an X-ray waits.
    if (!manager_.IsAcquisitionPrepared()) host_.ScanWithDefinition(ScannerProfile);
}

void TInputFormMx::InformDevicesChanged()
{
    if (creating_) return;
    // ConfigureItemClick sets this pointer while its dialog is open. Devices can change during
    // that time, and the dialog is then refilled along with the form.
    if (devCfgDlg_ != nullptr) devCfgDlg_->Fill(manager_);
    devicePanels_->Clear();
    // Reset here because only the path with a module sets it again from the capabilities.
    exposureSound_ = false;
    TInformConfig* config = manager_.GetCurrentInformConfig();
    if (Module() == nullptr) {
        RebuildWithoutModule(config);
        return;
    }
    RebuildDeviceControls(config);
}

void TInputFormMx::FinishDeviceConfigEdit()
{
    if (devCfgDlg_ != nullptr) devCfgDlg_->Clear();
}

void TInputFormMx::ConfigureItemClick()
{
    if (host_.Settings().DisableDigitalXray) {
        AppMessageDlg(GetLangStr(1439), TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
        return;
    }
    // Looks for a single instance behind all slots. The same instance in several slots still
    // counts as one and is configured directly; A, A, B sets the flag, which then stays set. With
    // no instance at all the dialog opens, as it does for several.
    IXrayDeviceInstance* only = nullptr;
    bool several = false;
    for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) {
        IXrayDeviceInstance* instance = manager_.GetSlotInstance(slot);
        if (instance == nullptr) continue;
        if (only != nullptr && instance != only) several = true;
        only = instance;
    }
    if (only != nullptr && !several) {
        ConfigureDeviceInstance(manager_, only);
        return;
    }
    TInformDevCfgDlg dialog(this, [this](int32_t HelpContext) { host_.ShowHelp(HelpContext); });
    devCfgDlg_ = &dialog;
    // Clears devCfgDlg_ on every way out, exceptions included. Being declared after the dialog it
    // is destroyed before it, so the pointer never refers to a dialog that is already gone.
    struct TForget {
        TInformDevCfgDlg*& Dialog;
        ~TForget() { Dialog = nullptr; }
    } forget{devCfgDlg_};
    dialog.Fill(manager_);
    dialog.exec();
}

// Brings the controls in line with the module, its capabilities and the configuration. It starts
// by emptying all device buttons, then fills them in index order. The separators come after the
// buttons they belong to, because their visibility is derived from them.
void TInputFormMx::RebuildDeviceControls(TInformConfig* Config)
{
    IXRayModule* module = Module();
    for (size_t k = 0; k < deviceButtons_.size(); ++k) {
        buttonInstances_[k] = nullptr;
        deviceButtons_[k]->setVisible(false);
        deviceButtons_[k]->setToolTip(QString());
        deviceButtons_[k]->setChecked(false);
    }
    simulationTriggerItem_->setVisible(host_.Settings().Simulate && manager_.AnySimulation());
    activatedByLinkItem_->setChecked(Config != nullptr && Config->Number == manager_.ReadDefaultInformIndex() + 1);
    LoadChartTeeth(Config);
    devicePanels_->RefreshFromManager(manager_);
    xrayNormalBtn_->setVisible(module->GetDeviceStartMode() != 0 && !host_.Settings().DisableDigitalXray);

    const TInformCapabilities caps = ScanInformCapabilities(module, manager_.GetInformDeviceList());
    exposureSound_ = caps.ExposureSound;

    // Sensor buttons: one per intra-oral position that holds an instance.
    bool sensors = false;
    if (caps.SensorSelection) {
        int held = 0;
        int32_t portCount = 0;
        for (int k = 0; k < SensorButtonCount; ++k)
            if (IXrayDeviceInstance* instance = manager_.GetIntraOralInstance(k)) {
                ++held;
                if (const IntfPtr<IXRayDeviceInfo> connection = instance->GetDeviceInfo())
                    portCount = connection->GetSensorPortCount();
            }
        // One held sensor gets a button only if its connection has exactly one port; with two
        // ports and one sensor the row stays hidden. Two or more held sensors show it whatever the
        // port count, which is the one read from the last held position.
        sensors = portCount == 1 || held > 1;
        if (sensors)
            for (int k = 0; k < SensorButtonCount; ++k)
                if (IXrayDeviceInstance* instance = manager_.GetIntraOralInstance(k)) AssignDeviceButton(instance, k);
    }
    selSensorSep_->setVisible(sensors);

    // Instance buttons for the devices numbered 0, 1 and 2.
    for (int n = 0; n < 3; ++n) {
        QAction* button = deviceButtons_[size_t(SensorButtonCount + n)];
        const IntfPtr<IXRayDeviceInfo> connection = manager_.FindDeviceInfoByNumber(n);
        if (!connection) {
            button->setVisible(false);
            continue;
        }
        // Shown before the assignment, so the button appears for a known device even when it has
        // no assigned instance. AssignDeviceButton then returns early and the click handler
        // ignores the button.
        button->setVisible(true);
        const IntfPtr<IXrayDeviceInstance> instance = manager_.FindAssignedInstanceByDeviceID(connection->GetDeviceID());
        AssignDeviceButton(instance.get(), SensorButtonCount + n);
    }

    // The stitching and reload buttons for the first enabled connection that offers them.
    const IntfPtr<IXrayStitchingControl> stitching =
        Config != nullptr ? FirstConnectionOffering<IXrayStitchingControl>(*module, Config) : nullptr;
    stitchingBtn_->setVisible(static_cast<bool>(stitching));
    if (stitching) stitchingBtn_->setChecked(stitching->GetStitchingEnabled());
    reloadImageBtn_->setVisible(Config != nullptr && FirstConnectionOffering<IXRayLoadImages>(*module, Config));
    bool instanceButtons = false;
    for (int n = 0; n < 3; ++n) instanceButtons = instanceButtons || deviceButtons_[size_t(SensorButtonCount + n)]->isVisible();
    // The separator is shared by the instance buttons and the stitching button and shows if any of
    // them does.
    xraySep3_->setVisible(instanceButtons || stitchingBtn_->isVisible());
    for (int i = 0; i < module->GetDeviceInfoCount(); ++i)
        if (const IntfPtr<IXRayDeviceInfo> connection = module->GetDeviceInfo(i)) RefreshDeviceButton(connection.get());

    // Port buttons.
    selPortSep_->setVisible(caps.PortSelection);
    for (QAction* button : portButtons_) button->setVisible(caps.PortSelection);
    // Comes after the visibility is set, since the hints are skipped for hidden buttons.
    UpdatePortHints();

    if (Config != nullptr) {
        // What the menu shows is worked out from the saved option together with what the devices
        // can do. The saved values in Config are not changed here.
        const TOptionLook multi = MultiImageOption(Config->EnableMultiImage, caps.MultiImage, MultiImageCount());
        multiImageItem_->setVisible(multi.Visible);
        multiImageItem_->setChecked(multi.Checked);
        multiImgPanel_->setVisible(multi.Checked);
        const TOptionLook autoSave = AutoSaveOption(Config->EnableAutoSave, caps.AutoSave);
        autoSaveEnabledItem_->setVisible(autoSave.Visible);
        autoSaveEnabledItem_->setChecked(autoSave.Checked);
        // The item's present visibility goes in as a third input, so the result can depend on the
        // state left by the previous rebuild.
        const TOptionLook autoAcquire =
            AutoAcquireOption(Config->EnableAutoAcquire, caps.AutoAcquire, autoAcquireItem_->isVisible());
        autoAcquireItem_->setVisible(autoAcquire.Visible);
        autoAcquireItem_->setChecked(autoAcquire.Checked);
        askImageDateItem_->setChecked(Config->EnableAskImageDate == OptionOn);
        viewLargeFilmButtonsItem_->setChecked(Config->ViewLargeFilmButtons);
        viewImageSequencesItem_->setChecked(Config->ViewImageSequences);
        imgSeqGrp_->setVisible(Config->ViewImageSequences);
    }
    acquireOnToothSelection_ = caps.AcquireOnToothSelection;

    // Brightness offset: only for a device in slot 0 that supports one.
    IXrayDeviceInstance* first = manager_.GetSlotInstance(0);
    const IntfPtr<IXRayDeviceInfo> firstConnection = first != nullptr ? first->GetDeviceInfo() : nullptr;
    const bool brightness = firstConnection && firstConnection->GetCapability10();
    viewBrOffsetItem_->setVisible(brightness);
    brOffsetSep_->setVisible(brightness);
    showBrOffsetBtn_->setVisible(brightness);
    if (brightness) {
        // A saved offset other than zero opens the panel; zero closes it, and the offset is then
        // worked out anew with the panel hidden.
        const bool panel = Config != nullptr && Config->BrightnessOffset != 0;
        digoraBcPanel_->setVisible(panel);
        viewBrOffsetItem_->setChecked(panel);
        showBrOffsetBtn_->setChecked(panel);
        if (panel) {
            brOffset_->SetOffset(Config->BrightnessOffset);
            // Without the blocker setValue would fire valueChanged and the restored value would be
            // handled like a move by the user. The label is normally set by that handler, so it is
            // written by hand below.
            const QSignalBlocker quiet(digoraBrOffsetTb_);
            // Negated as in the handler's direction: a saved offset of 25 puts the slider at -25.
            digoraBrOffsetTb_->setValue(-Config->BrightnessOffset);
            brOffsetLabel_->setText(QString::fromStdString(BrightnessOffsetLabel(brOffset_->Offset())));
        } else {
            ApplyBrightnessOffset();
        }
    }
    xrayQuickBtn_->setVisible(caps.QuickXray);
    xrayMultiBtn_->setVisible(caps.MultiXray);

    // The device box lists the connections of the binding's slots.
    cbDevices_->clear();
    const std::vector<std::string> ids = manager_.ListDeviceIDs();
    for (int i = 0; i < module->GetDeviceInfoCount(); ++i) {
        const IntfPtr<IXRayDeviceInfo> connection = module->GetDeviceInfo(i);
        // Only connections whose DeviceID is in the manager's list are offered, in the module's
        // order; empty entries are left out.
        if (connection && std::find(ids.begin(), ids.end(), connection->GetDeviceID()) != ids.end())
            cbDevices_->addItem(QString::fromStdString(connection->GetDescription()));
    }
    DeviceCategoryChanged(manager_.GetModuleCategory());
}

// With no module there are no capabilities to weigh, so the options are all shown and follow the
// saved values alone. Without a configuration only the chart is loaded and the menu items stay as
// they were.
void TInputFormMx::RebuildWithoutModule(TInformConfig* Config)
{
    LoadChartTeeth(Config);
    if (Config == nullptr) return;
    multiImageItem_->setVisible(true);
    multiImageItem_->setChecked(Config->EnableMultiImage == OptionOn);
    // Reads the state just set, so the panel and the menu item agree.
    multiImgPanel_->setVisible(multiImageItem_->isChecked());
    autoSaveEnabledItem_->setVisible(true);
    autoSaveEnabledItem_->setChecked(Config->EnableAutoSave == OptionOn);
    autoAcquireItem_->setVisible(true);
    autoAcquireItem_->setChecked(Config->EnableAutoAcquire == OptionOn);
    viewLargeFilmButtonsItem_->setChecked(Config->ViewLargeFilmButtons);
    viewImageSequencesItem_->setChecked(Config->ViewImageSequences);
    activatedByLinkItem_->setChecked(false);
}

}  // namespace orbenta
