/*
 * Builds camera addresses from a host and shows what comes back in two widgets. In the live panel,
 * SetActive makes the view and stream on the first start; each decoded JPEG goes to the view, and
 * a change of size runs the layout again. Stopping writes the last picture to a bitmap file, which
 * GetImage later loads as a DIB. TCamImage is view and stream in one and reports each decoded
 * picture through OnNewImage.
 */
#include "capture/cameras/AxisVideo.h"

#include <QMouseEvent>
#include <QSaveFile>
#include <filesystem>

#include "capture/cameras/MjpegStream.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

QUrl AxisCameraUrl(const std::string& Host, bool Live)
{
    const char* path = Live ? "/axis-cgi/mjpg/video.cgi" : "/axis-cgi/jpg/image.cgi";
    // The settings dialog asks for the cameras' addresses: one typed with its scheme keeps it.
    QString host = QString::fromStdString(Host);
    if (!host.startsWith("http://", Qt::CaseInsensitive) && !host.startsWith("https://", Qt::CaseInsensitive))
        host.prepend("http://");
    while (host.endsWith('/')) host.chop(1);
    return QUrl(host + path);
}

TAxisVideoCtrl::TAxisVideoCtrl(QWidget* Owner) : QFrame(Owner) { setObjectName("AxisVideoCtrl"); }

TAxisVideoCtrl::~TAxisVideoCtrl() = default;

// One path serves every panel of the program, so a later snapshot replaces an earlier one.
std::string TAxisVideoCtrl::SnapshotFileName()
{
    static const std::string name = (std::filesystem::path(GetTempDir()) / "axis.bmp").string();
    return name;
}

void TAxisVideoCtrl::SetHost(const std::string& Host)
{
    host_ = Host;
    // An empty size matches no decoded picture, so the new host's first picture passes through
    // NewVideoSize even if its size is the old one.
    videoSize_ = QSize();
}

bool TAxisVideoCtrl::IsPlaying() const { return stream_ != nullptr && stream_->Running(); }

void TAxisVideoCtrl::SetActive(bool On)
{
    if (!On) {
        // A second stop returns here and leaves frozen_ and the snapshot as they are.
        if (!IsPlaying()) return;
        frozen_ = SaveCurrentImage();
        stream_->Stop();
        return;
    }
    // View and stream are made once and reused by later starts; as children of this panel they are
    // deleted with it.
    if (control_ == nullptr) {
        LogVideo("Creating MediaControl", llInfo);
        control_ = new TCameraView(this);
        control_->setObjectName("AxisMediaControl");
        stream_ = new TMjpegStream(this);
        stream_->OnPicture = [this](const QByteArray& Jpeg) {
            if (!control_->ShowJpeg(Jpeg)) return;
            if (control_->Picture().size() != videoSize_) NewVideoSize(control_->Picture().size());
        };
    }
    mediaUrl_ = AxisCameraUrl(host_, true);
    control_->show();
    frozen_ = false;
    LogVideo("Play", llInfo);
    stream_->Start(mediaUrl_);
    // ApplyStretch needs mediaUrl_ set, and lays out itself when it changes the mode; only
    // otherwise is LayOut called here.
    if (!ApplyStretch()) LayOut();
}

void TAxisVideoCtrl::SetStretch(bool On)
{
    if (stretch_ == On) return;
    stretch_ = On;
    ApplyStretch();
}

bool TAxisVideoCtrl::ApplyStretch()
{
    // Before the first start the wish stays in stretch_ alone, and SetActive applies it.
    if (control_ == nullptr || mediaUrl_.isEmpty() || controlStretch_ == stretch_) return false;
    LogVideo(stretch_ ? "AxisMediaControl.StretchToFit=true" : "AxisMediaControl.StretchToFit=false", llInfo);
    controlStretch_ = stretch_;
    control_->hide();
    LayOut();
    return true;
}

bool TAxisVideoCtrl::SaveCurrentImage()
{
    if (control_ == nullptr || mediaUrl_.isEmpty()) return false;
    const std::string file = SnapshotFileName();
    std::error_code ec;
    // The old snapshot goes first: if the save failed with it still there, the check at the end
    // would answer true for an outdated picture.
    std::filesystem::remove(file, ec);
    LogVideo("SaveCurrentImage(" + file + ")", llInfo);
    // The picture is written here and now, so there is nothing to wait for; it is replaced whole,
    // so that a reader never finds half a picture.
    if (!control_->Picture().isNull()) {
        QSaveFile out(QString::fromStdString(file));
        // RGB888 gives a 24-bit bitmap even from a grey JPEG. Without commit, QSaveFile drops what
        // was written.
        if (out.open(QIODevice::WriteOnly) && control_->Picture().convertToFormat(QImage::Format_RGB888).save(&out, "BMP"))
            out.commit();
    }
    return std::filesystem::exists(file, ec);
}

HGLOBAL TAxisVideoCtrl::GetImage()
{
    // A frozen panel hands out the picture saved when it stopped; otherwise a snapshot is taken
    // now.
    if (!frozen_ && !SaveCurrentImage()) return nullptr;
    HGLOBAL dib = nullptr;
    TDateTime date = 0;
    if (!LoadDibFromBitmapFile(SnapshotFileName(), dib, false, date)) return nullptr;
    return dib;
}

void TAxisVideoCtrl::NewVideoSize(const QSize& Size)
{
    videoSize_ = Size;
    naturalSize_ = Size;
    LogVideo("Video image size= " + std::to_string(Size.width()) + " x " + std::to_string(Size.height()), llInfo);
    LayOut();
}

void TAxisVideoCtrl::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    LayOut();
}

void TAxisVideoCtrl::LayOut()
{
    if (control_ == nullptr) return;
    QRect bounds;
    if (controlStretch_) {
        bounds = FitAspect(rect().adjusted(1, 1, -1, -1), naturalSize_);
    } else {
        // A picture larger than the panel gets a negative offset and is cropped evenly: 640 wide
        // in 600 starts at -20.
        bounds = QRect(QPoint((width() - naturalSize_.width()) / 2, (height() - naturalSize_.height()) / 2), naturalSize_);
    }
    if (control_->geometry() != bounds) control_->setGeometry(bounds);
    control_->show();
}

TCamImage::TCamImage(QWidget* Owner) : TCameraView(Owner), stream_(new TMjpegStream(this))
{
    stream_->OnPicture = [this](const QByteArray& Jpeg) {
        if (ShowJpeg(Jpeg) && OnNewImage) OnNewImage();
    };
}

TCamImage::~TCamImage() = default;

void TCamImage::SetUrl(const QUrl& Url)
{
    url_ = Url;
    stream_->Start(Url);
}

void TCamImage::Refresh()
{
    // A running stream is left alone, since starting it again would only interrupt it.
    if (!url_.isEmpty() && !stream_->Running()) stream_->Start(url_);
}

void TCamImage::mousePressEvent(QMouseEvent* Event)
{
    TCameraView::mousePressEvent(Event);
    if (ClickEnabled && Event->button() == Qt::LeftButton && OnClick) OnClick();
}

}  // namespace orbenta
