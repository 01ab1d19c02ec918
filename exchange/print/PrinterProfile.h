// Printer profiles: a named page layout bound to one printer and orientation, made of slots that
// lie in millimetres on the physical sheet (not on the printable area). The profile computes the
// page geometry from its printer, maps millimetres to the pixels of a preview picture or of the
// printer page, hit-tests the preview and paints itself on either. Everything runs on the GUI
// thread. Whoever creates a profile frees it; the profile owns its slots.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/util/Geometry.h"

class QFont;
class QImage;
class QPainter;
class QPlainTextEdit;
class QPrinter;
class QWidget;

namespace orbenta {

class IPrinterProfileHost;
class TDbPrinterProfile;

// The slot types, as stored.
enum TPrintSlotType : uint8_t {
    pstLabel = 0,
    pstLogo = 1,
    pstPrintDate = 2,
    pstDentistData = 3,
    pstPatientData = 4,
    pstImage = 5,
    pstMemo = 6,
};

// The option bits of Flags, by slot type.
namespace PrintSlotFlag {
// Label and Memo: the font style.
inline constexpr int32_t Bold = 0x1;
inline constexpr int32_t Italic = 0x2;
// Label, PrintDate, DentistData, PatientData.
inline constexpr int32_t WhiteEdge = 0x40000000;
// PrintDate.
inline constexpr int32_t DateOnOwnLine = 0x1;
// DentistData.
inline constexpr int32_t ClinicDescription = 0x1;
inline constexpr int32_t ClinicAddress = 0x2;
inline constexpr int32_t ClinicTelephone = 0x4;
inline constexpr int32_t ClinicFax = 0x8;
inline constexpr int32_t ClinicEmail = 0x10;
// PatientData.
inline constexpr int32_t PatientId = 0x1;
inline constexpr int32_t PatientName = 0x2;
inline constexpr int32_t PatientAddress = 0x4;
inline constexpr int32_t PatientTelephone = 0x8;
inline constexpr int32_t PatientFax = 0x10;
inline constexpr int32_t PatientEmail = 0x20;
inline constexpr int32_t PatientNotes = 0x40;
inline constexpr int32_t PatientBirthDate = 0x80;
inline constexpr int32_t PatientAlignRight = 0x100;
inline constexpr int32_t PatientSsn = 0x200;
inline constexpr int32_t PatientGender = 0x400;
inline constexpr int32_t PatientDiagnose = 0x800;
inline constexpr int32_t PatientOrderNumber = 0x1000;
// Image.
inline constexpr int32_t ImageNotes = 0x1;
inline constexpr int32_t ImageAutoRotate = 0x2;
inline constexpr int32_t ImageGraphics = 0x4;
inline constexpr int32_t ImageMeasurements = 0x8;
inline constexpr int32_t ImageHeader = 0x10;
inline constexpr int32_t ImageCentreH = 0x20;
inline constexpr int32_t ImageCentreV = 0x40;
}  // namespace PrintSlotFlag

// "Label", "Logo", "PrintDate", "DentistData", "PatientData", "Image", "Memo"; "?" otherwise.
std::string PrintSlotTypeName(int32_t SlotType);

// A memo's text as stored: characters 1 to 200 and 201 to 400 (empty when the text has 200
// characters or fewer); longer text is cut. Characters, not bytes.
std::pair<std::string, std::string> SplitMemoText(const std::string& Text);

// One slot of a profile.
class TPrintProfSlot {
public:
    bool Modified = false;  // set by a slot editor confirmed with OK
    int32_t ProfileID = 0;
    int32_t SlotID = 0;
    uint8_t SlotType = pstLabel;
    int32_t Flags = 0;
    int32_t SlotIndex = 0;  // font size in points of Label and Memo slots (0 reads as 14)
    std::string Caption;
    std::string Parameter1;
    std::string Parameter2;
    // The rectangle in millimetres from the sheet's top-left corner.
    double RectLeft = 0;
    double RectTop = 0;
    double RectRight = 0;
    double RectBottom = 0;
    // Held in memory only: the patient image assigned for one print.
    std::string ImageId;
    // Held in memory only: the edit control of a Memo slot on a preview (owned by its panel).
    QPointer<QPlainTextEdit> Memo;
};

// The font a Label or Memo slot shows in its editor and memo control: face Parameter1 ("Arial"
// when empty), size SlotIndex points (a slot without a size gets 14 first), bold and italic
// from Flags.
QFont SlotFontOf(TPrintProfSlot& Slot);

// The printer's device values in printer pixels, as the page geometry is computed from them.
struct TPrinterDeviceValues {
    int32_t PhysicalWidth = 0;
    int32_t PhysicalHeight = 0;
    int32_t PageWidth = 0;   // the printable page
    int32_t PageHeight = 0;
    int32_t PhysicalOffsetX = 0;  // the unprintable margin at the left and the top
    int32_t PhysicalOffsetY = 0;
    int32_t PixelsPerInchX = 0;
    int32_t PixelsPerInchY = 0;
};

// The device values of the printer as Qt reports them for its current page layout.
TPrinterDeviceValues PrinterDeviceValuesOf(const QPrinter& Printer);

class TPrinterProfile {
public:
    explicit TPrinterProfile(bool EditMode);
    ~TPrinterProfile();
    TPrinterProfile(const TPrinterProfile&) = delete;
    TPrinterProfile& operator=(const TPrinterProfile&) = delete;

    // ---- the slots, in stacking order: the first lies on top ----
    int32_t Count() const { return static_cast<int32_t>(slots_.size()); }
    TPrintProfSlot& Slot(int32_t Index) const { return *slots_.at(static_cast<size_t>(Index)); }
    // A new slot with every field zero or empty, appended.
    TPrintProfSlot& AddSlot();
    void ClearSlots();
    // Moves the slot to Index of the stacking order (0 the top, Count() - 1 the bottom).
    void MoveSlot(const TPrintProfSlot& Slot, int32_t Index);
    // Frees the slot; HitSlot and SelectedSlot no longer name it.
    void DeleteSlot(const TPrintProfSlot& Slot);

    // Opens the editor of the slot's type modally; true when confirmed. No editor for a type
    // outside 0 to 6 (false).
    bool EditSlot(QWidget* Owner, TPrintProfSlot& Slot);

    // ---- stored form ----
    void LoadFromDb(const TDbPrinterProfile& Profile);
    void SaveToDb(TDbPrinterProfile& Profile) const;

    // ---- geometry ----
    // Selects the profile's printer (the default one when PrinterDescription names no installed
    // printer, after an error message) with its default settings and the profile's orientation,
    // and reads the page geometry.
    void SetupPrinter();
    // The page geometry from the device values (the second half of SetupPrinter).
    void SetPageGeometry(const TPrinterDeviceValues& Device);
    // The printer SetupPrinter selected; painting for the printer goes onto a painter on it.
    QPrinter& Printer();
    // Printing: the printer page, origin 0 and the physical size in printer pixels. Preview: the
    // sheet fitted into Image, 4 pixels from its edges at least, centred.
    void AttachPreview(QImage* Image, bool Printing);
    TRect MmRectToScreen(double X1, double Y1, double X2, double Y2) const;
    TRect SlotRectToScreen(const TPrintProfSlot& Slot) const;
    int32_t MmToPx(double Length) const;
    // A pixel of the target in millimetres on the sheet; (0, 0) while the sheet has no size.
    // With Clamp the point is kept on the sheet.
    TDPoint ScreenToPaper(TPoint Point, bool Clamp) const;
    // Sets HitSlot and HitHandle (1 inside, 2 to 9 on a handle) for the first slot the point
    // hits; true when one is hit.
    bool HitTestSlot(TPoint Point, bool ImageSlotsOnly);

    // ---- painting (PrinterProfilePainting.cpp) ----
    // The data the slots show; not owned, may be none in edit mode.
    void SetHost(IPrinterProfileHost* Host) { host_ = Host; }
    // Paints the page on Canvas: a painter on the attached preview image, or on Printer() while
    // printing.
    void PaintPaper(QPainter& Canvas);

    // ---- memo controls ----
    // Stores the panel and, once, creates an edit control on it for each Memo slot.
    void SetMemoParent(QWidget* Panel);
    void LayoutMemos();
    // The controls' texts back into their Memo slots.
    void StoreMemoTexts();

    bool Modified = false;
    const bool EditMode;
    bool Printing = false;
    int32_t ProfileID = 0;
    std::string ProfileName;
    std::string PrinterDescription;  // a system printer name; empty for the default printer
    bool Orientation = false;        // false portrait, true landscape
    bool MemosCreated = false;
    std::string PaperName;
    double PaperWidthMm = 0, PaperHeightMm = 0;
    double PrintableWidthMm = 0, PrintableHeightMm = 0;
    int32_t OriginX = 0, OriginY = 0;
    int32_t PaperWidthPx = 0, PaperHeightPx = 0;
    int32_t PageWidthPx = 0, PageHeightPx = 0;
    int32_t PhysicalOffsetX = 0, PhysicalOffsetY = 0;
    double PrintableOffsetXMm = 0, PrintableOffsetYMm = 0;
    TPrintProfSlot* HitSlot = nullptr;
    uint8_t HitHandle = 0;
    // The slot an editing preview shows with its handles.
    TPrintProfSlot* SelectedSlot = nullptr;
    double DragOffsetXMm = 0, DragOffsetYMm = 0;

private:
    void PaintItem(QPainter& Canvas, TPrintProfSlot& Slot, bool ImagePass);
    void PaintContent(QPainter& Canvas, TPrintProfSlot& Slot, const TRect& Rect);

    std::vector<std::unique_ptr<TPrintProfSlot>> slots_;
    std::unique_ptr<QPrinter> printer_;
    QPointer<QWidget> memoParent_;
    QImage* preview_ = nullptr;
    IPrinterProfileHost* host_ = nullptr;
};

// The names of the stored profiles with their ProfileIDs, in storage order; what the main
// window's print-profile menu lists. Lives for the whole run.
std::vector<std::pair<int32_t, std::string>>& PrinterProfileNames();

struct IO3DbPrinterProfilesConnection;
// Refills PrinterProfileNames from the storage (the storage controller); a storage without
// printer profiles leaves it empty.
void ReloadPrinterProfileNames(IO3DbPrinterProfilesConnection& Storage);

}  // namespace orbenta
