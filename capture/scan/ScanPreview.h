// The preview of a test scan: one image window showing the last scanned DIB, with a record that
// carries the scan's time and a description of its size, resolution and depth. Shown without
// blocking; Escape closes it. GUI thread only.
#pragma once

#include <QDialog>

#include <memory>
#include <string>

#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TO3BitmapWindow;
class TPhotoData;

class Tscanpreviewdlg : public QDialog {
public:
    explicit Tscanpreviewdlg(QWidget* Owner);
    ~Tscanpreviewdlg() override;
    Tscanpreviewdlg(const Tscanpreviewdlg&) = delete;
    Tscanpreviewdlg& operator=(const Tscanpreviewdlg&) = delete;

    // Dib (owned from now on) replaces the shown image, described and dated now; the form is shown.
    void ShowScan(HGLOBAL Dib);

    TO3BitmapWindow* bitmapwindow;
    // The shown image's date and description.
    TPhotoData& PhotoData() { return *photoData_; }

private:
    std::unique_ptr<TPhotoData> photoData_;
};

// "300, 300 dpi  w,h=2480, 3508 (210.0 mm, 297.0 mm)  8 bpp  gray": the resolution, the size in
// pixels and millimetres (0 without a resolution), planes x bits and gray or "Color";
// "Error in image" when the header cannot be read.
std::string ScanPreviewDescription(HGLOBAL Dib);

}  // namespace orbenta
