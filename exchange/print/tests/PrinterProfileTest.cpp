// The printer profile's geometry, hit test, memo texts, slot texts, preview painting, the
// pre-assignment of images and the slot editors.
#include "exchange/print/PrinterProfile.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

#include "exchange/print/PrintFromProfForm.h"
#include "exchange/print/ProfileSlotTexts.h"
#include "exchange/print/SlotEditors.h"
#include "exchange/print/tests/FakeProfileHost.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/RecordKeys.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using print_test::TFakeProfileHost;

// The tests drive a TPrinterProfile without a real printer or patient database: device values are
// made up, pictures are held in memory and a fake host supplies the images. Geometry comes first
// in most flows, since SetPageGeometry gives the sheet in millimetres, AttachPreview fits it into
// a picture, and hit tests, painting and coordinate conversion then work from those fields.
// Painting is judged by reading single pixels or counting dark ones. The slot editors are run as
// real modal dialogs, operated by a timer callback. A running Qt application and the English texts
// are shared by the tests and set up before the first of them.
class PrinterProfileTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestApp();
        // SlotEditorsTest inherits this set-up and runs it again for its own suite, hence the
        // check for texts already active. Expected strings such as "SSN number: " and "Edit logo
        // parameters" rely on the English texts.
        if (!GlobalLangManager->IsActive()) testing_support::ActivateEnglishGlobTexts();
    }
};

// A4 at 600 pixels per inch with a margin of 100 pixels left and 120 at the top.
TPrinterDeviceValues A4At600(bool Landscape = false)
{
    TPrinterDeviceValues device;
    // 210 mm / 25.4 * 600 gives 4960.6 and 297 mm gives 7015.7, both rounded up to whole pixels.
    // Landscape swaps the two but leaves the offsets below as they are.
    device.PhysicalWidth = Landscape ? 7016 : 4961;
    device.PhysicalHeight = Landscape ? 4961 : 7016;
    // The margin is taken off on both sides, so a portrait page is 4961 - 200 = 4761 pixels wide
    // and 7016 - 240 = 6776 high.
    device.PageWidth = device.PhysicalWidth - 200;
    device.PageHeight = device.PhysicalHeight - 240;
    device.PhysicalOffsetX = 100;
    device.PhysicalOffsetY = 120;
    device.PixelsPerInchX = device.PixelsPerInchY = 600;
    return device;
}

// A sheet of 200 x 200 mm shown one pixel a millimetre from the target's corner.
void OnePixelAMillimetre(TPrinterProfile& Profile)
{
    // Sets the geometry fields directly, so a test can hit-test or place controls without device
    // values or a picture. A later AttachPreview works out the pixel size and origin anew from the
    // millimetres.
    Profile.PaperWidthMm = Profile.PaperHeightMm = 200;
    Profile.PaperWidthPx = Profile.PaperHeightPx = 200;
    Profile.OriginX = Profile.OriginY = 0;
}

// Sets only the type and the rectangle in millimetres. Texts, flags and image are left at their
// defaults for the caller to fill in.
TPrintProfSlot& AddSlotAt(TPrinterProfile& Profile, uint8_t Type, double L, double T, double R, double B)
{
    TPrintProfSlot& slot = Profile.AddSlot();
    slot.SlotType = Type;
    slot.RectLeft = L;
    slot.RectTop = T;
    slot.RectRight = R;
    slot.RectBottom = B;
    return slot;
}

// The sheet from the printer's device values, fitted into the preview picture.
TEST_F(PrinterProfileTest, TheSheetIsFittedIntoThePreviewPicture)
{
    // A border of 4 pixels stays free on each side. For the first case 408 - 8 leaves 400 for the
    // height, the width is 400 * 210 / 297 = 282.8, so 283, and the sheet is centred at (508 -
    // 283) / 2 = 112.5, which becomes 112. In the tall picture the width limits instead: 200 wide
    // gives 283 high, and (808 - 283) / 2 = 262.5 becomes 262.
    struct TCase {
        const char* Name;
        bool Landscape;
        int ImageW, ImageH;
        int W, H, X, Y;
    } cases[] = {
        {"A4 portrait, the height limits", false, 508, 408, 283, 400, 112, 4},
        {"A4 landscape, the width limits", true, 508, 408, 500, 354, 4, 27},
        {"a tall picture", false, 208, 808, 200, 283, 4, 262},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPrinterProfile profile(false);
        profile.SetPageGeometry(A4At600(c.Landscape));
        // The sheet size is rounded to whole millimetres: 4961 pixels are 210.02 mm and must read
        // as exactly 210. The offsets and the printable width below keep their fractions, for
        // instance 4.2333 mm for 100 pixels.
        EXPECT_EQ(c.Landscape ? 297 : 210, profile.PaperWidthMm);
        EXPECT_EQ(c.Landscape ? 210 : 297, profile.PaperHeightMm);
        EXPECT_NEAR(100 / 600.0 * 25.4, profile.PrintableOffsetXMm, 1e-9) << "not rounded";
        EXPECT_NEAR(120 / 600.0 * 25.4, profile.PrintableOffsetYMm, 1e-9);
        EXPECT_NEAR((profile.PageWidthPx) / 600.0 * 25.4, profile.PrintableWidthMm, 1e-9);
        QImage picture(c.ImageW, c.ImageH, QImage::Format_RGB32);
        profile.AttachPreview(&picture, false);
        EXPECT_EQ(c.W, profile.PaperWidthPx);
        EXPECT_EQ(c.H, profile.PaperHeightPx);
        EXPECT_EQ(c.X, profile.OriginX);
        EXPECT_EQ(c.Y, profile.OriginY);
    }
    // Printing keeps the physical size in printer pixels, from the sheet's corner.
    TPrinterProfile printing(false);
    // PDF output lets the printer object work on a machine with no printer installed.
    printing.Printer().setOutputFormat(QPrinter::PdfFormat);
    printing.Printer().setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(5, 5, 5, 5),
                                                 QPageLayout::Millimeter));
    // With no picture to fit into, the sheet takes its size from the printer's resolution. The
    // origin is 0 although the layout has 5 mm margins, so coordinates count from the paper's edge
    // and not from the printable area.
    printing.AttachPreview(nullptr, true);
    EXPECT_TRUE(printing.Printing);
    EXPECT_EQ(0, printing.OriginX);
    // Qt keeps A4 as 595 points.
    EXPECT_NEAR(595 / 72.0 * printing.Printer().resolution(), printing.PaperWidthPx, 1);
}

// Millimetres to pixels rounds halves to the even neighbour; pixels to millimetres clamps to the
// sheet when asked.
TEST_F(PrinterProfileTest, CoordinatesRoundToEvenAndClampToTheSheet)
{
    TPrinterProfile profile(false);
    profile.SetPageGeometry(A4At600());
    QImage picture(508, 408, QImage::Format_RGB32);
    profile.AttachPreview(&picture, false);
    // 10 mm across is 10 * 283 / 210 = 13.48, so 13 pixels, and with the origin 112 that is 125.
    // 20 mm is 26.95, so 27 and 139. Down the sheet the same lengths give 13 and 27 from the
    // origin 4.
    EXPECT_EQ((TRect{125, 17, 139, 31}), profile.MmRectToScreen(10, 10, 20, 20));
    EXPECT_EQ(1, profile.MmToPx(0.2 * 4)) << "0.8 mm is 1.08 pixels";

    // The expected values undo the fit: subtract the origin (112, 4), divide by the sheet's pixels
    // (283, 400) and multiply by its millimetres. The far corner is 112 + 283 = 395 and 4 + 400 =
    // 404. Without clamping, points beside the sheet give negative values or values beyond 210 and
    // 297.
    struct TCase {
        const char* Name;
        TPoint Point;
        bool Clamp;
        double X, Y;
    } cases[] = {
        {"the sheet's corner", {112, 4}, true, 0, 0},
        {"the far corner", {395, 404}, true, 210, 297},
        {"left of and above the sheet, clamped", {50, 0}, true, 0, 0},
        {"left of and above the sheet, as it is", {50, 0}, false, (50 - 112) / 283.0 * 210, -4 / 400.0 * 297},
        {"right of and below the sheet, clamped", {600, 500}, true, 210, 297},
        {"right of and below, as it is", {600, 500}, false, 488 / 283.0 * 210, 496 / 400.0 * 297},
        {"inside", {253, 204}, true, 141 / 283.0 * 210, 200 / 400.0 * 297},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TDPoint mm = profile.ScreenToPaper(c.Point, c.Clamp);
        EXPECT_NEAR(c.X, mm.X, 1e-9);
        EXPECT_NEAR(c.Y, mm.Y, 1e-9);
    }

    // Halves: 0.5 goes to 0 and 1.5 to 2.
    TPrinterProfile halves(false);
    // At half a pixel a millimetre, 1, 3, 5 and 1 mm become 0.5, 1.5, 2.5 and 0.5 pixels. Rounding
    // halves upwards would give 1, 2, 3 and 1 instead of 0, 2, 2 and 0. The bottom lies above the
    // top here, and the rectangle is not put in order.
    halves.PaperWidthMm = halves.PaperHeightMm = 8;
    halves.PaperWidthPx = halves.PaperHeightPx = 4;
    EXPECT_EQ((TRect{0, 2, 2, 0}), halves.MmRectToScreen(1, 3, 5, 1));
    // A sheet without size maps everything to its corner.
    TPrinterProfile empty(false);
    // With a pixel size of 0 the conversion would divide by zero, so it must return the corner
    // even without clamping.
    EXPECT_EQ((TDPoint{0, 0}), empty.ScreenToPaper({100, 100}, false));
}

// The first slot is the upper one; the corners and edge midpoints are handles 2 to 9 within 3
// pixels, the rectangle grown by 3 pixels is handle 1.
TEST_F(PrinterProfileTest, TheHitTestFindsTheUpperSlotAndItsHandle)
{
    TPrinterProfile profile(true);
    OnePixelAMillimetre(profile);
    // The two slots overlap from 40 to 60 in both directions. The label was added first and wins
    // there, unless only images are asked for.
    TPrintProfSlot& label = AddSlotAt(profile, pstLabel, 10, 10, 60, 60);
    TPrintProfSlot& image = AddSlotAt(profile, pstImage, 40, 40, 100, 100);
    // Handles 2 to 5 are the corners clockwise from the upper left; 6 to 9 are the middles of the
    // left, top, right and bottom edges. The distance must be less than 3: (12, 12) still hits the
    // corner at (10, 10), while (13, 10) counts as the body. The grown rectangle ends in the same
    // way on the right, so with the image's edge at 100, x = 102 hits and x = 103 misses.
    struct TCase {
        TPoint Point;
        bool ImagesOnly;
        TPrintProfSlot* Slot;
        int Handle;
    } cases[] = {
        {{50, 50}, false, &label, 1},   {{50, 50}, true, &image, 1},   {{10, 10}, false, &label, 2},
        {{12, 12}, false, &label, 2},   {{13, 10}, false, &label, 1},  {{61, 11}, false, &label, 3},
        {{60, 60}, false, &label, 4},   {{10, 60}, false, &label, 5},  {{10, 35}, false, &label, 6},
        {{35, 10}, false, &label, 7},   {{60, 35}, false, &label, 8},  {{35, 60}, false, &label, 9},
        {{8, 30}, false, &label, 1},    {{6, 30}, false, nullptr, 0},  {{100, 100}, false, &image, 4},
        {{102, 60}, false, &image, 1},  {{103, 60}, false, nullptr, 0}, {{102, 70}, false, &image, 8}, {{20, 20}, true, nullptr, 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.Point.X) + "," + std::to_string(c.Point.Y) + (c.ImagesOnly ? " images" : ""));
        EXPECT_EQ(c.Slot != nullptr, profile.HitTestSlot(c.Point, c.ImagesOnly));
        // One profile serves all the cases, so a miss must reset both the slot and the handle left
        // by the hit before it.
        EXPECT_EQ(c.Slot, profile.HitSlot);
        EXPECT_EQ(c.Handle, profile.HitHandle);
    }
}

// Memo texts are stored as two parts of 200 characters; longer text is cut.
TEST_F(PrinterProfileTest, MemoTextsSplitAfterTwoHundredCharacters)
{
    // Each of the 201 characters takes two bytes in UTF-8. The first part must therefore be 400
    // bytes long, and a cut after 200 bytes would give only 100 characters.
    const std::string umlauts = [] {
        std::string s;
        for (int i = 0; i < 201; ++i) s += "\xC3\xA4";
        return s;
    }();
    // With 450 characters the 50 letters "c" after the second part are dropped, so a memo holds
    // 400 characters at most.
    struct TCase {
        const char* Name;
        std::string Text;
        std::string First, Second;
    } cases[] = {
        {"empty", "", "", ""},
        {"200 characters", std::string(200, 'a'), std::string(200, 'a'), ""},
        {"201 characters", std::string(200, 'a') + "b", std::string(200, 'a'), "b"},
        {"450 characters", std::string(200, 'a') + std::string(200, 'b') + std::string(50, 'c'), std::string(200, 'a'),
         std::string(200, 'b')},
        {"characters, not bytes", umlauts, umlauts.substr(0, 400), "\xC3\xA4"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto [first, second] = SplitMemoText(c.Text);
        EXPECT_EQ(c.First, first);
        EXPECT_EQ(c.Second, second);
    }
}

// The memo controls show Caption and Parameter2 over their slot; typed text goes back split.
TEST_F(PrinterProfileTest, MemoControlsEditTheMemoSlots)
{
    TPrinterProfile profile(false);
    OnePixelAMillimetre(profile);
    TPrintProfSlot& memo = AddSlotAt(profile, pstMemo, 10, 20, 110, 70);
    memo.Caption = "Dear ";
    memo.Parameter2 = "colleague";
    // A slot of another type, which must not get a text control.
    AddSlotAt(profile, pstLabel, 0, 0, 5, 5);
    QWidget panel;
    profile.SetMemoParent(&panel);
    // The second call with the same parent must find the existing control and not add another over
    // it.
    profile.SetMemoParent(&panel);
    const auto controls = panel.findChildren<QPlainTextEdit*>();
    ASSERT_EQ(1, controls.size()) << "one control a memo slot, made once";
    EXPECT_EQ("Dear colleague", controls[0]->toPlainText().toStdString());
    // The slot's right and bottom edges belong to it, so 10 to 110 is 101 pixels wide and 20 to 70
    // is 51 high.
    EXPECT_EQ(QRect(10, 20, 101, 51), controls[0]->geometry());
    EXPECT_EQ(14, memo.SlotIndex) << "a memo without a size gets 14 points";
    // Only the control changes here. The slot keeps its old texts until StoreMemoTexts joins the
    // two again, splitting 300 characters into 200 and 100.
    controls[0]->setPlainText(QString(300, 'x'));
    profile.StoreMemoTexts();
    EXPECT_EQ(std::string(200, 'x'), memo.Caption);
    EXPECT_EQ(std::string(100, 'x'), memo.Parameter2);
}

TEST_F(PrinterProfileTest, SlotTypesHaveTheirNames)
{
    const std::vector<std::string> names = {"Label", "Logo", "PrintDate", "DentistData", "PatientData", "Image", "Memo",
                                            "?", "?"};
    // 7 is one past the last known type and -1 lies before the first; both must give "?" and not
    // read outside a table.
    const int32_t types[] = {0, 1, 2, 3, 4, 5, 6, 7, -1};
    for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(names[i], PrintSlotTypeName(types[i]));
}

// ---- the texts of the data slots ----

TEST_F(PrinterProfileTest, AddressesFollowTheLanguageCode)
{
    // Town and country are the same in all cases, so only the code and the empty fields decide the
    // layout. In the last case the empty street loses its whole line, and the empty zip also loses
    // the two spaces that would part it from the town.
    struct TCase {
        const char* Code;
        const char* Street;
        const char* Zip;
        std::string Expected;
    } cases[] = {
        {"us", "1 Main St", "10001", "1 Main St\nTown  10001\nLand"},
        {"uk", "1 Main St", "10001", "1 Main St\nTown\nLand\n10001"},
        {"pt", "1 Main St", "10001", "1 Main St\nTown\n10001\nLand"},
        {"ru", "1 Main St", "10001", "Land\n10001  Town\n1 Main St"},
        {"ge", "1 Main St", "10001", "1 Main St\n10001  Town\nLand"},
        {"ge", "", "", "Town\nLand"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Code) + " " + c.Street);
        EXPECT_EQ(c.Expected, ProfileAddressText(c.Code, c.Street, c.Zip, "Town", "Land"));
    }
}

TEST_F(PrinterProfileTest, DataSlotsPrintTheChosenLines)
{
    // Fax, birth date and gender are left unset on purpose for the case about empty values. The
    // key and the practice's number differ so that the output shows which of them was used.
    TPatientData patient;
    patient.PatientID = "42";
    patient.PatientSrcID = "815";
    patient.FirstName = "Anna";
    patient.LastName = "Berg";
    patient.Telephone = "040 123";
    patient.Notes = "Allergic";
    TDentistData clinic;
    clinic.ClinicName = "Praxis am Hafen";
    clinic.Description = "Dental care";
    clinic.Street = "Kai 4";
    clinic.City = "Hamburg";
    clinic.Zip = "20457";
    clinic.Telephone = "040 999";
    // Without a role check the captions show neither name nor ID: every function is allowed here.
    const TRoleFunctionCheck previous = SetRoleFunctionCheck([](int32_t, int32_t) { return true; });
    auto slot = [](uint8_t Type, int32_t Flags, const char* Caption) {
        TPrintProfSlot s;
        s.SlotType = Type;
        s.Flags = Flags;
        s.Caption = Caption;
        return s;
    };
    std::string caption00, caption1;
    // The patient is named by the practice's number; the database key only when there is none.
    FormatPatientCaptionByRights("815", "Anna", "Berg", caption00, 0);
    FormatPatientCaptionByRights("815", "Anna", "Berg", caption1, 1);
    // ID and name chosen together give one line, not two. The SSN line appears even without a
    // value, whereas fax, birth date and gender vanish when empty. A slot caption becomes the
    // first line only if it has text. In the clinic block the missing country drops out of the
    // "uk" order street, town, country, zip, and the telephone has no label, unlike the patient's.
    struct TCase {
        const char* Name;
        TPrintProfSlot Slot;
        std::string Expected;
    } cases[] = {
        {"SSN also when empty", slot(pstPatientData, PrintSlotFlag::PatientSsn, ""), "SSN number: \n"},
        {"ID and name in one caption", slot(pstPatientData, 3, "Patient"), "Patient\n" + caption00 + "\n"},
        {"the bare ID", slot(pstPatientData, PrintSlotFlag::PatientId, ""), "815\n"},
        {"the name with the display ID", slot(pstPatientData, PrintSlotFlag::PatientName, ""), caption1 + "\n"},
        {"empty values add nothing",
         slot(pstPatientData, PrintSlotFlag::PatientTelephone | PrintSlotFlag::PatientFax | PrintSlotFlag::PatientNotes |
                                  PrintSlotFlag::PatientBirthDate | PrintSlotFlag::PatientGender,
              ""),
         "Telephone: 040 123\nAllergic\n"},
        {"the clinic block", slot(pstDentistData, 0x1 | 0x2 | 0x4 | 0x10, "From"),
         "From\nPraxis am Hafen\nDental care\nKai 4\nHamburg\n20457\n040 999\n"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string text = c.Slot.SlotType == pstPatientData ? PatientDataSlotText(c.Slot, patient, "us")
                                                                   : DentistDataSlotText(c.Slot, clinic, "uk");
        EXPECT_EQ(c.Expected, text);
    }
    // A patient without a practice number is named by its key.
    TPatientData unnumbered;
    unnumbered.PatientID = "42";
    EXPECT_EQ("42\n", PatientDataSlotText(slot(pstPatientData, PrintSlotFlag::PatientId, ""), unnumbered, "us"));
    SetRoleFunctionCheck(previous);

    // The date is passed in as text, so the result doesn't depend on the clock. A line break or
    // two spaces separate it from the caption, and neither is printed when the caption is empty.
    EXPECT_EQ("1.2.2026", PrintDateSlotText(slot(pstPrintDate, PrintSlotFlag::DateOnOwnLine, ""), "1.2.2026"));
    EXPECT_EQ("Date\n1.2.2026", PrintDateSlotText(slot(pstPrintDate, PrintSlotFlag::DateOnOwnLine, "Date"), "1.2.2026"));
    EXPECT_EQ("Date  1.2.2026", PrintDateSlotText(slot(pstPrintDate, 0, "Date"), "1.2.2026"));
    EXPECT_EQ("1.2.2026", PrintDateSlotText(slot(pstPrintDate, 0, ""), "1.2.2026"));
}

// ---- painting the preview ----

// Images lie under every other slot, and the first slot lies on top within a pass.
TEST_F(PrinterProfileTest, ThePreviewStacksImagesUnderAndTheFirstSlotOnTop)
{
    // The logo files are deleted with this object, so it has to live until the painting is done.
    QTemporaryDir dir;
    auto logo = [&](const char* Name, QColor Colour) {
        QImage image(40, 40, QImage::Format_RGB888);
        image.fill(Colour);
        const QString path = dir.filePath(Name);
        image.save(path, "PNG");
        return path.toStdString();
    };
    TFakeProfileHost host;
    TPhotoData& green = host.Add(100, 100, QColor(0, 255, 0));
    TPrinterProfile profile(false);
    profile.SetHost(&host);
    profile.SetPageGeometry(A4At600());
    // The image first: painted last it would cover the logos.
    TPrintProfSlot& image = AddSlotAt(profile, pstImage, 20, 20, 120, 120);
    image.ImageId = green.ImageId;
    // A logo slot keeps the path of its picture in Caption.
    AddSlotAt(profile, pstLogo, 60, 60, 100, 100).Caption = logo("blue.png", QColor(0, 0, 255));
    AddSlotAt(profile, pstLogo, 80, 80, 140, 140).Caption = logo("red.png", QColor(255, 0, 0));
    QImage picture(508, 408, QImage::Format_RGB32);
    profile.AttachPreview(&picture, false);
    {
        // The inner block destroys the painter, which ends painting on the picture before its
        // pixels are read.
        QPainter painter(&picture);
        profile.PaintPaper(painter);
    }
    // A rectangle with no extent turns a point in millimetres into a pixel by the same rounding
    // that places the slots.
    auto at = [&](double XMm, double YMm) {
        const TRect r = profile.MmRectToScreen(XMm, YMm, XMm, YMm);
        return picture.pixelColor(r.Left, r.Top);
    };
    // The image covers 20 to 120 mm, the blue logo 60 to 100 and the red one 80 to 140. At 90 all
    // three overlap and blue must show, because slots are painted from last to first within a
    // pass. At 130 only red is left.
    EXPECT_EQ(QColor(0, 255, 0), at(30, 30)) << "the image alone";
    EXPECT_EQ(QColor(0, 0, 255), at(70, 70)) << "the logo over the image";
    EXPECT_EQ(QColor(0, 0, 255), at(90, 90)) << "the first logo over the second";
    EXPECT_EQ(QColor(255, 0, 0), at(130, 130)) << "the second logo alone";
    EXPECT_EQ(QColor(Qt::white), at(150, 200)) << "the sheet";
    EXPECT_EQ(QColor(Qt::black), picture.pixelColor(profile.OriginX, profile.OriginY + 100)) << "its outline";
}

// White-edge text is 14 points bold whatever the slot's size.
TEST_F(PrinterProfileTest, WhiteEdgeTextKeepsItsOwnSize)
{
    // Measures the rows from the first to the last with dark pixels. "HH" has no parts below the
    // baseline, so this is the height of a capital letter. The scan starts inside the slot so that
    // its outline isn't counted.
    auto inkHeight = [](int32_t Points, int32_t Flags) {
        TPrinterProfile profile(false);
        profile.SetPageGeometry(A4At600());
        TPrintProfSlot& label = AddSlotAt(profile, pstLabel, 10, 10, 200, 100);
        label.Caption = "HH";
        label.SlotIndex = Points;
        label.Flags = Flags;
        QImage picture(1016, 816, QImage::Format_RGB32);
        profile.AttachPreview(&picture, false);
        {
            QPainter painter(&picture);
            profile.PaintPaper(painter);
        }
        const TRect r = profile.SlotRectToScreen(label);
        int top = -1, bottom = -1;
        for (int y = r.Top + 1; y < r.Bottom; ++y)
            for (int x = r.Left + 1; x < r.Right; ++x)
                if (picture.pixelColor(x, y).lightness() < 80) {
                    if (top < 0) top = y;
                    bottom = y;
                }
        // Without any dark pixel this is -1 - -1 = 0, which is why the result is first checked to
        // be above 0: two blank pictures would otherwise compare as equal.
        return bottom - top;
    };
    const int edged = inkHeight(8, PrintSlotFlag::WhiteEdge);
    EXPECT_GT(edged, 0);
    EXPECT_EQ(edged, inkHeight(72, PrintSlotFlag::WhiteEdge));
    EXPECT_NE(edged, inkHeight(72, 0)) << "without the edge the slot's size counts";
}

// An image slot whose image left the patient's list shows "??"; display settings that fail
// leave the image unfiltered; an empty slot shows its drop prompt on the preview only.
TEST_F(PrinterProfileTest, ImageSlotsWithoutTheirImage)
{
    TFakeProfileHost host;
    TPhotoData& red = host.Add(50, 50, QColor(255, 0, 0));
    TPrinterProfile profile(false);
    profile.SetHost(&host);
    OnePixelAMillimetre(profile);
    TPrintProfSlot& gone = AddSlotAt(profile, pstImage, 0, 0, 100, 100);
    // The host knows no image with this ID, which differs from an empty ID: the slot is assigned,
    // but its image can't be found.
    gone.ImageId = "NOT-THERE";
    TPrintProfSlot& filtered = AddSlotAt(profile, pstImage, 100, 100, 150, 150);
    filtered.ImageId = red.ImageId;
    // Makes the host fail when asked for display settings, so the red slot shows whether such a
    // failure stops the image from being painted.
    host.failingSettings = true;
    QImage picture(208, 208, QImage::Format_RGB32);
    // 208 - 8 leaves 200 pixels for 200 mm, so the scale remains one to one, but the origin moves
    // to (4, 4). The checks below therefore convert their coordinates.
    profile.AttachPreview(&picture, false);
    {
        QPainter painter(&picture);
        profile.PaintPaper(painter);
    }
    const TRect r = profile.MmRectToScreen(120, 120, 120, 120);
    EXPECT_EQ(QColor(255, 0, 0), picture.pixelColor(r.Left, r.Top)) << "printed unfiltered";
    // Counts dark pixels inside the outline, which is enough to show that text was drawn without
    // depending on the font's exact shapes.
    int dark = 0;
    const TRect g = profile.SlotRectToScreen(gone);
    for (int y = g.Top + 1; y < g.Bottom; ++y)
        for (int x = g.Left + 1; x < g.Right; ++x) dark += picture.pixelColor(x, y).lightness() < 100;
    EXPECT_GT(dark, 0) << "the \"??\" in the slot";
}

// ---- pre-assigned images ----

TEST_F(PrinterProfileTest, ImagesArePreassignedByToothCodeNewestFirstTiesInListOrder)
{
    TFakeProfileHost host;
    const TDateTime day = EncodeDate(2026, 3, 4);
    // A TDateTime counts days, so one second is 1 / 86400.
    const TDateTime second = 1.0 / 86400;
    TPhotoData& older = host.Add(10, 10, Qt::red, "11 12", day);
    // This photo and the next lie 0.2 and 0.7 seconds into the same second. The next one is later,
    // yet times are compared by whole seconds, cut and not rounded, so the two tie and the earlier
    // place in the list decides.
    TPhotoData& tieFirst = host.Add(10, 10, Qt::red, "11", day + 3600 * second + 0.2 * second);
    host.Add(10, 10, Qt::red, "11", day + 3600 * second + 0.7 * second);  // the same second
    TPhotoData& newestOther = host.Add(10, 10, Qt::red, "21", day + 7200 * second);
    TPhotoData& bitewing = host.Add(10, 10, Qt::red, "bwl1", day);
    // The search text may be any part of the tooth codes, in either case: "BWL" finds "bwl1". "11"
    // is also held by the oldest photo, which loses by date, and the photo with "21" is newer than
    // both but doesn't match.
    struct TCase {
        const char* Name;
        std::string Search;
        std::string Expected;
    } cases[] = {
        {"newest, ties in list order", "11", tieFirst.ImageId},
        {"only one holds it", "12", older.ImageId},
        {"another tooth", "21", newestOther.ImageId},
        {"upper-case search text", "BWL", bitewing.ImageId},
        {"no match keeps no image", "48", ""},
        {"no search text", "", ""},
    };
    TPrinterProfile profile(false);
    // Slot i belongs to case i, which the comparison below relies on. The label added after them
    // becomes slot 6.
    for (const TCase& c : cases) AddSlotAt(profile, pstImage, 0, 0, 10, 10).Parameter2 = c.Search;
    // Its text would match three photos, so only its type keeps it from getting an image.
    AddSlotAt(profile, pstLabel, 0, 0, 10, 10).Parameter2 = "11";
    PreassignProfileImages(profile, host.ProfilePatientImages(),
                           [&](const TPhotoData& Photo) { return host.ProfileToothCodes(Photo); });
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(cases[i].Name);
        EXPECT_EQ(cases[i].Expected, profile.Slot(i).ImageId);
    }
    EXPECT_TRUE(profile.Slot(6).ImageId.empty()) << "only image slots";
}

// ---- the slot editors ----

class SlotEditorsTest : public PrinterProfileTest {
protected:
    // Runs the editor of the slot; While acts on the shown dialog, then OK or Cancel is clicked.
    bool Edit(TPrintProfSlot& Slot, bool Ok, const std::function<void(QDialog&)>& While = {})
    {
        // EditSlot blocks in the modal dialog's own event loop, so the clicks must be queued
        // before it is called. The callback runs inside that loop, while the locals it refers to
        // are still alive.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            if (While) While(*dialog);
            dialog->findChild<QPushButton*>(Ok ? "OkBtn" : "CancelBtn")->click();
        });
        // The slot under edit belongs to no profile; the editor works on the reference it is
        // given.
        TPrinterProfile profile(true);
        return profile.EditSlot(nullptr, Slot);
    }
    static void Check(QDialog& Dialog, const char* Box, bool On) { Dialog.findChild<QCheckBox*>(Box)->setChecked(On); }
};

TEST_F(SlotEditorsTest, ConfirmingWritesTheSlotAndCancelLeavesIt)
{
    TPrintProfSlot logo;
    logo.SlotType = pstLogo;
    logo.Caption = "/old.png";
    // These values have no place in the logo dialog. Confirming must clear them, so that leftovers
    // from another slot type don't survive in the row.
    logo.Parameter1 = "x";
    logo.Parameter2 = "y";
    logo.Flags = 7;
    logo.SlotIndex = 3;
    EXPECT_TRUE(Edit(logo, true, [](QDialog& D) {
        EXPECT_EQ("Edit logo parameters", D.windowTitle().toStdString());
        EXPECT_EQ("/old.png", D.findChild<QLineEdit*>("BitmapFnEdit")->text().toStdString());
        D.findChild<QLineEdit*>("BitmapFnEdit")->setText("/new.png");
    }));
    EXPECT_EQ("/new.png", logo.Caption);
    EXPECT_EQ("", logo.Parameter1);
    EXPECT_EQ("", logo.Parameter2);
    EXPECT_EQ(0, logo.Flags);
    EXPECT_EQ(0, logo.SlotIndex);
    EXPECT_TRUE(logo.Modified);

    TPrintProfSlot image;
    image.SlotType = pstImage;
    image.Caption = "Before";
    image.Parameter1 = "Drop here";
    image.Parameter2 = "11";
    // 0x7F sets seven bits, one for each of the seven boxes below. All of them must open checked,
    // and clearing all of them must bring the flags to 0.
    image.Flags = 0x7F;
    EXPECT_TRUE(Edit(image, true, [](QDialog& D) {
        for (const char* box : {"PrintHeaderCk", "PrintNotesCk", "PrintMeasurementsCk", "PrintGraphicsCk",
                                "AutoRotateImageCk", "HCenterImageCk", "VCenterImageCk"}) {
            EXPECT_TRUE(D.findChild<QCheckBox*>(box)->isChecked()) << box;
            Check(D, box, false);
        }
    }));
    EXPECT_EQ(0, image.Flags) << "no box checked";
    // The dialog was confirmed without touching the texts, so they must come back as they went in.
    EXPECT_EQ("Before", image.Caption);
    EXPECT_EQ("Drop here", image.Parameter1);
    EXPECT_EQ("11", image.Parameter2);

    TPrintProfSlot patient;
    patient.SlotType = pstPatientData;
    EXPECT_TRUE(Edit(patient, true, [](QDialog& D) {
        D.findChild<QLineEdit*>("CaptionEdit")->setText("Patient");
        for (const char* box : {"PrintPatIdCk", "PrintPatSsnCk", "RightAlignCk", "TextWhiteEdgeCk", "PrintOrderNumCk"})
            Check(D, box, true);
    }));
    // The slot began with no flags, so the sum 0x40001301 also shows that no other box was checked
    // by default.
    EXPECT_EQ(0x1 | 0x200 | 0x100 | 0x40000000 | 0x1000, patient.Flags);
    EXPECT_EQ("Patient", patient.Caption);

    TPrintProfSlot cancelled;
    cancelled.SlotType = pstDentistData;
    cancelled.Caption = "Keep";
    cancelled.Flags = 0x2;
    // Both a text and a box are changed before Cancel, so neither may be written to the slot while
    // the dialog is open.
    EXPECT_FALSE(Edit(cancelled, false, [](QDialog& D) {
        D.findChild<QLineEdit*>("CaptionEdit")->setText("Changed");
        Check(D, "PrintEmailCk", true);
    }));
    EXPECT_EQ("Keep", cancelled.Caption);
    EXPECT_EQ(0x2, cancelled.Flags);
    EXPECT_FALSE(cancelled.Modified);

    TPrintProfSlot unknown;
    unknown.SlotType = 9;
    TPrinterProfile profile(true);
    // Called directly and not through Edit, because no dialog appears for the timer callback to
    // click.
    EXPECT_FALSE(profile.EditSlot(nullptr, unknown)) << "no editor";
}

// A new Label slot gets 14 points on showing, cancelled or not; the Memo dialog splits its text.
TEST_F(SlotEditorsTest, FontSlotsKeepTheirSizeAndMemoTextsSplit)
{
    TPrintProfSlot label;
    label.SlotType = pstLabel;
    label.Parameter2 = "stale";
    // Cancelling keeps the texts and flags, but the default size has already been written to the
    // slot when the dialog was shown.
    EXPECT_FALSE(Edit(label, false));
    EXPECT_EQ(14, label.SlotIndex);
    label.Parameter1 = "Liberation Serif";
    label.Flags = PrintSlotFlag::Italic;
    EXPECT_TRUE(Edit(label, true, [](QDialog& D) { Check(D, "TextWhiteEdgeCk", true); }));
    // Italic belongs to the font and has no box of its own, so it must survive when the white edge
    // is added from its checkbox.
    EXPECT_EQ(PrintSlotFlag::Italic | PrintSlotFlag::WhiteEdge, label.Flags);
    EXPECT_EQ(14, label.SlotIndex);
    // A label uses Caption and the font name only, so confirming empties the second parameter.
    EXPECT_EQ("", label.Parameter2);
    EXPECT_FALSE(label.Parameter1.empty());

    TPrintProfSlot memo;
    memo.SlotType = pstMemo;
    memo.Caption = "Dear ";
    memo.Parameter2 = "colleague";
    EXPECT_TRUE(Edit(memo, true, [](QDialog& D) {
        auto* text = D.findChild<QPlainTextEdit*>("TextMemo");
        EXPECT_EQ("Dear colleague", text->toPlainText().toStdString());
        // One character more than the first part holds, so exactly one "m" must move to Parameter2
        // and replace "colleague".
        text->setPlainText(QString(201, 'm'));
    }));
    EXPECT_EQ(std::string(200, 'm'), memo.Caption);
    EXPECT_EQ("m", memo.Parameter2);
    EXPECT_EQ(14, memo.SlotIndex);
}

}  // namespace
}  // namespace orbenta
