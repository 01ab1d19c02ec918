// The real-length dialog of the measuring tools, and the anti-aliased line painter with which
// annotation items draw their lines onto an image window's paint bitmap. GUI thread only.
#pragma once

#include <QDialog>
#include <QImage>
#include <QPoint>

#include <cstdint>

class QBrush;
class QLabel;
class QLineEdit;
class QPen;
class QPushButton;

namespace orbenta {

// The user enters the real length of a measured line sequence. Restores its placement by its
// form name "asklinecorrdlg" when created and saves it when it closes.
class Tasklinecorrdlg : public QDialog {
public:
    explicit Tasklinecorrdlg(QWidget* Parent = nullptr);

    QLabel* prevtotlenlabel = nullptr;
    QLineEdit* prevtotlengthedit = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* CancelBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

    void done(int Result) override;
};

// Shows the dialog modally with Length formatted "0.#"; on OK, Length becomes the number entered
// (comma or point as the decimal separator; a text that is no number is reported and Length
// stays). False when cancelled.
bool AskRealLength(QWidget* Parent, double& Length);

// Blends one pixel of an RGB888 or a 32-bit RGB bitmap (other formats are left alone): each component becomes
// Round(Weight x colour + (1 - Weight) x old). Pixels outside the bitmap are skipped.
void BlendPixel(QImage& Bitmap, int32_t X, int32_t Y, double Weight, uint8_t Blue, uint8_t Green, uint8_t Red);

// Draws a line from From to To: axis-parallel lines with the bitmap's own line drawing and Pen;
// others anti-aliased one pixel wide, in the pen's colour for a solid pen, else dashed in groups
// of four pixels alternating the brush's colour (first) and the pen's.
void DrawSmoothLine(QImage& Bitmap, QPoint From, QPoint To, const QBrush& Brush, const QPen& Pen);

}  // namespace orbenta
