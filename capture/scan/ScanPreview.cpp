/*
 * Shows one scanned DIB in an image window, together with a record that carries its time and
 * description. ShowScan fills the record first and then hands both to the window, so the text is
 * built while the DIB is still the caller's. The description is read from the bitmap header alone,
 * apart from the gray test, which gets the whole block. The dialog owns the record and the window
 * only points to it, which fixes the order of destruction.
 */
#include "capture/scan/ScanPreview.h"

#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/win/Dib.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

constexpr int32_t PreviewCaptionText = 657;
constexpr double MetresPerInch = 0.0254;

}  // namespace

std::string ScanPreviewDescription(HGLOBAL Dib)
{
    TLockedBlock locked(Dib);
    if (locked.Data() == nullptr || locked.Size() < sizeof(TBitmapInfoHeader)) return "Error in image";
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
    if (header->biSize < sizeof(TBitmapInfoHeader) || header->biSize > locked.Size()) return "Error in image";
    // Pixels over pixels per metre, times 1000: 2480 pixels at 11811 per metre give 210.0 mm.
    const auto millimetres = [](int32_t Pixels, int32_t PerMetre) {
        return PerMetre != 0 ? static_cast<double>(Pixels) / PerMetre * 1000 : 0.0;
    };
    return Format("%0.f, %0.f dpi  w,h=%d, %d (%0.1f mm, %0.1f mm)  %d bpp  %s",
                  header->biXPelsPerMeter * MetresPerInch, header->biYPelsPerMeter * MetresPerInch, header->biWidth,
                  header->biHeight, millimetres(header->biWidth, header->biXPelsPerMeter),
                  millimetres(header->biHeight, header->biYPelsPerMeter), header->biPlanes * header->biBitCount,
                  DibIsGrayScale(locked.Data(), 0) ? "gray" : "Color");
}

Tscanpreviewdlg::Tscanpreviewdlg(QWidget* Owner)
    : QDialog(Owner), bitmapwindow(new TO3BitmapWindow(this)), photoData_(TPhotoData::CreateEmpty(nullptr))
{
    setObjectName("scanpreviewdlg");
    setWindowTitle(LangText(PreviewCaptionText));
    bitmapwindow->setObjectName("bitmapwindow");
    bitmapwindow->setMinimumSize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bitmapwindow);
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

// Left to the base class, the child window would be deleted after photoData_, since members are
// destroyed before the QDialog part.
Tscanpreviewdlg::~Tscanpreviewdlg()
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
    // The window shows the record: it goes first.
    delete bitmapwindow;
}

void Tscanpreviewdlg::ShowScan(HGLOBAL Dib)
{
    // One record serves all scans: its fields are overwritten, so the previous scan's date and
    // text are gone.
    photoData_->CreatedTime = Now();
    photoData_->Notes = ScanPreviewDescription(Dib);
    bitmapwindow->SetDibHandle(Dib, photoData_.get(), false, true);
    show();
}

}  // namespace orbenta
