// Printing from a profile onto a cups-pdf queue of a private CUPS scheduler whose sheet has an
// unprintable margin; the page is judged by poppler's tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <string>

#include "exchange/print/PrintFromProfForm.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/tests/CupsTestServer.h"
#include "exchange/print/tests/FakeProfileHost.h"
#include "exchange/print/tests/PdfJudge.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/testing/EnglishTexts.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

using print_test::ColourBox;
using print_test::PdfPageSizes;
using print_test::PdfPageText;
using print_test::RenderPdfPage;
using print_test::TCupsTestServer;
using print_test::TFakeProfileHost;

// A page pixel is 0.2 mm.
constexpr int kProfileDpi = 127;
constexpr double kPxPerMm = kProfileDpi / 25.4;

// The scheduler starts before any test of the program runs: Qt's CUPS client reads CUPS_SERVER
// once, at its first look at the printers. About 10 mm are unprintable on every side of its
// sheet, so a slot placed from the printable area would land 10 mm off.
class TProfileCupsEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server = std::make_unique<TCupsTestServer>(28); }
    void TearDown() override { server.reset(); }
    std::unique_ptr<TCupsTestServer> server;
};

TProfileCupsEnvironment* const ProfileCups = static_cast<TProfileCupsEnvironment*>(
    ::testing::AddGlobalTestEnvironment(new TProfileCupsEnvironment));

class PrinterProfilePrintTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        testing::TestApp();
        if (!GlobalLangManager->IsActive()) testing_support::ActivateEnglishGlobTexts();
    }
    void SetUp() override
    {
        cups = ProfileCups->server.get();
        ASSERT_TRUE(cups->Ready()) << cups->Error();
    }

    TCupsTestServer* cups = nullptr;
    TFakeProfileHost host;
};

TPrintProfSlot& AddPrintSlot(TPrinterProfile& Profile, uint8_t Type, double L, double T, double R, double B)
{
    TPrintProfSlot& slot = Profile.AddSlot();
    slot.SlotType = Type;
    slot.RectLeft = L;
    slot.RectTop = T;
    slot.RectRight = R;
    slot.RectBottom = B;
    return slot;
}

// The window pre-assigns the newest image of the tooth, prints it at its place on the sheet
// under the text slots, with the memo text as typed and the footer, and closes.
TEST_F(PrinterProfilePrintTest, SlotsPrintWhereTheyLieOnTheSheet)
{
    const TDateTime day = EncodeDate(2026, 3, 4);
    host.Add(400, 300, QColor(255, 0, 0), "11", day);
    TPhotoData& newest = host.Add(400, 300, QColor(0, 255, 0), "11", day + 1);
    host.Add(400, 300, QColor(0, 0, 255), "21", day + 2);
    auto profile = std::make_unique<TPrinterProfile>(false);
    profile->ProfileName = "Check";
    profile->PrinterDescription = TCupsTestServer::QueueName;
    // The image slot first: it still lies under the label that comes after it.
    TPrintProfSlot& image = AddPrintSlot(*profile, pstImage, 10, 30, 90, 90);
    image.Parameter2 = "11";
    image.Caption = "Upper right";
    image.Flags = PrintSlotFlag::ImageHeader;
    TPrintProfSlot& label = AddPrintSlot(*profile, pstLabel, 12, 40, 120, 80);
    label.Caption = "HHHH";
    label.SlotIndex = 48;
    label.Flags = PrintSlotFlag::Bold;
    TPrintProfSlot& memo = AddPrintSlot(*profile, pstMemo, 10, 150, 200, 200);
    memo.Caption = "Typed before";

    QPointer<TPrintFromProfForm> form = new TPrintFromProfForm(nullptr, std::move(profile), host);
    form->show();
    ASSERT_EQ(newest.ImageId, form->Profile().Slot(0).ImageId);
    EXPECT_EQ(TCupsTestServer::QueueName, form->Profile().Printer().printerName().toStdString());
    ASSERT_GT(form->Profile().PhysicalOffsetX, 0) << "the queue's sheet has a margin";
    ASSERT_GT(form->Profile().PhysicalOffsetY, 0);
    auto* control = form->PaperPanel()->findChild<QPlainTextEdit*>();
    ASSERT_NE(nullptr, control);
    control->setPlainText("Memo typed on the preview");
    ASSERT_TRUE(form->PrintBtn()->isEnabled());
    form->PrintBtn()->click();

    const TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    const auto sizes = PdfPageSizes(job.Output);
    ASSERT_EQ(1u, sizes.size());
    EXPECT_NEAR(595, sizes[0].WidthPt, 1);
    const QImage page = RenderPdfPage(job.Output, 1, kProfileDpi);
    ASSERT_FALSE(page.isNull());
    const QRect green = ColourBox(page, QColor(0, 255, 0));
    ASSERT_FALSE(green.isEmpty());
    EXPECT_TRUE(ColourBox(page, QColor(255, 0, 0)).isEmpty()) << "the older image of the tooth";
    // 10 mm and 30 mm from the sheet's edges, within a page pixel and a half.
    EXPECT_NEAR(10 * kPxPerMm, green.left(), 1.5);
    EXPECT_NEAR(30 * kPxPerMm, green.top(), 1.5);
    EXPECT_NEAR(80 * kPxPerMm, green.width(), 2);
    // The label's letters inside the image: the text lies on top.
    int dark = 0;
    for (int y = green.top(); y <= green.bottom(); ++y)
        for (int x = green.left(); x <= green.right(); ++x) dark += page.pixelColor(x, y).lightness() < 60;
    EXPECT_GT(dark, 100);

    // The texts from the document the program sent.
    const std::string text = PdfPageText(job.Sent, 1);
    for (const char* expected : {"Memo typed on the preview", "Orbenta"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;
    EXPECT_EQ(std::string::npos, text.find("Typed before"));
    // The caption two lines above the image, the header line with the image's id under it.
    const size_t caption = text.find("Upper right"), header = text.find(newest.GetDisplayId() + " ");
    ASSERT_NE(std::string::npos, caption);
    ASSERT_NE(std::string::npos, header) << text;
    EXPECT_LT(caption, header);
    EXPECT_EQ(1, std::count(text.begin() + caption, text.begin() + header, '\n')) << "adjacent lines";

    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull()) << "closed after printing";
    EXPECT_EQ(1, host.closed);
}

// A printer that is not installed is told once a set-up, and the default printer takes its place;
// printer names match without regard to case.
TEST_F(PrinterProfilePrintTest, AMissingPrinterGivesWayToTheDefaultOne)
{
    std::vector<std::string> boxes;
    const TMessageDialogProvider previous = SetMessageDialogProvider([&](const TMessageDlgRequest& Request) {
        boxes.push_back(Request.Text);
        return mrOk;
    });
    TPrinterProfile profile(false);
    profile.PrinterDescription = "PrinterThatWasRemoved";
    profile.SetupPrinter();
    profile.SetupPrinter();
    EXPECT_EQ((std::vector<std::string>(2, "Selected printer not found. Default printer will be used.\r\n"
                                           "PrinterThatWasRemoved")),
              boxes);
    EXPECT_EQ(TCupsTestServer::QueueName, profile.Printer().printerName().toStdString());
    EXPECT_EQ(210, profile.PaperWidthMm) << "the default printer's A4 sheet";
    EXPECT_EQ(297, profile.PaperHeightMm);
    EXPECT_EQ("A4", profile.PaperName);

    boxes.clear();
    profile.PrinterDescription = "orbentatestpdf";
    profile.Orientation = true;
    profile.SetupPrinter();
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(TCupsTestServer::QueueName, profile.Printer().printerName().toStdString());
    EXPECT_EQ(297, profile.PaperWidthMm) << "landscape";
    SetMessageDialogProvider(previous);
}

// Drops go only onto image slots and replace what is there; the pop-up menu clears a slot.
TEST_F(PrinterProfilePrintTest, DroppedImagesFillImageSlots)
{
    TPhotoData& red = host.Add(40, 30, QColor(255, 0, 0));
    TPhotoData& blue = host.Add(40, 30, QColor(0, 0, 255));
    auto profile = std::make_unique<TPrinterProfile>(false);
    AddPrintSlot(*profile, pstLabel, 10, 10, 100, 40).Caption = "Title";
    AddPrintSlot(*profile, pstImage, 10, 50, 100, 140).Parameter1 = "Drop an image";
    QPointer<TPrintFromProfForm> form = new TPrintFromProfForm(nullptr, std::move(profile), host);
    form->show();
    TPrinterProfile& shown = form->Profile();
    auto centre = [&](int Slot) {
        const TRect r = shown.SlotRectToScreen(shown.Slot(Slot));
        return QPoint((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    };
    EXPECT_FALSE(form->PaperImageDragOver(centre(0), &red)) << "a label slot refuses";
    EXPECT_FALSE(form->PaperImageDragOver(centre(1), nullptr)) << "a drag without an image";
    EXPECT_TRUE(form->PaperImageDragOver(centre(1), &red));
    form->PaperImageDragDrop(centre(1), &red);
    EXPECT_EQ(red.ImageId, shown.Slot(1).ImageId);
    form->PaperImageDragDrop(centre(1), &blue);
    EXPECT_EQ(blue.ImageId, shown.Slot(1).ImageId) << "replaced";
    EXPECT_EQ(QColor(0, 0, 255), form->Preview().pixelColor(centre(1))) << "painted again";
    form->PaperImageDragDrop(centre(0), &red);
    EXPECT_TRUE(shown.Slot(0).ImageId.empty());

    form->PaperImageMouseDown(Qt::RightButton, centre(1), form->mapToGlobal(centre(1)));
    EXPECT_TRUE(form->ClearImageItem()->isEnabled());
    form->ClearImageItem()->trigger();
    EXPECT_TRUE(shown.Slot(1).ImageId.empty());
    form->PopupMenu()->hide();
    form->PaperImageMouseDown(Qt::RightButton, centre(1), form->mapToGlobal(centre(1)));
    EXPECT_FALSE(form->ClearImageItem()->isEnabled()) << "nothing to clear";
    form->PopupMenu()->hide();
    form->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
}

}  // namespace
}  // namespace orbenta
