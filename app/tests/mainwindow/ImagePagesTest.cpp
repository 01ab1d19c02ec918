// The implant, ceph and document pages and the notifications page of the real main window on the
// real embedded database, driven through their buttons, thumbnails and up-downs as a user drives
// them.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDropEvent>
#include <QToolBar>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/images/NewImageStore.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "app/mainwindow/ObWindow.h"
#include "app/tests/mainwindow/WindowFlowFixture.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "imaging/dib/DibHelpers.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {
namespace {

using orbenta::testing::ProcessEventsUntil;

class ImagePagesTest : public window_flow_test::WindowOnDatabaseTest {
protected:
    // Stores an image of the open patient whose grey levels run across it, so that every filter
    // changes its pixels.
    void StoreImage(int32_t PocketIndex, TDateTime Created)
    {
        size_t size = 0;
        HGLOBAL dib = DibCreateGrayHandle(96, 64, 8, size);
        void* bits = GlobalLock(dib);
        auto* pixels = static_cast<uint8_t*>(DibGetBits(bits));
        const int64_t row = DibRowBytes(bits);
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 96; ++x) pixels[y * row + x] = static_cast<uint8_t>((x * 5 + y * 3 + (x * y) % 7) & 0xFF);
        GlobalUnlock(dib);
        ASSERT_TRUE(InsertPhotoFromDib(window->ImageHost(), dib, 2, PocketIndex, Created,
                                       PocketIndexToPosition(PocketIndex), ""))
            << (boxes.empty() ? "" : boxes.back());
    }
    // The patient Anna Berg with images of every class, opened again from the database.
    void StartWithImagesOfEveryClass()
    {
        StartWindow();
        const std::string patient = OpenNewPatient("K12");
        const TDateTime day = EncodeDate(2025, 3, 4) + 0.5;
        int32_t age = 0;
        for (int32_t pocket : {448, 10100, 20000, 20000, 21000, 21000, 21000, 22000}) StoreImage(pocket, day - age++);
        window->ClosePatient(false);
        ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    }
    template <class T>
    T* Find(const QString& Name) const
    {
        return window->findChild<T*>(Name);
    }
    // Clicks the row of the list as the user clicks a thumbnail.
    static void ClickRow(TO3PhotoListBox& List, int Row)
    {
        const QRect rect = List.visualRect(List.model()->index(Row, 0));
        QTest::mouseClick(List.viewport(), Qt::LeftButton, {}, rect.center());
    }
    // The tool button that shows the page's command.
    QToolButton* PageButton(const QString& Name) const
    {
        for (QToolButton* button : window->findChildren<QToolButton*>())
            if (button->defaultAction() != nullptr && button->defaultAction()->objectName() == Name) return button;
        return nullptr;
    }
    static std::vector<uint8_t> Pixels(HGLOBAL Dib)
    {
        const void* bits = GlobalLock(Dib);
        const auto* first = static_cast<const uint8_t*>(DibGetBits(bits));
        std::vector<uint8_t> pixels(first, first + DibImageSize(bits));
        GlobalUnlock(Dib);
        return pixels;
    }
};

// Each page lists exactly the open patient's images of its class, shows the newest in its window
// and a clicked thumbnail's image there.
TEST_F(ImagePagesTest, EachPageListsItsClassAndShowsTheClickedImageInItsWindow)
{
    StartWithImagesOfEveryClass();
    window->resize(1100, 750);
    struct TCase {
        const char* Button;
        int32_t Mode;
        const char* Prefix;
        int32_t Class;
        int Count;
    };
    const TCase cases[] = {{"SvImplantBtn", 3, "Imp", 21000, 3},
                           {"SvCephBtn", 4, "Ceph", 22000, 1},
                           {"SvDocumentsBtn", 5, "Doc", 20000, 2}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Prefix);
        window->findChild<QAction*>(c.Button)->trigger();
        ASSERT_EQ(c.Mode, window->MainNotebook()->currentIndex());
        auto* list = Find<TO3PhotoListBox>(QString(c.Prefix) + "PhotoListBox");
        auto* shown = Find<TO3BitmapWindow>(QString(c.Prefix) + "BitWindow");
        ASSERT_NE(nullptr, list);
        ASSERT_NE(nullptr, shown);
        EXPECT_TRUE(window->MainNotebook()->currentWidget()->isAncestorOf(list));
        EXPECT_TRUE(window->MainNotebook()->currentWidget()->isAncestorOf(shown));
        ASSERT_EQ(c.Count, list->Count());
        for (int row = 0; row < list->Count(); ++row) EXPECT_EQ(c.Class, PocketIndexClass(list->GetItem(row)->PocketIndex));
        // The newest image of the class shows at once.
        EXPECT_EQ(list->GetItem(0), shown->PhotoData());
        EXPECT_NE(nullptr, shown->GetOrgDibHandle());
        EXPECT_EQ(shown, window->GetActiveImageWindow());

        std::vector<const TPhotoData*> compared;
        for (const TO3BitmapWindow* compare : window->CompareArea()->Windows()) compared.push_back(compare->PhotoData());
        ClickRow(*list, list->Count() - 1);
        EXPECT_EQ(list->GetItem(list->Count() - 1), shown->PhotoData());
        EXPECT_NE(nullptr, shown->GetOrgDibHandle());
        EXPECT_EQ(list->Count() - 1, list->ItemIndex());
        // The compare area's windows stay as they were.
        for (size_t i = 0; i < compared.size(); ++i)
            EXPECT_EQ(compared[i], window->CompareArea()->Windows()[i]->PhotoData());
    }
    // Back on a page, its list holds its class again and keeps the image shown selected.
    window->findChild<QAction*>("SvImplantBtn")->trigger();
    auto* implants = Find<TO3PhotoListBox>("ImpPhotoListBox");
    EXPECT_EQ(3, implants->Count());
    EXPECT_EQ(Find<TO3BitmapWindow>("ImpBitWindow")->PhotoData(), implants->CurrentPhoto());

    // Closing the patient empties every page.
    window->findChild<QAction*>("ClosePatientItem")->trigger();
    for (const char* prefix : {"Imp", "Ceph", "Doc"}) {
        SCOPED_TRACE(prefix);
        EXPECT_EQ(0, Find<TO3PhotoListBox>(QString(prefix) + "PhotoListBox")->Count());
        EXPECT_EQ(nullptr, Find<TO3BitmapWindow>(QString(prefix) + "BitWindow")->PhotoData());
    }
}

// An image stored while a page shows (here a duplicate of the shown one) joins the page's list, and
// the page's thumbnails still open their own images afterwards.
TEST_F(ImagePagesTest, ANewImageOfThePagesClassJoinsItsListAndItsThumbnailsStillOpenTheirImages)
{
    StartWithImagesOfEveryClass();
    window->resize(1100, 750);
    window->findChild<QAction*>("SvImplantBtn")->trigger();
    auto* list = Find<TO3PhotoListBox>("ImpPhotoListBox");
    auto* shown = Find<TO3BitmapWindow>("ImpBitWindow");
    ASSERT_EQ(3, list->Count());
    const int32_t all = window->PhotoList()->Count();

    Item("DuplicateItem")->trigger();
    ASSERT_EQ(all + 1, window->PhotoList()->Count()) << (boxes.empty() ? "" : boxes.back());
    ASSERT_EQ(4, list->Count());
    for (int row = 0; row < list->Count(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(21000, PocketIndexClass(list->GetItem(row)->PocketIndex));
        ClickRow(*list, row);
        EXPECT_EQ(list->GetItem(row), shown->PhotoData());
    }
}

// The image of the implant page's window dropped on the ceph button becomes a ceph image: it leaves
// the implant page, whose window lets it go, and the ceph page lists it.
TEST_F(ImagePagesTest, ThePagesImageDroppedOnAnotherModeButtonLeavesThePage)
{
    StartWithImagesOfEveryClass();
    window->findChild<QAction*>("SvImplantBtn")->trigger();
    auto* list = Find<TO3PhotoListBox>("ImpPhotoListBox");
    auto* shown = Find<TO3BitmapWindow>("ImpBitWindow");
    ASSERT_EQ(3, list->Count());
    TPhotoData* photo = shown->PhotoData();
    ASSERT_NE(nullptr, photo);
    QWidget* cephButton = nullptr;
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        if (QWidget* button = bar->widgetForAction(window->findChild<QAction*>("SvCephBtn"))) cephButton = button;
    ASSERT_NE(nullptr, cephButton);
    TPhotoDragData drag(*photo, *list);
    const QPoint centre = cephButton->rect().center();
    QDragEnterEvent enter(centre, Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cephButton, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(centre), Qt::CopyAction, &drag, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cephButton, &drop);

    EXPECT_EQ(22000, PocketIndexClass(photo->PocketIndex));
    EXPECT_EQ(3, window->MainNotebook()->currentIndex());
    EXPECT_EQ(2, list->Count());
    int row = 0;
    EXPECT_FALSE(list->Find(photo, row));
    EXPECT_NE(photo, shown->PhotoData());
    window->findChild<QAction*>("SvCephBtn")->trigger();
    EXPECT_TRUE(Find<TO3PhotoListBox>("CephPhotoListBox")->Find(photo, row));
}

// The filter buttons and the up-downs of the implant and ceph pages act on the page's window and
// store what they did with the image.
TEST_F(ImagePagesTest, FilterButtonsAndUpDownsChangeThePagesImage)
{
    StartWithImagesOfEveryClass();
    window->resize(1100, 750);
    for (const char* prefix : {"Imp", "Ceph"}) {
        SCOPED_TRACE(prefix);
        window->findChild<QAction*>(QString(prefix) == "Imp" ? "SvImplantBtn" : "SvCephBtn")->trigger();
        auto* shown = Find<TO3BitmapWindow>(QString(prefix) + "BitWindow");
        ASSERT_NE(nullptr, shown->GetOrgDibHandle());
        TPhotoData& photo = *shown->PhotoData();
        const std::vector<uint8_t> before = Pixels(shown->GetDisplayedDib());

        // Super filter "C": the shown pixels change, the flags say which filter, the button is down.
        QToolButton* filter = PageButton(QString(prefix) + "Sf3Btn");
        ASSERT_NE(nullptr, filter);
        ASSERT_TRUE(filter->isVisible());
        ASSERT_TRUE(filter->isEnabled());
        QTest::mouseClick(filter, Qt::LeftButton);
        EXPECT_NE(0u, photo.Flags & 0x80000u);
        EXPECT_EQ(0x200000u, photo.Flags & 0x300000u);
        EXPECT_TRUE(filter->defaultAction()->isChecked());
        EXPECT_NE(before, Pixels(shown->GetDisplayedDib()));
        // A second click lifts the filter: the original pixels show again.
        QTest::mouseClick(filter, Qt::LeftButton);
        EXPECT_EQ(0u, photo.Flags & 0x380000u);
        EXPECT_EQ(before, Pixels(shown->GetDisplayedDib()));

        // The contrast up-down narrows the window up and widens it down; the brightness one moves it.
        auto* contrast = Find<QAbstractSpinBox>(QString(prefix) + "AdjustCUd");
        auto* brightness = Find<QAbstractSpinBox>(QString(prefix) + "AdjustBUd");
        ASSERT_NE(nullptr, contrast);
        ASSERT_NE(nullptr, brightness);
        ASSERT_TRUE(contrast->isEnabled());
        const double width = photo.Display.Highlight - photo.Display.Shadow;
        contrast->stepUp();
        EXPECT_LT(photo.Display.Highlight - photo.Display.Shadow, width);
        EXPECT_EQ(1, photo.Display.EnhanceType);
        contrast->stepDown();
        contrast->stepDown();
        EXPECT_GT(photo.Display.Highlight - photo.Display.Shadow, width);
        const double shadow = photo.Display.Shadow;
        brightness->stepUp();
        EXPECT_LT(photo.Display.Shadow, shadow);
    }
    // What the filter buttons and up-downs did is stored with the images: the patient opened
    // again shows them so.
    const double highlight = Find<TO3BitmapWindow>("CephBitWindow")->PhotoData()->Display.Highlight;
    const std::string patient = window->CurrentPatient().PatientID;
    window->ClosePatient(false);
    ASSERT_TRUE(window->OpenPatient(patient, false, true, true, true, true, true));
    window->findChild<QAction*>("SvCephBtn")->trigger();
    ASSERT_NE(nullptr, Find<TO3BitmapWindow>("CephBitWindow")->PhotoData());
    EXPECT_DOUBLE_EQ(highlight, Find<TO3BitmapWindow>("CephBitWindow")->PhotoData()->Display.Highlight);

    // isql-fb: the emboss filter pressed on the ceph page is in the image's stored flags.
    TPhotoData& ceph = *Find<TO3BitmapWindow>("CephBitWindow")->PhotoData();
    QTest::mouseClick(PageButton("CephEmbBtn"), Qt::LeftButton);
    ASSERT_NE(0u, ceph.Flags & 0x800000u);
    const std::string vnumber = std::to_string(ceph.VNumber);
    const std::string flags = std::to_string(static_cast<int32_t>(ceph.Flags));
    const std::vector<std::string> rows =
        Rows("select VNUMBER, FLAGS from IMAGE where PATIENTID = " + UnpadIdKey(patient) + ";");
    EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), vnumber + "|" + flags)) << vnumber << "|" << flags;
}

// The buttons and check box show language texts and theme icons; the document page's scan offers
// a fresh installation's one scanner profile and, without a scanner, says so; its check box keeps
// the user's choice.
TEST_F(ImagePagesTest, ThePagesControlsShowTheirTextsAndTheScanTellsThatNoScannerIsThere)
{
    UseNoScanners();
    StartWithImagesOfEveryClass();
    window->findChild<QAction*>("SvDocumentsBtn")->trigger();
    QToolButton* scan = PageButton("DocScanBtn");
    ASSERT_NE(nullptr, scan);
    EXPECT_EQ(QString::fromStdString(GetLangStr(71)), scan->text());
    EXPECT_FALSE(scan->icon().isNull());
    auto* askDate = Find<QCheckBox>("DocAskDateCk");
    ASSERT_NE(nullptr, askDate);
    EXPECT_EQ(QString::fromStdString(GetLangStr(1003)), askDate->text());
    for (const char* name : {"ImpResetContrastBtn", "CephHeContrastBtn", "ImpHsContrastBtn"}) {
        SCOPED_TRACE(name);
        ASSERT_NE(nullptr, PageButton(name));
        EXPECT_FALSE(PageButton(name)->icon().isNull());
        EXPECT_FALSE(PageButton(name)->toolTip().isEmpty());
    }

    EXPECT_EQ("Default: Gray 8bpp 300dpi", scan->toolTip().toStdString());
    ASSERT_TRUE(scan->isEnabled());
    const int32_t images = window->PhotoList()->Count();
    QTest::mouseClick(scan, Qt::LeftButton);
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ("Error connecting TWAIN device (No Data Source)", boxes[0]);
    EXPECT_EQ(images, window->PhotoList()->Count());
    boxes.clear();

    ASSERT_TRUE(askDate->isEnabled());
    QTest::mouseClick(askDate, Qt::LeftButton);
    EXPECT_TRUE(askDate->isChecked());
    EXPECT_TRUE(ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER)->ReadBool("Options", "DocScanAskDate", false));
    // The next start shows the choice.
    RestartProgram();
    EXPECT_TRUE(Find<QCheckBox>("DocAskDateCk")->isChecked());
}

// The notifications page holds its list with the language texts as column captions; nothing in this
// version sends notifications, so it stays empty.
TEST_F(ImagePagesTest, TheNotificationsPageShowsItsEmptyListWithItsColumns)
{
    StartWindow();
    auto* list = Find<QTreeWidget>("NotificationsListView");
    ASSERT_NE(nullptr, list);
    ASSERT_EQ(3, list->columnCount());
    EXPECT_EQ(QString::fromStdString(GetLangStr(1527)), list->headerItem()->text(0));
    EXPECT_EQ(QString::fromStdString(GetLangStr(1204)), list->headerItem()->text(1));
    window->findChild<QAction*>("svNotificationsBtn")->trigger();
    EXPECT_EQ(10, window->MainNotebook()->currentIndex());
    EXPECT_TRUE(window->MainNotebook()->currentWidget()->isAncestorOf(list));
    EXPECT_EQ(0, list->topLevelItemCount());
}

}  // namespace
}  // namespace orbenta
