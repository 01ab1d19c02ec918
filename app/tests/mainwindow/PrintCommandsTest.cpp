// The print commands of the real main window, printing to a queue of a private CUPS scheduler:
// what arrives there is judged by poppler's tools, the user log by isql-fb.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QToolButton>
#include <QFileDialog>
#include <QLineEdit>
#include <QPageLayout>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/WindowCommands.h"
#include "app/mainwindow/ObWindow.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "exchange/print/PrintFromProfForm.h"
#include "exchange/print/PrintPrepSelectionForm.h"
#include "exchange/print/PrinterProfile.h"
#include "exchange/print/tests/CupsTestServer.h"
#include "exchange/print/tests/PdfJudge.h"
#include "foundation/settings/O3DbGlb.h"
#include "imaging/dib/DibHelpers.h"
#include "model/annotations/AnnotLines.h"
#include "model/fields/PocketIndex.h"
#include "platform/rtl/DateTime.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/ToolRunner.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {
namespace {

using print_test::ColourBox;
using print_test::PdfPageSizes;
using print_test::PdfPageText;
using print_test::RenderPdfPage;
using print_test::TCupsTestServer;

class PrintCommandsTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // One scheduler for the suite: the program's CUPS client reads CUPS_SERVER once.
    static void SetUpTestSuite() { cups = new TCupsTestServer(); }
    static void TearDownTestSuite()
    {
        delete cups;
        cups = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(cups->Ready()) << cups->Error();
        WindowOnDatabaseTest::SetUp();
    }

    // Imports a picture of one colour through the import command's dialog.
    TPhotoData* ImportColour(const std::string& Colour, const std::string& Size)
    {
        const std::string path = temp.PathOf(Colour + Size + ".png");
        EXPECT_EQ(0, testing_support::RunToolCapture({"convert", "-size", Size, "xc:" + Colour, path}).ExitCode);
        const int before = window->PhotoList()->Count();
        std::set<TPhotoData*> listed;
        for (int i = 0; i < before; ++i) listed.insert(window->PhotoList()->GetItem(i));
        ImportThroughDialog(path);
        EXPECT_EQ(before + 1, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
        for (int i = 0; i < window->PhotoList()->Count(); ++i)
            if (listed.count(window->PhotoList()->GetItem(i)) == 0) return window->PhotoList()->GetItem(i);
        return nullptr;
    }

    // Runs the command; the print dialog that opens is accepted (or cancelled) as it stands,
    // after noting the printer it offers.
    void PrintThrough(const char* Command, bool Accept)
    {
        dialogPrinter.clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(nullptr, dialog);
            shown = true;
            dialogPrinter = dialog->printer()->printerName().toStdString();
            dialogPage = dialog->printer()->pageLayout().paintRect(QPageLayout::Point);
            if (Accept)
                dialog->accept();
            else
                dialog->reject();
        });
        Item(Command)->trigger();
        EXPECT_TRUE(shown);
    }

    std::vector<std::string> PrintLogRows()
    {
        return Rows("SELECT IMGVNUM, CAST(LOGPARAMETERS AS VARCHAR(40)) FROM V_SELECTLOGMESSAGES "
                    "WHERE FUNCTIONID = 9 ORDER BY LOGID;");
    }

    static TCupsTestServer* cups;
    std::string dialogPrinter;
    QRectF dialogPage;  // the printable part of the page in points
};

TCupsTestServer* PrintCommandsTest::cups = nullptr;

const QColor kRedPixel(255, 0, 0), kGreenPixel(0, 255, 0), kBluePixel(0, 0, 255);

// The marked images go to the machine's printer in list order, two half-width images a row,
// under the clinic and patient header; each printed image gets one user-log entry, and the
// image that is not marked is neither printed nor logged.
TEST_F(PrintCommandsTest, TheMarkedImagesPrintOnTheCupsQueueAndEachIsLogged)
{
    StartWindow();
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "600x300");
    TPhotoData* green = ImportColour("lime", "600x300");
    TPhotoData* blue = ImportColour("blue", "600x300");
    // What the image properties' print marks set.
    red->Flags |= PhotoFlagBatchPrint;
    blue->Flags |= PhotoFlagBatchPrint;
    (void)green;
    // Printed in the list's order.
    std::vector<int32_t> marked;
    for (int i = 0; i < window->PhotoList()->Count(); ++i)
        if (window->PhotoList()->GetItem(i)->GetFlag(PhotoFlagBatchPrint))
            marked.push_back(window->PhotoList()->GetItem(i)->VNumber);
    ASSERT_EQ(2u, marked.size());
    const QColor firstColour = marked[0] == blue->VNumber ? kBluePixel : kRedPixel;
    const QColor secondColour = marked[0] == blue->VNumber ? kRedPixel : kBluePixel;

    PrintThrough("PrintMarkedPhotosItem", true);
    EXPECT_EQ(TCupsTestServer::QueueName, dialogPrinter) << "the machine's default printer is offered";
    const TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    const std::string& pdf = job.Output;

    const auto sizes = PdfPageSizes(pdf);
    ASSERT_EQ(1u, sizes.size());
    EXPECT_NEAR(dialogPage.width() + 2 * dialogPage.left(), sizes[0].WidthPt, 1);
    // The texts are read from the document the program sent: the queue's PostScript stage keeps
    // the glyphs but not what characters they are.
    ASSERT_EQ(1u, PdfPageSizes(job.Sent).size());
    const std::string text = PdfPageText(job.Sent, 1);
    // The patient is named by the practice's number, K12 (its database key is 1).
    for (const char* expected : {"Image information", "Clinic name:", "Patient:", "K12", "Anna", "Berg", "Page 1", "Orbenta"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;
    for (const int32_t number : marked)
        EXPECT_NE(std::string::npos, text.find("v" + std::to_string(number))) << text;

    const QImage page = RenderPdfPage(pdf, 1, 72);
    ASSERT_FALSE(page.isNull());
    const QRect first = ColourBox(page, firstColour), second = ColourBox(page, secondColour);
    EXPECT_TRUE(ColourBox(page, kGreenPixel).isEmpty()) << "the image without the mark";
    ASSERT_FALSE(first.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    // Side by side in the first row: the left one at 7 % of the printable width, the right one
    // beside it after half the rest (rendered at 72 dpi, a pixel is a point).
    const double pageW = dialogPage.width(), left = dialogPage.left() + pageW * 0.07;
    EXPECT_NEAR(left, first.left(), 2);
    EXPECT_NEAR(first.top(), second.top(), 2);
    EXPECT_NEAR(left + (pageW - pageW * 0.07) / 2 + pageW * 0.02, second.left(), 2);
    EXPECT_NEAR(first.width(), second.width(), 2);
    EXPECT_NEAR(first.width() / 2.0, first.height(), 2);

    // The printer chosen is kept for this computer.
    EXPECT_EQ(TCupsTestServer::QueueName,
              ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadString("Settings", "PrinterDevice", ""));

    EXPECT_EQ((std::vector<std::string>{std::to_string(marked[0]) + "|TP=print", std::to_string(marked[1]) + "|TP=print"}),
              PrintLogRows());
}

// A queue that refuses the job prints nothing: the user is told which printer did not take it,
// and the user log records no image as printed. Once the queue takes jobs again the same
// command prints and logs (the log is read once the program has ended).
TEST_F(PrintCommandsTest, AJobTheQueueRefusesIsToldAndNotLoggedAsPrinted)
{
    StartWindow();
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "600x300");
    red->Flags |= PhotoFlagBatchPrint;
    ASSERT_TRUE(cups->RefuseJobs(true));
    const std::string before = cups->CompletedJobs();
    boxes.clear();
    PrintThrough("PrintMarkedPhotosItem", true);
    cups->RefuseJobs(false);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(0u, boxes[0].find(std::string("The printer \"") + TCupsTestServer::QueueName +
                                "\" did not take the print job."))
        << boxes[0];
    EXPECT_EQ(before, cups->CompletedJobs());

    boxes.clear();
    const int32_t number = red->VNumber;
    PrintThrough("PrintMarkedPhotosItem", true);
    EXPECT_TRUE(boxes.empty()) << FirstBox();
    ASSERT_FALSE(cups->NextJob().Output.empty()) << cups->ErrorLog();
    // One entry: the print that reached the queue; the refused one left none.
    EXPECT_EQ((std::vector<std::string>{std::to_string(number) + "|TP=print"}), PrintLogRows());
}

// A stored printer that is gone gives way to the machine's default printer. Cancelling the
// print dialog sends no job, logs nothing and keeps the stored choice.
TEST_F(PrintCommandsTest, ACancelledPrintDialogPrintsNothing)
{
    StartWindow();
    OpenNewPatient("K12");
    ImportColour("red", "600x300")->Flags |= PhotoFlagBatchPrint;
    {
        const auto computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteString("Settings", "PrinterDevice", "PrinterThatWasRemoved");
        computer->UpdateFile();
    }
    const std::string before = cups->CompletedJobs();
    PrintThrough("PrintMarkedPhotosItem", false);
    EXPECT_EQ(TCupsTestServer::QueueName, dialogPrinter);
    EXPECT_EQ("PrinterThatWasRemoved",
              ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadString("Settings", "PrinterDevice", ""));
    EXPECT_EQ(before, cups->CompletedJobs());
    EXPECT_TRUE(PrintLogRows().empty());
}

// The print window collects images dragged onto its list (each once) and prints them, marked
// or not, then closes; the menu item shows whether it is open.
TEST_F(PrintCommandsTest, ThePrintWindowPrintsTheImagesDroppedOnIt)
{
    StartWindow();
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "600x300");
    ImportColour("lime", "600x300");
    Item("PrintOpenThePrintWindowItem")->trigger();
    QPointer<TPrintPrepSelectionForm> form = window->findChild<TPrintPrepSelectionForm*>("PrintPrepSelectionForm");
    ASSERT_NE(nullptr, form.data());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(Item("PrintOpenThePrintWindowItem")->isChecked());
    EXPECT_EQ("Print", form->windowTitle().toStdString());

    QWidget* target = form->PhotoListbox()->viewport();
    for (int i = 0; i < 2; ++i) {
        TPhotoDragData data(*red, *window->PhotoList());
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(target, &drop);
    }
    ASSERT_EQ(1, form->PhotoListbox()->Count()) << "the same image once";

    bool shown = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, dialog);
        shown = true;
        dialog->accept();
    });
    form->DoPrintBtn()->click();
    ASSERT_TRUE(shown);
    const TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    const QImage page = RenderPdfPage(job.Output, 1, 72);
    EXPECT_FALSE(ColourBox(page, kRedPixel).isEmpty());
    EXPECT_TRUE(ColourBox(page, kGreenPixel).isEmpty());
    // Closed and freed once the events are through.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(Item("PrintOpenThePrintWindowItem")->isChecked());
    const int32_t number = red->VNumber;

    // Its list refers to the patient's images: closing the patient frees it.
    Item("PrintOpenThePrintWindowItem")->trigger();
    form = window->findChild<TPrintPrepSelectionForm*>("PrintPrepSelectionForm");
    ASSERT_NE(nullptr, form.data());
    form->AddPhotoToPrintList(*red);
    window->ClosePatient(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_FALSE(Item("PrintOpenThePrintWindowItem")->isChecked());

    EXPECT_EQ((std::vector<std::string>{std::to_string(number) + "|TP=print"}), PrintLogRows());
}

// The photo printer, chosen in its own set-up dialog and kept apart from the normal printer,
// prints the current image alone on the sheet, turned and fitted to the width; its test page is
// the grey ramp. The current image on the normal printer prints full width under the header.
TEST_F(PrintCommandsTest, TheCurrentImagePrintsOnThePhotoPrinterAloneAndOnTheNormalPrinterWide)
{
    StartWindow();
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "300x600");
    int index = -1;
    ASSERT_TRUE(window->PhotoList()->Find(red, index));
    ASSERT_TRUE(window->OpenPhoto(index, true, false, false));
    ASSERT_EQ(red, window->ActiveImagePhoto());

    PrintThrough("PhotoPrinterSetupItem", true);
    const auto computer = [&] { return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER); };
    EXPECT_EQ(TCupsTestServer::QueueName, computer()->ReadString("Settings", "PhotoPrinterDevice", ""));
    EXPECT_EQ("", computer()->ReadString("Settings", "PrinterDevice", "")) << "the normal printer is apart";

    PrintThrough("PrintCurrentOnPhotoPrinterItem", true);
    TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    ASSERT_EQ(1u, PdfPageSizes(job.Output).size());
    QImage page = RenderPdfPage(job.Output, 1, 72);
    QRect box = ColourBox(page, kRedPixel);
    // Turned to lie wide, as wide as the printable page and centred on it (a pixel is a point).
    EXPECT_NEAR(dialogPage.left(), box.left(), 2);
    EXPECT_NEAR(dialogPage.width(), box.width(), 2);
    EXPECT_NEAR(box.width() / 2.0, box.height(), 2);
    EXPECT_NEAR(dialogPage.center().y(), box.center().y(), 2);
    std::string text = PdfPageText(job.Sent, 1);
    EXPECT_EQ(std::string::npos, text.find("Page 1")) << "no header or footer: " << text;

    Item("PhotoPrinterTestPageItem")->trigger();
    job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    page = RenderPdfPage(job.Output, 1, 72);
    // Band n of 260 down the page is grey n; the bands' column starts right of the numbers.
    const QRect ramp = print_test::SolidColourBox(page, QColor(128, 128, 128), 3);
    ASSERT_FALSE(ramp.isEmpty());
    EXPECT_NEAR(dialogPage.top() + dialogPage.height() * 128.5 / 260, ramp.center().y(), 3);

    PrintThrough("PrintCurrentImageItem", true);
    job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    page = RenderPdfPage(job.Output, 1, 72);
    box = ColourBox(page, kRedPixel);
    const double left = dialogPage.left() + dialogPage.width() * 0.07;
    // A portrait image printed wide shrinks to the space down to the footer.
    EXPECT_NEAR(left, box.left(), 2);
    EXPECT_NEAR(box.height() / 2.0, box.width(), 2);
    text = PdfPageText(job.Sent, 1);
    EXPECT_NE(std::string::npos, text.find("Image information")) << text;
    EXPECT_NE(std::string::npos, text.find("Page 1")) << text;
    EXPECT_EQ(TCupsTestServer::QueueName, computer()->ReadString("Settings", "PrinterDevice", ""));
}

// With "Print Image notes" set, the current image's measuring line and its notes are printed
// under it, the length at the image's pixel size as the image window shows it.
TEST_F(PrintCommandsTest, TheCurrentImagePrintsItsMeasurementsAndNotesWhenAsked)
{
    StartWindow();
    {
        // What the device settings dialog stores, read at the next start.
        const std::unique_ptr<TCustomIniFile> computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        computer->WriteBool("Settings", "PrintPhotoNotes", true);
        computer->UpdateFile();
    }
    RestartProgram();
    ASSERT_TRUE(MainSettings().PrintPhotoNotes);
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "600x300");
    int index = -1;
    ASSERT_TRUE(window->PhotoList()->Find(red, index));
    ASSERT_TRUE(window->OpenPhoto(index, true, false, false));
    // What measuring in the image window and typing the notes leave on the record.
    red->Notes = "Apex reached";
    auto line = std::make_unique<TAiLine>(red->Annotations.get(), 10, 20, 410, 20);
    line->Text = "A";
    red->Annotations->AddItem(std::move(line));
    ASSERT_GT(red->Display.XMuPerD, 1.0);
    const std::string length = Format("A L=%0.1f", 400 * red->Display.XMuPerD / 1000);

    PrintThrough("PrintCurrentImageItem", true);
    const TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    const std::string text = PdfPageText(job.Sent, 1);
    const size_t measured = text.find(length);
    ASSERT_NE(std::string::npos, measured) << length << "\n" << text;
    EXPECT_LT(text.find(red->GetDisplayId()), measured) << "under the image's caption\n" << text;
    EXPECT_LT(measured, text.find("Apex reached")) << text;
}

// The status view's sheets: landscape, the header and footer, the boxes of the X-ray status
// page as grey cells with the image of a front tooth in its cell.
TEST_F(PrintCommandsTest, TheStatusViewPrintsOnALandscapeSheet)
{
    StartWindow();
    const std::string patient = OpenNewPatient("K12");
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(128, 96, 8, size);
    ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, 448, EncodeDate(2025, 3, 4) + 0.5,
                                   PocketIndexToPosition(448), ""));
    window->ClosePatient(false);
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    window->findChild<QAction*>("SvXraysItem")->trigger();
    ASSERT_EQ(1, window->MainNotebook()->currentIndex());

    struct TCase {
        const char* Command;
        const char* Title;  // after "Image information"
    } cases[] = {{"PrintEntireStatusItem", ""}, {"PrintFrontTeethStatusItem", "(front)"}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Command);
        PrintThrough(c.Command, true);
        const TCupsTestServer::TJob job = cups->NextJob();
        ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
        // The program's document is a landscape page; the queue turns it onto the paper.
        const auto sent = PdfPageSizes(job.Sent);
        ASSERT_EQ(1u, sent.size());
        EXPECT_GT(sent[0].WidthPt, sent[0].HeightPt) << "landscape";
        const auto sizes = PdfPageSizes(job.Output);
        ASSERT_EQ(1u, sizes.size());
        EXPECT_NEAR(std::max(sent[0].WidthPt, sent[0].HeightPt), std::max(sizes[0].WidthPt, sizes[0].HeightPt), 1);
        const std::string text = PdfPageText(job.Sent, 1);
        for (const std::string& expected : {std::string("Image information"), std::string(c.Title),
                                           std::string("Anna"), std::string("Page 1"), std::string("v1")})
            EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;
        // The cells' grey, and the image in one of them.
        const QImage page = RenderPdfPage(job.Output, 1, 72);
        const QRect grey = print_test::SolidColourBox(page, QColor(240, 240, 240), 6);
        EXPECT_FALSE(grey.isEmpty());
        // Across the long side of the sheet, whichever way the queue turned it.
        const bool turned = page.height() > page.width();
        EXPECT_GT(turned ? grey.height() : grey.width(), std::max(page.width(), page.height()) / 2)
            << "cells across the sheet";
    }
}

// A stored profile shows in the profile menu once the program has opened its database; choosing
// it opens the print-from-profile window with the newest image of the slot's tooth, the profile
// button disabled meanwhile; printing sends the page with the footer to the machine's printer and
// closes the window, which gives the button back.
TEST_F(PrintCommandsTest, AStoredProfilePrintsFromTheProfileMenu)
{
    StartWindow();
    EXPECT_FALSE(Item("PrintProfBtn")->isVisible()) << "no profiles yet";
    {
        TDbPrinterProfile stored;
        stored.ProfileName = "Tooth 11";
        auto slot = std::make_unique<TDbPrinterProfileItem>();
        slot->SlotType = pstImage;
        slot->Parameter2 = "11";
        slot->RectLeft = 10;
        slot->RectTop = 30;
        slot->RectRight = 90;
        slot->RectBottom = 90;
        stored.AddItem(std::move(slot));
        auto patient = std::make_unique<TDbPrinterProfileItem>();
        patient->SlotType = pstPatientData;
        patient->Flags = PrintSlotFlag::PatientName;
        patient->Caption = "Patient:";
        patient->RectLeft = 100;
        patient->RectTop = 30;
        patient->RectRight = 200;
        patient->RectBottom = 60;
        stored.AddItem(std::move(patient));
        window->Controller()->InsertPrinterProfile(stored);
    }
    RestartProgram();
    OpenNewPatient("K12");
    TPhotoData* red = ImportColour("red", "400x300");
    TPhotoData* lime = ImportColour("lime", "400x300");
    ASSERT_TRUE(red != nullptr && lime != nullptr);
    // What the image properties set.
    red->ToothCodes = lime->ToothCodes = "11";
    red->CreatedTime = EncodeDate(2026, 3, 4);
    lime->CreatedTime = EncodeDate(2026, 3, 5);

    window->findChild<QMenu*>("PrintPopupMenu")->aboutToShow();
    EXPECT_TRUE(Item("PrintProfBtn")->isVisible());
    const QList<QAction*> profiles = window->findChild<QMenu*>("PrintProfPopupMenu")->actions();
    ASSERT_EQ(1, profiles.size());
    EXPECT_EQ("Tooth 11", profiles[0]->text().toStdString());
    profiles[0]->trigger();
    QPointer<TPrintFromProfForm> form = PrintFromProfForm();
    ASSERT_NE(nullptr, form.data()) << FirstBox();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ("Print from profile", form->windowTitle().toStdString());
    EXPECT_FALSE(Item("PrintProfBtn")->isEnabled());
    window->UpdateCommandStates(ckAll);
    EXPECT_FALSE(Item("PrintProfBtn")->isEnabled()) << "while the window is open";
    EXPECT_EQ(lime->ImageId, form->Profile().Slot(0).ImageId) << "the newest image of tooth 11";
    EXPECT_EQ(TCupsTestServer::QueueName, form->Profile().Printer().printerName().toStdString())
        << "a profile without a printer prints on the default one";

    // A queue that refuses the page leaves the window open, with its images, and says so.
    ASSERT_TRUE(cups->RefuseJobs(true));
    boxes.clear();
    form->PrintBtn()->click();
    cups->RefuseJobs(false);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("did not take the print job")) << boxes[0];
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(form.isNull());
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(lime->ImageId, form->Profile().Slot(0).ImageId);

    form->PrintBtn()->click();
    const TCupsTestServer::TJob job = cups->NextJob();
    ASSERT_FALSE(job.Output.empty()) << cups->ErrorLog();
    const QImage page = RenderPdfPage(job.Output, 1, 127);
    const QRect lime127 = ColourBox(page, kGreenPixel);
    ASSERT_FALSE(lime127.isEmpty());
    EXPECT_TRUE(ColourBox(page, kRedPixel).isEmpty());
    EXPECT_NEAR(10 * 5, lime127.left(), 1.5) << "10 mm from the sheet's edge";
    EXPECT_NEAR(30 * 5, lime127.top(), 1.5);
    const std::string text = PdfPageText(job.Sent, 1);
    for (const char* expected : {"Patient:", "Anna", "Orbenta"})
        EXPECT_NE(std::string::npos, text.find(expected)) << expected << " in\n" << text;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(form.isNull());
    EXPECT_TRUE(Item("PrintProfBtn")->isEnabled());
}

}  // namespace
}  // namespace orbenta
