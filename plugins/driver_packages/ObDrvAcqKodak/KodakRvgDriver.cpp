/*
 * Drives the sensor up and down a ladder of states: StartUntil and StopUntil store a target, and
 * HandleStartEvent or HandleStopEvent take step after step until state_ reaches it, a step fails
 * or a message has to come first. HandleMessage turns the SDK's messages into further steps,
 * images and error texts. An SDK with RVGLaunchImageGrabEx is launched in a blocking call, one
 * without it returns to the event loop and waits. The comparisons of states rest on the numeric
 * order of the enumeration, which must be kept.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgDriver.h"

#include <QApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <map>
#include <cstring>

#include "platform/rtl/Format.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

// Failure decides whether OpenDriver gives up; Text goes to the trace and, for a failure, also to
// the user.
struct TOpenResult {
    bool Failure;
    const char* Text;
};

// Zero is a failure here, unlike in the SDK calls that answer with a boolean; only 1 and 2 mean an
// opened sensor.
const std::map<int32_t, TOpenResult>& OpenResults()
{
    static const std::map<int32_t, TOpenResult> results = {
        {-1, {true, "Hardware failure"}},
        {-2, {true, "Buffer allocation failure."}},
        {-3, {true, "The system must be rebooted."}},
        {0, {true, "No board detected. Check the board."}},
        {1, {false, "Acquisition controlled by a Trophy timer."}},
        {2, {false, "Acquisition not controlled by a Trophy timer."}},
    };
    return results;
}

// Disables a window for the time of a grab, also when the grab raises.
class TDisabledWindow {
public:
    explicit TDisabledWindow(QWidget* Window) : window_(Window)
    {
        // The window may be null, as the driver can run without a parent.
        if (window_) window_->setEnabled(false);
    }
    ~TDisabledWindow()
    {
        if (window_) window_->setEnabled(true);
    }
    TDisabledWindow(const TDisabledWindow&) = delete;
    TDisabledWindow& operator=(const TDisabledWindow&) = delete;

private:
    // Guarded, because the window may be destroyed while the grab runs; the destructor then finds
    // null and leaves it alone.
    QPointer<QWidget> window_;
};

}  // namespace

// The names stand in the numeric order of the states, so a new state needs its name at the same
// position. A number outside the table, such as 8, comes back as "8".
std::string KodakRvgStateName(int32_t State)
{
    static constexpr std::array<const char*, 8> Names = {
        "rvgClosed",          "rvgClosing",           "rvgOpening",          "rvgOpened", "rvgDriverParametersSet",
        "rvgWaitingForExposure", "rvgWaitingForImages", "rvgImageGrabbed"};
    if (State >= 0 && static_cast<size_t>(State) < Names.size()) return Names[static_cast<size_t>(State)];
    return std::to_string(State);
}

// Only supplies the text; whether a code ends the session is decided in HandleMessage. A code
// without an entry, such as 14, gives "Unknown RVG code: 14".
std::string RvgErrorText(int32_t Code)
{
    static const std::map<int32_t, const char*> texts = {
        {1, "Trophy timer ready to function again"},
        {2, "Impossible to read the sensor EEPROM"},
        {3, "Error in the use of the Trophy timer"},
        {4, "Masking error"},
        {5, "Inconsistency in the dialog"},
        {6, "Format error"},
        {7, "Error Key"},
        {8, "Problem of memory allocation during acquisition"},
        {9, "Incompatibility between the driver and the RVG board\u2019s firmware"},
        {10, "Acquisition Time-out"},
        {11, "Unplugged board"},
        {12, "Plugged-in board"},
        {13, "Error in the isochronous transmission on USB bus"},
        {16, "Empty image is not received"},
        {17, "Problem with the link between the PC and the sensor. The sensor must be disconnected and re-connected. "
             "This error occurs after a non-recoverable error on the USB bus"},
        {18, "The sensor is connected on a USB 1.1 port"},
        {19, "Error when user makes a 2nd acquisition while first one is still ongoing"},
        {20, "Timer adapter is not responding"},
        {21, "Same as error 17, but the failure is detected by the sensor\u2019s firmware. It is sent after the USB port "
             "was reset"},
        {22, "The computer\u2019s USB stack is blocked. The computer needs to be rebooted"},
        {23, "A driver internal error was detected. The computer needs to be rebooted"},
        {24, "The RVGFilter has detected an error and will not be able to work"},
        {25, "XRAY is not able to address the low level driver"},
        {26, "Flash error"},
        {27, "Start RVG sensor initialisation"},
        {28, "Error in the use of the Trophy timer (for RVG 6: doesn't behave the same way as RVG 5)"},
        {29, "End RVG sensor initialisation"},
        {30, "For RVG 6, indicates that a gain file must be applied before acquisition"},
        {31, "Pb of communication, may be due to USB"},
        {32, "The first byte of the E2prom is corrupted.\nThe user must disconnect and reconnect the RVG USB cable in "
             "order to fix the corruption."},
    };
    if (const auto found = texts.find(Code); found != texts.end()) return found->second;
    return Format("Unknown RVG code: %d", Code);
}

// Decided by what the loaded SDK exports, so it may be asked only once the SDK is loaded.
bool TKodakRvgDriver::UsesNewAcquisition() const { return owner_.Sdk().RVGLaunchImageGrabEx != nullptr; }

// Setting the current state again is silent, so callers need not check first.
void TKodakRvgDriver::SetState(TKodakRvgState State)
{
    if (State == state_) return;
    const TKodakRvgState old = state_;
    KodakTrace(Format("Kodak RVG driver state changed from '%s' to '%s'", KodakRvgStateName(old),
                      KodakRvgStateName(State)));
    // Stored before the handler is called, so the handler sees the new state. It may start or stop
    // the driver itself, which is why callers read state_ again afterwards instead of assuming the
    // value they set.
    state_ = State;
    if (OnStateChange) OnStateChange(old, State);
}

// Returning does not mean that Target was reached: the climb may wait for a message or have
// failed, so callers look at State(). The target is kept, and the sensor-ready message resumes the
// climb towards it.
void TKodakRvgDriver::StartUntil(TKodakRvgState Target)
{
    KodakTrace("Kodak start until state " + KodakRvgStateName(Target));
    startTarget_ = Target;
    HandleStartEvent();
}

// Never climbs: with the state already at or below Target nothing happens.
void TKodakRvgDriver::StopUntil(TKodakRvgState Target)
{
    KodakTrace("Kodak stop until state " + KodakRvgStateName(Target));
    stopTarget_ = Target;
    HandleStopEvent();
}

// Tells whether the climb may go on. A listed failure and an exception are shown and give false;
// an unlisted value only warns and counts as opened, leaving timerControlled_ as it was.
bool TKodakRvgDriver::OpenDriver()
{
    try {
        KodakTrace("GIP_RVGOpenDriver");
        const int32_t result = owner_.Sdk().RVGOpenDriver();
        const auto found = OpenResults().find(result);
        if (found == OpenResults().end()) {
            ShowWarningMsg(Format("Unknown RVG value %d", result));
            return true;
        }
        if (found->second.Failure) {
            KodakTrace(found->second.Text);
            ShowErrorMsg(std::string("Error initializing sensor: ") + found->second.Text);
            return false;
        }
        KodakTrace(found->second.Text);
        timerControlled_ = result == 1;
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakRvgDriver.OpenDriver: ") + e.what());
        return false;
    }
}

// An exception is shown and not passed on, so the callers can set rvgClosed in either case and the
// stop loop comes to its end.
void TKodakRvgDriver::CloseDriver()
{
    try {
        KodakTrace("GIP_RVGCloseDriver");
        owner_.Sdk().RVGCloseDriver();
        sensorSize_ = 0;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakRvgDriver.CloseDriver: ") + e.what());
    }
}

// Sends the settings in the public fields to the sensor. It runs on each climb from rvgOpened, so
// a setting changed between two exposures takes effect with the next one.
bool TKodakRvgDriver::SetDriverParameters()
{
    try {
        const TGipSdk& sdk = owner_.Sdk();
        KodakTrace("GIP_RVGGetBinningMode");
        // A nonzero answer is taken to mean that the sensor has the mode at all; only then is it
        // set.
        if (sdk.RVGGetBinningMode() != 0) {
            KodakTrace("Sensor has binning mode");
            KodakTrace(Binning ? "GIP_RVGSetBinningMode(BM_STANDARD)" : "GIP_RVGSetBinningMode(BM_HIGH_RESOLUTION)");
            // The SDK's value runs opposite to the setting: Binning true sends 0, the standard
            // mode, and false sends 1, high resolution.
            sdk.RVGSetBinningMode(Binning ? 0 : 1);
        } else {
            KodakTrace("Sensor does not has binning mode");
        }
        KodakTrace("GIP_RVGGetCCXMode");
        if (sdk.RVGGetCCXMode() != 0) {
            KodakTrace("Sensor does support CCX");
            KodakTrace(CcxInstalled ? "Sensor CCX enabled" : "Sensor CCX disabled");
            KodakTrace(CcxInstalled ? "GIP_RVGSetCCXMode(true)" : "GIP_RVGSetCCXMode(false)");
            sdk.RVGSetCCXMode(SdkBoolean(CcxInstalled));
        } else {
            KodakTrace("Sensor does not support CCX");
        }
        // This entry and the RVG7 one below are optional in the SDK, and a null pointer means the
        // setting is skipped without an error.
        if (sdk.RVGSetRVG6ImgProcessingMode != nullptr) {
            KodakTrace(Rvg6HigherSharpness ? "GIP_RVGSetRVG6ImgProcessingMode(true) ==> Higher sharpness"
                                      : "GIP_RVGSetRVG6ImgProcessingMode(false) ==> Optimized contrast and sharpness");
            sdk.RVGSetRVG6ImgProcessingMode(SdkBoolean(Rvg6HigherSharpness));
        }
        if (sdk.RVGSetRVG7ImgProcessingMode != nullptr) {
            KodakTrace(Rvg7OldContrast ? "GIP_RVGSetRVG7ImgProcessingMode(true) ==> Old 6500 contrast"
                                  : "GIP_RVGSetRVG7ImgProcessingMode(false) ==> New 6500 contrast");
            sdk.RVGSetRVG7ImgProcessingMode(SdkBoolean(Rvg7OldContrast));
        }
        // Forgets the size from the last button press, so it is not attributed to the coming
        // exposure.
        sensorSize_ = 0;
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakRvgDriver.SetDriverParameters: ") + e.what());
        return false;
    }
}

// True means the grab was launched or needs no launch; zero from the SDK and exceptions are shown
// here, so callers need no message of their own.
bool TKodakRvgDriver::StartImageGrab()
{
    if (ExposesByItself()) return true;
    try {
        KodakTrace("Launching image grab");
        const TGipSdk& sdk = owner_.Sdk();
        int32_t result = 0;
        if (sdk.RVGLaunchImageGrabEx != nullptr) {
            const std::string caption = PatientFirstName + " " + PatientLastName;
            KodakTrace("GIP_RVGLaunchImageGrabEx");
            // The parent stays disabled until the call is over, so the user cannot work the dialog
            // in the middle of a grab; the destructor enables it again on an exception too.
            const TDisabledWindow disabled(owner_.ParentWindow());
            std::array<uint8_t, 18> parameters{};
            RunBlockingCall([&] { result = sdk.RVGLaunchImageGrabEx(caption.c_str(), parameters.data()); });
        } else {
            KodakTrace("GIP_RVGLaunchImageGrab");
            result = sdk.RVGLaunchImageGrab();
        }
        if (result == 0) ShowErrorMsg("Error launching RVG image grab");
        return result != 0;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakRvgDriver.StartImageGrab: ") + e.what());
        return false;
    }
}

// Does nothing on an SDK without this entry; HandleStopEvent steps down to rvgOpened all the same.
void TKodakRvgDriver::CancelAcquisition()
{
    try {
        if (owner_.Sdk().RVGCancelAcquisition == nullptr) return;
        KodakTrace("GIP_RVGCancelAcquisition");
        owner_.Sdk().RVGCancelAcquisition();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakRvgDriver.CancelAcquisition: ") + e.what());
    }
}

// Each pass takes one step from the current state. With rvgWaitingForExposure as target and an SDK
// without RVGLaunchImageGrabEx, the first call ends at rvgOpening; the sensor-ready message sets
// rvgOpened and calls again, and the loop then sets the parameters, launches the grab and reaches
// the target.
void TKodakRvgDriver::HandleStartEvent()
{
    while (state_ < startTarget_) {
        KodakTrace("HandleStartEvent: " + KodakRvgStateName(state_));
        switch (state_) {
        case rvgClosed:
            // The GIP SDK has to be initialised before the sensor can be opened. If either fails,
            // the state stays rvgClosed, and a later StartUntil tries again from the beginning.
            owner_.StartUntil(kdsInitialized);
            if (owner_.State() <= kdsLoaded || !OpenDriver()) return;
            if (!UsesNewAcquisition()) {
                // The SDK tells with MSG_GIP_RVG_SENSOR_READY when the sensor is ready.
                SetState(rvgOpening);
                return;
            }
            SetState(rvgOpened);
            break;
        case rvgOpened:
            if (!SetDriverParameters()) return;
            SetState(rvgDriverParametersSet);
            break;
        case rvgDriverParametersSet:
            if (UsesNewAcquisition() && !ExposesByItself()) {
                KodakTrace("UsesNewAcquisition=true");
                // Set before the launch, so that messages handled while the grab runs find the
                // waiting state.
                SetState(rvgWaitingForImages);
                KodakTrace("Starting ");
                StartImageGrab();
                // No image has changed the state by now. The step down is posted instead of made
                // at once, so messages already in the queue are handled while the state still says
                // waiting.
                if (state_ == rvgWaitingForImages) {
                    KodakTrace("TKodakRvgDriver: sending WM_RVGDRIVERSTOPWAITINGFORIMAGES message");
                    owner_.PostMessage(WM_RVGDRIVERSTOPWAITINGFORIMAGES);
                } else if (state_ != rvgClosing && state_ != rvgClosed) {
                    SetState(rvgOpened);
                }
                return;
            }
            KodakTrace("UsesNewAcquisition=false");
            // If the launch fails the state stays rvgDriverParametersSet, so the next StartUntil
            // repeats only the launch.
            if (StartImageGrab()) SetState(rvgWaitingForExposure);
            return;
        default:
            return;
        }
    }
}

// Works down step by step. From rvgWaitingForExposure to rvgClosed it cancels the exposure, falls
// to rvgOpened, closes the driver and ends at rvgClosed.
void TKodakRvgDriver::HandleStopEvent()
{
    while (stopTarget_ < state_) {
        // rvgClosing is exempt, because that is the state in which the posted message arrives to
        // do the actual close.
        if (inHandler_ && state_ != rvgClosing) {
            // The close runs after the message being handled.
            SetState(rvgClosing);
            owner_.PostMessage(WM_CLOSERVGDRIVER);
            return;
        }
        KodakTrace("HandleStopEvent: " + KodakRvgStateName(state_));
        switch (state_) {
        case rvgClosing:
        case rvgOpening:
        case rvgOpened:
        case rvgDriverParametersSet:
        case rvgImageGrabbed:
            CloseDriver();
            SetState(rvgClosed);
            break;
        case rvgWaitingForExposure:
            CancelAcquisition();
            SetState(rvgOpened);
            break;
        default:
            // rvgWaitingForImages: the grab still runs.
            return;
        }
    }
}

// True means the message belonged to the sensor and is used up; false leaves it to others. While
// it runs inHandler_ is set, so a stop requested by a callback is postponed instead of closing the
// SDK's driver beneath its own message.
bool TKodakRvgDriver::HandleMessage(uint32_t Message, intptr_t First, intptr_t Second)
{
    const TInHandlerScope inHandler(inHandler_);
    switch (Message) {
    case WM_CLOSERVGDRIVER:
        KodakTrace("TKodakRvgDriver: WM_CLOSERVGDRIVER message received");
        // Cleared because this message is the postponed close itself and must not be postponed
        // again.
        inHandler_ = false;
        HandleStopEvent();
        return true;
    case WM_RVGDRIVERSTOPWAITINGFORIMAGES:
        KodakTrace("TKodakRvgDriver: WM_RVGDRIVERSTOPWAITINGFORIMAGES message received");
        // If an image or a stop has changed the state since the posting, the message has nothing
        // left to do.
        if (state_ == rvgWaitingForImages) SetState(rvgOpened);
        return true;
    case MSG_GIP_RVG_ERROR_RVG: {
        const int32_t code = static_cast<int32_t>(First);
        const std::string text = RvgErrorText(code);
        KodakTrace("MSG_GIP_RVG_ERROR_RVG: " + text);
        // Codes 27 and 29 only report the start and end of the sensor's initialisation; every
        // other code is shown and closes the driver.
        if (code != 27 && code != 29) {
            ShowErrorMsg("Error received from Kodak RVG driver: " + text);
            CloseDriver();
            SetState(rvgClosed);
        }
        return true;
    }
    case MSG_GIP_RVG_IMAGE_GRABBED:
        KodakTrace("MSG_GIP_RVG_IMAGE_GRABBED");
        // A null image leaves the state untouched.
        if (First == 0) {
            ShowErrorMsg("The received image is not valid: skipping");
            return true;
        }
        // Caught here so that a failing image handler does not throw through the message dispatch.
        try {
            ImageGrabbed(reinterpret_cast<void*>(First));
        } catch (const std::exception& e) {
            ShowErrorMsg(std::string("Exception processing image: ") + e.what());
        }
        return true;
    case MSG_GIP_RVG_BINNING_MODE:
        KodakTrace(Format("MSG_GIP_RVG_BINNING_MODE: %d", First));
        return true;
    case MSG_GIP_RVG_SENSOR_READY:
        KodakTrace("MSG_GIP_RVG_SENSOR_READY");
        // Counts only while the driver waits for it; in another state the message is just traced.
        // The call below resumes the climb to the target StartUntil stored.
        if (state_ == rvgOpening) {
            SetState(rvgOpened);
            sensorSize_ = 0;
            HandleStartEvent();
        }
        return true;
    case MSG_GIP_RVG_RVG6_BUTTON:
        KodakTrace(Format("MSG_GIP_RVG_RVG6_BUTTON: %d", First));
        // Only 1 and 2 are taken as sizes: First = 2 stores 2, First = 3 stores 0. Stored before
        // the callback, as the dialog reads it there.
        sensorSize_ = First == 1 || First == 2 ? static_cast<uint8_t>(First) : 0;
        KodakTrace(Format("Sensor ButtonPressed: Sensor size=%d, 90s delay finished: %d", First, Second));
        KodakTrace("Current sensor: " + SensorSizeName(sensorSize_));
        if (OnSensorButton) OnSensorButton();
        return true;
    case MSG_GIP_OREX_ERROR_OREX:
        KodakTrace(Format("MSG_GIP_OREX_ERROR_OREX: %d", First));
        return true;
    default:
        return false;
    }
}

// Converts the SGIP image to a DIB if there is a handler and ConvertImages is set, delivers it and
// then frees the SGIP image, unless freeImage has been cleared.
void TKodakRvgDriver::ImageGrabbed(void* Image)
{
    SetState(rvgImageGrabbed);
    // A destructor does the step back, so the sensor also returns to rvgOpened when the conversion
    // or the handler throws, and can be armed again.
    struct TBackToOpened {
        TKodakRvgDriver& Driver;
        ~TBackToOpened()
        {
            // A close asked for by the image's handler is under way: it is not undone.
            if (Driver.state_ == rvgImageGrabbed) Driver.SetState(rvgOpened);
        }
    } backToOpened{*this};
    DumpGipImage(Image);
    KodakTrace("-------------------");
    // Passed on by reference: a receiver that sets it to false keeps the SGIP image and has to
    // free it.
    bool freeImage = true;
    const TGipSdk& sdk = owner_.Sdk();
    if (OnImage && ConvertImages) {
        // The SDK takes the address of the pointer and could change it, so it gets a copy; Image
        // is still needed for the delivery and the release.
        void* reference = Image;
        void* dib = nullptr;
        if (FilterEnabled) {
            KodakTrace(Format("GIP_FilterRVGImage(filtermode=%d,sharpness=%d)", FilterMode, Sharpness ? 1 : 0));
            dib = sdk.FilterRVGImage(&reference, FilterMode, SdkBoolean(Sharpness), 0);
        } else {
            KodakTrace("GIP_ConvertToHGlobal");
            dib = sdk.ConvertToHGlobal(&reference, 0);
        }
        DeliverSdkBitmap(dib, Image, OnImage, freeImage);
    } else if (OnImage) {
        OnImage(Image, nullptr, freeImage);
    }
    if (freeImage) {
        KodakTrace("GIP_FreeSGIPImage");
        sdk.FreeSGIPImage(Image, 1);
    }
}

// Opens the sensor if needed and leaves it open. The result is empty while the sensor is still
// opening, when the SDK lacks the call or when the call returns 0.
std::string TKodakRvgDriver::GetSensorSerialNumber(int32_t Index)
{
    StartUntil(rvgOpened);
    if (state_ < rvgOpened || owner_.Sdk().RVGGetSensorSerialNumber == nullptr) return {};
    KodakTrace("GIP_RVGGetSensorSerialNumber");
    std::array<char, 28> buffer{};
    if (owner_.Sdk().RVGGetSensorSerialNumber(Index, buffer.data()) == 0) return {};
    // Without a zero among the first 26 characters all 26 are taken, so the text never depends on
    // a terminator.
    const auto* zero = static_cast<const char*>(std::memchr(buffer.data(), 0, 26));
    return std::string(buffer.data(), zero != nullptr ? static_cast<size_t>(zero - buffer.data()) : 26);
}

// The labels start as "..." and are filled by the timer, as the sensor may still be opening when
// the dialog appears.
TRvgSensorInfoDlg::TRvgSensorInfoDlg(TKodakRvgDriver& Driver, QWidget* Parent) : QDialog(Parent), driver_(Driver)
{
    setWindowTitle(QStringLiteral("RVG Info"));
    auto* layout = new QVBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Serial Numbers"), this);
    auto* form = new QFormLayout(group);
    for (size_t i = 0; i < values_.size(); ++i) {
        values_[i] = new QLabel(QStringLiteral("..."), group);
        values_[i]->setTextFormat(Qt::PlainText);
        form->addRow(QStringLiteral("Sensor %1:").arg(i), values_[i]);
    }
    layout->addWidget(group);
    auto* close = new QPushButton(QString::fromStdString(GetLangStr(371)), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(close, 0, Qt::AlignRight);
    timer_ = new QTimer(this);
    timer_->setInterval(500);
    connect(timer_, &QTimer::timeout, this, [this] { TimerTick(); });
    timer_->start();
}

// Looks every 500 ms while the sensor is opening. In another state the timer stops for good: a
// closed sensor leaves the dots, otherwise each label gets the number at its index, counted from
// 0.
void TRvgSensorInfoDlg::TimerTick()
{
    const TKodakRvgState state = driver_.State();
    if (state == rvgOpening) return;
    timer_->stop();
    if (state == rvgClosed) return;
    for (size_t i = 0; i < values_.size(); ++i)
        values_[i]->setText(QString::fromStdString(driver_.GetSensorSerialNumber(static_cast<int32_t>(i))));
}

// Uses the process's driver only if one exists already; without it no dialog appears.
void TRvgSensorInfoDlg::Execute(QWidget* Parent)
{
    TKodakDriver* driver = TKodakDriver::SharedIfAny();
    if (driver == nullptr) return;
    TKodakRvgDriver& rvg = driver->Rvg();
    // Remembered so the sensor is left as it was found: one opened just for this dialog is closed
    // again, one already in use stays open.
    const TKodakRvgState before = rvg.State();
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        rvg.StartUntil(rvgOpened);
        QApplication::restoreOverrideCursor();
    }
    TRvgSensorInfoDlg dialog(rvg, Parent);
    dialog.exec();
    if (before == rvgClosed) rvg.StopUntil(rvgClosed);
}

}  // namespace orbenta::ObDrvAcqKodak
