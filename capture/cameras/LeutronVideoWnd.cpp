/*
 * Shows a frame grabber's live picture in a child window and copies its images out as DIBs. The
 * state hangs on one task number, opened on the first OpenSource or SelectSource; 0 means none,
 * and a task other than 0 implies that the library pointer is set. The library draws straight into
 * the child's native window, which this widget places to suit the image size. Failures are read
 * from the library's last status after a call, either quietly or with a message box. Mouse drags
 * on the child become image parameters, which go back to the owner through OnParams.
 */
#include "capture/cameras/LeutronVideoWnd.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "capture/cameras/LeutronGrabber.h"
#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/Format.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {

namespace {

constexpr int32_t True = -1;
constexpr int32_t False = 0;
constexpr int32_t NameSize = 258;
QColor WindowColour() { return QColor(92, 92, 92); }

// The library's true is -1, whereas a plain conversion from bool would give 1.
int32_t Flag(bool On) { return On ? True : False; }

std::string Text(void (*Get)(int32_t, char*, int32_t), int32_t Task, int32_t Size)
{
    std::string buffer(static_cast<size_t>(Size), '\0');
    Get(Task, buffer.data(), Size);
    // Cuts the buffer at the first NUL. c_str() has a terminator of its own, so strlen stops even
    // when the library fills all Size bytes.
    buffer.resize(std::strlen(buffer.c_str()));
    return buffer;
}

// 100 becomes 99, -5 becomes 0 and 49.5 becomes 50.
int32_t Limited(double Value) { return static_cast<int32_t>(std::lround(std::clamp(Value, 0.0, 99.0))); }

}  // namespace

TLeutronPlacement LeutronPlacement(const QSize& ClientSize, const QSize& ImageSize, bool Stretch)
{
    TLeutronPlacement placement;
    if (!Stretch) {
        placement.Rect = QRect(QPoint((ClientSize.width() - ImageSize.width()) / 2,
                                      (ClientSize.height() - ImageSize.height()) / 2),
                               ImageSize);
        // An image larger than the client area gets a negative corner: 640 x 480 in 320 x 240
        // starts at (-160, -120) and takes mode 2. A 200 x 100 image starts at (60, 70) and takes
        // mode 3.
        placement.LiveMode = placement.Rect.x() < 0 || placement.Rect.y() < 0 ? 2 : 3;
        return placement;
    }
    // An aspect of 1 stands in when either size is empty, which avoids a division by zero below.
    const bool empty = ClientSize.isEmpty() || ImageSize.isEmpty();
    const double aspect = empty ? 1.0 : double(ImageSize.width()) / ImageSize.height();
    int width = ClientSize.width();
    int height = ClientSize.height();
    // The side with room to spare is shortened. A 640 x 480 image in 800 x 400 has aspect 1.33
    // against 2, so the width becomes 533 and the place starts at (133, 0).
    if (height > 0 && double(width) / height > aspect)
        width = static_cast<int>(std::lround(height * aspect));
    else
        height = static_cast<int>(std::lround(width / aspect));
    // Stretching shrinks an image but does not enlarge it: 640 x 480 in 1600 x 1200 stays that
    // size, centred at (480, 360).
    if (!ImageSize.isEmpty()) {
        width = std::min(width, ImageSize.width());
        height = std::min(height, ImageSize.height());
    }
    placement.Rect = QRect((ClientSize.width() - width) / 2, (ClientSize.height() - height) / 2, width, height);
    return placement;
}

TLeutronVideoWnd::TLeutronVideoWnd(QWidget* Owner) : QWidget(Owner), videoPort_(new QWidget(this))
{
    setObjectName("VideoWindow");
    resize(320, 240);
    videoPort_->setObjectName("VideoPort");
    // The grabber draws into a window of its own.
    videoPort_->setAttribute(Qt::WA_NativeWindow);
    QPalette colours = videoPort_->palette();
    colours.setColor(QPalette::Window, WindowColour());
    videoPort_->setPalette(colours);
    videoPort_->setAutoFillBackground(true);
    videoPort_->setGeometry(rect());
    // The mouse events go to the child, which covers the picture; the filter brings them here.
    videoPort_->installEventFilter(this);
}

TLeutronVideoWnd::~TLeutronVideoWnd()
{
    if (dragging_) videoPort_->releaseMouse();
    // Runs while the child window still exists, since child widgets are destroyed later, in the
    // base destructor. The library thus gives up the window before it disappears.
    CloseTask();
}

bool TLeutronVideoWnd::OpenTask()
{
    lib_ = LeutronLibrary();
    if (lib_ == nullptr) return false;
    lib_->SetLoadWindowEnable(False);
    task_ = lib_->OpenTask(0);
    lib_->SetDisplayWindow(task_, static_cast<uint64_t>(videoPort_->winId()));
    return CheckStatus();
}

void TLeutronVideoWnd::CloseTask()
{
    // Makes a second call harmless and also covers the case where the library was never loaded and
    // lib_ is null.
    if (task_ == 0) return;
    lib_->CloseTask(task_);
    task_ = 0;
    update();
}

bool TLeutronVideoWnd::CheckStatus()
{
    if (lib_ == nullptr) return false;
    // Status 0 means success. Anything else is shown to the user at once, so callers need only
    // pass the false on.
    if (lib_->GetLastStatus(task_) == 0) return true;
    MessageBoxDlg(Text(lib_->GetLastStatusLongMsg, task_, 1000), Text(lib_->GetLastStatusShortMsg, task_, 150),
                  TMsgDlgType::mtWarning, TMsgDlgButtons{TMsgDlgBtn::mbOK});
    return false;
}

bool TLeutronVideoWnd::OpenSource(const std::string& Grabber, const std::string& Camera, bool Live,
                                  const std::string& Connector)
{
    if (task_ == 0 && !OpenTask()) return false;
    lib_->SetGrabber(task_, Grabber.c_str());
    // Each step runs only if the one before left status 0, so the first failure remains the last
    // status. These checks are silent, and a failure in any of the three gives the single message
    // below.
    if (lib_->GetLastStatus(task_) == 0) lib_->SetCamera(task_, Camera.c_str());
    if (lib_->GetLastStatus(task_) == 0) lib_->SetConnector(task_, Connector.c_str());
    bool opened = false;
    if (lib_->GetLastStatus(task_) == 0) {
        lib_->SetLiveMode(task_, 3);
        opened = CheckStatus();
    } else {
        ShowErrorMsg(Format("Leutron: Unable to OpenSource (%s, %s, %s)", Grabber, Camera, Connector));
    }
    if (opened) {
        lib_->Command(task_, "Set image aspect ratio to fixed");
        opened = CheckStatus();
    }
    if (opened) {
        lib_->SetLive(task_, Flag(Live));
        opened = CheckStatus();
    }
    // Also runs after a failed step, as the task is open by then. It replaces the live mode set
    // above with the one that fits the placement.
    LayOut();
    return opened;
}

bool TLeutronVideoWnd::SelectSource(std::string& Grabber, std::string& Camera, std::string& Connector)
{
    if (task_ == 0 && !OpenTask()) return false;
    // On 0 the three names stay as the caller passed them.
    if (lib_->DisplayConnectionDialog(task_, static_cast<uint64_t>(videoPort_->winId())) == 0) return false;
    Grabber = Text(lib_->GetGrabber, task_, NameSize);
    Camera = Text(lib_->GetCamera, task_, NameSize);
    Connector = Text(lib_->GetConnector, task_, NameSize);
    return true;
}

bool TLeutronVideoWnd::IsActive() const { return task_ != 0 && lib_->GetActive(task_) != 0; }

bool TLeutronVideoWnd::IsGrabbing() const { return task_ != 0 && lib_->GetLive(task_) != 0; }

bool TLeutronVideoWnd::SetLive(bool Live, bool Snap)
{
    if (task_ == 0) return false;
    // A snap leaves Live unused. Unlike SetMirror, this reports failure by its result alone,
    // without a message box.
    if (Snap)
        lib_->MakeSnap(task_);
    else
        lib_->SetLive(task_, Flag(Live));
    update();
    return lib_->GetLastStatus(task_) == 0;
}

void TLeutronVideoWnd::SetStretch(bool On)
{
    stretch_ = On;
    // Without a task the choice is only remembered; LayOut reads it once a source is opened.
    if (task_ == 0) return;
    if (On) videoPort_->setGeometry(rect());
    LayOut();
    lib_->SetScaling(task_, Flag(On));
}

bool TLeutronVideoWnd::SetMirror(bool Horizontal, bool Vertical)
{
    if (task_ == 0) return false;
    lib_->SetHorizontalMirror(task_, Flag(Horizontal));
    lib_->SetVerticalMirror(task_, Flag(Vertical));
    return CheckStatus();
}

void TLeutronVideoWnd::SetImageParams(int32_t Bits, double Contrast, double Brightness, double Hue, double Saturation)
{
    if (!IsActive()) return;
    // Values whose bit is not set are ignored, which is why DragTo can pass 0 for the pair it
    // leaves alone.
    if (Bits & LeutronContrast) lib_->SetContrast(task_, Limited(Contrast));
    if (Bits & LeutronBrightness) lib_->SetBrightness(task_, Limited(Brightness));
    if (Bits & LeutronHue) lib_->SetHue(task_, Limited(Hue));
    if (Bits & LeutronSaturation) lib_->SetSaturation(task_, Limited(Saturation));
}

void TLeutronVideoWnd::GetImageParams(double& Contrast, double& Brightness, double& Hue, double& Saturation) const
{
    if (!IsActive()) {
        // The middle of the scale stands in when there is no active grabber to ask.
        Contrast = Brightness = Hue = Saturation = 50;
        return;
    }
    Contrast = lib_->GetContrast(task_);
    Brightness = lib_->GetBrightness(task_);
    Hue = lib_->GetHue(task_);
    Saturation = lib_->GetSaturation(task_);
}

HGLOBAL TLeutronVideoWnd::GrabDib(bool Snap, size_t& Size)
{
    Size = 0;
    if (task_ == 0) return nullptr;
    if (Snap) {
        // A new snap needs an active grabber; without Snap, the last image is copied if there is
        // one.
        if (!IsActive()) return nullptr;
        lib_->MakeSnap(task_);
    }
    if (!CheckStatus()) return nullptr;
    const void* info = lib_->GetImageBitmapInfo(task_);
    const void* bits = lib_->GetImageBitmapData(task_);
    if (info == nullptr || bits == nullptr) return nullptr;
    // The colour table by the natural count when the header leaves it at 0, and the rows by their
    // width when the image size is 0: either left out would cut the DIB short.
    const int64_t head = DibHeaderAndPaletteSize(info);
    const int64_t pixels = DibImageSize(info);
    // Header, colour table and pixels go into one block, because the library's own buffers last
    // only until the next grab. A 40-byte header without a colour table and 640 x 480 pixels of 24
    // bits take 40 + 921600 bytes. The caller owns the block; on failure Size stays 0.
    HGLOBAL block = GlobalAlloc(GHND, static_cast<size_t>(head + pixels));
    if (block == nullptr) return nullptr;
    auto* target = static_cast<uint8_t*>(GlobalLock(block));
    std::memcpy(target, info, static_cast<size_t>(head));
    std::memcpy(target + head, bits, static_cast<size_t>(pixels));
    GlobalUnlock(block);
    Size = static_cast<size_t>(head + pixels);
    return block;
}

void TLeutronVideoWnd::LayOut()
{
    if (task_ == 0) return;
    // Asked again at each layout, so a change of camera or connector is taken into account.
    const QSize image(lib_->GetImageMaxWidth(task_), lib_->GetImageMaxHeight(task_));
    const TLeutronPlacement placement = LeutronPlacement(size(), image, stretch_);
    lib_->SetLiveMode(task_, placement.LiveMode);
    videoPort_->setGeometry(placement.Rect);
}

void TLeutronVideoWnd::resizeEvent(QResizeEvent* Event)
{
    QWidget::resizeEvent(Event);
    if (task_ == 0)
        videoPort_->setGeometry(rect());
    else
        LayOut();
}

void TLeutronVideoWnd::paintEvent(QPaintEvent*)
{
    if (IsActive()) return;
    QPainter painter(this);
    painter.fillRect(rect(), WindowColour());
}

bool TLeutronVideoWnd::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != videoPort_) return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(Event);
            dragging_ = true;
            leftButton_ = mouse->button() == Qt::LeftButton;
            dragStart_ = mouse->position().toPoint();
            // Keeps the moves and the release coming when the pointer leaves the child during a
            // drag.
            videoPort_->grabMouse();
            // At the starting point both values are 50, so a press alone already sets the pair to
            // the middle.
            DragTo(dragStart_);
            return true;
        }
        case QEvent::MouseMove:
            if (dragging_) DragTo(static_cast<QMouseEvent*>(Event)->position().toPoint());
            // Moves outside a drag are passed on to the child.
            return dragging_;
        case QEvent::MouseButtonRelease:
            if (!dragging_) return false;
            dragging_ = false;
            videoPort_->releaseMouse();
            ReportParams(LeutronDragEnded);
            return true;
        default:
            return false;
    }
}

void TLeutronVideoWnd::DragTo(const QPoint& Point)
{
    // Each drag starts from the middle value, not from the current setting.
    const double across = width() > 0 ? 50.0 + 100.0 * (Point.x() - dragStart_.x()) / width() : 50.0;
    // Screen y grows downwards, so the minus makes an upward drag raise the value: 60 pixels up in
    // a height of 240 gives 75. Dragging past either end of the scale is held by Limited.
    const double down = height() > 0 ? 50.0 - 100.0 * (Point.y() - dragStart_.y()) / height() : 50.0;
    if (leftButton_)
        SetImageParams(LeutronContrast | LeutronBrightness, across, down, 0, 0);
    else
        SetImageParams(LeutronHue | LeutronSaturation, 0, 0, across, down);
    ReportParams(leftButton_ ? LeutronDragLeft : LeutronDragOther);
}

void TLeutronVideoWnd::ReportParams(int32_t Kind)
{
    if (!OnParams) return;
    double contrast = 0, brightness = 0, hue = 0, saturation = 0;
    // Reads the values back from the grabber, so the owner gets what is in force and not what the
    // drag asked for.
    GetImageParams(contrast, brightness, hue, saturation);
    OnParams(*this, Kind, contrast, brightness, hue, saturation);
}

}  // namespace orbenta
