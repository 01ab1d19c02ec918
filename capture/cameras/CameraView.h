// What the network cameras' panels share: the picture widget that fills itself with the last
// picture, and the rule that places a picture of one aspect ratio in a frame.
#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>

namespace orbenta {

// The largest rectangle of Picture's aspect ratio (1 when either side is 0) inside Area, centred.
QRect FitAspect(const QRect& Area, const QSize& Picture);

class TCameraView : public QWidget {
public:
    explicit TCameraView(QWidget* Owner);

    // A picture that does not decode leaves the last one and answers false.
    bool ShowJpeg(const QByteArray& Jpeg);
    void ShowPicture(const QImage& Picture);
    const QImage& Picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QImage picture_;
};

}  // namespace orbenta
