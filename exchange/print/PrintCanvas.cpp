/*
 * Draws text, images, lines and filled areas on a QPrinter page in printer pixels. Resolution and
 * printable area are read once in the constructor, so the page setup must be final before a canvas
 * is made. Measuring and drawing both use the painter's current font, so SetFont comes before
 * either. Printer and painter are borrowed and must outlive the canvas.
 */
#include "exchange/print/PrintCanvas.h"

#include <QFontMetrics>
#include <QImage>
#include <QPageLayout>
#include <QPen>
#include <QPrinter>
#include <QString>

#include <cmath>

namespace orbenta {

namespace {

QString PrintCanvasText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

int32_t RoundEven(double Value) { return static_cast<int32_t>(std::nearbyint(Value)); }

TPrintCanvas::TPrintCanvas(QPrinter& Printer, QPainter& Painter) : printer_(Printer), painter_(Painter)
{
    ppi_ = Printer.resolution();
    const QRect page = Printer.pageLayout().paintRectPixels(ppi_);
    pageW_ = page.width();
    pageH_ = page.height();
    // Images are stretched without smoothing, as a printer driver's colour-on-colour mode does.
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.setBackgroundMode(Qt::TransparentMode);
}

void TPrintCanvas::NewPage()
{
    printer_.newPage();
    ++page_;
}

void TPrintCanvas::SetFont(const char* Face, int32_t Points, bool Bold, bool Italic)
{
    QFont font{QString::fromLatin1(Face)};
    font.setPointSize(Points);
    font.setBold(Bold);
    font.setItalic(Italic);
    // Metric-compatible faces stand in for the named ones; no hinting keeps widths linear.
    font.setStyleStrategy(QFont::PreferOutline);
    painter_.setFont(font);
}

int32_t TPrintCanvas::TextHeight() const { return painter_.fontMetrics().height(); }

int32_t TPrintCanvas::TextWidth(const std::string& Text) const
{
    return painter_.fontMetrics().horizontalAdvance(PrintCanvasText(Text));
}

void TPrintCanvas::TextOut(int32_t X, int32_t Y, const std::string& Text)
{
    // drawText places the baseline, so the ascent is added to the top edge given in Y.
    painter_.drawText(X, Y + painter_.fontMetrics().ascent(), PrintCanvasText(Text));
}

void TPrintCanvas::TextOutRight(int32_t Right, int32_t Y, const std::string& Text)
{
    TextOut(Right - TextWidth(Text), Y, Text);
}

void TPrintCanvas::TextInRect(int32_t X, int32_t Y, int32_t Width, int32_t Height, const std::string& Text)
{
    painter_.drawText(QRect(X, Y, Width, Height), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      PrintCanvasText(Text));
}

int32_t TPrintCanvas::WrappedHeight(int32_t Width, const std::string& Text) const
{
    if (Text.empty()) return 0;
    // The flags match those of TextInRect, so the height measured is the one drawn there at the
    // same width and font.
    return painter_.fontMetrics()
        .boundingRect(QRect(0, 0, Width, 1 << 24), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      PrintCanvasText(Text))
        .height();
}

void TPrintCanvas::TurnedTextOut(int32_t X, int32_t Y, const std::string& Text)
{
    painter_.save();
    painter_.translate(X, Y);
    // After the turn the painter's x axis runs down the sheet and its y axis points left.
    painter_.rotate(90);
    painter_.drawText(0, painter_.fontMetrics().ascent(), PrintCanvasText(Text));
    painter_.restore();
}

void TPrintCanvas::DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, const QImage& Image)
{
    painter_.drawImage(QRect(X, Y, W, H), Image);
}

void TPrintCanvas::FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, QColor Colour)
{
    // Both corners of a QRect lie inside it, hence the minus one: X from 0 to 10 fills pixels 0 to
    // 9.
    painter_.fillRect(QRect(QPoint(X1, Y1), QPoint(X2 - 1, Y2 - 1)), Colour);
}

void TPrintCanvas::Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width)
{
    painter_.save();
    painter_.setPen(QPen(Qt::black, Width));
    painter_.drawLine(X1, Y1, X2, Y2);
    painter_.restore();
}

}  // namespace orbenta
