// Drag and drop at the main window and its image tool windows, on the real window over a real
// embedded database: images dropped from other programs are stored for the open patient (or
// refused by role, page and the window's own drag) and read back after the patient is opened
// again; images of the program dragged onto the print, e-mail, paint and delete buttons reach
// their lists and the delete command; the tool box opened from its item edits the active
// window's annotation; the loupe items choose the active window's loupe and are kept.
#include <QBuffer>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QToolBar>
#include <QUrl>

#include "app/mainwindow/DroppedImages.h"
#include "app/mainwindow/ObWindowDragDrop.h"
#include "app/mainwindow/ObWindowTools.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "imaging/ui/DibDrawing.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/tools/ToolBoxForm.h"
#include "viewer/tools/ToothWhitener.h"
#include "viewer/window/LoupeMgr.h"
#include "viewer/window/O3ImgArea.h"
#include "viewer/window/SecondOpinionToolBox.h"

namespace orbenta {
namespace {

using window_flow_test::PatientFlowsTest;
using orbenta::testing::ProcessEventsUntil;
namespace fs = std::filesystem;

// A drag entering Target and a drop there, as the window system delivers them.
bool DragEnter(QWidget* Target, const QMimeData& Data, Qt::DropActions Actions = Qt::CopyAction | Qt::MoveAction)
{
    QDragEnterEvent enter(QPoint(5, 5), Actions, &Data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(Target, &enter);
    return enter.isAccepted() && enter.dropAction() == Qt::CopyAction;
}

// The drop follows only a drag that was taken (the drop goes where the drag was taken).
bool DragAndDrop(QWidget* Target, const QMimeData& Data)
{
    if (!DragEnter(Target, Data)) return false;
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction | Qt::MoveAction, &Data, Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QApplication::sendEvent(Target, &drop);
    return drop.isAccepted();
}

// 40 x 30 pixels, red on the left half and blue on the right, as PNG data.
QByteArray TwoColourPng()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::blue);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 20; ++x) image.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

class TRecordingPrepLists : public IImagePrepLists {
public:
    void AddPhotoToPrintList(TPhotoData& Photo) override { Calls.push_back("print " + Photo.ImageId); }
    void AddPhotoToPaintList(TPhotoData& Photo) override { Calls.push_back("paint " + Photo.ImageId); }
    void AddPhotoToSendList(TPhotoData& Photo) override { Calls.push_back("send " + Photo.ImageId); }
    std::vector<std::string> Calls;
};

class DragDropFlowTest : public PatientFlowsTest {
protected:
    // A patient of its own, open, with one imported image shown in the current window: a gray
    // gradient unless Colour is given.
    TO3BitmapWindow& OpenPatientWithImage(const std::string& Colour = {})
    {
        StartWindow();
        // Roles are on from the start, everything allowed: a role switch later would close the
        // patient.
        TRoleMgr& roles = *core->GetRoleMgr();
        roles.SetActive(true);
        for (auto& [function, enabled] : roles.Configuration().FunctionsEnabled)
            enabled.FuncEnabled = static_cast<uint16_t>(enabled.FuncEnabled | (1u << roles.GetRole()));
        auto anna = NewPatient("K12", "Anna", "Berg");
        EXPECT_TRUE(window->AddPatient(*anna, true, false, false, 0));
        if (Colour.empty())
            Import(MakeFile("g.jpg", {"convert", "-size", "200x120", "gradient:", temp.PathOf("g.jpg")}));
        else
            Import(MakeFile("c.png", {"convert", "-size", "160x120", "xc:" + Colour, temp.PathOf("c.png")}));
        EXPECT_TRUE(window->OpenPhoto(0, true, false, false));
        window->resize(1000, 700);
        TO3BitmapWindow* shown = window->GetActiveImageWindow();
        EXPECT_NE(nullptr, shown);
        WaitUntilShown(*shown);
        return *shown;
    }
    void SetRoleFunction(int32_t Function, bool Allowed)
    {
        TRoleMgr& roles = *core->GetRoleMgr();
        uint16_t& enabled = roles.Configuration().FunctionsEnabled[Function].FuncEnabled;
        const auto bit = static_cast<uint16_t>(1u << roles.GetRole());
        enabled = Allowed ? static_cast<uint16_t>(enabled | bit) : static_cast<uint16_t>(enabled & ~bit);
    }
    QWidget* Button(const char* Name) const
    {
        for (QToolBar* bar : window->findChildren<QToolBar*>())
            if (QWidget* button = bar->widgetForAction(Item(Name))) return button;
        return nullptr;
    }
    // The images of the patient after it was closed and opened again, in list order.
    std::vector<TPhotoData*> ReopenedImages()
    {
        const std::string id = window->CurrentPatient().PatientID;
        EXPECT_TRUE(window->OpenPatient("", false, true, true, true, true, true));
        EXPECT_TRUE(window->OpenPatient(id, false, true, true, true, true, true));
        std::vector<TPhotoData*> images;
        for (int32_t i = 0; i < window->PhotoList()->Count(); ++i) images.push_back(Photo(i));
        return images;
    }
};

TEST_F(DragDropFlowTest, BitmapsAndFilesFromOtherProgramsAreStoredByRoleAndPage)
{
    OpenPatientWithImage();
    QWidget* target = window->PhotoList()->viewport();
    QMimeData bitmap;
    bitmap.setData("image/png", TwoColourPng());
    QMimeData files;
    const std::string jpeg = MakeFile("drop.jpg", {"convert", "-size", "64x48", "xc:gray", temp.PathOf("drop.jpg")});
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(jpeg)), QUrl("https://example.org/x.jpg")});

    struct Case {
        const char* Name;
        const QMimeData* Data;
        int32_t RefusedFunction;  // 0: none
        int32_t Page;
        bool Stored;
    } const cases[] = {
        {"bitmap", &bitmap, 0, 0, true},
        {"bitmap without 3001", &bitmap, 3001, 0, false},
        {"bitmap without 3007", &bitmap, 3007, 0, true},
        {"bitmap on the file-database page", &bitmap, 0, 6, false},
        {"bitmap on the CT page", &bitmap, 0, 8, false},
        {"file", &files, 0, 0, true},
        {"file without 3007", &files, 3007, 0, false},
        {"file without 3001", &files, 3001, 0, true},
    };
    int stored = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.RefusedFunction != 0) SetRoleFunction(c.RefusedFunction, false);
        window->MainNotebook()->setCurrentIndex(c.Page);
        QWidget* over = c.Page == 0 ? target : window->MainNotebook()->currentWidget();
        EXPECT_EQ(c.Stored, DragAndDrop(over, *c.Data));
        if (c.Stored) ++stored;
        EXPECT_EQ(stored, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
        if (c.RefusedFunction != 0) SetRoleFunction(c.RefusedFunction, true);
        window->MainNotebook()->setCurrentIndex(0);
    }
    // A source that offers no copy is refused: the other program keeps its image.
    EXPECT_FALSE(DragEnter(target, bitmap, Qt::MoveAction));

    // Read back: the bitmaps as 24-bit images with their colours, the file as the file's image.
    const std::vector<TPhotoData*> images = ReopenedImages();
    ASSERT_EQ(5u, images.size());
    int bitmaps = 0;
    int grays = 0;
    for (int32_t row = 0; row < 5; ++row) {
        ASSERT_TRUE(window->OpenPhoto(row, true, false, false));
        const QImage shown = DibHandleToBitmap(window->CompareArea()->CurrentWindow()->GetOrgDibHandle());
        ASSERT_FALSE(shown.isNull());
        if (shown.size() == QSize(40, 30)) {
            ++bitmaps;
            EXPECT_GT(qRed(shown.pixel(5, 15)), 200);
            EXPECT_LT(qBlue(shown.pixel(5, 15)), 60);
            EXPECT_GT(qBlue(shown.pixel(35, 15)), 200);
            EXPECT_LT(qRed(shown.pixel(35, 15)), 60);
        } else if (shown.size() == QSize(64, 48)) {
            ++grays;
        }
    }
    EXPECT_EQ(2, bitmaps);
    EXPECT_EQ(2, grays);
}

TEST_F(DragDropFlowTest, NoPatientNoDropAndAnUnreadableBitmapIsReportedNotStored)
{
    StartWindow();
    QMimeData bitmap;
    bitmap.setData("image/png", TwoColourPng());
    EXPECT_FALSE(DragEnter(window->PhotoList()->viewport(), bitmap));
    auto anna = NewPatient("K12", "Anna", "Berg");
    ASSERT_TRUE(window->AddPatient(*anna, true, false, false, 0));
    QMimeData broken;
    broken.setData("image/png", QByteArray("\x89PNG\r\n\x1a\n broken", 16));
    broken.setUrls({QUrl::fromLocalFile(QString::fromStdString(temp.PathOf("none.jpg")))});
    boxes.clear();
    EXPECT_TRUE(DragAndDrop(window->PhotoList()->viewport(), broken));
    EXPECT_EQ(0, window->PhotoList()->Count());
    ASSERT_EQ(1u, boxes.size());
    EXPECT_NE(std::string::npos, boxes[0].find("The dropped image cannot be read."));
}

TEST_F(DragDropFlowTest, TheWindowsOwnImageDraggedOutIsRefusedWhileItsDragRuns)
{
    TO3BitmapWindow& shown = OpenPatientWithImage();
    TObWindowDragDrop& dragDrop = *window->DragDrop();
    bool ownDuring = false;
    bool accepted = true;
    QByteArray png;
    QList<QUrl> urls;
    dragDrop.ExecDragOut = [&](TO3BitmapWindow&, QMimeData* Data) {
        const std::unique_ptr<QMimeData> owned(Data);
        ownDuring = dragDrop.IsOwnDrag();
        png = Data->data("image/png");
        urls = Data->urls();
        accepted = DragAndDrop(window->PhotoList()->viewport(), *Data);
    };
    // The drag icon at the left of the caption strip starts the drag out.
    QTest::mousePress(&shown, Qt::LeftButton, {}, QPoint(4, 4));
    QTest::mouseRelease(&shown, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(ownDuring);
    EXPECT_FALSE(accepted);
    EXPECT_FALSE(dragDrop.IsOwnDrag());
    EXPECT_EQ(1, window->PhotoList()->Count());
    // What other programs receive: the shown image as PNG and as a file.
    const QImage dragged = QImage::fromData(png, "PNG");
    EXPECT_EQ(QSize(200, 120), dragged.size());
    ASSERT_EQ(1, urls.size());
    EXPECT_TRUE(fs::is_regular_file(urls[0].toLocalFile().toStdString()));
    // The same data from another program is taken.
    QMimeData again;
    again.setData("image/png", png);
    EXPECT_TRUE(DragAndDrop(window->PhotoList()->viewport(), again));
    EXPECT_EQ(2, window->PhotoList()->Count());
}

TEST_F(DragDropFlowTest, ImagesDraggedOntoTheButtonsReachTheirListsAndTheDeleteCommand)
{
    OpenPatientWithImage();
    auto lists = std::make_unique<TRecordingPrepLists>();
    TRecordingPrepLists& recorded = *lists;
    window->DragDrop()->SetPrepLists(std::move(lists));
    TPhotoData& photo = *Photo(0);
    const std::string id = photo.ImageId;
    {
        TPhotoDragData fromList(photo, *window->PhotoList());
        for (const char* name : {"PrintBtn", "EmailBtn", "PaintBtn"}) {
            ASSERT_NE(nullptr, Button(name)) << name;
            EXPECT_TRUE(DragAndDrop(Button(name), fromList)) << name;
        }
        // An image window's drag carries its image the same way.
        QMimeData* fromWindow = window->GetActiveImageWindow()->CreateDragData();
        EXPECT_TRUE(DragAndDrop(Button("EmailBtn"), *fromWindow));
        delete fromWindow;
        // Other buttons take no images.
        EXPECT_FALSE(DragEnter(Button("ZoomInBtn"), fromList));
    }
    EXPECT_EQ((std::vector<std::string>{"print " + id, "send " + id, "paint " + id, "send " + id}), recorded.Calls);

    GdSettings->EnableDeletePhotos = true;
    answer = mrYes;
    {
        TPhotoDragData fromList(photo, *window->PhotoList());
        EXPECT_TRUE(DragAndDrop(Button("DeleteBtn"), fromList));
    }
    EXPECT_EQ(0, window->PhotoList()->Count());
    EXPECT_TRUE(ReopenedImages().empty());
}

// A thumbnail dragged onto a window of the compare area opens there.
TEST_F(DragDropFlowTest, AThumbnailDroppedOnAnImageWindowOpensThere)
{
    OpenPatientWithImage();
    Import(MakeFile("c.png", {"convert", "-size", "160x120", "xc:red", temp.PathOf("c.png")}));
    ASSERT_EQ(2, window->PhotoList()->Count());
    Item("View2x2SplitItem")->trigger();
    const std::vector<TO3BitmapWindow*>& windows = window->CompareArea()->Windows();
    ASSERT_GE(windows.size(), 2u);
    TO3BitmapWindow& second = *windows[1];
    TPhotoData* other = Photo(windows[0]->PhotoData() == Photo(0) ? 1 : 0);
    ASSERT_NE(other, windows[0]->PhotoData());
    window->SelectPhotoInList(other, true);
    {
        TPhotoDragData fromList(*other, *window->PhotoList());
        EXPECT_TRUE(DragAndDrop(&second, fromList));
    }
    EXPECT_EQ(other, second.PhotoData());
}

TEST_F(DragDropFlowTest, TheToolBoxOpenedFromItsItemEditsTheActiveWindowsAnnotation)
{
    TO3BitmapWindow& shown = OpenPatientWithImage();
    const int32_t number = shown.PhotoData()->VNumber;
    Item("OpenMeasurementsItem")->trigger();
    TToolBoxForm* box = window->Tools()->MeasureToolBox();
    ASSERT_NE(nullptr, box);
    EXPECT_TRUE(Item("OpenMeasurementsBtn")->isChecked());
    EXPECT_EQ(TCursorMode::inMeasure, shown.CursorMode());
    // The item again brings the same tool box forward.
    Item("OpenMeasurementsItem")->trigger();
    EXPECT_EQ(box, window->Tools()->MeasureToolBox());

    box->SelectTool(DrawItemLine);
    EXPECT_EQ(DrawItemLine, shown.DrawItem());
    const TRect r = shown.GetDestRect();
    const QPoint from(r.Left + 10, r.Top + 10);
    const QPoint to(r.Left + 60, r.Top + 40);
    QTest::mousePress(&shown, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, shown.mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&shown, &move);
    QTest::mouseRelease(&shown, Qt::LeftButton, {}, to);
    TAnnotations& list = *shown.PhotoData()->Annotations;
    ASSERT_EQ(1, list.GetCount());
    // The new line is the tool box's: its length is shown and its name is edited there.
    EXPECT_EQ(&list.Item(0), box->CurrentItem());
    EXPECT_TRUE(box->LineLengthEdit->text().endsWith("mm")) << box->LineLengthEdit->text().toStdString();
    shown.AnnotEditor()->Select(&list.Item(0));
    QTest::keyClicks(box->ItemNameEdit, "Root 16");
    ASSERT_TRUE(box->SaveBtn->isEnabled());
    box->SaveBtn->click();
    EXPECT_EQ("Root 16", list.Item(0).Text);

    // Choosing another cursor tool and releasing it closes the tool box; the arrow is back.
    Item("OpenSecondOpinionBtn")->trigger();
    EXPECT_FALSE(window->Tools()->IsMeasureToolBoxOpen());
    EXPECT_FALSE(Item("OpenMeasurementsBtn")->isChecked());
    EXPECT_EQ(TCursorMode::InSecondOpinion, shown.CursorMode());
    Item("OpenSecondOpinionBtn")->trigger();
    ProcessEventsUntil([] { return SecondOpinionToolBox() == nullptr; }, std::chrono::seconds(5));
    EXPECT_EQ(nullptr, SecondOpinionToolBox());
    EXPECT_EQ(TCursorMode::InArrow, shown.CursorMode());

    const std::vector<TPhotoData*> images = ReopenedImages();
    ASSERT_EQ(1u, images.size());
    ASSERT_EQ(number, images[0]->VNumber);
    ASSERT_EQ(1, images[0]->GetAnnotations()->GetCount());
    EXPECT_STREQ("Root 16", images[0]->GetAnnotations()->GetItem(0)->GetText());
}

TEST_F(DragDropFlowTest, TheLoupeItemTogglesTheLoupeAndItsMenuChoosesZoomAndSize)
{
    TO3BitmapWindow& shown = OpenPatientWithImage();
    // The defaults: 2x, medium.
    EXPECT_TRUE(Item("LoupeZoom2Item")->isChecked());
    EXPECT_TRUE(Item("LoupeMediumItem")->isChecked());
    Item("LoupeBtn")->trigger();
    EXPECT_EQ(TCursorMode::InLoupe, shown.CursorMode());
    ASSERT_NE(nullptr, shown.Loupe());
    EXPECT_TRUE(shown.Loupe()->IsActive());
    const int32_t mediumSide = shown.Loupe()->Side();

    Item("LoupeZoom4Item")->trigger();
    Item("LoupeSmallItem")->trigger();
    EXPECT_TRUE(Item("LoupeZoom4Item")->isChecked());
    EXPECT_FALSE(Item("LoupeZoom2Item")->isChecked());
    EXPECT_TRUE(Item("LoupeSmallItem")->isChecked());
    EXPECT_FALSE(Item("LoupeMediumItem")->isChecked());
    EXPECT_EQ(4, shown.WindowSettings().LoupeZoomIndex);
    // The loupe in use follows at once: a small loupe is a smaller square.
    EXPECT_EQ(LoupeSide(shown.width(), shown.height(), 2), shown.Loupe()->Side());
    EXPECT_LT(shown.Loupe()->Side(), mediumSide);
    // Kept in the user's settings.
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    EXPECT_EQ(4, user->ReadInteger("Loupe", "ZoomIndex", -1));
    EXPECT_EQ(2, user->ReadInteger("Loupe", "SizeIndex", -1));

    Item("LoupeBtn")->trigger();
    EXPECT_EQ(TCursorMode::InArrow, shown.CursorMode());

    // The next start checks the kept choice.
    window.reset();
    StartWindow();
    EXPECT_TRUE(Item("LoupeZoom4Item")->isChecked());
    EXPECT_TRUE(Item("LoupeSmallItem")->isChecked());
    EXPECT_FALSE(Item("LoupeZoom2Item")->isChecked());
}

TEST_F(DragDropFlowTest, TheToothWhitenerStoresItsResultAsANewImageAndNothingWhenLeft)
{
    OpenPatientWithImage("rgb(230,200,150)");  // a tooth's colour
    QAction* whitener = Item("ToothWhitenerItem");
    ASSERT_TRUE(whitener->isEnabled());
    auto form = [] { return dynamic_cast<TToothWhitenerForm*>(QApplication::activeModalWidget()); };
    bool shown = false;
    QTimer::singleShot(0, [&] {
        shown = form() != nullptr;
        if (shown) form()->reject();
    });
    whitener->trigger();
    EXPECT_TRUE(shown);
    EXPECT_EQ(1, window->PhotoList()->Count());

    bool saved = false;
    QTimer::singleShot(0, [&] {
        TToothWhitenerForm* f = form();
        if (f == nullptr) return;
        f->ellipticselck->setChecked(false);
        // The selection around the whole picture finds the tooth.
        const QPoint from(2, 2);
        const QPoint to(f->regionimg->width() - 3, f->regionimg->height() - 3);
        QTest::mousePress(f->regionimg, Qt::LeftButton, Qt::NoModifier, from);
        QTest::mouseMove(f->regionimg, to);
        QTest::mouseRelease(f->regionimg, Qt::LeftButton, Qt::NoModifier, to);
        if (f->notebook->currentIndex() == 0) QTest::mouseClick(f->nextbtn, Qt::LeftButton);
        QTest::mouseClick(f->nextbtn, Qt::LeftButton);
        f->effecttb->setValue(100);
        saved = f->savenewbtn->isEnabled();
        if (saved)
            QTest::mouseClick(f->savenewbtn, Qt::LeftButton);
        else
            f->reject();
    });
    whitener->trigger();
    ASSERT_TRUE(saved);
    // The compare area went to two by two; the whitened image is a new one of the patient.
    EXPECT_EQ(6, window->CompareArea()->ViewLayout());
    ASSERT_EQ(2, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
    const std::vector<TPhotoData*> images = ReopenedImages();
    ASSERT_EQ(2u, images.size());
    int whiter = 0;
    for (int32_t row = 0; row < 2; ++row) {
        ASSERT_TRUE(window->OpenPhoto(row, true, false, false));
        const QImage image = DibHandleToBitmap(window->CompareArea()->CurrentWindow()->GetOrgDibHandle());
        ASSERT_FALSE(image.isNull());
        const QColor centre(image.pixel(image.width() / 2, image.height() / 2));
        if (centre.hsvSaturation() < QColor(qRgb(230, 200, 150)).hsvSaturation() / 2) ++whiter;
    }
    EXPECT_EQ(1, whiter);
}

// ---- the readers of what is dropped and dragged out --------------------------------------------

TEST(DroppedImagesTest, OnlyFilesOfThisComputerAreTakenFromTheUrlList)
{
    QMimeData data;
    data.setData("text/uri-list", "# a comment\r\n"
                                  "file:///home/anna/a.jpg\r\n"
                                  "file://localhost/home/anna/b%20c.png\r\n"
                                  "file://server/share/d.jpg\r\n"
                                  "https://example.org/e.jpg\r\n"
                                  "f.jpg\r\n"
                                  "file:///home/anna/g%00h.jpg\r\n");
    const TDroppedImages dropped = ReadDroppedImages(data);
    EXPECT_TRUE(dropped.Bitmap.isNull());
    EXPECT_EQ((std::vector<std::string>{"/home/anna/a.jpg", "/home/anna/b c.png"}), dropped.Files);
    EXPECT_TRUE(OffersDroppedImages(data));
    EXPECT_FALSE(OffersDroppedImages(QMimeData()));
}

TEST(DroppedImagesTest, ThePngDataComesFirstThenTheWindowSystemsImage)
{
    QMimeData png;
    png.setData("image/png", TwoColourPng());
    EXPECT_EQ(QSize(40, 30), ReadDroppedImages(png).Bitmap.size());
    QMimeData converted;
    converted.setImageData(QImage(7, 5, QImage::Format_RGB32));
    EXPECT_EQ(QSize(7, 5), ReadDroppedImages(converted).Bitmap.size());
    // Data that is no PNG, or whose chunks do not lie within it: no bitmap, and nothing is
    // allocated for what a chunk only declares.
    const QByteArray good = TwoColourPng();
    QByteArray huge = good;
    huge.replace(33, 4, QByteArray("\x66\x66\x66\x26", 4));  // the chunk after the header claims 1.7 GB
    const QByteArray cases[] = {"not a png", good.left(good.size() - 12), huge, good.left(8)};
    for (const QByteArray& bytes : cases) {
        QMimeData broken;
        broken.setData("image/png", bytes);
        EXPECT_TRUE(ReadDroppedImages(broken).Empty()) << bytes.size();
    }
}

TEST(DroppedImagesTest, AColourTableOfColoursBecomesTrueColour)
{
    QImage gray(4, 4, QImage::Format_Indexed8);
    QImage colours(4, 4, QImage::Format_Indexed8);
    QList<QRgb> grayTable;
    QList<QRgb> colourTable;
    for (int i = 0; i < 256; ++i) {
        grayTable.push_back(qRgb(i, i, i));
        colourTable.push_back(qRgb(i, 255 - i, 0));
    }
    gray.setColorTable(grayTable);
    colours.setColorTable(colourTable);
    gray.fill(200);
    colours.fill(200);
    EXPECT_EQ(QImage::Format_Indexed8, StorableDroppedBitmap(gray).format());
    const QImage converted = StorableDroppedBitmap(colours);
    EXPECT_EQ(QImage::Format_RGB888, converted.format());
    EXPECT_EQ(qRgb(200, 55, 0), converted.pixel(1, 1));
    EXPECT_EQ(QImage::Format_RGB32, StorableDroppedBitmap(QImage(3, 3, QImage::Format_RGB32)).format());
}

TEST(DragOutBitmapTest, AnImageBeyondTheLimitIsScaledDownKeepingItsAspect)
{
    struct Case {
        QSize Size;
        int Bits;
        int32_t LimitMiB;
        bool Scaled;
    } const cases[] = {
        {{400, 300}, 8, 1, false},
        {{400, 300}, 24, 1, false},
        {{2000, 1000}, 8, 1, true},    // 2 MB of gray into 1 MiB
        {{1200, 900}, 24, 1, true},    // 3.2 MB of colour
        {{1200, 900}, 24, 0, true},    // a limit below 1 MiB counts as 1
        {{1200, 900}, 24, 18, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.Size.width()) + "x" + std::to_string(c.Bits) + " limit " +
                     std::to_string(c.LimitMiB));
        QImage source(c.Size, c.Bits == 8 ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
        source.fill(Qt::gray);
        size_t size = 0;
        const HGLOBAL dib = BitmapToDibHandle(source, size);
        ASSERT_NE(nullptr, dib);
        const QImage out = DragOutBitmap(dib, c.LimitMiB);
        GlobalFree(dib);
        ASSERT_FALSE(out.isNull());
        const double bytes = double(out.width()) * out.height() * (c.Bits == 8 ? 1 : 3);
        EXPECT_LE(bytes, std::max(c.LimitMiB, 1) * 1048576.0);
        EXPECT_EQ(c.Scaled, out.size() != c.Size);
        EXPECT_NEAR(double(c.Size.width()) / c.Size.height(), double(out.width()) / out.height(), 0.01);
        EXPECT_EQ(c.Bits == 8, out.depth() == 8);
    }
    EXPECT_TRUE(DragOutBitmap(nullptr, 18).isNull());
}

}  // namespace
}  // namespace orbenta
