/*
 * Holds the network camera's latest picture, shows it with the user's adjustments and hands it on
 * as a JPEG file or a DIB. Frames arrive through the stream's OnPicture callback, which keeps both
 * the undecoded JPEG and the decoded image before any adjustment; display and grabbing start from
 * that pair, so adjustments do not pile up. Two views with the same geometry take turns, and
 * whether the live one is hidden doubles as the active flag. The first frame that can be grabbed
 * fixes the size used for the layout. The address helpers are independent of the control and keep
 * the password apart from the stored address.
 */
#include "capture/cameras/IpVideo.h"

#include <QSaveFile>
#include <QUrl>
#include <algorithm>
#include <filesystem>

#include "capture/cameras/MjpegStream.h"
#include "foundation/settings/SettingKeys.h"
#include "foundation/system/SystemQueries.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumericHelpers.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "imaging/core/ImageProcessor.h"
#include "imaging/ui/DibDrawing.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* VideoSection = "Video";

bool StartsWithHttp(const std::string& Text)
{
    return Text.size() >= 7 && QString::fromStdString(Text.substr(0, 7)).compare("http://", Qt::CaseInsensitive) == 0;
}

// The nearest byte value: simple enough for the per-sample loops to stay vectorised.
uint8_t ToByte(float Value) { return static_cast<uint8_t>(std::clamp(Value, 0.0f, 255.0f) + 0.5f); }

}  // namespace

std::string NormaliseIpVideoUrl(const std::string& Address)
{
    if (Address.empty()) return Address;
    std::string url = StartsWithHttp(Address) ? Address : "http://" + Address;
    if (url.back() == '/') url.pop_back();
    return url;
}

std::string ReadIpVideoUrl(const TCustomIniFile& ComputerIni)
{
    const std::string address = ComputerIni.ReadString(VideoSection, "IpVideoURL", "");
    const std::string sealed = ComputerIni.ReadString(VideoSection, "IpVideoPassword", "");
    // Without a sealed password the stored text is returned as it stands, not rewritten by a trip
    // through QUrl.
    if (sealed.empty() || address.empty()) return address;
    QUrl url(QString::fromStdString(address));
    try {
        url.setPassword(QString::fromStdString(DecipherSecret(TSettingKeyKind::Cameras, sealed)));
    } catch (const std::exception& e) {
        // A password that cannot be deciphered costs only the password: the address is still
        // returned, and the log says why.
        LogVideo(std::string("IpVideoPassword cannot be read: ") + e.what(), llInfo);
        return address;
    }
    return url.toString().toStdString();
}

void WriteIpVideoUrl(TCustomIniFile& ComputerIni, const std::string& Address)
{
    QUrl url(QString::fromStdString(Address));
    const QString password = url.password();
    if (password.isEmpty()) {
        ComputerIni.WriteString(VideoSection, "IpVideoURL", Address);
        // A password sealed for an earlier address has to go, or the next read would put it into
        // this one.
        ComputerIni.DeleteKey(VideoSection, "IpVideoPassword");
        return;
    }
    url.setPassword(QString());
    ComputerIni.WriteString(VideoSection, "IpVideoURL", url.toString().toStdString());
    ComputerIni.WriteString(VideoSection, "IpVideoPassword", EncipherSecret(TSettingKeyKind::Cameras, password.toStdString()));
}

QImage AdjustPicture(const QImage& Picture, const TPictureAdjustments& Adjustments)
{
    if (Picture.isNull() || Adjustments == TPictureAdjustments{}) return Picture;
    // Three bytes a pixel is what the loops below step by. The result may share its data with
    // Picture, but the non-const scanLine detaches it first, so the caller's image stays
    // unchanged.
    QImage rgb = Picture.convertToFormat(QImage::Format_RGB888);
    // Contrast scales about the middle grey, brightness moves every value: one table for all.
    const double gain = Adjustments.Contrast / 128.0;
    // Contrast 192 with brightness 128 gives gain 1.5 and offset -64: 128 stays 128, 200 becomes
    // 236, and 228 would be 278 and is held at 255. Each brightness step adds 2.
    const double offset = 128.0 * (1.0 - gain) + 2.0 * (Adjustments.Brightness - 128);
    uint8_t levels[256];
    for (int32_t v = 0; v < 256; ++v) levels[v] = static_cast<uint8_t>(RoundClamp(0, 255, v * gain + offset));
    const float saturation = static_cast<float>(Adjustments.Saturation) / 128.0f;
    for (int32_t y = 0; y < rgb.height(); ++y) {
        uint8_t* p = rgb.scanLine(y);
        for (int32_t x = 0; x < rgb.width(); ++x, p += 3) {
            for (int32_t c = 0; c < 3; ++c) p[c] = levels[p[c]];
            if (Adjustments.Saturation == 128) continue;
            // Towards or away from the pixel's luma (Rec. 601 weights).
            const float luma = 0.299f * p[0] + 0.587f * p[1] + 0.114f * p[2];
            // Works on values that have already been through the table. Saturation 0 leaves all
            // three channels at the luma, a grey; 255 nearly doubles their distance from it.
            for (int32_t c = 0; c < 3; ++c) p[c] = ToByte(p[c] * saturation + luma * (1.0f - saturation));
        }
    }
    if (Adjustments.Sharpness > 0) {
        // Unsharp masking: the difference from a blurred copy, scaled, is added back.
        QImage blurred(rgb.size(), QImage::Format_RGB888);
        try {
            TImageProcessor::CreateForData(rgb.bits(), IppFormat8uC3, TPoint{rgb.width(), rgb.height()},
                                           static_cast<int32_t>(rgb.bytesPerLine()))
                ->BlurTo(blurred.bits(), static_cast<int32_t>(blurred.bytesPerLine()), 1.5);
        } catch (const std::exception& e) {
            LogVideo(std::string("The picture cannot be sharpened: ") + e.what(), llInfo);
            // A failed blur skips the sharpening alone; levels and saturation are already in the
            // result.
            return rgb;
        }
        const float amount = 2.0f * static_cast<float>(Adjustments.Sharpness) / 255.0f;
        for (int32_t y = 0; y < rgb.height(); ++y) {
            uint8_t* p = rgb.scanLine(y);
            const uint8_t* b = blurred.constScanLine(y);
            for (int32_t i = 0; i < 3 * rgb.width(); ++i) {
                // Sharpness 255 gives amount 2, so a 110 whose blurred value is 100 becomes 330 -
                // 200 = 130, while flat areas stay as they are. Counting to 3 * width keeps the
                // loop out of the padding at the end of a row.
                p[i] = ToByte(p[i] * (1.0f + amount) - b[i] * amount);
            }
        }
    }
    return rgb;
}

TIpVideoCtrl::TIpVideoCtrl(QWidget* Owner)
    : QFrame(Owner), live_(new TCameraView(this)), still_(new TCameraView(this)), stream_(new TMjpegStream(this))
{
    setObjectName("IpVideoCtrl");
    live_->setObjectName("IpVideoLive");
    still_->setObjectName("IpVideoImage");
    live_->hide();
    stream_->OnConnected = [this] { Status(1); };
    stream_->OnEnded = [this](const QString&) { Status(0); };
    stream_->OnPicture = [this](const QByteArray& Jpeg) {
        QImage picture;
        // A frame that does not decode is dropped before anything is stored, so the last good JPEG
        // and its image stay a matching pair.
        if (!picture.loadFromData(Jpeg, "JPEG")) return;
        lastJpeg_ = Jpeg;
        lastPicture_ = picture;
        live_->ShowPicture(AdjustPicture(picture, adjustments_));
        // Tried on each frame until one grab succeeds; after that, frames no longer write the file
        // from here.
        if (!sizeTaken_ && GrabToFile()) {
            sizeTaken_ = true;
            pictureSize_ = picture.size();
            LayOut();
        }
    };
}

TIpVideoCtrl::~TIpVideoCtrl() = default;

std::string TIpVideoCtrl::PictureFileName()
{
    static const std::string name = (std::filesystem::path(GetTempDir()) / "IpVideo.jpg").string();
    return name;
}

void TIpVideoCtrl::SetUrl(const std::string& Address)
{
    url_ = Address;
    // Another camera: nothing of the last one is its picture.
    lastJpeg_.clear();
    // A null picture makes GrabToFile fail until the new camera delivers its first frame. When the
    // control is inactive the address just waits for SetActive(true).
    lastPicture_ = QImage();
    if (IsActive()) stream_->Start(QUrl(QString::fromStdString(url_)));
}

// isHidden tells whether the view itself was hidden, so the control still counts as active while
// its parent window is not on screen.
bool TIpVideoCtrl::IsActive() const { return !live_->isHidden(); }

void TIpVideoCtrl::SetActive(bool On)
{
    if (On == IsActive()) return;
    if (!On) {
        // The still is read back from the file just written, so it carries the adjustments. If the
        // grab fails, the still view keeps what it showed before.
        if (GrabToFile()) {
            QImage saved(QString::fromStdString(PictureFileName()), "JPEG");
            if (!saved.isNull()) still_->ShowPicture(saved);
        }
        stream_->Stop();
        live_->hide();
        still_->show();
        return;
    }
    still_->hide();
    live_->show();
    if (!url_.empty()) stream_->Start(QUrl(QString::fromStdString(url_)));
}

bool TIpVideoCtrl::GrabToFile()
{
    if (lastPicture_.isNull()) return false;
    const QString file = QString::fromStdString(PictureFileName());
    // Replaced whole, so that a reader never finds half a picture.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // With neutral adjustments the bytes are written unchanged, which spares the picture a second
    // lossy compression. A return before commit discards the new data and leaves the earlier file
    // in place.
    if (adjustments_ == TPictureAdjustments{}) {
        // The camera's own JPEG, as it came.
        if (out.write(lastJpeg_) != lastJpeg_.size()) return false;
    } else if (!AdjustPicture(lastPicture_, adjustments_).save(&out, "JPEG", 90)) {
        return false;
    }
    const bool written = out.commit();
    std::error_code ec;
    // On failure this overload of file_size returns the largest value of its type, which would
    // pass the test for being above 0; hence the check of ec after it.
    return written && std::filesystem::file_size(PictureFileName(), ec) > 0 && !ec;
}

HGLOBAL TIpVideoCtrl::GetImage()
{
    QImage picture;
    if (IsActive()) {
        // The live picture is taken by way of the file, so the DIB includes the adjustments and
        // the file is renewed as well.
        if (!GrabToFile() || !picture.load(QString::fromStdString(PictureFileName()), "JPEG")) return nullptr;
    } else {
        // While stopped, the still is used as shown; SetAdjustments does not alter it.
        picture = still_->Picture();
        if (picture.isNull()) return nullptr;
    }
    size_t size = 0;
    return BitmapToDibHandle(picture, size);
}

void TIpVideoCtrl::SetAdjustments(const TPictureAdjustments& Adjustments)
{
    adjustments_ = Adjustments;
    // Starts from the unadjusted frame and repaints at once, without waiting for the camera to
    // send another.
    if (!lastPicture_.isNull()) live_->ShowPicture(AdjustPicture(lastPicture_, adjustments_));
}

void TIpVideoCtrl::Status(int32_t Code)
{
    LogGeneral("IP Video Status=" + std::to_string(Code), llInfo);
}

void TIpVideoCtrl::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    LayOut();
}

void TIpVideoCtrl::LayOut()
{
    // Until a first frame has been grabbed, the shape is that of 640 x 480.
    const QRect place = FitAspect(rect(), pictureSize_);
    live_->setGeometry(place);
    still_->setGeometry(place);
}

}  // namespace orbenta
