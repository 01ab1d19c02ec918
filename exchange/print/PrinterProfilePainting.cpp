// Painting a printer profile on its preview picture or on the printer.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPalette>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QTransform>

#include <exception>

#include "exchange/print/PrintCanvas.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/PrinterProfileHost.h"
#include "exchange/print/ProfileSlotTexts.h"
#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

const QColor kEditFill(0xDF, 0xF9, 0xCC);  // 0x00BBGGRR 0xCCF9DF, a pale green

// The program's strings are taken as UTF-8, which is what fromStdString decodes.
QString PaintText(const std::string& Text) { return QString::fromStdString(Text); }

// TRect's right and bottom lie just outside the rectangle, while a QRect built from two points
// includes both corners, hence the -1. Left 10 and Right 20 give a QRect from 10 to 19, which is
// 10 pixels wide.
QRect PaintRect(const TRect& R) { return QRect(QPoint(R.Left, R.Top), QPoint(R.Right - 1, R.Bottom - 1)); }

// Falls back to "us" while the global data object does not exist, so the address layout has a code
// to choose by.
std::string ProfileLanguageCode() { return Gd ? Gd->LanguageCode : std::string("us"); }

// "ddddd" selects the short date pattern held in the format settings passed along, so the result
// follows the program's configuration.
std::string ProfileShortDate(TDateTime Value) { return FormatDateTime("ddddd", Value, ProgramFormatSettings()); }

// Black regular text with a transparent background.
void SetProfileFont(QPainter& Canvas, const QString& Face, int32_t Points, bool Bold, bool Italic)
{
    QFont font(Face);
    // Scaling for a small preview can round a size to 0, which Qt rejects as a point size, so 1 is
    // the least.
    font.setPointSize(std::max(1, Points));
    font.setBold(Bold);
    font.setItalic(Italic);
    font.setStyleStrategy(QFont::PreferOutline);
    Canvas.setFont(font);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
    Canvas.setBackgroundMode(Qt::TransparentMode);
}

// The height of "H" in the canvas's font.
int32_t ProfileTextHeight(const QPainter& Canvas) { return Canvas.fontMetrics().height(); }

// The largest rectangle of the aspect W:H in Rect, centred.
QRect FitAspectInto(const TRect& Rect, int32_t W, int32_t H)
{
    // Tries the full width first and falls back to the full height when that is too tall. A square
    // logo in a 200 x 100 rectangle first gets h = 200, which exceeds 100, so it becomes 100 x 100
    // and starts 50 pixels in from the left. An empty rectangle or image gives a null QRect, which
    // also avoids dividing by zero.
    const int32_t rw = Rect.Right - Rect.Left, rh = Rect.Bottom - Rect.Top;
    if (W <= 0 || H <= 0 || rw <= 0 || rh <= 0) return {};
    int32_t w = rw, h = RoundEven(double(rw) * H / W);
    if (h > rh) {
        h = rh;
        w = RoundEven(double(rh) * W / H);
    }
    return QRect(Rect.Left + (rw - w) / 2, Rect.Top + (rh - h) / 2, w, h);
}

}  // namespace

// Draws the sheet itself on a preview, then the slots in two passes over the same list. When
// printing, the paper is real, so background, outline, shadow and printable-area frame are
// skipped.
void TPrinterProfile::PaintPaper(QPainter& Canvas)
{
    if (!Printing) {
        if (preview_ != nullptr)
            Canvas.fillRect(QRect(0, 0, preview_->width(), preview_->height()),
                            QGuiApplication::palette().color(QPalette::Button));
        Canvas.setPen(Qt::black);
        Canvas.setBrush(Qt::white);
        // A one-pixel pen makes drawRect cover one pixel more than the size given, so the -1 keeps
        // the outline within the paper. The two fills after it lie just outside the right and
        // bottom edges, shifted by 2 pixels, and look like a shadow.
        Canvas.drawRect(OriginX, OriginY, PaperWidthPx - 1, PaperHeightPx - 1);
        Canvas.fillRect(OriginX + 2, OriginY + PaperHeightPx, PaperWidthPx, 2, Qt::black);
        Canvas.fillRect(OriginX + PaperWidthPx, OriginY + 2, 2, PaperHeightPx, Qt::black);
        const TRect printable = MmRectToScreen(PrintableOffsetXMm, PrintableOffsetYMm,
                                               PrintableOffsetXMm + PrintableWidthMm,
                                               PrintableOffsetYMm + PrintableHeightMm);
        Canvas.setPen(QPen(Qt::gray, 1, Qt::DotLine));
        Canvas.setBrush(Qt::NoBrush);
        Canvas.drawRect(PaintRect(printable));
    }
    // Images under everything else; within a pass the first slot ends on top.
    for (bool imagePass : {true, false})
        for (int32_t i = Count() - 1; i >= 0; --i) PaintItem(Canvas, Slot(i), imagePass);
    // Memo text is not painted on a preview but shown by controls, which are placed here once the
    // sheet is drawn.
    if (!Printing) LayoutMemos();
}

// Called twice for a slot, once per pass. Outside edit mode the content is painted in the one pass
// that matches the slot's type, so images end up beneath texts.
void TPrinterProfile::PaintItem(QPainter& Canvas, TPrintProfSlot& Slot, bool ImagePass)
{
    // Sets the font anew for every slot, because painting a label, memo or white-edged text leaves
    // a different one on the canvas. Date, clinic, patient and image slots rely on this default.
    SetProfileFont(Canvas, Printing ? "Arial" : "MS Sans Serif", Printing ? 10 : 8, false, false);
    TRect rect = SlotRectToScreen(Slot);
    const bool image = Slot.SlotType == pstImage;
    // On a preview an image slot gets its green box in the image pass alone. Filling it again in
    // the second pass would cover the image just painted and any other image beneath it.
    if (EditMode || (!Printing && image && ImagePass)) {
        Canvas.setPen(QColor(0xC0, 0xC0, 0xC0));
        Canvas.setBrush(kEditFill);
        Canvas.drawRect(QRect(QPoint(rect.Left, rect.Top), QPoint(rect.Right, rect.Bottom)));
        Canvas.setPen(Qt::black);
        Canvas.setBrush(Qt::NoBrush);
    }
    // Edit mode shows the slot's type and caption in place of its content, so no image is loaded
    // and no patient data is read while slots are being arranged.
    if (EditMode) {
        const QRect inner(QPoint(rect.Left + 2, rect.Top + 1), QPoint(rect.Right - 3, rect.Bottom - 2));
        Canvas.drawText(inner, Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                        PaintText(PrintSlotTypeName(Slot.SlotType) + ": " + Slot.Caption));
        // The selection is compared by address, so SelectedSlot has to point at the very object in
        // the profile's list. Its eight handles are 5 x 5 pixels, centred on the corners and the
        // middles of the sides.
        if (&Slot == SelectedSlot) {
            const int32_t midX = (rect.Left + rect.Right) / 2, midY = (rect.Top + rect.Bottom) / 2;
            for (const TPoint p : {TPoint{rect.Left, rect.Top}, TPoint{rect.Right, rect.Top},
                                   TPoint{rect.Right, rect.Bottom}, TPoint{rect.Left, rect.Bottom},
                                   TPoint{rect.Left, midY}, TPoint{midX, rect.Top}, TPoint{rect.Right, midY},
                                   TPoint{midX, rect.Bottom}})
                Canvas.fillRect(p.X - 2, p.Y - 2, 5, 5, Qt::black);
        }
        return;
    }
    // The printer's canvas starts at the printable area, the slots at the sheet's corner.
    if (Printing) rect = {rect.Left - PhysicalOffsetX, rect.Top - PhysicalOffsetY, rect.Right - PhysicalOffsetX,
                          rect.Bottom - PhysicalOffsetY};
    if (image == ImagePass) PaintContent(Canvas, Slot, rect);
}

namespace {

// The Label and Memo font: the slot's face, style and size, scaled on a preview so that the
// text keeps its size relative to the sheet.
void SetSlotFont(QPainter& Canvas, const TPrinterProfile& Profile, const TPrintProfSlot& Slot)
{
    // For labels and memos SlotIndex holds the font size in points, as the slot's editor stores
    // it.
    int32_t points = Slot.SlotIndex;
    if (!Profile.Printing && Profile.PaperHeightMm != 0) {
        const double ppi = Canvas.device() != nullptr ? Canvas.device()->logicalDpiY() : 96;
        // PaperHeightPx / ppi * 25.4 is the height in millimetres that the sheet takes on the
        // screen, and dividing by the real height gives the scale. A 297 mm sheet drawn 561 pixels
        // high at 96 ppi is about 148.4 mm, so 12 points become 6. The test above keeps a paper
        // height of 0 out of the division.
        points = RoundEven(Slot.SlotIndex * (Profile.PaperHeightPx / ppi * 25.4) / Profile.PaperHeightMm);
    }
    SetProfileFont(Canvas, Slot.Parameter1.empty() ? QString("Arial") : PaintText(Slot.Parameter1), points,
                   (Slot.Flags & PrintSlotFlag::Bold) != 0, (Slot.Flags & PrintSlotFlag::Italic) != 0);
}

// The text as an outline: black letters edged in white, 14 points bold, one line under the
// other from the top-left corner.
void WhiteEdgeText(QPainter& Canvas, const TPrinterProfile& Profile, const TRect& Rect, const std::string& Text)
{
    // Keeps the face already set on the canvas but replaces the size and style, so a label's own
    // size has no effect here.
    QFont font = Canvas.font();
    font.setPointSize(14);
    font.setBold(true);
    font.setItalic(false);
    Canvas.setFont(font);
    // Lines break at "\n" alone, with no word wrap, so a long line runs past the rectangle. Blank
    // lines at the end are dropped, and a carriage return left over from a "\r\n" break is cut off
    // below.
    QStringList lines = PaintText(Text).split('\n');
    while (!lines.isEmpty() && lines.back().trimmed().isEmpty()) lines.removeLast();
    const QFontMetrics metrics = Canvas.fontMetrics();
    const int32_t lineH = metrics.height();
    QPainterPath path;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith('\r')) line.chop(1);
        // addText places text by its baseline, so the ascent is added to make the first line's top
        // meet the rectangle's top.
        path.addText(Rect.Left, Rect.Top + i * lineH + metrics.ascent(), font, line);
    }
    // The edge is 0.2 mm wide, but at least one pixel where that converts to less.
    Canvas.setPen(QPen(Qt::white, std::max(1, Profile.MmToPx(0.2))));
    Canvas.setBrush(Qt::black);
    Canvas.drawPath(path);
    // The font stays at 14 points afterwards. That does not reach the next slot, since PaintItem
    // sets the font again.
    font.setBold(false);
    Canvas.setFont(font);
    Canvas.setPen(Qt::black);
    Canvas.setBrush(Qt::NoBrush);
}

// Writes a slot's text in the font already on the canvas. The white-edged form ignores AlignRight
// and does not wrap; the plain form wraps at the rectangle's width and, being unclipped, runs on
// below it when the text is too long.
void SlotTextOut(QPainter& Canvas, const TPrinterProfile& Profile, const TPrintProfSlot& Slot, const TRect& Rect,
                 const std::string& Text, bool AlignRight = false)
{
    if ((Slot.Flags & PrintSlotFlag::WhiteEdge) != 0 && Slot.SlotType != pstMemo && Slot.SlotType != pstImage) {
        WhiteEdgeText(Canvas, Profile, Rect, Text);
        return;
    }
    Canvas.drawText(PaintRect(Rect),
                    Qt::TextWordWrap | Qt::TextDontClip | Qt::AlignTop | (AlignRight ? Qt::AlignRight : Qt::AlignLeft),
                    PaintText(Text));
}

// Returns the first image in list order with this id, or null when the open patient has none.
TPhotoData* FindProfileImage(IPrinterProfileHost& Host, const std::string& ImageId)
{
    for (TPhotoData* photo : Host.ProfilePatientImages())
        if (photo->ImageId == ImageId) return photo;
    return nullptr;
}

// Paints the slot's image with its header and caption lines above and its notes below. The order
// matters: display settings, then the turn, then the fit, because the size and every text position
// follow from the final bitmap.
void PaintImageSlot(QPainter& Canvas, IPrinterProfileHost& Host, const TPrintProfSlot& Slot, const TRect& Rect)
{
    TPhotoData* photo = FindProfileImage(Host, Slot.ImageId);
    if (photo == nullptr) {
        // The slot names an image that the open patient's list does not hold; the marks make that
        // visible on the sheet.
        Canvas.drawText(PaintRect(Rect), Qt::AlignCenter | Qt::TextDontClip, "??");
        return;
    }
    QImage bitmap;
    // Display settings that fail must not cost the user the image: the failure is logged and the
    // image is loaded again without them. An exception from that second load is not caught here.
    try {
        bitmap = Host.LoadProfileBitmap(*photo, true);
    } catch (const std::exception& e) {
        LogImage(Format("Exception in TPrinterProfile.PaintPaper.PaintItem.ApplyPhotoTrans with image %s: %s",
                        photo->GetDisplayId(), std::string(e.what())),
                 llInfo);
        bitmap = Host.LoadProfileBitmap(*photo, false);
    }
    // An image that does not load leaves the slot blank, without header, caption or notes.
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return;
    // The turn applies when slot and image differ in being wider than high. For a 300 x 200 slot
    // and an 800 x 1000 image it does, and a quarter turn counterclockwise makes the image 1000 x
    // 800. A square counts as not wider, so it is turned in a wide slot.
    const int32_t rw = Rect.Right - Rect.Left, rh = Rect.Bottom - Rect.Top;
    // The display settings come with the stored image, so the turn follows them.
    if ((Slot.Flags & PrintSlotFlag::ImageAutoRotate) != 0 && ((rh < rw) != (bitmap.height() < bitmap.width())))
        bitmap = bitmap.transformed(QTransform().rotate(-90));
    // Takes the bitmap's size after the turn; the earlier size would give swapped proportions.
    const QSize size = Host.FitProfileImage(*photo, bitmap.size(), QSize(rw, rh));
    const int32_t w = size.width(), h = size.height();
    const bool centreH = (Slot.Flags & PrintSlotFlag::ImageCentreH) != 0;
    // Centring halves the sum of the edges less the width: edges 100 and 400 with a width of 200
    // give a left of 150.
    const int32_t left = centreH ? (Rect.Left + Rect.Right - w) / 2 : Rect.Left;
    const int32_t top = (Slot.Flags & PrintSlotFlag::ImageCentreV) != 0 ? (Rect.Top + Rect.Bottom - h) / 2 : Rect.Top;
    const int32_t th = ProfileTextHeight(Canvas);
    const QFontMetrics metrics = Canvas.fontMetrics();
    // Y is the top of the text line, while drawText expects the baseline, hence the ascent. With
    // horizontal centring the text is centred on the image rather than on the slot.
    auto line = [&](int32_t Y, const std::string& Text) {
        const QString text = PaintText(Text);
        const int32_t x = centreH ? left + (w - metrics.horizontalAdvance(text)) / 2 : left;
        Canvas.drawText(x, Y + metrics.ascent(), text);
    };
    if ((Slot.Flags & PrintSlotFlag::ImageHeader) != 0) {
        // The header takes the line directly above the image and pushes the caption one line
        // higher. With top 100 and a line height of 16 they start at 84 and 68. When the image
        // sits at the slot's top, both lie above the slot's rectangle.
        line(top - th, Format("%s  %s  %s", photo->GetDisplayId(), ProfileShortDate(photo->CreatedTime),
                              Host.ProfileToothCodes(*photo)));
        if (!Slot.Caption.empty()) line(top - 2 * th, Slot.Caption);
    } else if (!Slot.Caption.empty()) {
        line(top - th, Slot.Caption);
    }
    Canvas.drawImage(QRect(left, top, w, h), bitmap);
    // Notes start at the image's lower edge and use the slot's full width. They may run past the
    // slot's bottom, as the text is not clipped.
    if ((Slot.Flags & PrintSlotFlag::ImageNotes) != 0 && !photo->Notes.empty())
        Canvas.drawText(QRect(QPoint(Rect.Left, top + h), QPoint(Rect.Right - 1, Rect.Bottom - 1)),
                        Qt::TextWordWrap | Qt::TextDontClip | Qt::AlignTop | (centreH ? Qt::AlignHCenter : Qt::AlignLeft),
                        PaintText(photo->Notes + "\n"));
}

}  // namespace

// Paints one slot according to its type. Rect is already in the canvas's coordinates, with the
// printer's offset taken off. Slots that need the host stay blank without one.
void TPrinterProfile::PaintContent(QPainter& Canvas, TPrintProfSlot& Slot, const TRect& Rect)
{
    switch (Slot.SlotType) {
        case pstLabel:
            SetSlotFont(Canvas, *this, Slot);
            SlotTextOut(Canvas, *this, Slot, Rect, Slot.Caption);
            break;
        case pstLogo: {
            // A logo slot keeps the path of its picture file in Caption.
            if (Slot.Caption.empty()) break;
            QImageReader reader(PaintText(Slot.Caption));
            // The format is taken from the file's content, so a picture with the wrong suffix
            // still loads.
            reader.setDecideFormatFromContent(true);
            const QImage logo = reader.read();
            if (logo.isNull()) {
                // Told once, on the printed page's run; the other slots still print.
                if (Printing && host_ != nullptr)
                    host_->ShowProfileError("Error loading/printing Logo image:\r\n" + Slot.Caption);
                break;
            }
            Canvas.drawImage(FitAspectInto(Rect, logo.width(), logo.height()), logo);
            break;
        }
        case pstPrintDate:
            SlotTextOut(Canvas, *this, Slot, Rect, PrintDateSlotText(Slot, ProfileShortDate(Date())));
            break;
        case pstDentistData:
            if (host_ != nullptr)
                SlotTextOut(Canvas, *this, Slot, Rect,
                            DentistDataSlotText(Slot, host_->ProfileClinic(), ProfileLanguageCode()));
            break;
        case pstPatientData:
            if (host_ != nullptr)
                SlotTextOut(Canvas, *this, Slot, Rect,
                            PatientDataSlotText(Slot, host_->ProfilePatient(), ProfileLanguageCode()),
                            (Slot.Flags & PrintSlotFlag::PatientAlignRight) != 0);
            break;
        case pstImage:
            // A slot without an image shows its prompt on a preview and prints as nothing.
            if (!Slot.ImageId.empty()) {
                if (host_ != nullptr) PaintImageSlot(Canvas, *host_, Slot, Rect);
            } else if (!Printing) {
                const QRect inner(QPoint(Rect.Left + 2, Rect.Top + 2), QPoint(Rect.Right - 3, Rect.Bottom - 3));
                const QString prompt = PaintText(Slot.Parameter1);
                // The wrapped prompt is measured first so that it can be centred vertically: with
                // an inner height of 100 and a text height of 30 it starts 35 pixels down.
                const QRect needed = Canvas.fontMetrics().boundingRect(inner, Qt::TextWordWrap | Qt::AlignHCenter, prompt);
                const QRect place(inner.left(), inner.top() + (inner.height() - needed.height()) / 2, inner.width(),
                                  needed.height());
                Canvas.drawText(place, Qt::TextWordWrap | Qt::AlignHCenter | Qt::AlignTop | Qt::TextDontClip, prompt);
            }
            break;
        case pstMemo:
            // On a preview the memo control shows the text.
            if (!Printing) break;
            // A memo's text is stored in two parts, Caption and then Parameter2, and is joined
            // again here without a separator.
            SetSlotFont(Canvas, *this, Slot);
            Canvas.drawText(PaintRect(Rect), Qt::TextWordWrap | Qt::TextDontClip | Qt::AlignLeft | Qt::AlignTop,
                            PaintText(Slot.Caption + Slot.Parameter2));
            break;
        default:
            break;
    }
}

}  // namespace orbenta
