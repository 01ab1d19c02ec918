/*
 * Edits one remote device through widgets and a private copy of its five modality sets, which
 * reach the device only in SaveToObject. One drop-down serves all tabs: its rows mirror items_,
 * and StoreSelection and LoadTab move the choice between the row and configs_ when the tab
 * changes. Opening the drop-down starts a timer that fetches the server's list through the shared
 * CurrentXrayServerApi. The frame creates that object only if there is none, and connects only
 * with one it created.
 */
#include "plugins/xray_modules/MxSensRemote/RemoteXrayInstFrame.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/values/HvxPersistentValuesFactory.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayConnectForm.h"
#include "plugins/xray_modules/MxSensRemote/RemoteXrayModule.h"

namespace orbenta::MxSensRemote {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// In the order of TRemoteXraySettings::ModalityNames, because the tab index is used directly as
// the index into configs_.
constexpr int32_t kTabTexts[5] = {1188, 1272, 1273, 1400, 1279};

// The range also limits setValue: a stored time of 2000 ms arrives as 2, is shown as 5 and is
// saved as 5000 ms.
QSpinBox* SecondsEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QSpinBox(Parent);
    edit->setObjectName(Name);
    edit->setRange(5, 1000);
    return edit;
}

// At most 1000 * 1000 = 1000000, so the casts to int32_t in SaveToObject cannot overflow.
uint32_t Ms(const QSpinBox* Seconds) { return static_cast<uint32_t>(Seconds->value()) * 1000u; }

// Needs an existing CurrentXrayServerApi of the TCP class; the cast is not checked. The frame
// calls it only once ownsApi_ has been found true.
TXrayServerApiTcp& CurrentApi() { return static_cast<TXrayServerApiTcp&>(*CurrentXrayServerApi); }

}  // namespace

// Members are initialised in the order of their declaration, so the two groups must stay declared
// before the labels and edits that take them as parent. Qt's parent ownership deletes all these
// widgets with the frame.
TRemoteXrayInstFrame::TRemoteXrayInstFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      XrayServerGrp(new QGroupBox(Q(GetLangStr(3205)), this)),
      AdvancedGrp(new QGroupBox(Q(GetLangStr(1093)), this)),
      HostLabel(new QLabel(Q(GetLangStrColon(3209)), XrayServerGrp)),
      PortLabel(new QLabel(Q(GetLangStrColon(3210)), XrayServerGrp)),
      lbWaitForAbortDlgTime(new QLabel(Q(GetLangStrColon(3227)), AdvancedGrp)),
      lbWaitForDataTimeOut(new QLabel(Q(GetLangStrColon(3228)), AdvancedGrp)),
      lbReadTimeout(new QLabel(Q(GetLangStrColon(3229)), AdvancedGrp)),
      lbWriteTimeOut(new QLabel(Q(GetLangStrColon(3230)), AdvancedGrp)),
      ConfigLabel(new QLabel(Q(GetLangStrColon(1364)), this)),
      HostEdit(new QLineEdit(XrayServerGrp)),
      PortEdit(new QLineEdit(XrayServerGrp)),
      seWaitForAbortDlgTime(SecondsEdit(AdvancedGrp, "seWaitForAbortDlgTime")),
      seWaitForDataTimeOut(SecondsEdit(AdvancedGrp, "seWaitForDataTimeOut")),
      seReadTimeout(SecondsEdit(AdvancedGrp, "seReadTimeout")),
      seWriteTimeOut(SecondsEdit(AdvancedGrp, "seWriteTimeOut")),
      DisableMultiCk(new QCheckBox("Disable multi button", this)),
      EnableLocalLockCk(new QCheckBox("Enable local lock", this)),
      DefaultBtn(new QPushButton(Q(GetLangStr(139)), AdvancedGrp)),
      EditDriverCfgsBtn(new QPushButton(Q(GetLangStrDots(3215)), this)),
      TestBtn(new QPushButton("TST", this)),
      TabControl(new QTabBar(this)),
      ConfigurationSelect(new TDropDownList(this)),
      DropDownTimer(new QTimer(this))
{
    setObjectName("RemoteXrayInstFrame");
    XrayServerGrp->setObjectName("XrayServerGrp");
    AdvancedGrp->setObjectName("AdvancedGrp");
    HostEdit->setObjectName("HostEdit");
    PortEdit->setObjectName("PortEdit");
    DisableMultiCk->setObjectName("DisableMultiCk");
    EnableLocalLockCk->setObjectName("EnableLocalLockCk");
    DefaultBtn->setObjectName("DefaultBtn");
    EditDriverCfgsBtn->setObjectName("EditDriverCfgsBtn");
    TestBtn->setObjectName("TestBtn");
    TabControl->setObjectName("TabControl");
    ConfigurationSelect->setObjectName("ConfigurationSelect");
    DropDownTimer->setObjectName("DropDownTimer");
    TestBtn->hide();
    // The first tab added becomes current and emits currentChanged. The signal is connected
    // further down, so no selection is stored or loaded before the drop-down is set up.
    for (int32_t text : kTabTexts) TabControl->addTab(Q(GetLangStr(text)));

    auto* server = new QFormLayout(XrayServerGrp);
    server->addRow(HostLabel, HostEdit);
    server->addRow(PortLabel, PortEdit);
    auto* advanced = new QFormLayout(AdvancedGrp);
    advanced->addRow(lbWaitForAbortDlgTime, seWaitForAbortDlgTime);
    advanced->addRow(lbWaitForDataTimeOut, seWaitForDataTimeOut);
    advanced->addRow(lbReadTimeout, seReadTimeout);
    advanced->addRow(lbWriteTimeOut, seWriteTimeOut);
    advanced->addRow(DefaultBtn);
    auto* config = new QHBoxLayout;
    config->addWidget(ConfigLabel);
    config->addWidget(ConfigurationSelect, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(XrayServerGrp);
    layout->addWidget(AdvancedGrp);
    layout->addWidget(DisableMultiCk);
    layout->addWidget(EnableLocalLockCk);
    layout->addWidget(TabControl);
    layout->addLayout(config);
    layout->addWidget(EditDriverCfgsBtn);
    layout->addWidget(TestBtn);
    resize(328, 410);

    DropDownTimer->setInterval(500);
    DropDownTimer->setSingleShot(true);
    // Each opening starts one delayed fetch of 500 ms. FetchConfigurations opens the list again
    // itself while dropDownBusy_ is set; without that test its own showPopup would start the next
    // fetch, without end.
    ConfigurationSelect->OnDropDown = [this] {
        if (!dropDownBusy_ && !DropDownTimer->isActive()) DropDownTimer->start();
    };
    connect(DropDownTimer, &QTimer::timeout, this, [this] { FetchConfigurations(); });
    connect(TabControl, &QTabBar::currentChanged, this, [this](int Tab) {
        // The row on show still belongs to the old tab, so it is stored before currentTab_ moves
        // and LoadTab replaces the rows.
        StoreSelection(currentTab_);
        currentTab_ = Tab;
        LoadTab(Tab);
    });
    connect(DefaultBtn, &QPushButton::clicked, this, [this] { DefaultBtnClick(); });
    connect(TestBtn, &QPushButton::clicked, this, [this] { TestBtnClick(); });

    // An object that is already there belongs to a request and is left alone; ownsApi_ then stays
    // false and the frame does not connect. The three time-outs given here are replaced in
    // ConnectToServer before they are used.
    if (!CurrentXrayServerApi) {
        CurrentXrayServerApi =
            std::make_unique<TXrayServerApiTcp>(TXrayServerApiTcp::ClientName, 300000, 60000, 60000,
                                                TXrayServerApiTcp::ReconnectAttempts, TXrayServerApiTcp::ReconnectWait);
        ownsApi_ = true;
    }
}

TRemoteXrayInstFrame::~TRemoteXrayInstFrame()
{
    // While the frame keeps its own object, TRemoteXrayConnection::DoStartXray refuses to start,
    // so the object has to go with the frame.
    if (ownsApi_) CurrentXrayServerApi.reset();
}

void TRemoteXrayInstFrame::LoadFromObject()
{
    // The reference cast throws std::bad_cast for an instance of another class.
    auto& device = dynamic_cast<TRemoteXrayDevice&>(*EditedInstance);
    HostEdit->setText(Q(device.XrayHost));
    PortEdit->setText(QString::number(device.XrayPort));
    EnableLocalLockCk->setChecked(device.LockEnabled);
    // Whole seconds only: 60500 ms is shown as 60 and saved as 60000.
    seWaitForAbortDlgTime->setValue(device.WaitForAbortDlg / 1000);
    seReadTimeout->setValue(device.ReadTimeout / 1000);
    seWriteTimeOut->setValue(device.WriteTimeout / 1000);
    seWaitForDataTimeOut->setValue(device.WaitForDataTimeOut / 1000);
    DisableMultiCk->setChecked(static_cast<TRemoteXrayModule&>(*device.Module).DisableMultiButton);
    configs_ = device.Cfgs;
    LoadTab(currentTab_);
}

// The user has already seen the error box when this returns false, so callers only pick their
// fallback: SaveToObject stores 0 and ConnectToServer gives up.
bool TRemoteXrayInstFrame::ParsePort(int32_t& Port) const
{
    const std::string text = PortEdit->text().toStdString();
    if (TryStrToInt(text, Port)) return true;
    AppMessageDlg(Format("%s is not a valid integer", text), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    return false;
}

void TRemoteXrayInstFrame::SaveToObject()
{
    auto& device = dynamic_cast<TRemoteXrayDevice&>(*EditedInstance);
    device.XrayHost = HostEdit->text().toStdString();
    if (!ParsePort(device.XrayPort)) device.XrayPort = 0;
    device.LockEnabled = EnableLocalLockCk->isChecked();
    device.WaitForAbortDlg = static_cast<int32_t>(Ms(seWaitForAbortDlgTime));
    device.ReadTimeout = static_cast<int32_t>(Ms(seReadTimeout));
    device.WriteTimeout = static_cast<int32_t>(Ms(seWriteTimeOut));
    device.WaitForDataTimeOut = static_cast<int32_t>(Ms(seWaitForDataTimeOut));
    // This switch belongs to the module, so it is changed for all remote devices and not just for
    // the edited one.
    static_cast<TRemoteXrayModule&>(*device.Module).DisableMultiButton = DisableMultiCk->isChecked();
    // The visible tab's choice exists only in the drop-down until now; copying configs_ first
    // would lose it.
    StoreSelection(currentTab_);
    device.Cfgs = configs_;
}

// Copies the selected row into the set of Tab. The row's "SettingsID" becomes DriverCfgID. With no
// row selected the five fields are emptied; Modality, DropDownValue and SubModalities are not
// touched.
void TRemoteXrayInstFrame::StoreSelection(int Tab)
{
    TRemoteXrayCfg& cfg = configs_.at(size_t(Tab));
    const int index = ConfigurationSelect->currentIndex();
    IPersistentValues* item = index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)].get() : nullptr;
    cfg.DriverPackageFn = item != nullptr ? item->GetString("DriverPackageFn", "") : "";
    cfg.DriverID = item != nullptr ? item->GetString("DriverID", "") : "";
    cfg.DriverCfgID = item != nullptr ? item->GetString("SettingsID", "") : "";
    cfg.DriverDescription = item != nullptr ? item->GetString("DriverDescription", "") : "";
    cfg.DisplayText = item != nullptr ? item->GetString("DisplayText", "") : "";
}

// Offers the stored choice as the only row, under the same keys that StoreSelection reads, so
// storing it again without a fetch changes nothing. An empty set gives one blank row and is stored
// back as empty.
void TRemoteXrayInstFrame::LoadTab(int Tab)
{
    const TRemoteXrayCfg& cfg = configs_.at(size_t(Tab));
    items_.clear();
    IntfPtr<IPersistentValues> stored = PvFactory().CreateValues(std::string());
    stored->SetString("DisplayText", cfg.DisplayText);
    stored->SetString("SettingsID", cfg.DriverCfgID);
    stored->SetString("DriverID", cfg.DriverID);
    stored->SetString("DriverDescription", cfg.DriverDescription);
    stored->SetString("DriverPackageFn", cfg.DriverPackageFn);
    items_.push_back(stored);
    FillDropDown("");
    ConfigurationSelect->setCurrentIndex(0);
}

// Row i must stay item i of items_, since StoreSelection looks the item up by row number. If Id is
// not in the list, no row is selected; if several items have it, the last one wins.
void TRemoteXrayInstFrame::FillDropDown(const std::string& Id)
{
    ConfigurationSelect->clear();
    for (const IntfPtr<IPersistentValues>& item : items_) ConfigurationSelect->addItem(Q(item->GetString("DisplayText", "")));
    ConfigurationSelect->setCurrentIndex(-1);
    if (Id.empty()) return;
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->GetString("SettingsID", "") == Id) ConfigurationSelect->setCurrentIndex(static_cast<int>(i));
}

// Closes the popup, remembers the selected id, fetches the list, selects that id again and reopens
// the popup. A refused or failed connection puts the stored choice back by way of LoadTab.
void TRemoteXrayInstFrame::FetchConfigurations()
{
    dropDownBusy_ = true;
    // Clears the flag on every way out; if it stayed set, the drop-down would never fetch again.
    struct TNotBusy {
        bool& Busy;
        ~TNotBusy() { Busy = false; }
    } notBusy{dropDownBusy_};
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestoreCursor {
        ~TRestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restoreCursor;
    ConfigurationSelect->hidePopup();
    const int index = ConfigurationSelect->currentIndex();
    // Has to be read before items_ is cleared, as the id exists only in the item.
    const std::string remembered =
        index >= 0 && size_t(index) < items_.size() ? items_[size_t(index)]->GetString("SettingsID", "") : "";
    items_.clear();
    ConfigurationSelect->clear();
    try {
        // Without a connection of its own the frame offers the stored choice only.
        if (!ConnectToServer()) {
            LoadTab(currentTab_);
            return;
        }
        try {
            const IntfPtr<IPersistentValues> list = CurrentApi().GetConfigurations(2);
            for (int32_t i = 0; i < list->GetCount(); ++i) items_.push_back(list->GetValuesAt(i, false));
        } catch (...) {
            // The connection is dropped on failure here and on success below, before the popup
            // opens, so it is not held while the user chooses.
            CurrentApi().Disconnect();
            throw;
        }
        CurrentApi().Disconnect();
        FillDropDown(remembered);
        ConfigurationSelect->showPopup();
    } catch (const std::exception& e) {
        LoadTab(currentTab_);
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

bool TRemoteXrayInstFrame::ConnectToServer()
{
    // Tested before anything is set, because the object may be serving a running request whose
    // server and time-outs must not change.
    if (!ownsApi_) return false;
    if (HostEdit->text().isEmpty()) throw Exception("Host required");
    int32_t port = 0;
    if (!ParsePort(port)) return false;
    TXrayServerApiTcp& api = CurrentApi();
    // Taken from the widgets and not from the device, so edits can be tried before they are saved.
    api.SetServer(HostEdit->text().toStdString(), port);
    api.SetReadTimeOut(Ms(seReadTimeout));
    api.SetWriteTimeOut(Ms(seWriteTimeOut));
    api.SetWaitForDataTimeOut(Ms(seWaitForDataTimeOut));
    try {
        ConnectShowingServer(api);
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

void TRemoteXrayInstFrame::DefaultBtnClick()
{
    // The same times as the defaults of a new device, in seconds: 60 for 60000 ms and 300 for
    // 300000 ms. Only the widgets change until SaveToObject.
    seWaitForAbortDlgTime->setValue(60);
    seReadTimeout->setValue(60);
    seWriteTimeOut->setValue(60);
    seWaitForDataTimeOut->setValue(300);
}

void TRemoteXrayInstFrame::TestBtnClick()
{
    try {
        if (!ConnectToServer()) return;
        // Created only after a successful connect. It disconnects at the end of the try block,
        // also when the message call throws, and thus before the error box opens.
        struct TDisconnect {
            ~TDisconnect() { CurrentApi().Disconnect(); }
        } disconnect;
        CurrentApi().AddLogMessage("TEST");
    } catch (const std::exception& e) {
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
}

}  // namespace orbenta::MxSensRemote
