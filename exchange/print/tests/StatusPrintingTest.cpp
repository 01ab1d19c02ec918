#include "exchange/print/StatusPrinting.h"

#include <gtest/gtest.h>

#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <memory>
#include <string>

#include "exchange/print/tests/FakePrintHost.h"
#include "exchange/print/tests/PdfJudge.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using print_test::SolidColourBox;
using print_test::PdfPageSizes;
using print_test::PdfPageText;
using print_test::RenderPdfPage;
using print_test::TFakePrintHost;

constexpr int kStatusRenderDpi = 100;
const QColor kCellGrey(240, 240, 240), kImageRed(230, 20, 20);

class StatusPrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestApp();
        if (!GlobalLangManager->IsActive()) testing_support::ActivateEnglishGlobTexts();
    }
    void SetUp() override
    {
        host.facts.ClinicName = "Praxis am Hafen";
        host.facts.PatientCaption = "42 Anna Berg";
        host.facts.City = "Hamburg";
        host.settings.Today = "28.12.2026";
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        // Portrait as chosen: the sheet turns it to landscape.
        printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    }
    // The sheet's size in printer pixels once printed (landscape).
    QSize Sheet() const { return printer->pageLayout().paintRectPixels(printer->resolution()).size(); }
    // A box found on the page, in printer pixels.
    QRect Found(QColor Colour, int Tolerance)
    {
        const QRect box = SolidColourBox(RenderPdfPage(pdf.toStdString(), 1, kStatusRenderDpi), Colour, Tolerance);
        if (box.isEmpty()) return box;
        const double f = double(printer->resolution()) / kStatusRenderDpi;
        return QRect(int(std::lround(box.left() * f)), int(std::lround(box.top() * f)),
                     int(std::lround(box.width() * f)), int(std::lround(box.height() * f)));
    }

    QTemporaryDir dir;
    QString pdf = dir.filePath("status.pdf");
    TFakePrintHost host;
    std::unique_ptr<QPrinter> printer;
};

constexpr int kStatusSlack = 3 * 1200 / kStatusRenderDpi;

// Every box at its place on the panel, scaled into the page below the header; the shown image
// inside its cell above the captions. A panel without boxes prints header and footer only.
TEST_F(StatusPrintingTest, TheEntireStatusScalesThePanelsBoxesOntoALandscapeSheet)
{
    TPhotoData& photo = host.Add(400, 300, kImageRed);
    TStatusPrintPanel panel;
    panel.Width = 800;
    panel.Height = 400;
    panel.Boxes = {{0, 0, 400, 400, 301, &photo}, {400, 200, 400, 200, 300, nullptr}};
    PrintEntireStatusOn(*printer, host, panel);
    const auto sizes = PdfPageSizes(pdf.toStdString());
    ASSERT_EQ(1u, sizes.size());
    EXPECT_GT(sizes[0].WidthPt, sizes[0].HeightPt) << "landscape";
    const QSize sheet = Sheet();
    const int left = int(sheet.width() * 0.07);
    // The grey of both cells spans from the first cell's left to the second's right edge (less 2).
    const QRect grey = Found(kCellGrey, 6);
    EXPECT_NEAR(left, grey.left(), kStatusSlack);
    EXPECT_NEAR(sheet.width() - 2, grey.right(), kStatusSlack);
    // The second cell starts halfway down the area below the header and ends above its foot.
    const int areaTop = grey.top();
    const int areaH = sheet.height() - areaTop - left / 2;
    EXPECT_NEAR(areaTop + areaH - 2, grey.bottom(), kStatusSlack);
    const QRect red = Found(kImageRed, 40);
    ASSERT_FALSE(red.isEmpty());
    EXPECT_NEAR((left + (left + (sheet.width() - left) / 2)) / 2.0, red.center().x(), kStatusSlack)
        << "centred in its cell";
    EXPECT_NEAR(400.0 / 300, double(red.width()) / red.height(), 0.02);
    const std::string text = PdfPageText(pdf.toStdString(), 1);
    for (const char* expected : {"Image information", "Date", "28.12.2026", "Praxis am Hafen", "Page 1", "Orbenta", "v1"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;

    panel.Boxes.clear();
    PrintEntireStatusOn(*printer, host, panel);
    EXPECT_TRUE(Found(kCellGrey, 6).isEmpty());
    const std::string empty = PdfPageText(pdf.toStdString(), 1);
    EXPECT_NE(std::string::npos, empty.find("Image information")) << empty;
    EXPECT_NE(std::string::npos, empty.find("Page 1")) << empty;
}

// The bitewing sheet of two columns: a lone "bwl" image fills only the right column's upper
// cell; Tall makes the cells 3:4 instead of 4:3 and changes nothing else.
TEST_F(StatusPrintingTest, ALoneBitewingFillsOneCellWhoseShapeTallChooses)
{
    TPhotoData& photo = host.Add(400, 300, kImageRed);
    const TBitewingLists lists = {{"bwl", {&photo}}};
    double widths[2] = {0, 0};
    for (const bool tall : {false, true}) {
        SCOPED_TRACE(tall);
        PrintStatusViewOn(*printer, host, {}, lists, TStatusSheet::Bitewings, false, tall);
        const QSize sheet = Sheet();
        const int m = int(sheet.height() * 0.07);
        const QRect grey = Found(kCellGrey, 6);
        ASSERT_FALSE(grey.isEmpty());
        const int rLeft = int(std::nearbyint(1.5 * m)), rRight = int(std::nearbyint(sheet.width() - 3.5 * m));
        // The right column (c' = 0) starts half a margin right of the area's middle.
        EXPECT_NEAR(int(std::nearbyint((rLeft + rRight) / 2.0)) + m / 2, grey.left(), kStatusSlack);
        EXPECT_NEAR(m, grey.top(), kStatusSlack);
        const int ch = (sheet.height() - m / 2 - m - m / 2) / 2;
        EXPECT_NEAR(ch - 2, grey.height(), kStatusSlack);
        widths[tall] = grey.width();
        EXPECT_FALSE(Found(kImageRed, 40).isEmpty());
        const std::string text = PdfPageText(pdf.toStdString(), 1);
        EXPECT_NE(std::string::npos, text.find("(bitewings)")) << text;
    }
    EXPECT_NEAR((3.0 / 4) / (4.0 / 3), widths[1] / widths[0], 0.02);
}

// Front teeth and molars print the cells whose position has a box; the rest stay blank.
TEST_F(StatusPrintingTest, TheFixedGridsPrintOnlyPositionsThatHaveABox)
{
    // Wide, so that the cell's grey shows above and below it.
    TPhotoData& photo = host.Add(400, 200, kImageRed);
    struct TCase {
        TStatusSheet Sheet;
        int32_t Code;     // the one box's position
        int Column, Row;  // where its cell is
        const char* Title;
    } cases[] = {{TStatusSheet::FrontTeeth, 751, 2, 1, "(front)"}, {TStatusSheet::Molars, 500, 2, 0, "(molars)"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Title);
        TStatusPrintPanel panel;
        panel.Boxes = {{0, 0, 10, 10, c.Code, &photo}, {0, 0, 10, 10, 12345, nullptr}};
        PrintStatusViewOn(*printer, host, panel, {}, c.Sheet, false, false);
        const QSize sheet = Sheet();
        const int m = int(sheet.height() * 0.07);
        const QRect grey = Found(kCellGrey, 6);
        ASSERT_FALSE(grey.isEmpty());
        if (c.Sheet == TStatusSheet::FrontTeeth) {
            const int w0 = sheet.width() - 5 * m, h0 = sheet.height() - m;
            EXPECT_NEAR(std::lround(double(c.Column) * w0 / 4) + m / 2 + m, grey.left(), kStatusSlack);
            EXPECT_NEAR(std::lround(c.Row * h0 / 2.0) + m, grey.top(), kStatusSlack);
            EXPECT_NEAR(w0 / 4 - m / 4 - 2, grey.width(), kStatusSlack);
        } else {
            const int rLeft = int(std::nearbyint(1.5 * m)), rRight = int(std::nearbyint(sheet.width() - 3.5 * m));
            EXPECT_NEAR(std::nearbyint(c.Column * (rRight - rLeft + m / 2) / 4.0) + rLeft, grey.left(), kStatusSlack);
            EXPECT_NEAR(m, grey.top(), kStatusSlack);
            EXPECT_NEAR(std::nearbyint((sheet.width() - 6 * m) / 4.0) - 2, grey.width(), kStatusSlack);
        }
        const std::string text = PdfPageText(pdf.toStdString(), 1);
        EXPECT_NE(std::string::npos, text.find(c.Title)) << text;
        EXPECT_NE(std::string::npos, text.find("Praxis am Hafen")) << text;
    }
}

}  // namespace
}  // namespace orbenta
