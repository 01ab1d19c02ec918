// The network camera panels of the camera maker's HTTP interface: the live panel of the video
// form (motion-JPEG from "axis-cgi/mjpg/video.cgi", a snapshot when live view stops) and the
// camera picture of the waiting room, which shows a stream or single stills as its address
// answers. Main thread only.
#pragma once

#include <QFrame>
#include <QUrl>
#include <functional>
#include <string>

#include "capture/cameras/CameraView.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TMjpegStream;

// "http://<host>/axis-cgi/mjpg/video.cgi" (live) or ".../jpg/image.cgi" (stills); a host given
// as an address with its scheme keeps it, less a trailing "/".
QUrl AxisCameraUrl(const std::string& Host, bool Live);

class TAxisVideoCtrl : public QFrame {
public:
    explicit TAxisVideoCtrl(QWidget* Owner);
    ~TAxisVideoCtrl() override;

    void SetHost(const std::string& Host);
    const std::string& Host() const { return host_; }
    void SetActive(bool On);
    bool IsPlaying() const;
    void SetStretch(bool On);
    bool Stretch() const { return stretch_; }
    bool SaveCurrentImage();
    // The picture as a DIB (the caller owns it); none when no snapshot can be had.
    HGLOBAL GetImage();

    bool Frozen() const { return frozen_; }
    QSize VideoSize() const { return videoSize_; }
    // The live picture, made on the first start.
    TCameraView* MediaControl() const { return control_; }
    // "axis.bmp" in the temporary folder.
    static std::string SnapshotFileName();

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    void NewVideoSize(const QSize& Size);
    void LayOut();
    bool ApplyStretch();

    std::string host_;
    QSize videoSize_;
    QSize naturalSize_{640, 480};
    bool frozen_ = false;
    bool stretch_ = false;
    // The picture's own stretch mode, brought in line with stretch_ when the stream runs.
    bool controlStretch_ = false;
    QUrl mediaUrl_;
    TCameraView* control_ = nullptr;
    TMjpegStream* stream_ = nullptr;
};

// One camera of the waiting room. The picture fills the widget, which its owner sizes.
class TCamImage : public TCameraView {
public:
    explicit TCamImage(QWidget* Owner);
    ~TCamImage() override;

    // Asks the camera at once: a stream keeps coming, a still comes once.
    void SetUrl(const QUrl& Url);
    const QUrl& Url() const { return url_; }
    // A new still, unless a stream is running.
    void Refresh();
    bool ClickEnabled = false;

    std::function<void()> OnNewImage;
    std::function<void()> OnClick;

protected:
    void mousePressEvent(QMouseEvent* Event) override;

private:
    QUrl url_;
    TMjpegStream* stream_;
};

}  // namespace orbenta
