/*
 * Connects a V4L2 camera to a video window in a panel and handles live view, frame grabbing, full
 * screen and the camera's button. Connect first has BindSource close the old source and open the
 * new one, retrying for a given time, and then has BuildGraph make the grabber, the tee control
 * and the window. Frames flow once SetLive starts the source, whose callback hands them to those
 * objects. GrabFrame opens the tee so that frames also reach the grabber. Close undoes this in a
 * fixed order: full screen, graph, source. Methods called without a source do nothing or return a
 * neutral value.
 */
#include "capture/video/DvVideo.h"

#include <linux/videodev2.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QThread>
#include <QWidget>

#include <chrono>

#include "capture/video/DsUtils.h"
#include "capture/video/DvVideoConnectForm.h"
#include "capture/video/SampleGrabberCB.h"
#include "capture/video/SourcePropertiesDlg.h"
#include "capture/video/VideoWindow.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

// The borderless form that holds the video window in full screen: it passes the keys and clicks
// it gets to the video form's handlers.
class TDvVideoFullScreen : public QWidget {
public:
    // Services is kept by reference, so the object passed in must outlive the form; TDvVideo
    // passes its own member and drops the form in its destructor. The palette colour shows because
    // autoFillBackground is on.
    TDvVideoFullScreen(QWidget* Owner, const TDvVideoServices& Services)
        : QWidget(Owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), services_(Services)
    {
        setObjectName("FullScreenForm");
        setAutoFillBackground(true);
        QPalette palette = this->palette();
        palette.setColor(QPalette::Window, Services.Background);
        setPalette(palette);
    }

protected:
    void keyPressEvent(QKeyEvent* Event) override
    {
        if (services_.KeyHandler) services_.KeyHandler(Event);
        else QWidget::keyPressEvent(Event);
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        if (services_.MouseDownHandler) services_.MouseDownHandler(Event);
        else QWidget::mousePressEvent(Event);
    }

private:
    const TDvVideoServices& services_;
};

namespace {

constexpr const char* VideoSection = "Video";
// Kind 4: the camera register that holds the button's bit.
constexpr int32_t SoproButtonRegister = 12;
// This mask tests and clears bit 5 and leaves the rest of the register alone: 0x25 is written back
// as 0x05.
constexpr int32_t SoproButtonBit = 0x20;

void LogLine(const std::string& Text) { LogVideo(Text, llInfo); }

}  // namespace

// A key missing from the ini keeps the default that TDvVideoSettings was built with.
TDvVideoSettings ReadDvVideoSettings(TCustomIniFile& Ini)
{
    TDvVideoSettings settings;
    settings.CamButtonHoldOff = Ini.ReadInteger(VideoSection, "CamButtonHoldOff", settings.CamButtonHoldOff);
    settings.TvFormat = Ini.ReadInteger(VideoSection, "TvFormat", settings.TvFormat);
    settings.OldStyleFullScreen = Ini.ReadBool(VideoSection, "OldStyleFullScreen", settings.OldStyleFullScreen);
    return settings;
}

TDvVideo::TDvVideo(QWidget* Form, QWidget* Panel, TDvVideoServices Services)
    : form_(Form), panel_(Panel), services_(std::move(Services))
{
}

// Close normally drops the full screen form through SetFullScreen, but that returns early when the
// video window is gone; the last reset covers this case.
TDvVideo::~TDvVideo()
{
    if (services_.Registers != nullptr && soproDevice_ != 0) services_.Registers->UnloadSoproLib(soproDevice_);
    Close();
    fullScreenForm_.reset();
}

// Milliseconds in 32 bits, which wrap after about 49 days. Callers subtract unsigned values, which
// stays right across the wrap: from 0xFFFFFFFB to 5 is 10 ms.
uint32_t TDvVideo::Ticks() const
{
    if (services_.TickCount) return services_.TickCount();
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

// SourceFound tells two failures apart: false means the device did not open, true with a negative
// result means it opened but was not set up as asked, for example when the TV standard was
// refused. In the second case the source stays open.
HRESULT TDvVideo::Connect(const std::string& Moniker, int32_t WaitTime, int32_t SourceMode, bool& SourceFound,
                          uint8_t Kind)
{
    kind_ = Kind;
    sourceMode_ = SourceMode;
    SourceFound = false;
    // The library is loaded once; later connections reuse the nonzero id until the destructor
    // unloads it.
    if (services_.Registers != nullptr && soproDevice_ == 0) soproDevice_ = services_.Registers->LoadSoproLib();
    // Forgetting the last press lets the first one after a connection count, whatever the
    // hold-off.
    lastSoproPress_.reset();
    LogLine("DvVideo creating filters...");
    // A kind without a capture path ends here, before BindSource closes the current source.
    if (!CameraKindHasPath(Kind)) {
        ShowErrorMsg(NoCapturePathMessage(Kind));
        return capture::E_NOTIMPL;
    }
    HRESULT result = BindSource(Moniker, Kind, WaitTime);
    // Failure codes are negative, so zero and positive results both count as success.
    if (result >= 0) {
        SourceFound = true;
        result = BuildGraph();
    }
    if (result < 0) return result;
    LogLine("DvVideo open");
    if (services_.Registers != nullptr && services_.Registers->SoproLibLoaded() && soproDevice_ != 0) {
        // A press from before the connection is dropped.
        int32_t value = 0;
        services_.Registers->SoproGetReg(soproDevice_, SoproButtonRegister, 1, &value);
        services_.Registers->SoproSetReg(soproDevice_, SoproButtonRegister, 1, value & ~SoproButtonBit);
    }
    return result;
}

// Tries at least once, then about every 100 ms until the device opens, the user cancels or
// WaitTime milliseconds have passed. If each try fails at once, a WaitTime of 250 gives three
// tries, at about 0, 100 and 200 ms, and ends near 300.
HRESULT TDvVideo::BindSource(const std::string& Moniker, uint8_t Kind, int32_t WaitTime)
{
    // Releases the former source first, which may be the very device that is about to be opened.
    Close();
    const uint32_t start = Ticks();
    std::unique_ptr<TDvVideoConnectForm> connectForm;
    int tries = 0;
    int error = 0;
    for (;;) {
        ++tries;
        source_ = OpenCaptureSource(static_cast<TCameraKind>(Kind), Moniker, services_.Opener, error);
        if (source_) break;
        // Created after the first failure, so a camera that answers at once shows no connect
        // window.
        if (!connectForm) {
            connectForm = std::make_unique<TDvVideoConnectForm>(form_);
            connectForm->show();
        }
        // The pause between tries keeps the window answering, so that Cancel ends it at once.
        QElapsedTimer pause;
        pause.start();
        do {
            // Other event handlers can run in here. source_ is null during the pause, so SetLive
            // and PollCameraButton return early if called from one.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // This break leaves the inner loop only, which is why Cancelled is asked again below.
            if (connectForm->Cancelled()) break;
            QThread::msleep(5);
        } while (pause.elapsed() < 100);
        if (connectForm->Cancelled()) break;
        // A negative WaitTime counts as 0; cast as it is, -1 would become a wait of over 49 days.
        if (Ticks() - start >= static_cast<uint32_t>(std::max(WaitTime, 0))) break;
    }
    LogLine(Format("Video connect tries=%d", tries));
    connectForm.reset();
    // The code comes from the last try, and a cancelled connection returns it too.
    if (!source_) return capture::HResultFromErrno(error);
    return S_OK;
}

// Falls back from BGR24 to YUYV at the same size. If both are refused the user is told, and
// BuildGraph goes on with the format the device has.
void TDvVideo::SetRgb640Format()
{
    std::string error;
    if (source_->SetFormat({V4L2_PIX_FMT_BGR24, 640, 480}, error)) return;
    LogLine("RGB 24 640 x 480 refused (" + error + "), trying YUY2");
    if (source_->SetFormat({V4L2_PIX_FMT_YUYV, 640, 480}, error)) return;
    ShowErrorMsg("SetFormat(Rgb,640,480) Failed: " + error);
}

HRESULT TDvVideo::BuildGraph()
{
    StopGraph();
    if (!source_) return 1;
    // The format has to be set before it is read below, because the grabber's bitmap header is
    // made from the one in force.
    if (kind_ == static_cast<uint8_t>(TCameraKind::SchickUsb)) SetRgb640Format();

    const std::optional<TCaptureFormat> format = source_->CurrentFormat();
    // Without a format there is no grabber, so GrabFrame will return false, but the video window
    // is still made.
    if (!format) {
        ShowErrorMsg("SampleGrabber.GetConnectedMediaType Failed");
    } else {
        const auto grabberType = CreateRgbMediaType(format->Width, format->Height);
        grabber_ = std::make_shared<TSampleGrabberCB>(grabberType->Format->bmiHeader);
        LogLine(Format("VCap.out: w=%d, h=%d, Bpp=%d, Compression=%s", format->Width, format->Height,
                       format->PixelFormat == V4L2_PIX_FMT_BGR24 ? 24 : 16, FourCCToText(format->PixelFormat)));
    }
    teeCapture_ = std::make_shared<TTeeStreamControl>();

    videoWindow_ = new TVideoWindow(panel_);
    videoWindow_->show();
    PlaceVideo(panel_->rect());

    switch (sourceMode_) {
    case 1: RouteCrossbar(PhysConn_Video_Composite); break;
    case 2: RouteCrossbar(PhysConn_Video_SVideo); break;
    case 3: RouteCrossbar(PhysConn_Video_Tuner); break;
    default: break;
    }

    HRESULT result = S_OK;
    const int32_t standard = services_.Settings.TvFormat;
    // Standard 0 leaves the device's own setting alone, and sources without analog standards skip
    // the step.
    if (standard != 0 && source_->HasAnalogStandards()) {
        LogLine(Format("AnalogVideoDecoder.put_TVFormat(%s)", AnalogVideoStandardName(standard)));
        std::string error;
        const uint64_t v4l2Standard = AnalogVideoStandardToV4l2(standard);
        // A standard with no V4L2 counterpart is treated like a refused one. The graph is complete
        // by now, so E_FAIL reports the setting and does not undo anything.
        if (v4l2Standard == 0 || !source_->SetStandard(v4l2Standard, error)) {
            LogLine("Could not set TvFormat");
            result = capture::E_FAIL;
        }
    }
    return result;
}

// Picks the first input of the wanted connector type. A missing type leaves the input as it is,
// and a refused one is just logged, so routing does not make Connect fail.
void TDvVideo::RouteCrossbar(int32_t PhysicalType)
{
    LogLine("Reconnect source");
    const std::vector<TCaptureInput> inputs = source_->Inputs();
    if (inputs.empty() || !source_->CurrentInput()) return;
    // A V4L2 device has one video output, which its decoder feeds.
    LogLine("Crossbar output: " + PhysicalConnectorName(12));
    for (const TCaptureInput& input : inputs) {
        if (input.PhysicalType != PhysicalType) continue;
        std::string error;
        if (!source_->SelectInput(input.Index, error)) LogLine("Could not route " + input.Name + ": " + error);
        return;
    }
}

// The source is stopped first, before the window that shows its frames is deleted. It can be
// called when nothing was built, as BuildGraph does on the first connection.
void TDvVideo::StopGraph()
{
    if (source_) source_->Stop();
    grabber_.reset();
    teeCapture_.reset();
    delete videoWindow_.data();
}

void TDvVideo::Close()
{
    // Full screen must end while the video window still exists: SetFullScreen does nothing without
    // one, and fullScreen_ would stay true for the next connection.
    if (fullScreen_) SetFullScreen(false);
    StopGraph();
    if (source_) LogLine("DvVideo close");
    source_.reset();
}

// Freezing stops the stream but keeps source, grabber and window, so going live again needs no new
// Connect. Asking for live while already streaming succeeds without a restart.
bool TDvVideo::SetLive(bool Live)
{
    if (!source_) return false;
    LogLine(Live ? "DvVideo live" : "DvVideo freeze");
    if (!Live) {
        source_->Stop();
        return true;
    }
    if (source_->Streaming()) return true;
    std::string error;
    // The callback copies the pointers as they are now. After a rebuild it has to be started
    // again, and StopGraph makes sure of that by stopping the source.
    const bool started = source_->Start(
        [grabber = grabber_, tee = teeCapture_,
         presenter = videoWindow_ ? videoWindow_->Presenter() : nullptr](const TCaptureFrame& Frame) {
            // The presenter gets each frame, the grabber just those that arrive while the tee is
            // flowing. The grabber is empty when the format was unknown.
            if (grabber && tee->Flowing()) grabber->BufferCB(Frame.Time, Frame.Rows, Frame.Length);
            if (presenter) presenter->Present(Frame);
        },
        [](const std::string& Reason) { LogLine("Video device lost: " + Reason); }, error);
    if (!started) ShowErrorMsg("DV SetLive Failed: " + error);
    return started;
}

bool TDvVideo::Live() const { return source_ && source_->Streaming(); }

// Does not wait for a frame or check that the source is streaming: true means the grab is armed,
// with Window and Message handed to the grabber.
bool TDvVideo::GrabFrame(QObject* Window, QEvent::Type Message)
{
    if (!grabber_ || !teeCapture_) return false;
    teeCapture_->StartNow();
    grabber_->Arm(Window, Message, teeCapture_);
    return true;
}

QSize TDvVideo::GetVideoSize()
{
    if (source_)
        if (const std::optional<TCaptureFormat> format = source_->CurrentFormat())
            return {format->Width, format->Height};
    return {640, 480};
}

// Stretch is remembered for later placements, such as entering full screen, but Rect is not.
void TDvVideo::SetVideoRect(bool Stretch, const QRect& Rect)
{
    stretch_ = Stretch;
    PlaceVideo(Rect);
}

// Centres the video in Rect, at its own size or, when stretched, at the largest size that keeps
// its proportions. A 640 x 480 video in 1000 x 600 first gets width 1000 and height 750; that is
// too high, so it becomes 800 x 600 with 100 pixels free on the left and right.
void TDvVideo::PlaceVideo(const QRect& Rect)
{
    if (!videoWindow_) return;
    const QSize video = GetVideoSize();
    int32_t width = video.width();
    int32_t height = video.height();
    if (stretch_ && width > 0 && height > 0) {
        width = Rect.width();
        height = static_cast<int32_t>(Round(static_cast<double>(width) * video.height() / video.width()));
        if (height > Rect.height()) {
            height = Rect.height();
            width = static_cast<int32_t>(Round(static_cast<double>(height) * video.width() / video.height()));
        }
    }
    videoWindow_->setGeometry(Rect.left() + (Rect.width() - width) / 2, Rect.top() + (Rect.height() - height) / 2, width,
                              height);
}

void TDvVideo::SetFullScreen(bool On)
{
    if (!videoWindow_ || On == fullScreen_) return;
    if (services_.Settings.OldStyleFullScreen) {
        // The video window itself covers the screen.
        if (On) {
            savedRect_ = videoWindow_->geometry();
            // Changing the parent hides a widget, so each reparenting here is followed by a show
            // call.
            videoWindow_->setParent(nullptr, Qt::Window | Qt::FramelessWindowHint);
            videoWindow_->showFullScreen();
        } else {
            videoWindow_->setParent(panel_, Qt::Widget);
            videoWindow_->setGeometry(savedRect_);
            videoWindow_->show();
        }
        // When switching on, being a top-level window is enough, even if the full screen state is
        // not reported yet.
        fullScreen_ = videoWindow_->isFullScreen() || (On && videoWindow_->isWindow());
        return;
    }
    if (On) {
        savedRect_ = videoWindow_->geometry();
        fullScreenForm_ = std::make_unique<TDvVideoFullScreen>(form_, services_);
        const QScreen* screen = panel_->screen();
        // Puts the form on the monitor that holds the panel before it is maximized there.
        if (screen != nullptr) fullScreenForm_->setGeometry(screen->geometry());
        videoWindow_->setParent(fullScreenForm_.get());
        fullScreenForm_->showMaximized();
        videoWindow_->show();
        PlaceVideo(fullScreenForm_->rect());
        fullScreen_ = true;
    } else {
        // The window must go back to the panel before the form is dropped, because a widget
        // deletes its children with it.
        videoWindow_->setParent(panel_);
        videoWindow_->show();
        PlaceVideo(panel_->rect());
        fullScreenForm_.reset();
        fullScreen_ = false;
    }
}

void TDvVideo::ShowSourceProperties(QWidget* Form)
{
    if (!source_ || source_->Controls().empty()) return;
    TSourcePropertiesDlg dialog(Form, *source_);
    dialog.exec();
}

// Null outside full screen, and also in the old style, where the video window covers the screen
// without a form.
QWidget* TDvVideo::FullScreenForm() const { return fullScreenForm_.get(); }

// Reports a press once: the register bit or buttonEvent_ is cleared as it is read, so the next
// call returns 0 until a new press. The foot pedal mapping is applied to a press only, never to 0.
uint32_t TDvVideo::PollCameraButton()
{
    if (!source_) return 0;
    uint32_t bits = 0;
    if (kind_ == static_cast<uint8_t>(TCameraKind::SoproUsb) && services_.Registers != nullptr &&
        services_.Registers->SoproLibLoaded() && soproDevice_ != 0) {
        int32_t value = 0;
        services_.Registers->SoproGetReg(soproDevice_, SoproButtonRegister, 1, &value);
        if ((value & SoproButtonBit) != 0) {
            services_.Registers->SoproSetReg(soproDevice_, SoproButtonRegister, 1, value & ~SoproButtonBit);
            const uint32_t now = Ticks();
            const int32_t holdOff = services_.Settings.CamButtonHoldOff;
            // A press within the hold-off is dropped and does not extend it, as the time kept is
            // that of the last accepted press. With 500 ms, presses at 1000, 1300 and 1600 count
            // as two, the first and the third.
            if (!lastSoproPress_ || now - *lastSoproPress_ >= static_cast<uint32_t>(std::max(holdOff, 0))) {
                lastSoproPress_ = now;
                LogLine("Sopro button pressed");
                bits = 1;
            }
        }
    }
    if (kind_ == static_cast<uint8_t>(TCameraKind::VistaCamIx) && buttonEvent_) {
        buttonEvent_ = false;
        bits = 1;
    }
    if (bits != 0 && services_.MapFootPedalBits) bits = services_.MapFootPedalBits(bits);
    return bits;
}

}  // namespace orbenta
