// A painter on a printer page with the device values the print layouts compute in: page width
// and height of the printable area and the printer's pixels per inch, all in printer pixels.
// Text is placed by its top-left corner, as the layouts measure it.
#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>

#include <cstdint>
#include <string>

class QPrinter;
class QImage;

namespace orbenta {

// Rounds half to the even neighbour.
int32_t RoundEven(double Value);

class TPrintCanvas {
public:
    // Painter is active on Printer; it is not owned.
    TPrintCanvas(QPrinter& Printer, QPainter& Painter);

    int32_t PageW() const { return pageW_; }
    int32_t PageH() const { return pageH_; }
    int32_t PixelsPerInch() const { return ppi_; }
    // The printer's page number, 1 for the first page.
    int32_t PageNumber() const { return page_; }
    void NewPage();

    void SetFont(const char* Face, int32_t Points, bool Bold = false, bool Italic = false);
    // The height of a text line of the current font (what the layouts call the height of "H").
    int32_t TextHeight() const;
    int32_t TextWidth(const std::string& Text) const;
    void TextOut(int32_t X, int32_t Y, const std::string& Text);
    // The text ends at Right.
    void TextOutRight(int32_t Right, int32_t Y, const std::string& Text);
    // Word-wrapped into the rectangle.
    void TextInRect(int32_t X, int32_t Y, int32_t Width, int32_t Height, const std::string& Text);
    // The height the text takes word-wrapped at Width; 0 for no text.
    int32_t WrappedHeight(int32_t Width, const std::string& Text) const;
    // The text turned a quarter turn clockwise: it runs down the sheet from (X, Y) with the tops
    // of its letters at X, facing the right edge, so that further lines lie to the left.
    void TurnedTextOut(int32_t X, int32_t Y, const std::string& Text);

    // Stretched into the rectangle, aspect not kept.
    void DrawImage(int32_t X, int32_t Y, int32_t W, int32_t H, const QImage& Image);
    void FillRect(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, QColor Colour);
    void Line(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t Width);

    QPainter& Painter() { return painter_; }

private:
    QPrinter& printer_;
    QPainter& painter_;
    int32_t pageW_ = 0;
    int32_t pageH_ = 0;
    int32_t ppi_ = 0;
    int32_t page_ = 1;
};

}  // namespace orbenta
