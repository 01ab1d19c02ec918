#include "exchange/print/ImagePrinting.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "exchange/print/tests/FakePrintHost.h"
#include "exchange/print/tests/PdfJudge.h"
#include "foundation/base/HvxClasses.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/testing/EnglishTexts.h"
#include "model/annotations/AnnotLineSeq.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/BezCurve.h"
#include "model/records/PhotoData.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

using print_test::ColourBox;
using print_test::PdfPageSizes;
using print_test::PdfPageText;
using print_test::RenderPdfPage;
using print_test::TFakePrintHost;
using print_test::TPrintUserLog;

// The page is rendered at this resolution; one of its pixels is ten printer pixels at 1200 dpi.
constexpr int kRenderDpi = 120;

class ImagePrintingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestApp();
        if (!GlobalLangManager->IsActive()) testing_support::ActivateEnglishGlobTexts();
    }
    void SetUp() override
    {
        host.facts.ClinicId = 3;
        host.facts.LogPatient = {"K0000042", "42"};
        host.facts.ClinicName = "Praxis am Hafen";
        host.facts.PatientCaption = "42 Anna Berg";
        host.facts.Ssn = "190101-1234";
        host.facts.Street = "Kai 4";
        host.facts.Zip = "20457";
        host.facts.City = "Hamburg";
        host.settings.Today = "28.12.2026";
        log = MakeIntf<TPrintUserLog>();
        LogStorage->SetUserLog(log, "test");
        log->records.clear();
    }
    void TearDown() override { LogStorage->ClearUserLog(); }

    // A PDF printer of the page size in millimetres without margins.
    std::unique_ptr<QPrinter> PdfPrinter(QSizeF PageMm, QPageLayout::Orientation Orientation = QPageLayout::Portrait)
    {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        printer->setPageLayout(QPageLayout(QPageSize(PageMm, QPageSize::Millimeter), Orientation, QMarginsF(0, 0, 0, 0)));
        return printer;
    }

    // A box in printer pixels, as found on the rendered page.
    QRect DeviceBox(int Page, QColor Colour, int Resolution)
    {
        const QRect box = ColourBox(RenderPdfPage(pdf.toStdString(), Page, kRenderDpi), Colour);
        if (box.isEmpty()) return box;
        const double f = double(Resolution) / kRenderDpi;
        return QRect(QPoint(int(std::lround(box.left() * f)), int(std::lround(box.top() * f))),
                     QSize(int(std::lround(box.width() * f)), int(std::lround(box.height() * f))));
    }

    QTemporaryDir dir;
    QString pdf = dir.filePath("out.pdf");
    TFakePrintHost host;
    IntfPtr<TPrintUserLog> log;
};

const QColor kRed(230, 20, 20), kGreen(20, 200, 40), kBlue(30, 40, 220);

// Two pixels of the rendering either way.
constexpr int kSlack = 2 * 1200 / kRenderDpi;

// The columns and rows of the page layout: Tiny against normal paper, half against full width,
// and a portrait wide image that is not first on its page.
TEST_F(ImagePrintingTest, ImagesAreLaidOutInTheColumnsAndRowsOfThePage)
{
    struct TImg {
        int W, H;
        QColor Colour;
        uint32_t Flags;
        int Page;       // expected page
        int Column;     // expected column: 0 at the left margin, 1 beside it
        bool Shrunk;    // fitted to the row or the page height, not to the column width
    };
    struct TCase {
        const char* Name;
        QSizeF PageMm;
        bool Tiny;
        std::vector<TImg> Images;
        int Pages;
    };
    const uint32_t half = PhotoFlagBatchPrint, wide = PhotoFlagBatchPrint | PhotoFlagPrintWide;
    const TCase cases[] = {
        {"two half-width images share a row", {210, 297}, false,
         {{600, 300, kRed, half, 1, 0, false}, {600, 300, kGreen, half, 1, 1, false}, {600, 300, kBlue, half, 1, 0, false}},
         1},
        {"Tiny paper holds one row a page", {180, 250}, true,
         {{600, 300, kRed, half, 1, 0, false}, {600, 300, kGreen, half, 1, 1, false}, {600, 300, kBlue, half, 2, 0, false}},
         2},
        {"two landscape wide images share a page", {210, 297}, false,
         {{600, 300, kRed, wide, 1, 0, false}, {600, 300, kGreen, wide, 1, 0, false}}, 1},
        {"a portrait wide image that is not first starts a new page", {210, 297}, false,
         {{600, 300, kRed, wide, 1, 0, false}, {300, 600, kGreen, wide, 2, 0, true}}, 2},
        {"a half-width image taller than its row is shrunk to the row", {210, 297}, false,
         {{300, 600, kRed, half, 1, 0, true}}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.photos.clear();
        host.bitmaps.clear();
        for (const TImg& img : c.Images) host.Add(img.W, img.H, img.Colour, img.Flags);
        auto printer = PdfPrinter(c.PageMm);
        const int res = printer->resolution();
        const int pageW = printer->pageLayout().paintRectPixels(res).width();
        const auto printed = PrintImagesOn(*printer, host, "", false);
        ASSERT_EQ(c.Images.size(), printed.size());

        const auto sizes = PdfPageSizes(pdf.toStdString());
        ASSERT_EQ(size_t(c.Pages), sizes.size());
        EXPECT_NEAR(c.PageMm.width() / 25.4 * 72, sizes[0].WidthPt, 0.5);
        EXPECT_NEAR(c.PageMm.height() / 25.4 * 72, sizes[0].HeightPt, 0.5);

        const int left = c.Tiny ? 0 : int(pageW * 0.07);
        const int gap = int(std::nearbyint(pageW * 0.02));
        QRect previous;
        for (size_t i = 0; i < c.Images.size(); ++i) {
            const TImg& img = c.Images[i];
            SCOPED_TRACE(i);
            const bool isWide = img.Flags & PhotoFlagPrintWide;
            const int colW = isWide ? pageW - left : (pageW - left) / 2;
            const QRect box = DeviceBox(img.Page, img.Colour, res);
            ASSERT_FALSE(box.isEmpty());
            EXPECT_NEAR(left + img.Column * (gap + colW), box.left(), kSlack);
            if (img.Shrunk)
                EXPECT_LT(box.width(), colW - gap - kSlack);
            else
                EXPECT_NEAR(colW - gap, box.width(), kSlack);
            // The image keeps its aspect.
            EXPECT_NEAR(double(img.H) / img.W, double(box.height()) / box.width(), 0.01);
            if (i > 0 && c.Images[i - 1].Page == img.Page) {
                if (img.Column == 1)
                    EXPECT_NEAR(previous.top(), box.top(), kSlack) << "beside the one before";
                else
                    EXPECT_GT(box.top(), previous.bottom()) << "in a row below";
            }
            previous = box;
        }
        const std::string first = PdfPageText(pdf.toStdString(), 1);
        EXPECT_EQ(!c.Tiny, first.find("Image information") != std::string::npos) << first;
        EXPECT_NE(std::string::npos, first.find("Clinic name: ")) << first;
        EXPECT_NE(std::string::npos, first.find("Praxis am Hafen")) << first;
        EXPECT_NE(std::string::npos, first.find("20457 Hamburg")) << first;
        EXPECT_NE(std::string::npos, first.find("Page 1")) << first;
        EXPECT_NE(std::string::npos, first.find("Orbenta")) << first;
        EXPECT_NE(std::string::npos, first.find(c.Tiny ? "Date" : "Date: 28.12.2026")) << first;
        if (c.Pages > 1) {
            const std::string second = PdfPageText(pdf.toStdString(), 2);
            EXPECT_NE(std::string::npos, second.find("Page 2")) << second;
            EXPECT_NE(std::string::npos, second.find("Praxis am Hafen")) << "the header again";
        }
    }
}

// The rows of a normal page are the space between header and footer halved: the image of the
// second row starts exactly one row height below the first.
TEST_F(ImagePrintingTest, TheSecondRowStartsOneRowHeightBelowTheFirst)
{
    host.Add(600, 300, kRed);
    host.Add(600, 300, kGreen);
    host.Add(600, 300, kBlue);
    auto printer = PdfPrinter({210, 297});
    const int res = printer->resolution();
    PrintImagesOn(*printer, host, "", false);
    const QRect first = DeviceBox(1, kRed, res), third = DeviceBox(1, kBlue, res);
    // The footer line's top, from the footer font's line height (10 point serif, 4 pixels more).
    const int pageH = printer->pageLayout().paintRectPixels(res).height();
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(third.isEmpty());
    const int rowH = third.top() - first.top();
    EXPECT_GT(rowH, third.height());
    // Two rows fill the page below the header, to the footer (the caption line above each image
    // and the footer line are alike in height).
    EXPECT_NEAR(pageH, first.top() + 2 * rowH, pageH / 50) << "the rows share all of the page";
}

// One image by its id: full width between header and footer; a letter fills the sheet instead,
// distorted, with neither.
TEST_F(ImagePrintingTest, OneImageByIdPrintsWideAndALetterFillsTheSheet)
{
    struct TCase {
        const char* Name;
        uint32_t Flags;
        bool Header;
    } cases[] = {{"an image", 0, true}, {"a letter", PhotoFlagIsLetter, false}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        host.photos.clear();
        host.bitmaps.clear();
        host.Add(600, 300, kGreen);
        host.Add(600, 300, kRed, c.Flags);
        auto printer = PdfPrinter({210, 297});
        const int res = printer->resolution();
        const QRect page = printer->pageLayout().paintRectPixels(res);
        ASSERT_EQ(1u, PrintImagesOn(*printer, host, "IMG2", false).size());
        const QRect box = DeviceBox(1, kRed, res);
        if (c.Header) {
            const int left = int(page.width() * 0.07);
            EXPECT_NEAR(left, box.left(), kSlack);
            EXPECT_NEAR(page.width() - left - int(std::nearbyint(page.width() * 0.02)), box.width(), kSlack);
        } else {
            EXPECT_NEAR(0, box.left(), kSlack);
            EXPECT_NEAR(0, box.top(), kSlack);
            EXPECT_NEAR(page.width(), box.width(), kSlack);
            EXPECT_NEAR(page.height(), box.height(), kSlack);
        }
        EXPECT_TRUE(DeviceBox(1, kGreen, res).isEmpty()) << "only the image asked for";
        const std::string text = PdfPageText(pdf.toStdString(), 1);
        EXPECT_EQ(c.Header, text.find("Image information") != std::string::npos) << text;
        EXPECT_EQ(c.Header, text.find("Page 1") != std::string::npos) << text;
    }
}

// With the image notes switched on, every measuring line and endodontic file of the image is
// printed under it with the lengths the image window shows (at the image's pixel sizes), then its
// notes; switched off, neither. Other annotations print no line.
TEST_F(ImagePrintingTest, TheMeasurementsAndNotesArePrintedUnderTheImageWhenAsked)
{
    TPhotoData& photo = host.Add(600, 300, kRed);
    photo.Display.XMuPerD = photo.Display.YMuPerD = 100;
    photo.Notes = "Root canal checked";
    TAnnotations& list = *photo.Annotations;
    auto named = std::make_unique<TAiLine>(&list, 0, 0, 300, 400);  // 500 pixels: 50 mm
    named->Text = "A";
    list.AddItem(std::move(named));
    list.AddItem(std::make_unique<TAiLine>(&list, 10, 10, 10, 135));  // unnamed, 12.5 mm
    list.AddItem(std::make_unique<TAiArrow>(&list, 0, 0, 100, 0));
    auto curve = std::make_unique<TBezCurve>(3);
    for (int i = 0; i < 4; ++i) curve->ControlPoints[size_t(i)] = {i * 40.0, 0, 0};
    auto file = std::make_unique<TAiEndoFile>(&list, std::move(curve));  // stop 9.6, remaining 1.2
    file->Text = "B";
    file->AuxLength = 21;
    file->RealStopLength = 19.2;
    list.AddItem(std::move(file));

    for (const bool asked : {true, false}) {
        SCOPED_TRACE(asked ? "notes asked" : "notes not asked");
        host.settings.PrintPhotoNotes = asked;
        auto printer = PdfPrinter({210, 297});
        ASSERT_EQ(1u, PrintImagesOn(*printer, host, photo.ImageId, false).size());
        const std::string text = PdfPageText(pdf.toStdString(), 1);
        for (const char* expected : {"A L=50.0", "L=12.5", "B FL=21 SL=9.6 ASL=19.2 CL=21.6", "Root canal checked"})
            EXPECT_EQ(asked, text.find(expected) != std::string::npos) << expected << "\n" << text;
        if (!asked) continue;
        // Under the image, in the order of the list, the notes last.
        const size_t caption = text.find(photo.GetDisplayId());
        const size_t line = text.find("A L=50.0");
        ASSERT_NE(std::string::npos, caption);
        EXPECT_LT(caption, line);
        EXPECT_LT(line, text.find("L=12.5"));
        EXPECT_LT(text.find("L=12.5"), text.find("B FL="));
        EXPECT_LT(text.find("B FL="), text.find("Root canal checked"));
        EXPECT_EQ(std::string::npos, text.find("L=10.0")) << "the arrow is no measurement\n" << text;
    }
}

// The photo printer prints one image a sheet: a portrait image turned a quarter turn to the left,
// fitted to the width and centred; with the logo block, the caption lines under it.
TEST_F(ImagePrintingTest, ThePhotoPrinterTurnsAPortraitImageAndFitsItToTheSheet)
{
    host.Add(300, 600, kRed, 0, kBlue);
    host.settings.UsePrintLogo = true;
    host.settings.PrintLogoFile = dir.filePath("logo.png").toStdString();
    QImage logo(100, 50, QImage::Format_RGB888);
    logo.fill(kGreen);
    ASSERT_TRUE(logo.save(QString::fromStdString(host.settings.PrintLogoFile)));
    auto printer = PdfPrinter({100, 150});
    const int res = printer->resolution();
    const QRect page = printer->pageLayout().paintRectPixels(res);
    ASSERT_EQ(1u, PrintImagesOn(*printer, host, "IMG1", true).size());
    ASSERT_EQ(1u, PdfPageSizes(pdf.toStdString()).size());
    const QRect red = DeviceBox(1, kRed, res), blue = DeviceBox(1, kBlue, res);
    const QRect image = red | blue;
    const int dh = int(std::nearbyint(page.width() * 300.0 / 600));
    EXPECT_NEAR(0, image.left(), kSlack);
    EXPECT_NEAR(page.width(), image.width(), kSlack);
    EXPECT_NEAR(dh, image.height(), kSlack);
    EXPECT_NEAR((page.height() - dh) / 2, image.top(), kSlack);
    // The top of the picture is now at the left.
    EXPECT_LT(red.right(), blue.left() + kSlack);
    // The logo fills the band above the image at its own aspect.
    const QRect green = DeviceBox(1, kGreen, res);
    EXPECT_NEAR(0, green.top(), kSlack);
    EXPECT_NEAR((page.height() - dh) / 2, green.height(), kSlack);
    EXPECT_NEAR(green.height() * 2, green.width(), 2 * kSlack);
    const std::string text = PdfPageText(pdf.toStdString(), 1);
    EXPECT_NE(std::string::npos, text.find("Image date:")) << text;
    EXPECT_NE(std::string::npos, text.find("42 Anna Berg")) << text;
    EXPECT_EQ(std::string::npos, text.find("Page 1")) << "no footer on the photo printer";
    EXPECT_TRUE(host.errors.empty());
}

TEST_F(ImagePrintingTest, ALogoThatDoesNotLoadIsReportedAndTheImageStillPrints)
{
    host.Add(600, 300, kRed, 0);
    host.settings.UsePrintLogo = true;
    host.settings.PrintLogoFile = dir.filePath("logo.png").toStdString();
    {
        QFile bad(QString::fromStdString(host.settings.PrintLogoFile));
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
        bad.write("not a picture");
    }
    auto printer = PdfPrinter({100, 150});
    ASSERT_EQ(1u, PrintImagesOn(*printer, host, "IMG1", true).size());
    EXPECT_EQ((std::vector<std::string>{"Error loading/printing Logo image:\r\n" + host.settings.PrintLogoFile}),
              host.errors);
    EXPECT_FALSE(DeviceBox(1, kRed, printer->resolution()).isEmpty());
}

// One user-log entry per image handed to the page, in print order; an image that does not load
// is skipped and not logged, and a batch without marked images prints header and footer only.
TEST_F(ImagePrintingTest, EachPrintedImageIsLoggedOnceAndOnlyThose)
{
    host.Add(600, 300, kRed);
    host.Add(600, 300, kGreen, 0);  // not marked
    TPhotoData& missing = host.Add(600, 300, kBlue);
    host.bitmaps[&missing] = QImage();
    host.Add(600, 300, kBlue);
    auto printer = PdfPrinter({210, 297});
    const auto printed = PrintImagesOn(*printer, host, "", false);
    ASSERT_EQ(2u, printed.size());
    ASSERT_EQ(2u, log->records.size());
    const int32_t numbers[] = {1, 4};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(ulkExportImage, log->records[i].Kind);
        EXPECT_EQ(3, log->records[i].ClinicId);
        EXPECT_EQ("K0000042", log->records[i].PatientKey);
        EXPECT_EQ(numbers[i], log->records[i].ImageNo);
        EXPECT_EQ("TP=print", log->records[i].Extra);
    }

    for (auto& photo : host.photos) photo->Flags = 0;
    log->records.clear();
    auto again = PdfPrinter({210, 297});
    EXPECT_TRUE(PrintImagesOn(*again, host, "", false).empty());
    EXPECT_TRUE(log->records.empty());
    ASSERT_EQ(1u, PdfPageSizes(pdf.toStdString()).size());
    const std::string text = PdfPageText(pdf.toStdString(), 1);
    EXPECT_NE(std::string::npos, text.find("Image information")) << text;
    EXPECT_NE(std::string::npos, text.find("Page 1")) << text;
}

TEST_F(ImagePrintingTest, ACancelledPrintDialogPrintsNothing)
{
    host.Add(600, 300, kRed);
    host.acceptDialog = false;
    PrintImages(host, "", 0, false);
    EXPECT_EQ(0, host.loads);
    EXPECT_TRUE(log->records.empty());
}

// The test page: 256 grey bands down the sheet, each 1/260 of the page high, numbered every 8.
TEST_F(ImagePrintingTest, TheTestPageShowsTheGreyRamp)
{
    auto printer = PdfPrinter({100, 150});
    const int res = printer->resolution();
    const QRect page = printer->pageLayout().paintRectPixels(res);
    PrintPhotoPrinterTestPageOn(*printer);
    const QImage rendered = RenderPdfPage(pdf.toStdString(), 1, kRenderDpi);
    ASSERT_FALSE(rendered.isNull());
    const double f = double(kRenderDpi) / res;
    // The band's column is a fifth of the page wide, right of the numbers.
    const int x = int((page.width() / 5 / 2 + page.width() / 10) * f);
    for (int n : {0, 64, 128, 200, 250}) {
        SCOPED_TRACE(n);
        const int y = int(((n * page.height() / 260 + (n + 1) * page.height() / 260) / 2) * f);
        EXPECT_NEAR(n, qGray(rendered.pixel(x, y)), 3);
    }
    const std::string text = PdfPageText(pdf.toStdString(), 1);
    for (const char* number : {"0", "8", "248", "255"}) EXPECT_NE(std::string::npos, text.find(number)) << number;
}

}  // namespace
}  // namespace orbenta
