/*
 * Builds the dialog's widgets in code and runs one acquisition session around a driver object
 * found through DsdDrivers(). Execute stores the session's pointers, passes the settings to the
 * driver and attaches its callbacks, and only then lets a queued call activate the scanner from
 * the dialog's event loop. From there the driver's state changes steer the status line and the
 * idle timer, and its images go on to the acquisition manager. Finish closes the driver and
 * detaches the callbacks. The button and slider handlers rely on members that Execute sets, so the
 * dialog is to be run through Execute.
 */
#include "plugins/driver_packages/ObDrvAcqDigora/DigoraAcqDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QSlider>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqDigora/DsdImageData.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/xray_modules/MxSensDigora/DsdBridge.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/DsdModels.h"

namespace orbenta::ObDrvAcqDigora {

using namespace ObDrvAcqBase;
using namespace MxSensDigora;

void SetDigoraStatusPanel(uint8_t State, QLabel& Panel, const std::string& Text)
{
    switch (State) {
    case dsdLocking: ShowStatusError(Panel, Text); break;
    case dsdInitializing: ShowStatusInitializing(Panel); break;
    // Closing borrows the look of initializing with a text of its own.
    case dsdClosing: ShowStatusInitializing(Panel, "Trying to close scanner"); break;
    case dsdConnected:
    case dsdInSetup: ShowStatusExposeNow(Panel); break;
    case dsdDisconnected: ShowStatusDisconnected(Panel); break;
    case dsdScanning: ShowStatusRetrieving(Panel); break;
    case dsdError: ShowStatusError(Panel); break;
    case dsdRemovePlate:
    case dsdPlateDetected: ShowStatusBusy(Panel); break;
    // States without a case, dsdUnloaded among them, show as idle.
    default: ShowStatusIdle(Panel); break;
    }
}

std::string DigoraPatientName(const std::string& FirstName, const std::string& LastName)
{
    if (!FirstName.empty() && !LastName.empty()) return FirstName + " " + LastName;
    // Reached when at least one part is empty, so no stray space is added; with both empty the
    // result is an empty string.
    return LastName.empty() ? FirstName : LastName;
}

namespace {

QToolButton* ToolButton(QToolBar* Bar, const char* Name, const char* Icon, const char* Hint)
{
    // The toolbar owns the button as its Qt parent; the returned pointer is only for access and
    // must not be deleted.
    auto* button = new QToolButton(Bar);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme(Icon));
    button->setToolTip(Hint);
    Bar->addWidget(button);
    return button;
}

}  // namespace

TDigoraAcqDlg::TDigoraAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("DigoraAcqDlg");
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    bnEnableBrightnessOffset = ToolButton(tools, "bnEnableBrightnessOffset", "display-brightness", "Edit driver configuration");
    // toggled is emitted only by a checkable button, and the brightness handler below hangs on
    // that signal.
    bnEnableBrightnessOffset->setCheckable(true);
    bnScanPlate = ToolButton(tools, "bnScanPlate", "scanner", "Scan plate");
    bnClose = ToolButton(tools, "bnClose", "window-close", "Close");
    SetupBtn = ToolButton(tools, "SetupBtn", "preferences-system", "Setup");
    layout->addWidget(tools);

    auto* middle = new QHBoxLayout;
    DigoraBcPanel = new QWidget(this);
    DigoraBcPanel->setObjectName("DigoraBcPanel");
    auto* brightness = new QVBoxLayout(DigoraBcPanel);
    brightness->addWidget(new QLabel("+99", DigoraBcPanel));
    BrOffsetLabel = new QLabel("(0)", DigoraBcPanel);
    BrOffsetLabel->setObjectName("BrOffsetLabel");
    brightness->addWidget(BrOffsetLabel);
    DigoraBrOffsetTb = new QSlider(Qt::Vertical, DigoraBcPanel);
    DigoraBrOffsetTb->setObjectName("DigoraBrOffsetTb");
    DigoraBrOffsetTb->setRange(-99, 99);
    DigoraBrOffsetTb->setPageStep(10);
    DigoraBrOffsetTb->setTickInterval(33);
    DigoraBrOffsetTb->setTickPosition(QSlider::TicksLeft);
    // The top end means +99; the bar's own values run the other way.
    DigoraBrOffsetTb->setInvertedAppearance(true);
    brightness->addWidget(DigoraBrOffsetTb);
    brightness->addWidget(new QLabel("-99", DigoraBcPanel));
    // Stays hidden until UpdateBrightnessControls finds an FMX driver with brightness switched on.
    DigoraBcPanel->hide();
    middle->addWidget(DigoraBcPanel);
    ImageSequenceControl = new TImageSequenceControl(this);
    middle->addWidget(ImageSequenceControl, 1, Qt::AlignHCenter);
    layout->addLayout(middle);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setMinimumHeight(25);
    layout->addWidget(pnStatusText);

    // One expiry closes the dialog as rejected; each start() begins the full interval again.
    CloseIfNotUsedTimer.setSingleShot(true);
    connect(&CloseIfNotUsedTimer, &QTimer::timeout, this, &QDialog::reject);
    connect(bnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(bnScanPlate, &QToolButton::clicked, this, [this] { DsdDrivers().StartScan(deviceType_); });
    connect(SetupBtn, &QToolButton::clicked, this, [this] { DsdDrivers().ShowSetup(deviceType_, this); });
    connect(bnEnableBrightnessOffset, &QToolButton::toggled, this, [this](bool On) {
        // The cast gives null for other device types and for a dsd_ not yet set, so settings_ is
        // touched only once Execute has found an FMX driver.
        if (auto* fmx = dynamic_cast<TDsdFmxDriver*>(dsd_)) {
            fmx->UseBrightness = On;
            settings_->SetBrightnessSliderVisible(On);
        }
        UpdateBrightnessControls();
    });
    connect(DigoraBrOffsetTb, &QSlider::valueChanged, this, [this](int Position) {
        if (auto* fmx = dynamic_cast<TDsdFmxDriver*>(dsd_)) {
            // The slider's sign is turned round, and a negative offset is kept in the unsigned
            // field as its 16-bit pattern. Position -40 gives brightness 40; position 40 gives
            // -40, stored as 65496, which a cast to int16_t reads back as -40.
            fmx->Brightness = static_cast<uint16_t>(static_cast<int16_t>(-Position));
            BrOffsetLabel->setText(QString("(%1%)").arg(-Position));
        }
    });
}

TDigoraAcqDlg::~TDigoraAcqDlg() = default;

bool TDigoraAcqDlg::Execute(uint8_t DeviceType, TImageAcquireDriver& Driver, IAcquisitionMgr& Mgr)
{
    RestoreFormPlacement(*this);
    deviceType_ = DeviceType;
    driver_ = &Driver;
    mgr_ = &Mgr;
    settings_ = std::make_unique<TDigoraSettings>(Driver.GetDriverSettings());
    ImageSequenceControl->SetAcquisitionMgr(&Mgr);
    const bool network = IsDsdNetworkDevice(DeviceType);
    // Only network scanners close on idling; for other devices the setting has no effect and the
    // timer is not started.
    closeWhenUnused_ = network && settings_->GetCloseIfNotUsed();
    CloseIfNotUsedTimer.setInterval(settings_->GetCloseIfNotUsedTimeOut());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    dsd_ = DsdDrivers().FindDriver(DeviceType);
    // Leaves before any callback is attached, so there is nothing for Finish to undo.
    if (dsd_ == nullptr) return false;
    const TDsdModel* model = DsdModelOf(DeviceType);
    dsd_->DefaultImageBits = model->DefaultBits;
    dsd_->DefaultImageFormat = model->DefaultFormat;
    const std::string address = settings_->GetIpAddress();
    // An empty or valid address goes to the driver, while a malformed one is reported and not
    // passed on. Devices that are not on the network skip the step.
    if (network) {
        // The address reaches the vendor's settings and names the lock file.
        // An empty one is the driver's to report.
        if (address.empty() || IsValidDsdIpAddress(address))
            dsd_->SetIpAddress(address);
        else
            ShowErrorMsg(Format("The %s IP address '%s' is not valid", DsdDeviceTypeName(DeviceType), address));
    }
    dsd_->UseLocking = settings_->GetUseLocking();
    dsd_->LockFolder = settings_->GetLockDirectory();
    if (IntfPtr<IPersistentValues> patient = Mgr.GetPatient())
        dsd_->SetPatientName(DigoraPatientName(patient->GetString("PAT_FIRSTNAME", ""), patient->GetString("PAT_LASTNAME", "")));
    // Manual scanning exists only for FMX and PCT. An FMX with automatic scanning off gets
    // AutoScan false and a visible scan button; another device type gets AutoScan true and no
    // button, whatever the setting says.
    const bool manualScan = (DeviceType == dsdFmx || DeviceType == dsdPct) && !settings_->GetAutoScanImagePlates();
    // Without automatic scanning the plate waits for the scan button.
    dsd_->AutoScan = !manualScan;
    SetToolVisible(*bnScanPlate, manualScan);
    SetToolVisible(*bnEnableBrightnessOffset, DeviceType == dsdFmx);
    if (auto* fmx = dynamic_cast<TDsdFmxDriver*>(dsd_)) {
        fmx->UseBrightness = settings_->GetBrightnessSliderVisible();
        // The signed setting passes through int16_t, so -5 keeps its 16-bit pattern and reads back
        // as -5.
        fmx->Brightness = static_cast<uint16_t>(static_cast<int16_t>(settings_->GetBrightnessOffset()));
    }
    UpdateBrightnessControls();
    // FMX gets the taller window because only it can show the vertical brightness slider.
    resize(width(), DeviceType == dsdFmx ? 386 : 184);

    // Attached before activation so that the first state change already reaches the status line.
    // Both callbacks capture this and must be removed before the dialog goes away, which Finish
    // does.
    dsd_->OnStateChange = [this](TDsdDriver&, uint8_t, uint8_t, uint8_t New) { StateChanged(New); };
    dsd_->OnImage = [this](TDsdDriver&, uint8_t, const TDsdImageParms& Parms) { ImageReceived(Parms); };
    DsdDrivers().SetParentWindow(this);
    int result = QDialog::Rejected;
    try {
        // Queued, so it runs once exec() processes events. A direct call would activate the
        // scanner, or show the error box, before the dialog is on screen. When the bridge is
        // missing, the early return leaves the dialog open with its error until the user closes
        // it.
        QMetaObject::invokeMethod(this, [this] {
            if (DsdBridgeEngine() == nullptr && !DsdBridgeProblem().empty()) {
                // The scanner cannot be reached: the user is told which library is missing.
                ShowStatusError(*pnStatusText, DsdBridgeProblem());
                SetToolVisible(*bnScanPlate, false);
                ShowErrorMsg(DsdBridgeProblem());
                return;
            }
            DsdDrivers().Activate(deviceType_, dsdConnected);
        }, Qt::QueuedConnection);
        result = exec();
        // The offset is saved only when the dialog is accepted, so closing it otherwise drops a
        // slider change. The slider's visibility was already saved when the button was toggled.
        if (auto* fmx = dynamic_cast<TDsdFmxDriver*>(dsd_); fmx != nullptr && result == QDialog::Accepted) {
            settings_->SetBrightnessOffset(static_cast<int16_t>(fmx->Brightness));
            settings_->SetBrightnessSliderVisible(fmx->UseBrightness);
        }
    } catch (...) {
        // Detaches the driver before the exception leaves, since the callbacks would otherwise
        // outlive the dialog they point to.
        Finish();
        throw;
    }
    Finish();
    return result == QDialog::Accepted;
}

void TDigoraAcqDlg::Finish()
{
    // Closed while the callbacks are still attached, so states reported during closing can reach
    // the status line. Only then are they cleared. The driver object itself is not deleted here,
    // as dsd_ merely points to it.
    DsdDrivers().CloseDriver(deviceType_, dsdUnloaded);
    dsd_->OnStateChange = nullptr;
    dsd_->OnImage = nullptr;
    DsdDrivers().SetParentWindow(nullptr);
    StoreFormPlacement(*this);
}

void TDigoraAcqDlg::StateChanged(uint8_t NewState)
{
    // The lock holder is asked for only while locking; other states pass an empty text.
    const std::string text = NewState == dsdLocking ? Format("Locked by %s", dsd_->LockHolder()) : std::string();
    SetDigoraStatusPanel(NewState, *pnStatusText, text);
    // The idle time counts only while the scanner stays connected. Going from connected to
    // scanning stops the timer, and coming back to connected starts the whole interval anew.
    if (closeWhenUnused_ && NewState == dsdConnected)
        CloseIfNotUsedTimer.start();
    else
        CloseIfNotUsedTimer.stop();
}

void TDigoraAcqDlg::ImageReceived(const TDsdImageParms& Parms)
{
    LogDevice("DsdImageToImageData", llInfo);
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    DsdImageToImageData(Parms, *image);
    // A conversion that yields no pixels is logged and dropped; the dialog stays open for the next
    // image.
    if (!image->HasData()) {
        LogDevice("Image is not allocated", llInfo);
        return;
    }
    LogDevice("Image is allocated", llInfo);
    // The image object lives until this method returns, so the bare pointer from Values() is valid
    // throughout the call.
    HandOverImage(*mgr_, static_cast<IImageAcquireDriver*>(driver_), image->Values().get(), ImageSequenceControl, *this,
                  [] {});
}

void TDigoraAcqDlg::UpdateBrightnessControls()
{
    const auto* fmx = dynamic_cast<const TDsdFmxDriver*>(dsd_);
    const bool on = fmx != nullptr && fmx->UseBrightness;
    // Moving the slider triggers its valueChanged handler, which updates the label and writes the
    // brightness back. setValue also limits the value to the slider's range: an offset of 150 puts
    // a slider that stood at 0 on -99, and the driver then holds 99.
    if (fmx != nullptr) DigoraBrOffsetTb->setValue(-static_cast<int16_t>(fmx->Brightness));
    {
        // Without the block, setChecked would emit toggled, and its handler would write the
        // setting and call this method again. The braces end the block right after the change.
        const QSignalBlocker block(bnEnableBrightnessOffset);
        bnEnableBrightnessOffset->setChecked(on);
    }
    // For other device types on is false, which keeps the panel hidden.
    DigoraBcPanel->setVisible(on);
}

}  // namespace orbenta::ObDrvAcqDigora
