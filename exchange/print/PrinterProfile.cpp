/*
 * Keeps a profile's slots, copies them from and to the database record, and converts between
 * millimetres on the sheet and pixels of a preview or printer page. SetupPrinter must run first,
 * as it sets the sheet's size in millimetres; AttachPreview then sets origin and pixel size for
 * the current target. Drawing rectangles, hit tests and memo positions all read this shared
 * geometry, so a resized preview needs AttachPreview again and then LayoutMemos. Memo texts live
 * in edit controls until StoreMemoTexts copies them into the slots.
 */
#include "exchange/print/PrinterProfile.h"

#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

#include "exchange/print/PrintCanvas.h"
#include "exchange/print/SlotEditors.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "model/storage_api/ConfigRecords.h"
#include "model/storage_api/DbServiceConnections.h"
#include "model/storage_api/ObDbDataSet.h"

namespace orbenta {

namespace {

constexpr int32_t kMemoPartLength = 200;

QString ProfileText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

QFont SlotFontOf(TPrintProfSlot& Slot)
{
    // The default is written into the slot itself, so a later SaveToDb stores 14.
    if (Slot.SlotIndex == 0) Slot.SlotIndex = 14;
    QFont font(Slot.Parameter1.empty() ? QString("Arial") : ProfileText(Slot.Parameter1));
    font.setPointSize(Slot.SlotIndex);
    font.setBold((Slot.Flags & PrintSlotFlag::Bold) != 0);
    font.setItalic((Slot.Flags & PrintSlotFlag::Italic) != 0);
    return font;
}

std::string PrintSlotTypeName(int32_t SlotType)
{
    // The order must match the values of TPrintSlotType, which index this table.
    static const char* const names[] = {"Label", "Logo", "PrintDate", "DentistData", "PatientData", "Image", "Memo"};
    if (SlotType < 0 || SlotType > 6) return "?";
    return names[SlotType];
}

std::pair<std::string, std::string> SplitMemoText(const std::string& Text)
{
    // Splitting by code point keeps a character outside the 16-bit range whole and counts it once.
    // A text of 250 characters gives parts of 200 and 50; one of 450 gives 200 and 200, and the
    // last 50 are dropped.
    const QList<uint> chars = QString::fromStdString(Text).toUcs4();
    auto part = [&](qsizetype From) {
        if (From >= chars.size()) return std::string();
        const qsizetype n = std::min<qsizetype>(kMemoPartLength, chars.size() - From);
        return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData() + From), n).toStdString();
    };
    return {part(0), part(kMemoPartLength)};
}

TPrinterDeviceValues PrinterDeviceValuesOf(const QPrinter& Printer)
{
    TPrinterDeviceValues device;
    // Qt reports one resolution, which serves for both axes.
    const int32_t ppi = Printer.resolution();
    const QPageLayout layout = Printer.pageLayout();
    const QRect full = layout.fullRectPixels(ppi);
    const QRect paint = layout.paintRectPixels(ppi);
    device.PhysicalWidth = full.width();
    device.PhysicalHeight = full.height();
    device.PageWidth = paint.width();
    device.PageHeight = paint.height();
    // The printable rectangle lies in sheet coordinates, so its left and top are the unprintable
    // margins.
    device.PhysicalOffsetX = paint.left();
    device.PhysicalOffsetY = paint.top();
    device.PixelsPerInchX = ppi;
    device.PixelsPerInchY = ppi;
    return device;
}

TPrinterProfile::TPrinterProfile(bool EditMode) : EditMode(EditMode) {}

TPrinterProfile::~TPrinterProfile()
{
    // The memo controls belong to their panel, which may outlive the profile.
    for (const auto& slot : slots_) delete slot->Memo.data();
}

TPrintProfSlot& TPrinterProfile::AddSlot()
{
    // Slots are held by pointer, so references to them and HitSlot stay valid when the vector
    // grows or is reordered.
    slots_.push_back(std::make_unique<TPrintProfSlot>());
    return *slots_.back();
}

void TPrinterProfile::MoveSlot(const TPrintProfSlot& Slot, int32_t Index)
{
    const auto at = std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s.get() == &Slot; });
    if (at == slots_.end()) return;
    std::unique_ptr<TPrintProfSlot> moved = std::move(*at);
    slots_.erase(at);
    // Index counts positions after the removal. With A, B, C, moving A to 2 leaves B, C, and the
    // insertion at 2 gives B, C, A. Indexes outside the range go to the nearest end.
    const auto to = static_cast<size_t>(std::clamp<int32_t>(Index, 0, Count()));
    slots_.insert(slots_.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
}

void TPrinterProfile::DeleteSlot(const TPrintProfSlot& Slot)
{
    const auto at = std::find_if(slots_.begin(), slots_.end(), [&](const auto& s) { return s.get() == &Slot; });
    if (at == slots_.end()) return;
    // These pointers do not own the slot and would dangle after the erase; the caller's Slot
    // reference is dead after it too.
    if (HitSlot == &Slot) HitSlot = nullptr;
    if (SelectedSlot == &Slot) SelectedSlot = nullptr;
    delete (*at)->Memo.data();
    slots_.erase(at);
}

void TPrinterProfile::ClearSlots()
{
    HitSlot = nullptr;
    SelectedSlot = nullptr;
    for (const auto& slot : slots_) delete slot->Memo.data();
    slots_.clear();
    // Lets the next SetMemoParent create controls for the new slots.
    MemosCreated = false;
}

bool TPrinterProfile::EditSlot(QWidget* Owner, TPrintProfSlot& Slot) { return RunSlotEditor(Owner, Slot); }

// Replaces all slots, in record order, which becomes the stacking order. The page geometry is left
// alone, so SetupPrinter must follow before it fits the loaded printer and orientation.
void TPrinterProfile::LoadFromDb(const TDbPrinterProfile& Profile)
{
    ProfileID = Profile.ProfileID;
    ProfileName = Profile.ProfileName;
    PrinterDescription = Profile.PrinterDescription;
    Orientation = Profile.Orientation != 0;
    ClearSlots();
    for (int32_t i = 0; i < Profile.GetItemCount(); ++i) {
        const TDbPrinterProfileItem& item = Profile.GetItem(i);
        TPrintProfSlot& slot = AddSlot();
        slot.ProfileID = item.ProfileID;
        slot.SlotID = item.ItemID;
        slot.SlotType = static_cast<uint8_t>(item.SlotType);
        slot.Flags = item.Flags;
        slot.SlotIndex = item.SlotIndex;
        slot.Caption = item.Caption;
        slot.Parameter1 = item.Parameter1;
        slot.Parameter2 = item.Parameter2;
        slot.RectLeft = item.RectLeft;
        slot.RectTop = item.RectTop;
        slot.RectRight = item.RectRight;
        slot.RectBottom = item.RectBottom;
    }
}

// Writes the slots' own fields, not the edit controls, so edited memo texts get in only after
// StoreMemoTexts. ImageId is not stored.
void TPrinterProfile::SaveToDb(TDbPrinterProfile& Profile) const
{
    Profile.ProfileID = ProfileID;
    Profile.ProfileName = ProfileName;
    Profile.PrinterDescription = PrinterDescription;
    Profile.Orientation = Orientation ? 1 : 0;
    Profile.ClearItems();
    for (const auto& slot : slots_) {
        auto item = std::make_unique<TDbPrinterProfileItem>();
        item->ProfileID = slot->ProfileID;
        item->ItemID = slot->SlotID;
        item->SlotType = slot->SlotType;
        item->Flags = slot->Flags;
        item->SlotIndex = slot->SlotIndex;
        item->Caption = slot->Caption;
        item->Parameter1 = slot->Parameter1;
        item->Parameter2 = slot->Parameter2;
        item->RectLeft = slot->RectLeft;
        item->RectTop = slot->RectTop;
        item->RectRight = slot->RectRight;
        item->RectBottom = slot->RectBottom;
        Profile.AddItem(std::move(item));
    }
}

// Creates a printer on first use when SetupPrinter has not run. SetupPrinter replaces the object,
// so a reference must not be kept across it.
QPrinter& TPrinterProfile::Printer()
{
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TPrinterProfile::SetupPrinter()
{
    // A new printer object carries the driver's defaults, not what an earlier job chose.
    printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString defaultName = QPrinterInfo::defaultPrinterName();
    if (!defaultName.isEmpty()) printer_->setPrinterName(defaultName);
    if (!PrinterDescription.empty()) {
        const QString wanted = ProfileText(PrinterDescription);
        QString found;
        // Case is ignored, but the system's own spelling is what gets selected; of several matches
        // the last wins.
        for (const QString& name : QPrinterInfo::availablePrinterNames())
            if (name.compare(wanted, Qt::CaseInsensitive) == 0) found = name;
        if (!found.isEmpty())
            printer_->setPrinterName(found);
        else
            AppMessageDlg(GetLangStr(1230) + "\r\n" + PrinterDescription, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK},
                          0);
    }
    const bool hasDevice = !printer_->printerName().isEmpty() && printer_->isValid();
    PaperName = hasDevice ? printer_->pageLayout().pageSize().name().toStdString() : "?";
    // The orientation must be set before the geometry is read, since landscape swaps the sheet's
    // width and height.
    printer_->setPageOrientation(Orientation ? QPageLayout::Landscape : QPageLayout::Portrait);
    SetPageGeometry(PrinterDeviceValuesOf(*printer_));
}

void TPrinterProfile::SetPageGeometry(const TPrinterDeviceValues& Device)
{
    PageWidthPx = Device.PageWidth;
    PageHeightPx = Device.PageHeight;
    PaperWidthPx = Device.PhysicalWidth;
    PaperHeightPx = Device.PhysicalHeight;
    // A resolution of zero counts as 1, which avoids a division by zero.
    const double ppiX = Device.PixelsPerInchX > 0 ? Device.PixelsPerInchX : 1;
    const double ppiY = Device.PixelsPerInchY > 0 ? Device.PixelsPerInchY : 1;
    // The sheet is rounded to whole millimetres: 4960 pixels at 600 per inch are 209.97, so 210.
    // The printable offsets and sizes below keep their fractions.
    PaperWidthMm = RoundEven(Device.PhysicalWidth / ppiX * 25.4);
    PaperHeightMm = RoundEven(Device.PhysicalHeight / ppiY * 25.4);
    PhysicalOffsetX = Device.PhysicalOffsetX;
    PhysicalOffsetY = Device.PhysicalOffsetY;
    PrintableOffsetXMm = Device.PhysicalOffsetX / ppiX * 25.4;
    PrintableOffsetYMm = Device.PhysicalOffsetY / ppiY * 25.4;
    PrintableWidthMm = Device.PageWidth / ppiX * 25.4;
    PrintableHeightMm = Device.PageHeight / ppiY * 25.4;
}

void TPrinterProfile::AttachPreview(QImage* Image, bool Printing_)
{
    Printing = Printing_;
    if (Printing) {
        preview_ = nullptr;
        // Slots are placed from the sheet's corner, so the origin stays 0 and the printer's
        // margins are not added.
        OriginX = OriginY = 0;
        // The physical size from SetupPrinter stays.
        const TPrinterDeviceValues device = PrinterDeviceValuesOf(Printer());
        PaperWidthPx = device.PhysicalWidth;
        PaperHeightPx = device.PhysicalHeight;
        return;
    }
    preview_ = Image;
    // Without an image the previous origin and pixel size stay in force.
    if (Image == nullptr) return;
    const double ratio = PaperHeightMm != 0 && PaperWidthMm != 0 ? PaperHeightMm / PaperWidthMm : 1;
    int32_t w = Image->width() - 8;
    int32_t h = Image->height() - 8;
    // The width that the full height would need decides which side limits the fit. For a 408 x 608
    // image and a 210 x 297 sheet, w is 400, h is 600 and f is 424; as 400 is less, h becomes 566
    // and the origin is (4, 21).
    const int32_t f = RoundEven(h / ratio);
    if (w < f)
        h = RoundEven(ratio * w);
    else
        w = f;
    PaperWidthPx = w;
    PaperHeightPx = h;
    OriginX = (Image->width() - w) / 2;
    OriginY = (Image->height() - h) / 2;
}

TRect TPrinterProfile::MmRectToScreen(double X1, double Y1, double X2, double Y2) const
{
    // A sheet without a size gives an empty rectangle at the origin instead of a division by zero.
    if (PaperWidthMm == 0 || PaperHeightMm == 0) return {OriginX, OriginY, OriginX, OriginY};
    auto x = [&](double Mm) { return RoundEven(Mm / PaperWidthMm * PaperWidthPx + OriginX); };
    auto y = [&](double Mm) { return RoundEven(Mm / PaperHeightMm * PaperHeightPx + OriginY); };
    return {x(X1), y(Y1), x(X2), y(Y2)};
}

TRect TPrinterProfile::SlotRectToScreen(const TPrintProfSlot& Slot) const
{
    return MmRectToScreen(Slot.RectLeft, Slot.RectTop, Slot.RectRight, Slot.RectBottom);
}

// Scales a length by the sheet's width without adding the origin, so it suits distances, not
// positions.
int32_t TPrinterProfile::MmToPx(double Length) const
{
    return PaperWidthMm == 0 ? 0 : RoundEven(Length / PaperWidthMm * PaperWidthPx);
}

TDPoint TPrinterProfile::ScreenToPaper(TPoint Point, bool Clamp) const
{
    if (PaperWidthPx == 0 || PaperHeightPx == 0) return {0, 0};
    // The inverse of MmRectToScreen: with origin 4, width 400 and a 210 mm sheet, pixel 204 gives
    // 105 mm.
    TDPoint mm{double(Point.X - OriginX) / PaperWidthPx * PaperWidthMm,
               double(Point.Y - OriginY) / PaperHeightPx * PaperHeightMm};
    if (Clamp) {
        mm.X = std::clamp(mm.X, 0.0, PaperWidthMm);
        mm.Y = std::clamp(mm.Y, 0.0, PaperHeightMm);
    }
    return mm;
}

bool TPrinterProfile::HitTestSlot(TPoint Point, bool ImageSlotsOnly)
{
    // A handle is hit within 3 pixels of its point on either axis.
    auto near = [&](int32_t X, int32_t Y) { return std::abs(Point.X - X) < 3 && std::abs(Point.Y - Y) < 3; };
    // The first slot lies on top, so it wins where slots overlap, even if the point is on a handle
    // of a lower one.
    for (const auto& slot : slots_) {
        if (ImageSlotsOnly && slot->SlotType != pstImage) continue;
        const TRect r = SlotRectToScreen(*slot);
        const int32_t midX = (r.Left + r.Right) / 2, midY = (r.Top + r.Bottom) / 2;
        // The order fixes HitHandle: 2 to 5 are the corners clockwise from the top left, 6 to 9
        // the middles of the left, top, right and bottom sides.
        const TPoint handles[] = {{r.Left, r.Top},  {r.Right, r.Top}, {r.Right, r.Bottom}, {r.Left, r.Bottom},
                                  {r.Left, midY},   {midX, r.Top},    {r.Right, midY},     {midX, r.Bottom}};
        uint8_t handle = 0;
        for (uint8_t i = 0; i < 8 && handle == 0; ++i)
            if (near(handles[i].X, handles[i].Y)) handle = static_cast<uint8_t>(i + 2);
        // Tested after the handles, which would otherwise be hidden by the slot's own area; a
        // small border around the rectangle counts as inside.
        if (handle == 0 && Point.X >= r.Left - 3 && Point.X < r.Right + 3 && Point.Y >= r.Top - 3 &&
            Point.Y < r.Bottom + 3)
            handle = 1;
        if (handle != 0) {
            HitSlot = slot.get();
            HitHandle = handle;
            return true;
        }
    }
    HitSlot = nullptr;
    HitHandle = 0;
    return false;
}

void TPrinterProfile::SetMemoParent(QWidget* Panel)
{
    memoParent_ = Panel;
    // Controls are made once per set of slots: a later panel is stored but existing controls stay
    // on their first one, and Memo slots added afterwards get none until ClearSlots resets the
    // flag.
    if (MemosCreated || Panel == nullptr) return;
    MemosCreated = true;
    for (const auto& slot : slots_) {
        if (slot->SlotType != pstMemo) continue;
        auto* memo = new QPlainTextEdit(Panel);
        memo->setObjectName("ProfileMemo");
        memo->setFont(SlotFontOf(*slot));
        // The text is stored in two parts, which are joined again here.
        memo->setPlainText(ProfileText(slot->Caption + slot->Parameter2));
        slot->Memo = memo;
        memo->show();
    }
    LayoutMemos();
}

void TPrinterProfile::LayoutMemos()
{
    for (const auto& slot : slots_) {
        // Empty for slots of other types, and also once the panel has deleted the control, because
        // QPointer then turns null.
        if (!slot->Memo) continue;
        const TRect r = SlotRectToScreen(*slot);
        // Both corners belong to the control, hence the 1: from 10 to 20 is 11 pixels wide.
        slot->Memo->setGeometry(r.Left, r.Top, r.Right - r.Left + 1, r.Bottom - r.Top + 1);
    }
}

void TPrinterProfile::StoreMemoTexts()
{
    for (const auto& slot : slots_) {
        if (!slot->Memo) continue;
        // Only the slot's copy is cut to 400 characters; the control keeps the longer text.
        std::tie(slot->Caption, slot->Parameter2) = SplitMemoText(slot->Memo->toPlainText().toStdString());
    }
}

std::vector<std::pair<int32_t, std::string>>& PrinterProfileNames()
{
    static std::vector<std::pair<int32_t, std::string>> names;
    return names;
}

void ReloadPrinterProfileNames(IO3DbPrinterProfilesConnection& Storage)
{
    auto& names = PrinterProfileNames();
    names.clear();
    IntfPtr<IObDbDataSet> rows;
    Storage.SelectPrinterProfiles(rows);
    for (; rows && !rows->Eof(); rows->Next()) {
        // A fresh record for each row keeps values of the previous one from carrying over.
        TDbPrinterProfile profile;
        rows->ReadCurrent(profile);
        names.emplace_back(profile.ProfileID, profile.ProfileName);
    }
}

}  // namespace orbenta
