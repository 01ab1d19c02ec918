/*
 * Finds the scanner among the capture devices by its card name, shows its video and turns the
 * newest frame into a snapshot. The frame callback given to Start copies a frame into a
 * mutex-guarded store and passes it to the video presenter. Snapshot goes the other way on the
 * main thread: GrabFrame reads the store, IonSnapshotDib converts, and OnImage receives the
 * result. OpenDevice, closing and destruction all go through StopVideo, so the form holds at most
 * one running source.
 */
#include "plugins/xray_modules/MxSensIon/IonVideoSdkDlg.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

#include <linux/videodev2.h>

#include <algorithm>
#include <cstring>

#include "capture/video/V4l2Device.h"
#include "capture/video/VideoWindow.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"
#include "plugins/xray_modules/MxSensIon/IonImage.h"
#include "plugins/xray_modules/common/FormPlacement.h"

namespace orbenta::MxSensIon {
namespace {

constexpr int32_t LangClose = 371;
// The input the scanner's picture comes in on, where a device has a choice of inputs.
constexpr size_t kScannerInput = 2;

void Log(const std::string& Text) { LogDevice(Text, 1); }

// An empty Part is contained in every text, so an empty source name matches the first device that
// can be opened.
bool ContainsText(const std::string& Text, const std::string& Part)
{
    return QString::fromStdString(Text).contains(QString::fromStdString(Part), Qt::CaseInsensitive);
}

// The first capture device whose card names SourceName, opened; none when no device does.
std::unique_ptr<CaptureSource> OpenScanner(const std::string& SourceName)
{
    const TV4l2Opener opener = VideoDeviceOpener();
    for (const std::string& path : VideoCaptureDevices(opener, VideoDeviceFolder())) {
        int error = 0;
        const TVideoCaptureDevice device = OpenVideoCaptureDevice(path, opener, error);
        // A device that cannot be opened is passed over like one with another name, and the search
        // goes on.
        if (!device.Device || !ContainsText(device.Card, SourceName)) continue;
        Log("ION device " + device.Card + " at " + path);
        // The kind only names the device in the capture code's logs.
        std::unique_ptr<CaptureSource> source = OpenCaptureSource(TCameraKind::WinusGrabber, path, opener, error);
        // Once a card matches, failing to open its source ends the search with an exception; later
        // matching cards are not tried. The null result below therefore means only that no device
        // that could be opened had the name.
        if (!source) throw Exception("Could not start video: " + std::string(std::strerror(error)));
        return source;
    }
    return nullptr;
}

void Check(bool Done, const std::string& Error)
{
    if (!Done) throw Exception("Could not start video: " + Error);
}

}  // namespace

void TIonFrameStore::Keep(const TCaptureFrame& Frame)
{
    // Keep and TakeDib run on different threads. The rows are copied under the lock, so the store
    // does not depend on Frame.Rows after the callback returns.
    const std::lock_guard lock(mutex_);
    rows_.assign(Frame.Rows, Frame.Rows + Frame.Length);
    any_ = true;
}

HGLOBAL TIonFrameStore::TakeDib(int32_t Width, int32_t Height)
{
    // The lock is held through the conversion, so a new frame cannot replace the rows halfway.
    // Taking does not use the frame up: a second call before the next Keep reads the same one.
    const std::lock_guard lock(mutex_);
    if (!any_) return nullptr;
    return FrameToDib24(rows_.data(), rows_.size(), Width, Height);
}

TIonVideoSdkForm::TIonVideoSdkForm(QWidget* Owner) : QWidget(Owner, Qt::Window | Qt::WindowStaysOnTopHint)
{
    setObjectName("IonVideoSdkForm");
    setWindowTitle("ION Slides2PC MKI capture");
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    SnapShotBtn = new QPushButton("SnapShot", this);
    SnapShotBtn->setObjectName("SnapShotBtn");
    CloseBtn = new QPushButton(QString::fromStdString(GetLangStr(LangClose)), this);
    CloseBtn->setObjectName("CloseBtn");
    top->addWidget(SnapShotBtn);
    top->addWidget(CloseBtn);
    top->addStretch();
    layout->addLayout(top);
    VideoWindow = new TVideoWindow(this);
    VideoWindow->setObjectName("VideoWindow");
    // Mouse presses on the video reach eventFilter of this form only through this registration.
    VideoWindow->installEventFilter(this);
    layout->addWidget(VideoWindow, 1);
    connect(SnapShotBtn, &QPushButton::clicked, this, [this] { Snapshot(); });
    connect(CloseBtn, &QPushButton::clicked, this, [this] { close(); });
    auto* f8 = new QShortcut(QKeySequence(Qt::Key_F8), this);
    connect(f8, &QShortcut::activated, this, [this] { Snapshot(); });
    MxModuleBase::RestoreModuleFormPlacement(*this, 2, 2);
}

TIonVideoSdkForm::~TIonVideoSdkForm()
{
    StopVideo();
    MxModuleBase::StoreModuleFormPlacement(*this);
}

void TIonVideoSdkForm::StopVideo()
{
    if (source_) source_->Stop();
    source_.reset();
}

void TIonVideoSdkForm::OpenDevice(const std::string& SourceName)
{
    // The old source is released before the search, so the same device can be opened again. If a
    // later step throws, the form is left without video and Streaming() is false.
    StopVideo();
    std::unique_ptr<CaptureSource> source = OpenScanner(SourceName);
    if (!source) throw Exception("ION device not found: " + SourceName);
    std::string error;
    if (source->HasAnalogStandards()) Check(source->SetStandard(V4L2_STD_PAL_B, error), error);
    const std::vector<TCaptureInput> inputs = source->Inputs();
    // The driver's own Index of the entry is passed on, not its position in the list. A device
    // with two inputs or fewer stays on its current one.
    if (inputs.size() > kScannerInput) Check(source->SelectInput(inputs[kScannerInput].Index, error), error);
    // The frame callback holds weak references, so it does not keep the store or the presenter
    // alive; once either is gone, lock() gives null and that half is skipped.
    const std::weak_ptr<TIonFrameStore> frames = frames_;
    const std::weak_ptr<TFramePresenter> presenter = VideoWindow->Presenter();
    QPointer<TIonVideoSdkForm> self(this);
    const bool started = source->Start(
        [frames, presenter](const TCaptureFrame& Frame) {
            if (const auto store = frames.lock()) store->Keep(Frame);
            if (const auto shown = presenter.lock()) shown->Present(Frame);
        },
        [self](const std::string& Reason) {
            // The message is queued to the application object's thread, and the form is tested
            // there, when the call runs, since it may have been destroyed in the meantime.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [self, Reason] { if (self) Log("ION video lost: " + Reason); }, Qt::QueuedConnection);
        },
        error);
    Check(started, error);
    // Kept only after a successful start; on any exception above, the local pointer destroys the
    // source.
    source_ = std::move(source);
}

HGLOBAL TIonVideoSdkForm::GrabFrame()
{
    if (!Streaming()) return nullptr;
    const std::optional<TCaptureFormat> format = source_->CurrentFormat();
    if (!format || format->Width <= 0 || format->Height <= 0) {
        Log("ION capture format is no video format");
        // close() goes through closeEvent, so source_ is already gone and OnClose has run when it
        // returns.
        if (CloseOnError) close();
        return nullptr;
    }
    HGLOBAL dib = frames_->TakeDib(format->Width, format->Height);
    if (dib == nullptr) Log("ION video has no frame yet");
    return dib;
}

void TIonVideoSdkForm::Snapshot()
{
    HGLOBAL frame = GrabFrame();
    if (frame == nullptr) return;
    size_t size = 0;
    HGLOBAL dib = nullptr;
    try {
        dib = IonSnapshotDib(frame, size, Log);
    } catch (...) {
        // The grabbed frame belongs to this method, and the conversion does not free it; it is
        // released on both the throwing and the normal path.
        GlobalFree(frame);
        throw;
    }
    GlobalFree(frame);
    if (dib == nullptr) return;
    if (OnImage) OnImage(dib, size);
    else GlobalFree(dib);
}

void TIonVideoSdkForm::closeEvent(QCloseEvent* Event)
{
    // Capture ends before OnClose is told, and OnClose comes last because the form is not touched
    // after it.
    StopVideo();
    QWidget::closeEvent(Event);
    if (OnClose) OnClose();
}

bool TIonVideoSdkForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The press is only observed: the base result is returned, so the video window still handles
    // it.
    if (Watched == VideoWindow && Event->type() == QEvent::MouseButtonPress && OnClick) OnClick();
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta::MxSensIon
