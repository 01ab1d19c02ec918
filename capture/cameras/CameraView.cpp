/*
 * Decodes camera JPEGs, keeps the last good picture and paints it over the whole widget, so the
 * owner sets the aspect ratio through the widget's geometry, for instance with FitAspect.
 */
#include "capture/cameras/CameraView.h"

#include <QPainter>

namespace orbenta {

QRect FitAspect(const QRect& Area, const QSize& Picture)
{
    const double aspect = Picture.width() > 0 && Picture.height() > 0 ? double(Picture.width()) / Picture.height() : 1.0;
    int width = Area.width();
    int height = int(width / aspect);
    // 640 x 480 in 800 x 400: full width would need height 600, so height becomes 400 and width
    // 533.
    if (height > Area.height()) {
        height = Area.height();
        width = int(height * aspect);
    }
    return QRect(Area.left() + (Area.width() - width) / 2, Area.top() + (Area.height() - height) / 2, width, height);
}

// Qt no longer clears the background, so paintEvent must cover the whole widget.
TCameraView::TCameraView(QWidget* Owner) : QWidget(Owner) { setAttribute(Qt::WA_OpaquePaintEvent); }

bool TCameraView::ShowJpeg(const QByteArray& Jpeg)
{
    QImage picture;
    if (!picture.loadFromData(Jpeg, "JPEG")) return false;
    ShowPicture(picture);
    return true;
}

void TCameraView::ShowPicture(const QImage& Picture)
{
    picture_ = Picture;
    update();
}

void TCameraView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (picture_.isNull()) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(rect(), picture_);
}

}  // namespace orbenta
