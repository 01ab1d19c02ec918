// The network camera of the video form: its live picture and, while live view is stopped, the
// last still; the picture adjustments (brightness, contrast, saturation, sharpness) apply to what
// is shown and grabbed. The camera address is that of its pictures: a motion-JPEG stream or a
// JPEG still. Main thread only.
#pragma once

#include <QByteArray>
#include <QFrame>
#include <string>

#include "capture/cameras/CameraView.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TCustomIniFile;
class TMjpegStream;

// "http://" in front unless the address starts with it (any case), one trailing "/" taken off;
// an empty address stays empty.
std::string NormaliseIpVideoUrl(const std::string& Address);

// The camera address of section "Video", key "IpVideoURL". A password in the address is kept
// sealed under "IpVideoPassword", the address without it under "IpVideoURL".
std::string ReadIpVideoUrl(const TCustomIniFile& ComputerIni);
void WriteIpVideoUrl(TCustomIniFile& ComputerIni, const std::string& Address);

// The picture adjustments, 0..255: 128 leaves brightness, contrast and saturation, 0 sharpness.
struct TPictureAdjustments {
    int32_t Contrast = 128;
    int32_t Brightness = 128;
    int32_t Saturation = 128;
    int32_t Sharpness = 0;
    bool operator==(const TPictureAdjustments&) const = default;
};
QImage AdjustPicture(const QImage& Picture, const TPictureAdjustments& Adjustments);

class TIpVideoCtrl : public QFrame {
public:
    explicit TIpVideoCtrl(QWidget* Owner);
    ~TIpVideoCtrl() override;

    void SetUrl(const std::string& Address);
    const std::string& Url() const { return url_; }
    bool IsActive() const;
    void SetActive(bool On);
    // The current picture into PictureFileName; true when the file is there and not empty.
    bool GrabToFile();
    // The picture as a DIB (the caller owns it); none without one.
    HGLOBAL GetImage();

    const TPictureAdjustments& Adjustments() const { return adjustments_; }
    void SetAdjustments(const TPictureAdjustments& Adjustments);
    // "IpVideo.jpg" in the temporary folder.
    static std::string PictureFileName();

    TCameraView* Live() const { return live_; }
    TCameraView* IpVideoImage() const { return still_; }
    QSize PictureSize() const { return pictureSize_; }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void Status(int32_t Code);
    void LayOut();

    std::string url_;
    TPictureAdjustments adjustments_;
    QSize pictureSize_{640, 480};
    bool sizeTaken_ = false;
    QByteArray lastJpeg_;
    QImage lastPicture_;
    TCameraView* live_;
    TCameraView* still_;
    TMjpegStream* stream_;
};

}  // namespace orbenta
