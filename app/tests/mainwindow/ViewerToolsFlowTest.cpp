// The viewer's tool windows on the real main window over a real embedded database, driven through
// the window's own commands: the histogram dialog follows the image it works on, the tool box
// stores what it adds, samples the pixel under the pointer and hides tomography rulers, the
// compare-view button's ruler takes its settings, status boxes keep an image's proportions, and
// the "What's this?" items show their help. Images are imported as bitmap files whose resolution
// gives each a pixel size of its own; what was stored is read back after the patient was opened
// again.
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QWhatsThis>

#include <cmath>

#include "app/mainwindow/ObWindowTools.h"
#include "app/mainwindow/StatusPages.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/settings/O3DbGlb.h"
#include "model/annotations/AnnotLines.h"
#include "model/annotations/AnnotMarks.h"
#include "model/annotations/AnnotShapes.h"
#include "model/annotations/ui/AnnotEditor.h"
#include "platform/win/Dib.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusView.h"
#include "viewer/tools/ImgTransformationsForm.h"
#include "viewer/tools/O3LnHistGr.h"
#include "viewer/tools/ToolBoxForm.h"

namespace orbenta {
namespace {

using window_flow_test::PatientFlowsTest;
using orbenta::testing::ProcessEventsUntil;

class ViewerToolsFlowTest : public PatientFlowsTest {
protected:
    // An 8-bit gray 200 x 120 bitmap file of Density x DensityY dots per centimetre: pixels of
    // 10000 / Density micrometres, a gradient of Gradient ("white" at the top to "black").
    std::string GrayBitmap(const std::string& Name, int32_t Density, int32_t DensityY = 0,
                           const std::string& Gradient = "white-black")
    {
        const std::string density = std::to_string(Density) + "x" + std::to_string(DensityY ? DensityY : Density);
        return MakeFile(Name, {"convert", "-size", "200x120", "gradient:" + Gradient, "-colorspace", "Gray", "-type",
                               "Palette", "-compress", "None", "-units", "PixelsPerCentimeter", "-density",
                               density, "BMP3:" + temp.PathOf(Name)});
    }
    // A patient of its own with images of 100 and 20 micrometre pixels (A and B), the window
    // large enough to show them.
    void OpenPatientWithTwoImages()
    {
        StartWindow();
        auto anna = NewPatient("K12", "Anna", "Berg");
        ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        Import(GrayBitmap("a.bmp", 100));
        Import(GrayBitmap("b.bmp", 500));
        window->resize(1000, 700);
        ASSERT_GE(RowOfPixelSize(100), 0);
        ASSERT_GE(RowOfPixelSize(20), 0);
        numberA = Photo(RowOfPixelSize(100))->VNumber;
        numberB = Photo(RowOfPixelSize(20))->VNumber;
    }
    // The list row of the image of that horizontal pixel size; -1 when none has it.
    int32_t RowOfPixelSize(double MuPerD) const
    {
        for (int32_t row = 0; row < window->PhotoList()->Count(); ++row)
            if (std::fabs(Photo(row)->Display.XMuPerD - MuPerD) < 1e-6) return row;
        return -1;
    }
    int32_t RowOfNumber(int32_t VNumber) const
    {
        for (int32_t row = 0; row < window->PhotoList()->Count(); ++row)
            if (Photo(row)->VNumber == VNumber) return row;
        return -1;
    }
    // Opens the image in the compare area's current window, as a click in the thumbnail list does;
    // Replace: as a drop onto the window does, taking it out of any other window.
    TO3BitmapWindow& Show(int32_t VNumber, bool Replace = false)
    {
        EXPECT_TRUE(window->OpenPhoto(RowOfNumber(VNumber), true, Replace, false));
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        EXPECT_NE(nullptr, shown);
        EXPECT_EQ(VNumber, shown->PhotoData()->VNumber);
        WaitUntilShown(*shown);
        return *shown;
    }
    TImgTransformationsForm* OpenHistogram()
    {
        Item("HistogramItem")->trigger();
        return window->TransformationsDialog();
    }
    // The stored display settings of the image, read after the patient was opened again.
    TPhotoDisplayRecord Stored(int32_t VNumber)
    {
        const std::string id = window->CurrentPatient().PatientID;
        EXPECT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
        EXPECT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        const int32_t row = RowOfNumber(VNumber);
        EXPECT_GE(row, 0);
        return row >= 0 ? Photo(row)->Display : TPhotoDisplayRecord{};
    }

    // A folder of the X-ray status page that shows images.
    TO3StatViewBox* ShownFolderWithImages() const
    {
        for (const TStatPanelId id : {TStatPanelId::XrNew, TStatPanelId::XrOther, TStatPanelId::XrMain}) {
            TO3StatViewPanel& panel = window->StatusPages()->StatusView().Panel(id);
            for (int i = 0; i < panel.BoxCount(); ++i)
                if (panel.Box(i).Count() > 0 && panel.Box(i).isVisible()) return &panel.Box(i);
        }
        return nullptr;
    }

    int32_t numberA = 0;
    int32_t numberB = 0;
};

// ---- the histogram dialog follows the image it works on ----

TEST_F(ViewerToolsFlowTest, TheHistogramDialogFollowsAnotherImageOpenedInItsWindow)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    TPhotoData& a = *shown.PhotoData();
    TImgTransformationsForm* dialog = OpenHistogram();
    ASSERT_NE(nullptr, dialog);
    ASSERT_EQ(&shown, dialog->BoundWindow());
    // The user narrows A's window.
    dialog->BlackSb->setValue(200);
    dialog->WhiteSb->setValue(700);
    EXPECT_DOUBLE_EQ(0.2, a.Display.Shadow);
    EXPECT_DOUBLE_EQ(0.7, a.Display.Highlight);

    // B opened into the same window: the dialog shows B's own settings.
    Show(numberB);
    TPhotoData& b = *shown.PhotoData();
    ASSERT_NE(&a, &b);
    EXPECT_EQ(&shown, dialog->BoundWindow());
    EXPECT_EQ(0, dialog->BlackSb->value());
    EXPECT_EQ(1000, dialog->WhiteSb->value());

    // Closed with the close box: B keeps its pixel size and levels, and so does what is stored
    // with it when it is saved next (here by its status).
    dialog->close();
    EXPECT_DOUBLE_EQ(20, b.Display.XMuPerD);
    EXPECT_DOUBLE_EQ(20, b.Display.YMuPerD);
    EXPECT_DOUBLE_EQ(0, b.Display.Shadow);
    EXPECT_DOUBLE_EQ(1, b.Display.Highlight);
    Item("ImgStatAttentionItem")->trigger();
    const TPhotoDisplayRecord storedB = Stored(numberB);
    EXPECT_DOUBLE_EQ(20, storedB.XMuPerD);
    EXPECT_DOUBLE_EQ(0, storedB.Shadow);
    EXPECT_DOUBLE_EQ(1, storedB.Highlight);
    // A, which left the window, kept and stored what the dialog made of it.
    const TPhotoDisplayRecord storedA = Stored(numberA);
    EXPECT_DOUBLE_EQ(100, storedA.XMuPerD);
    EXPECT_DOUBLE_EQ(0.2, storedA.Shadow);
    EXPECT_DOUBLE_EQ(0.7, storedA.Highlight);
}

TEST_F(ViewerToolsFlowTest, TheHistogramDialogFollowsTheActiveWindowAndLetsGoOfAClosedImage)
{
    OpenPatientWithTwoImages();
    Item("View2HorizontalItem")->trigger();
    ASSERT_EQ(2u, window->CompareArea()->Windows().size());
    TO3BitmapWindow* first = window->CompareArea()->Windows()[0];
    TO3BitmapWindow* second = window->CompareArea()->Windows()[1];
    window->SelectCompareWindow(1);
    Show(numberB, true);
    window->SelectCompareWindow(0);
    Show(numberA, true);
    ASSERT_NE(nullptr, first->PhotoData());
    ASSERT_NE(nullptr, second->PhotoData());
    TPhotoData& a = *first->PhotoData();
    TPhotoData& b = *second->PhotoData();
    b.Display.Shadow = 0.1;
    b.Display.Highlight = 0.9;

    TImgTransformationsForm* dialog = OpenHistogram();
    ASSERT_NE(nullptr, dialog);
    dialog->BlackSb->setValue(300);
    // A click into the other window: the dialog works on B from now on; A keeps its change.
    QTest::mouseClick(second, Qt::LeftButton, {}, second->rect().center());
    ASSERT_EQ(second, window->CompareArea()->CurrentWindow());
    EXPECT_EQ(second, dialog->BoundWindow());
    EXPECT_EQ(100, dialog->BlackSb->value());
    EXPECT_EQ(900, dialog->WhiteSb->value());
    EXPECT_DOUBLE_EQ(0.3, a.Display.Shadow);
    dialog->BlackSb->setValue(50);
    EXPECT_DOUBLE_EQ(0.05, b.Display.Shadow);
    EXPECT_DOUBLE_EQ(0.3, a.Display.Shadow);

    // B's window closes its image: B gets its settings back and the dialog holds no image.
    Item("BwCloseItem")->trigger();
    EXPECT_EQ(nullptr, second->PhotoData());
    EXPECT_DOUBLE_EQ(0.1, b.Display.Shadow);
    EXPECT_EQ(nullptr, dialog->BoundWindow());
    EXPECT_FALSE(dialog->OkBtn->isEnabled());
    dialog->close();
    EXPECT_DOUBLE_EQ(0.3, a.Display.Shadow);
    EXPECT_DOUBLE_EQ(0.3, Stored(numberA).Shadow);
}

// ---- the clip levels the histogram dialog sets are the program's ----

TEST_F(ViewerToolsFlowTest, TheWhiteClipSetInTheHistogramDialogIsTheOneThePagesStretchUses)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    TPhotoData& a = *shown.PhotoData();
    // The gradient's rows hold 200 pixels of each level: the default clip (6 % of the highest
    // count) keeps the white of the top row, a clip of 100 % walks it down to black + 10.
    Item("CompHsContrastBtn")->trigger();
    EXPECT_NEAR(255 / 256.0 - 0.03, a.Display.Highlight, 3.0 / 256);

    TImgTransformationsForm* dialog = OpenHistogram();
    ASSERT_NE(nullptr, dialog);
    bool answered = false;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* config = QApplication::activeModalWidget();
        if (answered || !config || config->objectName() != "ConfigOptContrastCfgForm") return;
        answered = true;
        auto* white = config->findChild<QLineEdit*>("WhiteEdit");
        EXPECT_EQ("6", white->text().toStdString()) << "the program's setting";
        white->setText("100");
        config->findChild<QPushButton*>("OkBtn")->click();
    });
    timer.start();
    dialog->findChild<QPushButton*>("ConfigureBtn")->click();
    timer.stop();
    ASSERT_TRUE(answered);
    dialog->close();

    Item("CompHsContrastBtn")->trigger();
    EXPECT_NEAR(10 / 256.0 - 0.03, a.Display.Highlight, 1e-9);
    EXPECT_EQ("1", settings->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadString("Images", "DefAutoHistWhite", ""))
        << "stored for this computer";
}


// ---- the annotation tool box on the active window ----

class ToolBoxFlowTest : public ViewerToolsFlowTest {
protected:
    // The tool box opened from its menu item on the image A shown in the current window.
    TToolBoxForm* OpenToolBox()
    {
        Item("OpenMeasurementsItem")->trigger();
        return window->Tools()->MeasureToolBox();
    }
    // The screen point in the middle of image pixel (X, row from the top) of the window.
    static QPoint ScreenOfPixel(TO3BitmapWindow& Shown, int32_t X, int32_t Row)
    {
        const TPoint from = Shown.GetCalculator().ImageToScreen({X, Row});
        const TPoint to = Shown.GetCalculator().ImageToScreen({X + 1, Row + 1});
        return {(from.X + to.X) / 2, (from.Y + to.Y) / 2};
    }
    // A DIB of the window as Qt's own bitmap reader sees it.
    static QImage ImageOfDib(HGLOBAL dib)
    {
        const auto* bytes = static_cast<const uint8_t*>(GlobalLock(dib));
        TBitmapFileHeader file{};
        file.bfType = 0x4D42;
        file.bfSize = uint32_t(sizeof file + GlobalSize(dib));
        file.bfOffBits = uint32_t(sizeof file + DibHeaderAndPaletteSize(bytes));
        QByteArray bmp(reinterpret_cast<const char*>(&file), sizeof file);
        bmp.append(reinterpret_cast<const char*>(bytes), qsizetype(GlobalSize(dib)));
        GlobalUnlock(dib);
        return QImage::fromData(bmp, "BMP");
    }
};

TEST_F(ToolBoxFlowTest, MultiTextsAreStoredWithTheImage)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    TToolBoxForm* box = OpenToolBox();
    ASSERT_NE(nullptr, box);
    std::vector<const char*> answers = {"Caries 16", "Filling 17", nullptr};
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* input = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!input || input->property("answered").toBool() || answers.empty()) return;
        input->setProperty("answered", true);
        const char* text = answers.front();
        answers.erase(answers.begin());
        if (text) {
            input->setTextValue(text);
            input->accept();
        } else {
            input->reject();
        }
    });
    timer.start();
    QTest::mouseDClick(box->findChild<QToolButton*>("DrawTextBtn"), Qt::LeftButton);
    timer.stop();
    EXPECT_TRUE(answers.empty());
    ASSERT_EQ(2, shown.PhotoData()->Annotations->GetCount());

    // The image closed without any further step: both texts were stored with it.
    Item("BwCloseItem")->trigger();
    const std::string id = window->CurrentPatient().PatientID;
    ASSERT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
    ASSERT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
    TPhotoData* stored = Photo(RowOfNumber(numberA));
    ASSERT_EQ(2, stored->GetAnnotations()->GetCount());
    EXPECT_STREQ("Caries 16", stored->GetAnnotations()->GetItem(0)->GetText());
    EXPECT_STREQ("Filling 17", stored->GetAnnotations()->GetItem(1)->GetText());
}

// A text or a coloured dot clicked onto the image starts as "?": the box of the tool box where its
// text is typed has the keyboard with the "?" selected, so that what the user types replaces it.
TEST_F(ToolBoxFlowTest, ANewTextIsTypedAtOnceOverItsQuestionMark)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    TToolBoxForm* box = OpenToolBox();
    ASSERT_NE(nullptr, box);
    TAnnotations& list = *shown.PhotoData()->Annotations;
    const struct {
        int32_t Tool;
        QWidget* TypedInto;
        QPoint At;
    } cases[] = {{DrawItemText, box->ItemNameEdit, ScreenOfPixel(shown, 40, 30)},
                 {DrawItemCDot, box->CDotMemo, ScreenOfPixel(shown, 120, 80)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Tool);
        box->SelectTool(c.Tool);
        const int32_t before = list.GetCount();
        QTest::mouseClick(&shown, Qt::LeftButton, {}, c.At);
        ASSERT_EQ(before + 1, list.GetCount());
        TAnnotItem& made = list.Item(before);
        ASSERT_TRUE(ProcessEventsUntil([&] { return QApplication::focusWidget() == c.TypedInto; },
                                       std::chrono::seconds(5)))
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "no focus");
        QTest::keyClicks(QApplication::focusWidget(), "Caries 16");
        const auto* text = dynamic_cast<TAiText*>(&made);
        const auto* dot = dynamic_cast<TAiCDot*>(&made);
        EXPECT_EQ("Caries 16", text ? text->Text : dot ? dot->DotText : std::string("?"));
    }
}

TEST_F(ToolBoxFlowTest, SamplingAndTheLineProfileReadThePixelUnderThePointer)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    TToolBoxForm* box = OpenToolBox();
    ASSERT_NE(nullptr, box);
    // The gradient runs down the image: neighbouring rows differ, as shown too.
    // Sampling reads the displayed (processed) image, the profile the unprocessed one.
    const QImage displayed = ImageOfDib(shown.GetDisplayedDib());
    const QImage original = ImageOfDib(shown.GetOrgDibHandle());
    ASSERT_EQ(QSize(200, 120), displayed.size());
    ASSERT_NE(displayed.pixelColor(50, 4), displayed.pixelColor(50, 5));

    box->SamplingBtn->click();
    for (const int row : {0, 5, 119}) {
        SCOPED_TRACE(row);
        QTest::mouseClick(&shown, Qt::LeftButton, {}, ScreenOfPixel(shown, 50, row));
        EXPECT_EQ(QString("%1 (%2mm)").arg(row).arg(row / 10.0, 0, 'f', 1), box->SampYEdit->text());
        EXPECT_EQ("50 (5.0mm)", box->SampXEdit->text());
        EXPECT_EQ(QString::number(displayed.pixelColor(50, row).red()), box->SampValueEdits[0]->text());
    }

    // A density line drawn along row 5 from column 20 to 120 profiles that row.
    box->SelectTool(DrawItemLineDens);
    const QPoint from = ScreenOfPixel(shown, 20, 5);
    const QPoint to = ScreenOfPixel(shown, 120, 5);
    QTest::mousePress(&shown, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, shown.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shown, &move);
    QTest::mouseRelease(&shown, Qt::LeftButton, {}, to);
    ASSERT_EQ(6, box->PageIndex());
    const std::vector<uint8_t>& profile = box->LineHistGraph->Profile();
    ASSERT_EQ(100u, profile.size());
    for (int column = 20; column < 120; ++column)
        EXPECT_EQ(original.pixelColor(column, 5).red(), profile[size_t(column - 20)]) << "column " << column;
}


TEST_F(ToolBoxFlowTest, HideTomoRulersReachesTheImageWindowsAndIsKept)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    // The image came with a tomography ruler across row 60.
    TAnnotations& list = *shown.PhotoData()->Annotations;
    list.AddItem(std::make_unique<TAiPctTomoLine>(&list, 20, 60, 180, 60));
    shown.RebuildPaintBuffer(TO3BitmapWindow::RebuildAnnotations);
    TToolBoxForm* box = OpenToolBox();
    ASSERT_NE(nullptr, box);
    box->SelectTool(DrawItemTomoLine);
    ASSERT_EQ(10, box->PageIndex());
    ASSERT_FALSE(box->hidetomorulersck->isChecked());
    // The strip of the window around the ruler's row.
    const QPoint left = ScreenOfPixel(shown, 30, 60);
    const QPoint right = ScreenOfPixel(shown, 170, 60);
    const QRect strip(left.x(), left.y() - 3, right.x() - left.x(), 7);
    const auto Strip = [&] { return shown.grab().toImage().copy(strip); };
    const QImage drawn = Strip();

    box->hidetomorulersck->click();
    EXPECT_NE(drawn, Strip());
    EXPECT_TRUE(ObSettingsMgr->OpenDbIni("annotation", GROUP_OBINI_DEFUSER)->ReadBool("Settings", "HideTomoRulers", false));
    // Unchecked, the ruler is drawn again.
    box->hidetomorulersck->click();
    EXPECT_EQ(drawn, Strip());
}

TEST_F(ViewerToolsFlowTest, TheComparePagesRulerTakesItsLengthAndAngleFromTheAnnotationSettings)
{
    OpenPatientWithTwoImages();
    TO3BitmapWindow& shown = Show(numberA);
    {
        const std::unique_ptr<TCustomIniFile> ini = ObSettingsMgr->OpenDbIni("annotation", GROUP_OBINI_DEFUSER);
        ini->WriteString("Settings", "RulerLength", "7,5");
        ini->WriteString("Settings", "RulerAngle", "45");
        ini->UpdateFile();
    }
    // What the compare-view button's drag brings over the image.
    QMimeData ruler;
    ruler.setData(CompareRulerMimeType, {});
    const QPoint over = shown.rect().center();
    QDragEnterEvent enter(over, Qt::MoveAction, &ruler, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shown, &enter);
    EXPECT_TRUE(enter.isAccepted());
    ASSERT_TRUE(shown.HasRuler());
    EXPECT_DOUBLE_EQ(7.5, shown.AnnotEditor()->Ruler()->LengthMm);
    EXPECT_DOUBLE_EQ(45, shown.AnnotEditor()->Ruler()->AngleDeg);
    EXPECT_EQ(TCursorMode::inMoveRuler, shown.CursorMode());
}

// ---- the status boxes ----

TEST_F(ViewerToolsFlowTest, StatusBoxesDrawAnImageOfNonSquarePixelsInItsProportions)
{
    StartWindow();
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    window->resize(1200, 900);
    // 200 x 120 pixels of 100 x 200 micrometres: 20 mm wide, 24 mm high. No pixel of it is black
    // like the box around it.
    Import(GrayBitmap("tall.bmp", 100, 50, "gray85-gray35"));
    ASSERT_DOUBLE_EQ(200, Photo(0)->Display.YMuPerD);
    Item("SvXraysItem")->trigger();
    TO3StatViewBox* box = ShownFolderWithImages();
    ASSERT_NE(nullptr, box);
    ASSERT_TRUE(ProcessEventsUntil([&] { return box->width() > 60 && box->height() > 60; }, std::chrono::seconds(5)));
    const QImage shot = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The image's grays; the strip's cells are coloured, the caption's ground lighter.
    const auto isImage = [&](int X, int Y) {
        const QRgb p = shot.pixel(X, Y);
        return qRed(p) == qGreen(p) && qGreen(p) == qBlue(p) && qRed(p) >= 80 && qRed(p) <= 225;
    };
    // Down the middle (off the strip's cell borders), then across the middle of what was found.
    const int x = shot.width() / 2 + 3;
    int top = -1, bottom = -1;
    for (int y = 0; y < shot.height(); ++y)
        if (isImage(x, y)) {
            if (top < 0) top = y;
            bottom = y;
        }
    ASSERT_GE(top, 0);
    const int y = (top + bottom) / 2;
    int left = -1, right = -1;
    for (int across = 0; across < shot.width(); ++across)
        if (isImage(across, y)) {
            if (left < 0) left = across;
            right = across;
        }
    const double width = right - left + 1, height = bottom - top + 1;
    ASSERT_GT(height, 20);
    EXPECT_NEAR(20.0 / 24.0, width / height, 0.05) << width << " x " << height;
}

// ---- "What's this?" ----

// The help pop-up while one shows.
QWidget* WhatsThisPopup()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->isVisible() && widget->inherits("QWhatsThat")) return widget;
    return nullptr;
}

TEST_F(ViewerToolsFlowTest, TheWhatsThisItemsShowTheHelpOfTheirListOrView)
{
    OpenPatientWithTwoImages();
    Show(numberA);
    const struct {
        const char* Item;
        const char* Page;  // the item that shows the page
        bool Shown;
    } cases[] = {
        {"FlbWhatsThisItem", "SvCompareItem", true},
        {"BwWhatsThisItem", "SvCompareItem", true},
        // The X-ray status page shows no image view of its own.
        {"BwWhatsThisItem", "SvXraysItem", false},
        {"FdbLbWhatsThisItem", "SvFileDatabaseItem", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Item) + " on " + c.Page);
        QWhatsThis::hideText();
        ProcessEventsUntil([] { return WhatsThisPopup() == nullptr; }, std::chrono::seconds(5));
        Item(c.Page)->trigger();
        QAction* item = Item(c.Item);
        ASSERT_NE(nullptr, item);
        item->trigger();
        EXPECT_EQ(c.Shown, WhatsThisPopup() != nullptr);
    }

    // The menu of a status folder: the status view's help.
    QWhatsThis::hideText();
    ProcessEventsUntil([] { return WhatsThisPopup() == nullptr; }, std::chrono::seconds(5));
    Item("SvXraysItem")->trigger();
    TO3StatViewBox* folder = ShownFolderWithImages();
    ASSERT_NE(nullptr, folder);
    // The user chooses the item in the menu that opens; the menu closes whatever it holds.
    bool chosen = false;
    QTimer chooser;
    chooser.setInterval(10);
    QObject::connect(&chooser, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        QAction* whatsThis = menu->findChild<QAction*>("StatPopupWhatsThisItem");
        menu->close();
        if (whatsThis != nullptr && !chosen) {
            chosen = true;
            whatsThis->trigger();
        }
    });
    chooser.start();
    const QPoint centre = folder->rect().center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, centre, folder->mapToGlobal(centre));
    QApplication::sendEvent(folder, &menuEvent);
    chooser.stop();
    EXPECT_TRUE(chosen);
    EXPECT_NE(nullptr, WhatsThisPopup());
    QWhatsThis::hideText();
}

}  // namespace
}  // namespace orbenta
