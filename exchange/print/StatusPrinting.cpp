/*
 * Draws a patient's status images as one landscape page with header, notes and footer. The two
 * functions without a printer parameter create the printer, run the dialog through the host and
 * pass the printer on; the "On" functions fetch facts and settings, begin the painter, lay out the
 * page and end the document. One scales the panel's boxes to the page, the other computes grids of
 * its own. The canvas font is shared state: measured heights and line steps hold just for the font
 * last set, and drawing a cell's image changes it.
 */
#include "exchange/print/StatusPrinting.h"

#include <QImage>
#include <QPainter>
#include <QPrinter>

#include <exception>
#include <sstream>

#include "exchange/print/ImagePrinting.h"
#include "exchange/print/PrintCanvas.h"
#include "exchange/print/PrinterChoice.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/RtlMath.h"

namespace orbenta {

namespace {

// Blank lines inside the notes are kept, so they take up a line on paper. Empty notes give no
// lines, and a final newline adds none.
std::vector<std::string> StatusNoteLines(const std::string& Notes)
{
    std::vector<std::string> lines;
    std::istringstream in(Notes);
    for (std::string line; std::getline(in, line);) {
        // getline cuts at the line feed, so text with CR LF ends still carries the CR here.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The background of a cell, two pixels short of its right and bottom edges.
void StatusCellBackground(TPrintCanvas& Canvas, int32_t Cx, int32_t Cy, int32_t Cw, int32_t Ch)
{
    Canvas.FillRect(Cx, Cy, Cx + Cw - 2, Cy + Ch - 2, QColor(240, 240, 240));
}

// The image fitted above its two caption lines; K caption heights are kept free below it.
void StatusCellImage(TPrintCanvas& Canvas, IImagePrintHost& Host, TPhotoData& Photo, int32_t Cx, int32_t Cy,
                     int32_t Cw, int32_t Ch, int32_t K)
{
    const QImage bitmap = Host.LoadPrintBitmap(Photo);
    // Without a usable bitmap the cell keeps its grey background and gets no captions.
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return;
    try {
        // The font must be set before TextHeight, since the room kept for captions is counted in
        // lines of it. It stays set on return, so callers choose their font again before further
        // text.
        Canvas.SetFont("Arial", 8);
        const int32_t th = Canvas.TextHeight();
        const QSize fitted = Host.FitImageToCell(Photo, bitmap.size(), QSize(Cw, Ch - K * th));
        // Centres the image in the room above the captions. With Ch 1000, K 3 and a text height of
        // 40 that room is 880; an image fitted to height 600 starts 140 below Cy, and the captions
        // start at 920 and 960.
        Canvas.DrawImage(Cx + (Cw - fitted.width()) / 2, Cy + (Ch - K * th - fitted.height()) / 2, fitted.width(),
                         fitted.height(), bitmap);
        Canvas.TextOut(Cx, Cy + Ch - 2 * th, Photo.GetDisplayId());
        Canvas.TextOutRight(Cx + Cw, Cy + Ch - 2 * th, Photo.GetCreatedDateText() + " ");
        Canvas.TextOut(Cx, Cy + Ch - th, Host.PrintedToothCodes(Photo));
    } catch (const std::exception& e) {
        // A failure while drawing one image is logged and ends here, so the remaining cells still
        // print.
        LogImage(Format("Exception in PrintPhoto with image %s: %s", Photo.GetDisplayId(), std::string(e.what())),
                 llInfo);
    }
}

// The common start: the printer, its dialog, landscape. False when cancelled.
bool StartStatusSheet(QPrinter& Printer, IImagePrintHost& Host)
{
    // The stored settings are loaded first so that the dialog starts from them; they are saved
    // only once it is confirmed, so a cancelled dialog leaves them as they were.
    LoadPrinterSettings(Printer, false);
    if (!Host.RunPrintDialog(Printer)) return false;
    SavePrinterSettings(Printer, false);
    return true;
}

// 1.2 times the height of the font now set, rounded down: 33 gives 39. Call it after SetFont.
int32_t StatusLineStep(const TPrintCanvas& Canvas) { return Canvas.TextHeight() * 120 / 100; }

// Both status sheets are one landscape page of a job named after the program. False, the user
// told, when the painter cannot begin.
bool BeginLandscapeSheet(QPrinter& Printer, QPainter& Painter, IImagePrintHost& Host)
{
    // Set before the painter begins, because that starts the first page.
    Printer.setPageOrientation(QPageLayout::Landscape);
    Printer.setDocName("Orbenta");
    if (Painter.begin(&Printer)) return true;
    Host.ShowError(PrinterNotReadyText(Printer));
    return false;
}

// The sheet's end; a document the queue did not take is told.
void EndStatusSheet(TPrintDocument& Document, QPainter& Painter, IImagePrintHost& Host)
{
    const std::string refusal = Document.End(Painter);
    if (!refusal.empty()) Host.ShowError(refusal);
}

}  // namespace

// Runs down the page with y as the cursor: title and date, patient facts, then the boxes in
// whatever height is left, and last the footer. The notes have a cursor of their own.
void PrintEntireStatusOn(QPrinter& Printer, IImagePrintHost& Host, const TStatusPrintPanel& Panel)
{
    const TPrintPatientFacts facts = Host.PatientFacts();
    const TImagePrintSettings settings = Host.PrintSettings();
    TPrintDocument document(Printer);
    QPainter painter;
    if (!BeginLandscapeSheet(Printer, painter, Host)) return;
    TPrintCanvas c(Printer, painter);
    const int32_t pageW = c.PageW(), pageH = c.PageH();
    const int32_t top = static_cast<int32_t>(pageH * 0.02);
    const int32_t left = static_cast<int32_t>(pageW * 0.07);
    const int32_t labelX = static_cast<int32_t>(pageW * 0.07);
    const int32_t valueX = static_cast<int32_t>(pageW * 0.2);
    c.SetFont("Times New Roman", 12);
    const int32_t footerY = pageH - c.TextHeight() - 4;

    c.SetFont("Arial", 24);
    c.TextOut(left, top, GetLangStr(240));
    int32_t y = top + c.TextHeight();
    c.SetFont("Arial", 10);
    int32_t lineH = StatusLineStep(c);
    // Steps back one small line so that the date sits level with the foot of the title. With the
    // title ending at 250 and a line step of 50 the date goes to 200, and the facts start at 300.
    y -= lineH;
    c.TextOut(static_cast<int32_t>(pageW * 0.7), y, GetLangStr(242));
    c.TextOutRight(pageW - left / 2, y, settings.Today);
    y += 2 * lineH;
    if (settings.PrintPatientNotes) {
        c.SetFont("Times New Roman", 10, false, true);
        int32_t noteY = y;
        for (const std::string& line : StatusNoteLines(facts.Notes)) {
            c.TextOut(static_cast<int32_t>(pageW * 0.5), noteY, line);
            noteY += lineH;
        }
    }
    // The notes may have left an italic font set, so font and step are taken anew.
    c.SetFont("Arial", 10);
    lineH = StatusLineStep(c);
    // Prints one fact and moves y down, even for an empty value. Text id 0 means no label: the
    // value continues the fact above it in the same column.
    auto line = [&](int32_t TextId, const std::string& Value) {
        if (TextId != 0) c.TextOut(labelX, y, Format("%s: ", GetLangStr(TextId)));
        c.TextOut(valueX, y, Value);
        y += lineH;
    };
    line(246, facts.ClinicName);
    line(0, facts.ClinicDescription);
    line(241, facts.PatientCaption);
    line(342, facts.Ssn);
    line(250, facts.BirthDate);
    line(268, facts.Street);
    line(0, facts.Zip.empty() ? facts.City : facts.Zip + " " + facts.City);
    y += lineH;
    const int32_t topY = y;

    // The boxes reach the right page edge and stop left / 2 above the bottom. With pageW 3000,
    // left is 210 and areaW 2790, so a box at 500 in a panel 1000 wide starts at 1395 + 210 =
    // 1605.
    const int32_t areaW = pageW - left, areaH = pageH - topY - left / 2;
    for (const TStatusPrintBox& box : Panel.Boxes) {
        // Keeps a zero panel size from becoming a divisor. Header and footer are still printed.
        if (Panel.Width <= 0 || Panel.Height <= 0) break;
        const int32_t cx = MulDiv(box.Left, areaW, Panel.Width) + left;
        const int32_t cy = MulDiv(box.Top, areaH, Panel.Height) + topY;
        const int32_t cw = MulDiv(box.Width, areaW, Panel.Width);
        const int32_t ch = MulDiv(box.Height, areaH, Panel.Height);
        StatusCellBackground(c, cx, cy, cw, ch);
        if (box.Shown != nullptr) StatusCellImage(c, Host, *box.Shown, cx, cy, cw, ch, 3);
    }

    c.SetFont("Arial", 10);
    c.TextOut(left, footerY, settings.ProgramName);
    c.TextOutRight(pageW - left / 2, footerY, Format(GetLangStr(461), c.PageNumber()));
    EndStatusSheet(document, painter, Host);
}

// Turned text runs down the page: its y is where the line starts and its x the right side of the
// line, so following lines have a smaller x. The cells lie between the footer strip on the left
// and the header on the right.
void PrintStatusViewOn(QPrinter& Printer, IImagePrintHost& Host, const TStatusPrintPanel& Panel,
                       const TBitewingLists& Bitewings, TStatusSheet Sheet, bool Separated, bool Tall)
{
    const TPrintPatientFacts facts = Host.PatientFacts();
    const TImagePrintSettings settings = Host.PrintSettings();
    TPrintDocument document(Printer);
    QPainter painter;
    if (!BeginLandscapeSheet(Printer, painter, Host)) return;
    TPrintCanvas c(Printer, painter);
    const int32_t pageW = c.PageW(), pageH = c.PageH();
    const int32_t m = static_cast<int32_t>(pageH * 0.07);
    const int32_t valueY = static_cast<int32_t>(pageH * 0.21);

    // Footer along the left edge.
    c.SetFont("Arial", 10);
    c.TurnedTextOut(m, m, settings.ProgramName);
    const std::string pageText = Format(GetLangStr(461), c.PageNumber());
    c.TurnedTextOut(m, pageH - m / 2 - c.TextWidth(pageText), pageText);

    // The cells.
    auto boxOf = [&](int32_t Code) -> const TStatusPrintBox* {
        // The first box with the code wins. With none, the caller skips the cell, background
        // included.
        for (const TStatusPrintBox& box : Panel.Boxes)
            if (box.PositionCode == Code) return &box;
        return nullptr;
    };
    // Half of 0.8 mm in pixels: 9 at 600 pixels per inch.
    const int32_t lineW = RoundEven(c.PixelsPerInch() * 0.8 / 25.4 / 2);
    if (Sheet == TStatusSheet::FrontTeeth) {
        static const int32_t codes[2][4] = {{448, 449, 451, 452}, {748, 749, 751, 752}};
        // With pageW 2900 and m 140, w0 is 2200. Column 1 starts at 550 + 70 + 140 = 760 and is
        // 515 wide; column 3 ends at 2375, leaving 525 for the header.
        const int32_t w0 = pageW - 5 * m, h0 = pageH - m;
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t col = 0; col < 4; ++col) {
                const TStatusPrintBox* box = boxOf(codes[r][col]);
                if (box == nullptr) continue;
                const int32_t cx = MulDiv(col, w0, 4) + m / 2 + m;
                const int32_t cw = w0 / 4 - m / 4;
                const int32_t cy = RoundEven(r * h0 / 2.0) + m;
                const int32_t ch = (pageH - 4 * m) / 2;
                StatusCellBackground(c, cx, cy, cw, ch);
                if (box->Shown != nullptr) StatusCellImage(c, Host, *box->Shown, cx, cy, cw, ch, 2);
            }
    } else {
        // Molars always take four columns, bitewings only when Separated. Tall lengthens the cells
        // of a four-column sheet, but picks the cell proportions of a two-column one.
        const bool fourColumns = Sheet == TStatusSheet::Molars || Separated;
        const int32_t rLeft = RoundEven(1.5 * m), rTop = m, rRight = RoundEven(pageW - 3.5 * m);
        const int32_t rBottom = fourColumns ? (Tall ? pageH - 2 * m : pageH - 3 * m) : pageH - m / 2;
        const int32_t gap = fourColumns ? m : m / 2;
        const int32_t columns = fourColumns ? 4 : 2;
        const int32_t separatorColumn = fourColumns ? 2 : 1;
        int32_t twoColumnW = 0;
        if (!fourColumns) {
            c.SetFont("Arial", 12);
            // The width follows from the row height less two caption lines: 800 gives 600 when
            // Tall, otherwise 1067.
            const int32_t hh = (rBottom - rTop - m / 2) / 2 - 2 * c.TextHeight();
            twoColumnW = Tall ? RoundEven(hh * 3 / 4.0) : RoundEven(hh * 4 / 3.0);
        }
        static const int32_t molars[2][4] = {{301, 300, 500, 501}, {601, 600, 800, 801}};
        static const char* const separatedLists[4] = {"bwr2", "bwr1", "bwl1", "bwl2"};
        static const char* const pairedLists[2] = {"bwr", "bwl"};
        for (int32_t r = 0; r < 2; ++r)
            for (int32_t col = 0; col < columns; ++col) {
                TPhotoData* shown = nullptr;
                if (Sheet == TStatusSheet::Molars) {
                    const TStatusPrintBox* box = boxOf(molars[r][col]);
                    if (box == nullptr) continue;
                    shown = box->Shown;
                } else {
                    const auto list = Bitewings.find(fourColumns ? separatedLists[col] : pairedLists[col]);
                    // The lists are newest first, so row 0 gets the newest image and row 1 the one
                    // before; older ones are not printed.
                    if (list == Bitewings.end() || int32_t(list->second.size()) <= r) continue;
                    shown = list->second[size_t(r)];
                }
                int32_t cx = 0, cw = 0, s = col;
                if (fourColumns) {
                    cx = RoundEven(col * (rRight - rLeft + m / 2) / 4.0) + rLeft;
                    cw = RoundEven((pageW - 6 * m) / 4.0);
                } else {
                    // s counts columns from the right here. With the centre at 1310, cw 600 and m
                    // 140, the left cell spans 640 to 1240 and the right one starts at 1380, 70
                    // either side of the centre.
                    s = 1 - col;
                    cw = twoColumnW;
                    cx = RoundEven((rLeft + rRight) / 2.0) - s * (cw + m) + m / 2;
                }
                // Leaves half the gap on each side of the middle. From rTop 140 to rBottom 1580
                // with gap 140, the rows span 140 to 790 and 930 to 1580, around the line at 860.
                const int32_t cy = RoundEven(r * (rBottom - rTop) / 2.0) + rTop + r * gap / 2;
                const int32_t ch = (rBottom - rTop - gap) / 2;
                // Each dividing line is drawn along with one particular cell, so that it appears
                // once.
                if (r == 0 && s == separatorColumn)
                    c.Line((rLeft + rRight) / 2, rTop, (rLeft + rRight) / 2, rBottom, lineW);
                if (r == 1 && s == 0) c.Line(rLeft, (rTop + rBottom) / 2, rRight, (rTop + rBottom) / 2, lineW);
                StatusCellBackground(c, cx, cy, cw, ch);
                if (shown != nullptr) StatusCellImage(c, Host, *shown, cx, cy, cw, ch, 2);
            }
    }

    // Header along the right edge.
    static const int32_t sheetTexts[3] = {715, 714, 716};
    int32_t x = pageW;
    c.SetFont("Arial", 24);
    // Sheet indexes sheetTexts, whose order must therefore follow the values of TStatusSheet.
    c.TurnedTextOut(x, m, GetLangStr(240) + " " + GetLangStr(sheetTexts[int(Sheet)]));
    const int32_t h = c.TextHeight();
    x -= h + h / 2;
    c.SetFont("Arial", 10);
    // Measured in the font just set, so that the date ends m above the bottom edge; its label
    // starts at the same height.
    const int32_t dateY = pageH - m - c.TextWidth(settings.Today);
    c.TurnedTextOut(pageW - c.TextHeight(), dateY, settings.Today);
    c.TurnedTextOut(pageW, dateY, GetLangStr(242));
    if (settings.PrintPatientNotes) {
        c.SetFont("Times New Roman", 10, false, true);
        const int32_t step = StatusLineStep(c);
        // Counts note lines without moving x, since the facts start from the same x in the upper
        // half.
        int32_t i = 0;
        for (const std::string& line : StatusNoteLines(facts.Notes))
            c.TurnedTextOut(x - i++ * step, static_cast<int32_t>(pageH * 0.5), line);
    }
    c.SetFont("Arial", 10);
    const int32_t step = StatusLineStep(c);
    auto line = [&](int32_t TextId, const std::string& Value) {
        if (TextId != 0) c.TurnedTextOut(x, m, Format("%s: ", GetLangStr(TextId)));
        // A value without a label starts at m, in the label's place, unlike on the entire-status
        // sheet.
        c.TurnedTextOut(x, TextId != 0 ? valueY : m, Value);
        x -= step;
    };
    line(246, facts.ClinicName);
    line(0, facts.ClinicDescription);
    line(241, facts.PatientCaption);
    line(342, facts.Ssn);
    // An empty birth date takes no line, so the lines after it close up.
    if (!facts.BirthDate.empty()) line(250, facts.BirthDate);
    line(268, facts.Street);
    line(0, facts.Zip.empty() ? facts.City : facts.Zip + " " + facts.City);
    EndStatusSheet(document, painter, Host);
}

void PrintEntireStatus(IImagePrintHost& Host, const TStatusPrintPanel& Panel)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!StartStatusSheet(printer, Host)) return;
    // Taken after the dialog and held until the function returns, so it covers just the printing.
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    PrintEntireStatusOn(printer, Host, Panel);
}

void PrintStatusView(IImagePrintHost& Host, const TStatusPrintPanel& Panel, const TBitewingLists& Bitewings,
                     TStatusSheet Sheet, bool Separated, bool Tall)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!StartStatusSheet(printer, Host)) return;
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    PrintStatusViewOn(printer, Host, Panel, Bitewings, Sheet, Separated, Tall);
}

}  // namespace orbenta
