// The image properties of the X-ray input form: a read-only summary of the image an image window
// shows (memory size, colour format, size in pixels and millimetres, pixel size and its dots per
// inch). GUI thread only.
#pragma once

#include <QDialog>

#include <string>

#include "platform/win/GlobalMemory.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TO3BitmapWindow;

// The texts the dialog shows; "?" where the image gives no answer.
struct TImagePropsTexts {
    std::string Size = "?";         // "###,##0KB"
    std::string ColorFormat = "?";  // "8bpp, 256 shades"
    std::string Resolution = "?";   // "100x300 pixels, 10.0x30.0 mm"
    std::string PixelWidth;         // "0.0#" micrometres
    std::string PixelHeight;
    std::string DpiX = "?";         // "254 dpi"
    std::string DpiY = "?";
};
// The texts for a packed DIB (none: no image) with pixels of PixelWidth x PixelHeight
// micrometres. A block too short for its header counts as no image.
TImagePropsTexts MakeImagePropsTexts(HGLOBAL Dib, double PixelWidth, double PixelHeight);

class Timagepropsform : public QDialog {
public:
    explicit Timagepropsform(QWidget* Owner = nullptr);
    ~Timagepropsform() override;

    // The window whose unprocessed image and record are described (not owned).
    void SetWindow(TO3BitmapWindow* Window) { window_ = Window; }

    QLabel* SizeLabel = nullptr;
    QLabel* ColorFormatLabel = nullptr;
    QLabel* ResolutionLabel = nullptr;
    QLineEdit* PixelWidthEdit = nullptr;
    QLineEdit* PixelHeightEdit = nullptr;
    QLabel* DpiXLabel = nullptr;
    QLabel* DpiYLabel = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* HelpBtn = nullptr;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    TO3BitmapWindow* window_ = nullptr;
};

}  // namespace orbenta
