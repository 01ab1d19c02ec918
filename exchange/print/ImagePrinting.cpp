/*
 * Prints a patient's images, either the one named by its ID or the host's batch, and a test page
 * of grey steps. PrintImages loads the printer settings, shows the dialog and passes the printer
 * to PrintImagesOn, which paints through a page job holding the pen, the current row and the
 * margins. The job needs its header first, then the height available to a row, then the images.
 * Around the painting, a print document notes the newest job of the queue beforehand and asks
 * afterwards what became of the new one. Images are logged as printed only when no refusal came
 * back.
 */
#include "exchange/print/ImagePrinting.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPrinter>
#include <QTransform>

#include <cmath>
#include <exception>
#include <sstream>

#include "exchange/print/CupsQueue.h"
#include "exchange/print/PrintCanvas.h"
#include "exchange/print/PrinterChoice.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// The name of a measurement as printed before its values: followed by a blank unless empty.
std::string PrintedNamePrefix(const TAnnotItem& Item) { return Item.Text.empty() ? "" : Item.Text + " "; }

// The measurements printed under an image, one line each: every measuring line with its
// calibrated length, every endodontic file with its file, stop, actual stop and root lengths.
std::vector<std::string> PrintedMeasurementLines(TPhotoData& Photo)
{
    // Photo is not const because the calibration is written into its annotations below and stays
    // there after printing. An image without annotations gives no lines and so takes no room under
    // the picture.
    std::vector<std::string> lines;
    if (!Photo.Annotations) return lines;
    TAnnotations& list = *Photo.Annotations;
    // The lengths are those the image window shows: at the image's own pixel sizes.
    list.Calibration = {Photo.Display.XMuPerD, Photo.Display.YMuPerD};
    const TNumberSeparators separators = LocaleNumberSeparators();
    // At most one decimal, with none for whole values: 12.34 prints as 12.3 and 12 as 12. The
    // measuring lines use their own format, which keeps one decimal.
    const auto length = [&](double Value) { return FormatFloat("0.#", Value, separators); };
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        // The item's real type decides the text; annotations of other kinds add no line.
        TAnnotItem& item = list.Item(i);
        if (auto* line = dynamic_cast<TAiLine*>(&item)) {
            lines.push_back(Format("%s%s%0.1f", PrintedNamePrefix(item), GetLangStr(359),
                                   line->GetCalibratedLength()));
        } else if (auto* file = dynamic_cast<TAiEndoFile*>(&item)) {
            // The lengths are read as plain fields right after this, so they are brought up to
            // date first, with the calibration set above.
            file->UpdateLength();
            lines.push_back(PrintedNamePrefix(item) + GetLangStr(243) + length(file->AuxLength) + " " +
                            GetLangStr(244) + length(file->StopLength) + " " + GetLangStr(245) +
                            length(file->RealStopLength) + " " + GetLangStr(352) + length(file->ShownLength()));
        }
    }
    return lines;
}

// The pen and the rows of one job, in printer pixels.
class TImagePageJob {
public:
    // The job keeps references to the canvas, host, facts and settings, so all four must outlive
    // it. The constructor measures text to place the footer and therefore needs a canvas that is
    // ready to draw.
    TImagePageJob(TPrintCanvas& Canvas, IImagePrintHost& Host, const TPrintPatientFacts& Facts,
                  const TImagePrintSettings& Settings, bool Photo, bool WithId)
        : c_(Canvas), host_(Host), facts_(Facts), settings_(Settings), photo_(Photo), withId_(WithId)
    {
        const int32_t pageW = c_.PageW();
        // The page width in millimetres decides the layout. At 600 pixels per inch, 4800 pixels
        // are 203 mm and give the normal page; 3496 pixels are 148 mm and give the tiny one, with
        // no left margin, a wider label column and one row of images instead of two.
        tiny_ = pageW * 25.4 / c_.PixelsPerInch() < 190;
        LogGeneral(tiny_ ? "Tiny page mode ON" : "Tiny page mode OFF", llInfo);
        top_ = static_cast<int32_t>(c_.PageH() * 0.02);
        left_ = tiny_ || photo_ ? 0 : static_cast<int32_t>(pageW * 0.07);
        col1_ = static_cast<int32_t>(pageW * (tiny_ || photo_ ? 0.35 : 0.2));
        c_.SetFont("Times New Roman", 10);
        // A text height belongs to the font set last, so each measurement follows its own SetFont.
        // Swapping these lines would shift the footer or the line spacing.
        footerY_ = c_.PageH() - c_.TextHeight() - (tiny_ ? 0 : 4);
        c_.SetFont("Times New Roman", 12);
        lineH_ = c_.TextHeight() * 120 / 100;
        y_ = topY_ = top_;
        x_ = left_;
    }

    bool Tiny() const { return tiny_; }
    int32_t FooterY() const { return footerY_; }
    int32_t Y() const { return y_; }
    // The height one row of images may take, captions included. It starts at 0 and has to be set
    // before the first PageLayout, which cuts half-width images down to it.
    void SetAvailH(int32_t Value) { availH_ = Value; }

    // Writes the patient's block at the top of the page and leaves the pen below it, where the
    // first row of images starts. NewPage relies on this to reset the row after a page break.
    void Header()
    {
        const int32_t pageW = c_.PageW();
        // Every page's header starts at the top, Tiny pages' too (else a second Tiny page would
        // begin where the first one ended, at its foot).
        y_ = top_;
        if (!tiny_) {
            c_.SetFont("Arial", 24);
            c_.TextOut(left_, y_, GetLangStr(240));
            y_ += c_.TextHeight();
            c_.SetFont("Arial", 10);
        } else {
            c_.SetFont("Times New Roman", 10);
        }
        lineH_ = c_.TextHeight() * 120 / 100;
        if (tiny_) {
            c_.TextOutRight(pageW - left_, y_, GetLangStr(242));
            c_.TextOutRight(pageW - left_, y_ + lineH_, settings_.Today);
        } else {
            // The date goes one line above the foot of the title, so both share a height. From
            // there the pen moves two lines down, which ends one line below the title.
            y_ -= lineH_;
            c_.TextOutRight(pageW - left_, y_, Format("%s: %s", GetLangStr(242), settings_.Today));
            y_ += 2 * lineH_;
        }
        // The notes run down the right half beside the address block, with a row counter of their
        // own, so long notes do not push the images down. Lines are split at the line feed, and a
        // carriage return left at the end is removed before printing.
        if (settings_.PrintPatientNotes && !tiny_ && !facts_.Notes.empty()) {
            c_.SetFont("Times New Roman", 10, false, true);
            std::istringstream lines(facts_.Notes);
            int32_t y = y_;
            for (std::string line; std::getline(lines, line); y += lineH_) {
                if (!line.empty() && line.back() == '\r') line.pop_back();
                c_.TextOut(static_cast<int32_t>(pageW * 0.5), y, line);
            }
        }
        c_.SetFont("Arial", 10);
        lineH_ = c_.TextHeight() * 120 / 100;
        LabelLine(246, facts_.ClinicName);
        ValueLine(facts_.ClinicDescription);
        LabelLine(241, facts_.PatientCaption);
        LabelLine(342, facts_.Ssn);
        // A missing birth date drops its row and the rows below move up; the other rows are
        // printed even when their value is empty.
        if (!facts_.BirthDate.empty()) LabelLine(250, facts_.BirthDate);
        LabelLine(268, facts_.Street);
        ValueLine(facts_.Zip.empty() ? facts_.City : facts_.Zip + " " + facts_.City);
        y_ += tiny_ ? lineH_ : 2 * lineH_;
        // The end of the header is kept apart from the current row, so that PageLayout can tell a
        // fresh page from one that already holds images.
        headerBottom_ = topY_ = y_;
        x_ = left_;
    }

    // Prints the number of the page that is current at the call, so it must run before the canvas
    // turns the page. It also changes the font; whoever draws next has to set their own.
    void Footer()
    {
        c_.SetFont("Arial", 10);
        c_.TextOut(left_, footerY_, settings_.ProgramName);
        c_.TextOutRight(c_.PageW() - left_, footerY_, Format(GetLangStr(461), c_.PageNumber()));
    }

    // The order matters: the footer belongs to the old page, and the header then resets the pen
    // and the row for the new one.
    void NewPage()
    {
        Footer();
        c_.NewPage();
        Header();
    }

    // One image on the page, in the next free place of its row.
    void PageLayout(TPhotoData& Photo, const QImage& Bitmap)
    {
        const int32_t pageW = c_.PageW();
        const int32_t gap = RoundEven(pageW * 0.02);
        y_ = topY_;
        // An image printed by its ID gets the whole width, as does one flagged for it; the others
        // share a row in two columns.
        const bool wide = Photo.GetFlag(PhotoFlagPrintWide) || withId_;
        const int32_t colW = wide ? pageW - left_ : (pageW - left_) / 2;
        // The gap comes off the image, not the column. With a page of 4800 pixels and a margin of
        // 336, half a page is 2232 and the gap 96, so the image is 2136 wide. A bitmap of 1600 by
        // 1200 then becomes 1602 high. The height is worked out in 64 bits so that the product
        // cannot overflow.
        int32_t w = colW - gap;
        int32_t h = static_cast<int32_t>(int64_t(Bitmap.height()) * w / Bitmap.width());

        c_.SetFont("Arial", 8);
        const int32_t th = c_.TextHeight();
        // Adds up the room the texts need: one and a half lines for the caption, a line for each
        // measurement and the wrapped notes. It must follow the drawing further down; a text added
        // there and not counted here would run into the next row or the footer.
        int32_t capH = 3 * th / 2;
        const std::vector<std::string> measurements =
            settings_.PrintPhotoNotes ? PrintedMeasurementLines(Photo) : std::vector<std::string>{};
        capH += th * static_cast<int32_t>(measurements.size());
        if (settings_.PrintPhotoNotes && !Photo.Notes.empty()) {
            c_.SetFont("Times New Roman", 10, false, true);
            capH += c_.WrappedHeight(w, Photo.Notes);
        }

        if (!wide) {
            // An image too high for its row is sized by height instead. With 3000 pixels available
            // and 200 for texts, a bitmap of 1000 by 2000 shrinks from 2136 by 4272 to 1400 by
            // 2800.
            if (h + capH > availH_) {
                h = availH_ - capH;
                w = static_cast<int32_t>(double(h) * Bitmap.width() / Bitmap.height());
            }
            // In the example of 4800 pixels each image moves the pen by 2328. The second starts at
            // 2664 and ends exactly at the page's edge; a third would start at 4992 and so begins
            // a new row.
            if (x_ + w > pageW) {
                x_ = left_;
                topY_ += availH_;
                y_ = topY_;
            }
            // A row that would reach into the footer moves to the next page as a whole, since
            // half-width images have already been cut to the row's height.
            if (y_ + h + capH > footerY_) {
                NewPage();
                y_ = topY_;
            }
        } else {
            // A wide image needs a row to itself. When the current row already holds something, it
            // starts below that row.
            if (x_ > left_) {
                x_ = left_;
                y_ = topY_ + availH_;
                topY_ = y_;
            }
            // A new page is taken when no room is left, or when an upright image would follow
            // others on the page. The first image below the header never causes a break here,
            // which would otherwise leave a page with nothing but a header.
            if (y_ >= footerY_ || (y_ > headerBottom_ && h > w)) {
                NewPage();
                y_ = topY_;
            }
            // What is still too high is shrunk to end above the footer. Setting the row's top to
            // the footer marks the page as full, so the next image, wide or not, starts a new
            // page.
            if (y_ + h + capH > footerY_) {
                h = footerY_ - y_ - capH;
                w = static_cast<int32_t>(int64_t(h) * Bitmap.width() / Bitmap.height());
                topY_ = footerY_;
            }
        }

        // Measuring the notes may have changed the font, so the caption's font is set again before
        // drawing.
        c_.SetFont("Arial", 8);
        c_.TextOut(x_, y_,
                   Photo.GetDisplayId() + "    " + Photo.GetCreatedDateText() + "    " +
                       host_.PrintedToothCodes(Photo));
        y_ += 3 * th / 2;
        c_.DrawImage(x_, y_, w, h, Bitmap);
        y_ += th / 2 + h;
        for (const std::string& line : measurements) {
            c_.TextOut(x_, y_, line);
            y_ += th;
        }
        if (settings_.PrintPhotoNotes && !Photo.Notes.empty()) {
            c_.SetFont("Times New Roman", 10, false, true);
            c_.TextInRect(x_, y_, w, 30000, Photo.Notes);
        }
        x_ += gap + colW;
    }

    // One image a sheet: fitted to the page width or height, centred vertically.
    void PhotoLayout(const TPhotoData& Photo, QImage Bitmap, IImagePrintHost& Host)
    {
        const int32_t pageW = c_.PageW();
        const int32_t pageH = c_.PageH();
        // The image library's turn for this is a counter-clockwise quarter turn.
        if (Bitmap.height() > Bitmap.width()) Bitmap = Bitmap.transformed(QTransform().rotate(-90));
        // Fits the width first and falls back to the height. On a page of 4800 by 3200, a bitmap
        // of 3000 by 2400 would become 3840 high, so it is printed 4000 by 3200 with 400 pixels
        // free on each side.
        int32_t dw = pageW;
        int32_t dh = RoundEven(double(pageW) * Bitmap.height() / Bitmap.width());
        if (dh > pageH) {
            dw = RoundEven(double(pageH) * Bitmap.width() / Bitmap.height());
            dh = pageH;
        }
        const int32_t top = (pageH - dh) / 2;
        // The logo gets the free strip above the centred image, whose height is exactly the
        // image's top. A missing file merely leaves the strip empty; the texts below depend on the
        // setting and are still printed.
        if (settings_.UsePrintLogo && !settings_.PrintLogoFile.empty() &&
            QFileInfo::exists(QString::fromStdString(settings_.PrintLogoFile)))
            PrintLogo(top, Host);
        c_.DrawImage((pageW - dw) / 2, top, dw, dh, Bitmap);
        if (!settings_.UsePrintLogo) return;
        c_.SetFont("Arial", 12, true);
        int32_t y = top + dh + c_.TextHeight();
        int32_t labelW = 0;
        // The widest of the three labels, plus one letter as spacing, sets the column of the
        // values. This keeps them aligned in whatever language the labels come.
        for (const int32_t id : {804, 805, 342}) labelW = std::max(labelW, c_.TextWidth(GetLangStr(id) + "X"));
        const int32_t lineH = c_.TextHeight();
        c_.TextOut(0, y, GetLangStr(804));
        c_.TextOut(labelW, y, Photo.GetCreatedDateText());
        y += lineH;
        c_.TextOut(0, y, GetLangStr(805));
        c_.TextOut(labelW, y, facts_.PatientCaption);
        y += lineH;
        c_.TextOut(0, y, GetLangStr(342) + ":");
        c_.TextOut(labelW, y, facts_.Ssn);
        c_.SetFont("Arial", 10);
        c_.TextOut(0, pageH - c_.TextHeight(), settings_.ProgramName);
    }

private:
    // The label ends at the column line and the value starts there. The pen then moves down by the
    // line height measured last, so the font and that height must be set before a block of such
    // rows.
    void LabelLine(int32_t TextId, const std::string& Value)
    {
        c_.TextOutRight(col1_, y_, Format("%s: ", GetLangStr(TextId)));
        c_.TextOut(col1_, y_, Value);
        y_ += lineH_;
    }
    void ValueLine(const std::string& Value)
    {
        c_.TextOut(col1_, y_, Value);
        y_ += lineH_;
    }

    void PrintLogo(int32_t Height, IImagePrintHost& Host)
    {
        QImageReader reader(QString::fromStdString(settings_.PrintLogoFile));
        const QImage logo = reader.read();
        // A logo that cannot be read is reported and skipped, and the image itself still prints.
        // The check also keeps the size calculation below from dividing by zero.
        if (logo.isNull() || logo.width() <= 0 || logo.height() <= 0) {
            Host.ShowError("Error loading/printing Logo image:\r\n" + settings_.PrintLogoFile);
            return;
        }
        // Fills the strip's height unless that makes the logo wider than the page. For a strip of
        // 400 on a page of 4800, a logo of 1000 by 100 prints 4000 wide; one of 2000 by 100 would
        // need 8000 and is printed 4800 by 240.
        int32_t h = Height;
        int32_t w = RoundEven(double(h) * logo.width() / logo.height());
        if (w > c_.PageW()) {
            w = c_.PageW();
            h = RoundEven(double(c_.PageW()) * logo.height() / logo.width());
        }
        c_.DrawImage(0, 0, w, h, logo);
    }

    TPrintCanvas& c_;
    IImagePrintHost& host_;
    const TPrintPatientFacts& facts_;
    const TImagePrintSettings& settings_;
    bool photo_;
    bool withId_;
    bool tiny_ = false;
    // The frame of the page, fixed by the constructor except for the line height, which the header
    // measures again for each font it uses.
    int32_t top_ = 0, left_ = 0, col1_ = 0, footerY_ = 0, lineH_ = 0;
    // The pen, the top of the current row, the end of the header and the height of a row.
    // PageLayout carries these from one image to the next, so the order of the images decides
    // where each one lands.
    int32_t x_ = 0, y_ = 0, topY_ = 0, headerBottom_ = 0, availH_ = 0;
};

// One image of the job; false when it printed nothing.
bool PrintPhotoOf(TImagePageJob& Job, TPrintCanvas& Canvas, IImagePrintHost& Host, TPhotoData& Photo, bool Photo_,
                  bool WithId)
{
    // An empty bitmap is left out before any layout, as the layouts divide by its width and
    // height.
    const QImage bitmap = Host.LoadPrintBitmap(Photo);
    if (bitmap.isNull() || bitmap.width() <= 0 || bitmap.height() <= 0) return false;
    // An exception while drawing one image is logged and goes no further, so the rest of the batch
    // still prints.
    try {
        // Photo mode is asked first and applies to letters too. Otherwise a letter printed by its
        // ID covers the whole page, stretched to the page's shape, and an image in a batch takes
        // the row layout even if it is a letter.
        if (Photo_)
            Job.PhotoLayout(Photo, bitmap, Host);
        else if (WithId && Photo.GetFlag(PhotoFlagIsLetter))
            Canvas.DrawImage(0, 0, Canvas.PageW(), Canvas.PageH(), bitmap);
        else
            Job.PageLayout(Photo, bitmap);
    } catch (const std::exception& e) {
        LogImage(Format("Exception in PrintPhoto with image %s: %s", Photo.GetDisplayId(), std::string(e.what())),
                 llInfo);
    }
    return true;
}

void LogImagesPrinted(const TPrintPatientFacts& Facts, const std::vector<const TPhotoData*>& Printed)
{
    // One entry for each image, so a batch can be traced image by image. The pointers are those
    // the host handed out and must still be valid here.
    for (const TPhotoData* photo : Printed)
        LogPrint(Facts.ClinicId, Facts.LogPatient, TLogImage{photo->ImageId, photo->VNumber});
}

}  // namespace

std::string PrinterNotReadyText(const QPrinter& Printer)
{
    return Format("The printer \"%s\" cannot start the print job.", Printer.printerName().toStdString());
}

// Has to be created before the painter begins, so that the newest job it notes is older than the
// document. Output to a file or to a printer without a name leaves the queue empty, and End then
// relies on the painter alone.
TPrintDocument::TPrintDocument(const QPrinter& Printer)
{
    if (Printer.outputFormat() != QPrinter::NativeFormat || Printer.printerName().isEmpty()) return;
    try {
        // The queue's name is stored only after the question was answered. If asking throws, it
        // stays empty and End will not ask either.
        newestJob_ = NewestOwnCupsJob(Printer.printerName().toStdString());
        queue_ = Printer.printerName().toStdString();
    } catch (const std::exception& e) {
        // Without the CUPS library the queue cannot be asked; Qt then reports what it can.
        LogGeneral(std::string("Print queue not asked: ") + e.what(), llInfo);
    }
}

// Ends the painter first, because that hands the document over; before it there is no job to look
// for. An empty text means that no refusal is known, which includes the case where the queue could
// not be asked.
std::string TPrintDocument::End(QPainter& Painter)
{
    if (!Painter.end()) return "The printer reported an error.";
    if (queue_.empty()) return {};
    // If the newest job was 41 before printing, the user's first job above 41 in this queue is
    // taken for this document.
    std::string refusal = CupsJobRefusal(queue_, newestJob_);
    if (!refusal.empty()) LogGeneral("Print job refused: " + refusal, llInfo);
    return refusal;
}

std::vector<const TPhotoData*> PrintImagesOn(QPrinter& Printer, IImagePrintHost& Host, const std::string& ImageId,
                                             bool Photo)
{
    // The list points to the host's own photo objects and does not copy them, so it is good for as
    // long as the host keeps them. A refused job returns an empty list.
    std::vector<const TPhotoData*> printed;
    const TPrintPatientFacts facts = Host.PatientFacts();
    const TImagePrintSettings settings = Host.PrintSettings();
    Printer.setDocName("Orbenta");
    TPrintDocument document(Printer);
    QPainter painter;
    if (!painter.begin(&Printer)) {
        Host.ShowError(PrinterNotReadyText(Printer));
        return printed;
    }
    TPrintCanvas canvas(Printer, painter);
    TImagePageJob job(canvas, Host, facts, settings, Photo, !ImageId.empty());
    if (!ImageId.empty()) {
        if (TPhotoData* photo = Host.FindPatientImage(ImageId)) {
            job.SetAvailH(job.FooterY() - job.Y());
            const bool letter = photo->GetFlag(PhotoFlagIsLetter);
            // Letters and photos fill the sheet themselves, so they get neither header nor footer.
            if (!letter && !Photo) job.Header();
            if (PrintPhotoOf(job, canvas, Host, *photo, Photo, true)) printed.push_back(photo);
            if (!letter && !Photo) job.Footer();
        }
    } else {
        job.Header();
        // Read after the header, when the pen stands at the start of the image area. With the
        // header ending at 1500 and the footer at 6700, a normal page has two rows of 2600 and a
        // tiny page one of 5200.
        job.SetAvailH((job.FooterY() - job.Y()) / (job.Tiny() ? 1 : 2));
        for (TPhotoData* photo : Host.BatchImages())
            if (PrintPhotoOf(job, canvas, Host, *photo, Photo, false)) printed.push_back(photo);
        job.Footer();
    }
    // Whether the queue took the document is known only now, after all pages have been painted;
    // the log entries therefore have to wait for this answer.
    const std::string refusal = document.End(painter);
    if (!refusal.empty()) {
        // Nothing was printed: the log keeps no image as printed.
        Host.ShowError(refusal);
        return {};
    }
    LogImagesPrinted(facts, printed);
    return printed;
}

void PrintImages(IImagePrintHost& Host, const std::string& ImageId, int32_t VNumber, bool Photo)
{
    (void)VNumber;  // the id names the image; the number only travels with it
    QPrinter printer(QPrinter::HighResolution);
    LoadPrinterSettings(printer, Photo);
    // Leaving the dialog without consent ends here, before the settings are saved.
    if (!Host.RunPrintDialog(printer)) return;
    // A photo sheet with a logo needs room above and below the image, so it is set upright
    // whatever the dialog chose. This comes before saving, so the stored settings hold the changed
    // orientation.
    if (Photo && Host.PrintSettings().UsePrintLogo) printer.setPageOrientation(QPageLayout::Portrait);
    LogGeneral(printer.pageLayout().orientation() == QPageLayout::Landscape ? "Landscape mode" : "Portrait mode",
               llInfo);
    // The cursor object is held until the function returns and so covers both the saving and the
    // whole print.
    const IntfPtr<IInterface> hourglass = AutoHourGlass();
    SavePrinterSettings(printer, Photo);
    PrintImagesOn(printer, Host, ImageId, Photo);
}

void PrintPhotoPrinterTestPageOn(QPrinter& Printer)
{
    Printer.setDocName("Orbenta");
    TPrintDocument document(Printer);
    QPainter painter;
    if (!painter.begin(&Printer)) {
        ShowErrorMsg(PrinterNotReadyText(Printer));
        return;
    }
    TPrintCanvas canvas(Printer, painter);
    // The numbers are small: a sans face at 7 points stands in for the screen face of that name.
    canvas.SetFont("Small Fonts", 7);
    // Six digits give the number column more room than the three it needs; the marks and the grey
    // bar are placed to the right of it.
    const int32_t wText = canvas.TextWidth("000000");
    const int32_t pageW = canvas.PageW();
    const int32_t pageH = canvas.PageH();
    auto number = [&](int32_t N, int32_t Y1, int32_t Y2) {
        const std::string text = std::to_string(N);
        canvas.TextOutRight(wText, (Y1 + Y2) / 2 - canvas.TextHeight() / 2, text);
    };
    int32_t y1 = 0, y2 = 0;
    for (int32_t n = 0; n <= 255; ++n) {
        // Each step takes 1/260 of the height, so the 256 steps leave a little room at the foot.
        // Multiplying before dividing makes one step's end the next one's start: for 6800 pixels
        // the first runs from 0 to 26 and the second from 26 to 52, with no white line between
        // them.
        y1 = n * pageH / 260;
        y2 = (n + 1) * pageH / 260;
        const int32_t ym = (y1 + y2) / 2;
        canvas.Line(wText + 2, ym, wText + 18, ym, 1);
        if (n % 8 == 0) number(n, y1, y2);
        canvas.FillRect(wText + 20, y1, pageW / 5 + wText + 20, y2, QColor(n, n, n));
    }
    // 255 is not a multiple of eight, so the loop does not label the last step. Its edges are
    // still in y1 and y2, which is why they are declared outside the loop.
    number(255, y1, y2);
    const std::string refusal = document.End(painter);
    if (!refusal.empty()) ShowErrorMsg(refusal);
}

void PrintPhotoPrinterTestPage()
{
    QPrinter printer(QPrinter::HighResolution);
    LoadPrinterSettings(printer, true);
    // No dialog is shown here: the page goes to the printer stored for photos, and without a
    // stored name nothing is printed.
    if (printer.printerName().isEmpty()) return;
    PrintPhotoPrinterTestPageOn(printer);
}

}  // namespace orbenta
