/*
 * Drives a complete TStatusView with real widgets against a recording host and checks both sides:
 * what the boxes hold and show, and what the view asks of the main window. Images are added to the
 * patient first and reach the boxes only when a refresh files them by pocket index and time range.
 * Mouse events, menu actions and grabbed pixels then exercise the boxes, and the host's list of
 * calls shows the outcome and its order. Settings, language manager and tooth tables are shared by
 * the tests, so the fixture resets or sets them up around each test or the whole suite.
 */
#include "viewer/status/StatusView.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "model/fields/ToothUtils.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "platform/ui/tests/QtTestApp.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/StatPopupList.h"
#include "viewer/status/tests/StatusTestHost.h"

namespace orbenta {
namespace {

using P = TStatPanelId;
using testing::TStatusTestHost;

// A packed DIB of 8 x 6 pixels with Bits per pixel; palettes are a grey ramp or, without Grey, red.
HGLOBAL MakeDib(uint16_t Bits, bool Grey, uint8_t Fill = 0)
{
    // Up to 8 bits a palette with one entry for each possible value is needed; 24 bits have none.
    const int colours = Bits <= 8 ? 1 << Bits : 0;
    // DIB rows are padded to multiples of four bytes: 8 pixels take 4 bytes at 1 bit, 8 at 8 bits
    // and 24 at 24 bits.
    const size_t stride = ((8 * Bits + 31) / 32) * 4;
    const size_t size = sizeof(TBitmapInfoHeader) + 4 * size_t(colours) + stride * 6;
    // GHND gives movable, zeroed memory: it has to be locked to be written, and the reserved byte
    // of each palette entry stays 0. The caller owns the returned block.
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* bytes = static_cast<uint8_t*>(GlobalLock(block));
    TBitmapInfoHeader info{};
    info.biSize = sizeof(TBitmapInfoHeader);
    info.biWidth = 8;
    info.biHeight = 6;
    info.biPlanes = 1;
    info.biBitCount = Bits;
    info.biClrUsed = uint32_t(colours);
    std::memcpy(bytes, &info, sizeof info);
    for (int i = 0; i < colours; ++i) {
        // Spreads the levels over 0 to 255, so the last entry has full brightness: with 1 bit the
        // two entries are 0 and 255.
        const uint8_t level = uint8_t(i * 255 / std::max(colours - 1, 1));
        uint8_t* entry = bytes + sizeof info + 4 * i;
        // Palette entries are stored as blue, green, red. Leaving out the first two turns the grey
        // ramp into shades of red.
        entry[0] = Grey ? level : 0;
        entry[1] = Grey ? level : 0;
        entry[2] = level;
    }
    // Fill is a byte of pixel data; at 8 bits it is the palette index of every pixel.
    std::memset(bytes + sizeof info + 4 * size_t(colours), Fill, stride * 6);
    GlobalUnlock(block);
    return block;
}

// Gives each test an empty patient, a recording host and a view with all its panels built. Only
// the main X-ray panel is shown; tests that paint another one show it themselves.
class StatusViewTest : public ::testing::Test {
protected:
    // Runs once for the suite. The tooth tables then stay until TearDownTestSuite, while patient,
    // host and view are new for each test.
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        if (!GlobalLangManager->IsActive()) {
            GlobalLangManager->SetLangId(9);
            GlobalLangManager->AddResourceSection("glob", HInstance());
            GlobalLangManager->SetActive(true);
        }
        CreateToothUtilsGlb(*GlobalLangManager);
    }
    static void TearDownTestSuite() { FreeToothUtilsGlb(); }

    void SetUp() override
    {
        StatViewSettings() = TStatViewSettings();
        host.Patient = &patient;
        view.BuildXrStatusViews();
        view.BuildIoStatusViews();
        // Mouse clicks and hit tests need boxes with real sizes; 802 x 602 gives the 20 boxes
        // their layout.
        TO3StatViewPanel& main = view.Panel(P::XrMain);
        main.resize(802, 602);
        main.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    }
    void TearDown() override { StatViewSettings() = TStatViewSettings(); }

    // Adds an image to the patient; returns its record (the patient's).
    TPhotoData& AddImage(const std::string& Id, int32_t Pocket, TDateTime Created, const std::string& Codes = "")
    {
        // The id is also converted to the record's number, so it has to be numeric text; std::stoi
        // throws otherwise.
        auto photo = TPhotoData::CreateFor("1", Id, std::stoi(Id), nullptr);
        photo->PocketIndex = Pocket;
        photo->CreatedTime = Created;
        photo->ToothCodes = Codes;
        // Taken before AddPhoto, which receives the owning pointer. The reference is good for as
        // long as the patient lists the image.
        TPhotoData& record = *photo;
        patient.Photos.AddPhoto(photo);
        return record;
    }
    // The image ids of a box, in its order.
    std::vector<std::string> Ids(P Panel, int Box)
    {
        std::vector<std::string> ids;
        for (const TPhotoData* photo : view.Panel(Panel).Box(Box).Photos()) ids.push_back(photo->ImageId);
        return ids;
    }
    // Throws when no box has the name, which ends the test with that name as the message.
    TO3StatViewBox& BoxNamed(P Panel, const char* Name)
    {
        for (TO3StatViewBox* box : view.Panel(Panel).Boxes())
            if (box->objectName() == Name) return *box;
        throw std::runtime_error(Name);
    }
    // Three images of the upper right molars, newest first: 3, 2, 1.
    TO3StatViewBox& MolarBox()
    {
        // The pocket indexes 301 and 302 share this box, so the order within it comes from the
        // times alone.
        AddImage("1", 301, EncodeDateTime(2024, 3, 4, 8, 0, 0, 0));
        AddImage("2", 302, EncodeDateTime(2024, 3, 5, 23, 0, 0, 0));
        AddImage("3", 301, EncodeDateTime(2024, 3, 6, 9, 0, 0, 0));
        view.RefreshXrStatusViews();
        TO3StatViewBox& box = BoxNamed(P::XrMain, "xrupperr2");
        // StripPoint reads the height of the strip, so the measures are worked out here without
        // waiting for a paint.
        box.ComputeMetrics();
        // Drops the lines written by the refresh, so that a test sees only what its own actions
        // cause.
        host.Calls.clear();
        return box;
    }
    QPoint StripPoint(TO3StatViewBox& Box, int Cell, int Y = -1)
    {
        // Aims at the middle of the cell, the point least affected by rounding of its borders. A
        // negative Y means half the height of the strip.
        const int left = StripCellLeft(Cell, Box.width()), right = StripCellRight(Cell, Box.width());
        return {(left + right) / 2, Y < 0 ? Box.StripHeight() / 2 : Y};
    }

    TPatientData patient;
    TStatusTestHost host;
    // Declared last and therefore destroyed first, while the host and the records its boxes point
    // at still exist.
    TStatusView view{host};
};

TEST_F(StatusViewTest, PagesFileThePatientsImagesByTimeRange)
{
    // Fractions added to this day are times of day. They are chosen to lie on both sides of
    // midnight, where a comparison of times instead of dates would go wrong.
    const TDateTime day = EncodeDate(2024, 3, 5);
    AddImage("1", 301, day - 1 + 0.3);
    AddImage("2", 302, day + 0.95);  // late on the day of the range
    AddImage("3", 450, day + 0.01);
    AddImage("4", 2, day + 1);
    AddImage("5", 123, day - 1);
    AddImage("6", 0, day);
    AddImage("7", 10302, day);
    AddImage("8", 10404, day - 3);
    // An index of 21000 belongs to neither page, so no box checked below may list this image.
    AddImage("9", 21000, day);
    view.RefreshXrStatusViews();
    EXPECT_EQ((std::vector<std::string>{"2", "1"}), Ids(P::XrMain, 0));
    EXPECT_EQ((std::vector<std::string>{"3"}), Ids(P::XrMain, 4));
    EXPECT_EQ((std::vector<std::string>{"4"}), Ids(P::XrOther, 0));
    EXPECT_EQ((std::vector<std::string>{"6", "5"}), Ids(P::XrNew, 0));
    EXPECT_TRUE(Ids(P::IoMain, 3).empty()) << "the colour page is refreshed on its own";

    view.RefreshIoStatusViews();
    // The pocket index 10302 goes to the fourth colour box, and 10404 fits no position and goes to
    // the box for new images.
    EXPECT_EQ((std::vector<std::string>{"7"}), Ids(P::IoMain, 3));
    EXPECT_EQ((std::vector<std::string>{"8"}), Ids(P::IoNew, 0));

    // A range of one day (its times in the wrong order) holds that calendar day's images.
    TTimeRangeItem& range = *dynamic_cast<TTimeRangeItem*>(patient.XrTimeRanges.Add());
    range.RangeBegin = day + 0.9;
    range.RangeEnd = day + 0.1;
    // Selects the range just added: the index counts from 1, and while nothing was selected all
    // images were shown.
    patient.XrTimeRanges.CurRangeIx = 1;
    view.RefreshXrStatusViews();
    // Image 2, taken at 0.95 of the day, lies after both given times and is still in, since only
    // the dates count. Image 1 is from the day before and drops out.
    EXPECT_EQ((std::vector<std::string>{"2"}), Ids(P::XrMain, 0));
    EXPECT_EQ((std::vector<std::string>{"3"}), Ids(P::XrMain, 4));
    EXPECT_TRUE(Ids(P::XrOther, 0).empty());
    EXPECT_EQ((std::vector<std::string>{"6"}), Ids(P::XrNew, 0));
    EXPECT_EQ((std::vector<std::string>{"7"}), Ids(P::IoMain, 3)) << "the colour list has no range";

    // A selected index beyond the list shows every image rather than failing.
    patient.XrTimeRanges.CurRangeIx = 4;
    view.RefreshXrStatusViews();
    EXPECT_EQ((std::vector<std::string>{"2", "1"}), Ids(P::XrMain, 0));

    // The split panels show one year each, and only the 20 boxes.
    AddImage("10", 301, EncodeDate(2023, 12, 31) + 0.99);
    AddImage("11", 2010, EncodeDate(2023, 6, 1));
    AddImage("12", 0, EncodeDate(2023, 6, 1));
    // The years go to the top and the bottom panel in this order. The image taken late on 31
    // December 2023 belongs to the top one.
    view.UpdateSplitStatusViews(false, 2023, 2024);
    EXPECT_EQ((std::vector<std::string>{"10"}), Ids(P::XrSplitTop, 0));
    EXPECT_EQ((std::vector<std::string>{"2", "1"}), Ids(P::XrSplitBottom, 0));
    // Adds up all boxes of the panel, so an image filed into a wrong box would be noticed as well.
    int shown = 0;
    for (TO3StatViewBox* box : view.Panel(P::XrSplitTop).Boxes()) shown += box->Count();
    EXPECT_EQ(1, shown) << "new and occlusal images are not shown in split panels";
    // With true only the lower panel is filled again: the 2024 asked for on top has no effect.
    view.UpdateSplitStatusViews(true, 2024, 2023);
    EXPECT_EQ((std::vector<std::string>{"10"}), Ids(P::XrSplitTop, 0)) << "the top panel is kept";
    EXPECT_EQ((std::vector<std::string>{"10"}), Ids(P::XrSplitBottom, 0));
}

TEST_F(StatusViewTest, ModesPassTheRoleFunctions)
{
    // Each row refuses some functions and asks for a mode. A missing right for a single mode, such
    // as 2514 for mode 3, refuses the request. The missing general right 2500 comes first and
    // leads to page 0 with success, even where 2512 is refused too. Modes 9 and 0 pass although
    // 2512 to 2518 are all denied.
    const struct {
        std::set<int32_t> Denied;
        int32_t Requested;
        bool Result;
        int32_t Mode;  // afterwards; the mode was 1 before
    } cases[] = {
        {{}, 3, true, 3},
        {{2514}, 3, false, 1},
        {{2500}, 3, true, 0},       // without the general right the compare page is shown
        {{2500, 2512}, 1, true, 0},
        {{2512}, 2, true, 2},
        {{2518}, 8, false, 1},
        {{2512, 2513, 2514, 2515, 2516, 2517, 2518}, 9, true, 9},
        {{2512, 2513, 2514, 2515, 2516, 2517, 2518}, 0, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Requested);
        // An accepted row changes the mode, so the start value is restored for each one.
        host.Mode = 1;
        host.Calls.clear();
        host.DeniedFunctions = c.Denied;
        EXPECT_EQ(c.Result, view.SelectStatusView(c.Requested, true, true, true, false, false));
        EXPECT_EQ(c.Mode, host.Mode);
        if (!c.Result) {
            EXPECT_TRUE(host.Calls.empty()) << "a refused mode changes nothing";
        } else {
            EXPECT_TRUE(host.Called("ShowModePage " + std::to_string(c.Mode) + " 1 1"));
        }
    }
    // The implant page lists its own range.
    host.DeniedFunctions.clear();
    host.Calls.clear();
    // The third flag is false here, unlike in the calls above, and comes out as the closing 0 of
    // the ShowModePage line.
    view.SelectStatusView(3, true, true, false, false, false);
    EXPECT_TRUE(host.Called("ReloadPhotoList 3 21000..21999"));
    EXPECT_TRUE(host.Called("ShowModePage 3 1 0"));
}

TEST_F(StatusViewTest, NewAndRemovedImagesKeepTheBoxesCurrent)
{
    TO3StatViewBox& box = MolarBox();
    host.Mode = 1;
    // At 0.99 of 5 March, about 23:45, it falls between image 3 of the next morning and image 2 of
    // 23:00.
    TPhotoData& later = AddImage("4", 301, EncodeDate(2024, 3, 5) + 0.99);  // after image 2
    view.ShowPhotoInStatusView(later);
    EXPECT_EQ((std::vector<std::string>{"3", "4", "2", "1"}), Ids(P::XrMain, 0));
    EXPECT_EQ(1, box.CurrentIndex()) << "the new image is shown";
    EXPECT_TRUE(host.Called("RepaintPhotoList 0"));

    // Removing the last image while it is the current one shows the new last image.
    box.SetCurrentIndex(3);
    view.RemoveImageFromStatusViews("1");
    EXPECT_EQ((std::vector<std::string>{"3", "4", "2"}), Ids(P::XrMain, 0));
    EXPECT_EQ(2, box.CurrentIndex());
    // A split panel drops the record too, so it never keeps a freed one.
    view.UpdateSplitStatusViews(false, 2024, 2024);
    view.RemoveImageFromStatusViews("2");
    EXPECT_EQ((std::vector<std::string>{"3", "4", "1"}), Ids(P::XrSplitTop, 0)) << "the patient still lists image 1";
    EXPECT_EQ((std::vector<std::string>{"3", "4"}), Ids(P::XrMain, 0));
    // A current index beyond the list shows the last image.
    box.SetCurrentIndex(7);
    EXPECT_EQ("4", box.CurrentPhoto()->ImageId);
}

TEST_F(StatusViewTest, StripCellsRunTheirCommands)
{
    TO3StatViewBox& box = MolarBox();
    // Clears the log, clicks and returns a copy of the lines, so each expectation sees exactly one
    // click.
    auto click = [&](int Cell, Qt::KeyboardModifiers Modifiers = {}, int Y = -1) {
        host.Calls.clear();
        QTest::mouseClick(&box, Qt::LeftButton, Modifiers, StripPoint(box, Cell, Y));
        return host.Calls;
    };
    using Lines = std::vector<std::string>;
    // The first cell opens all images, newest first. The layout has to be reset before the first
    // one is opened, and the patient is saved once, at the end.
    EXPECT_EQ((Lines{"ResetCompareArea 6", "OpenPhoto 3", "RefreshMiniImageAreas", "OpenPhoto 2", "RefreshMiniImageAreas",
                     "OpenPhoto 1", "RefreshMiniImageAreas", "SavePatientRecord"}),
              click(0));
    EXPECT_FALSE(Lines(click(0, Qt::ShiftModifier)).empty());
    EXPECT_FALSE(host.Called("ResetCompareArea 6")) << "with Shift the images join the layout";
    // This cell opens the newest image whatever the current index is; the next one follows the
    // index, hence the change to 1 in between.
    EXPECT_EQ((Lines{"OpenPhoto 3", "SavePatientRecord"}), click(1));
    box.SetCurrentIndex(1);
    EXPECT_EQ((Lines{"OpenPhoto 2", "SavePatientRecord"}), click(2));
    // The properties open last, after the image has been opened and the patient saved.
    EXPECT_EQ((Lines{"SelectPhotoInList 2", "OpenPhoto 2", "SavePatientRecord", "OpenImageProperties 2"}), click(4));

    // Browsing: the upper side of the diagonal is the newer image, the lower the older one.
    const int upper = 1, lower = box.StripHeight() - 1;
    // Returns whether the box beeped, which is its sign that there is nothing further in that
    // direction.
    auto browse = [&](int Y) {
        host.Calls.clear();
        const int left = StripCellLeft(5, box.width());
        QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(Y == upper ? left + 2 : box.width() - 2, Y));
        return host.Called("Beep");
    };
    // The index runs 0, 0 with a beep, 1, 2, 2 with a beep and back to 1, so it stops at both ends
    // and never wraps round.
    box.SetCurrentIndex(0);
    EXPECT_TRUE(browse(upper)) << "the newest image has nothing newer";
    EXPECT_EQ(0, box.CurrentIndex());
    EXPECT_FALSE(browse(lower));
    EXPECT_FALSE(browse(lower));
    EXPECT_EQ(2, box.CurrentIndex());
    EXPECT_TRUE(browse(lower)) << "the oldest image has nothing older";
    EXPECT_FALSE(browse(upper));
    EXPECT_EQ(1, box.CurrentIndex());

    // More than four images open into the layout of many panes.
    for (int i = 5; i <= 6; ++i) box.AddPhoto(&AddImage(std::to_string(i), 301, EncodeDate(2020, 1, i)));
    click(0);
    EXPECT_EQ("ResetCompareArea 11", host.Calls.front());

    // An empty box does nothing.
    TO3StatViewBox& empty = BoxNamed(P::XrMain, "xrlowerl2");
    empty.ComputeMetrics();
    host.Calls.clear();
    for (int cell = 0; cell < 6; ++cell) QTest::mouseClick(&empty, Qt::LeftButton, {}, StripPoint(empty, cell));
    EXPECT_TRUE(host.Calls.empty());
}

TEST_F(StatusViewTest, TheListCellShowsTheBoxsImagesAndPicksOne)
{
    TO3StatViewBox& box = MolarBox();
    box.SetCurrentIndex(2);
    // The start values match none of the expected ones, so the checks below fail if the popup
    // never opens.
    struct {
        int Count = -1, Selected = -1, Width = 0;
        std::string Title;
        bool StayedOpenOnSpace = false;
    } seen;
    // The popup is modal, so the click further down returns only once it is closed. This function
    // is queued beforehand and runs inside the popup's event loop.
    QTimer::singleShot(0, [&] {
        auto* form = dynamic_cast<TTStatPopupListForm*>(QApplication::activeModalWidget());
        ASSERT_NE(nullptr, form);
        seen.Count = form->SPhotoListBox().Count();
        seen.Selected = form->SPhotoListBox().ItemIndex();
        seen.Width = form->width();
        seen.Title = form->windowTitle().toStdString();
        // Space must leave the popup open, whereas Escape closes it below and thereby lets the
        // blocked click return.
        QTest::keyClick(&form->SPhotoListBox(), Qt::Key_Space);
        seen.StayedOpenOnSpace = form->isVisible();
        // A click in the list makes that image the box's current one.
        form->SPhotoListBox().SetItemIndex(0);
        QTest::keyClick(&form->SPhotoListBox(), Qt::Key_Escape);
    });
    QTest::mouseClick(&box, Qt::LeftButton, {}, StripPoint(box, 3));
    EXPECT_EQ(3, seen.Count);
    EXPECT_EQ(2, seen.Selected) << "the box's current image is preselected";
    EXPECT_EQ(120, seen.Width);
    EXPECT_EQ("Image list", seen.Title);
    EXPECT_TRUE(seen.StayedOpenOnSpace);
    // The image picked in the list stays the current one although the popup was left with Escape.
    EXPECT_EQ(0, box.CurrentIndex());
    EXPECT_EQ(nullptr, QApplication::activeModalWidget());
}

TEST_F(StatusViewTest, ADoubleClickOpensTheImageAloneOnTheComparePage)
{
    TO3StatViewBox& box = MolarBox();
    box.SetCurrentIndex(1);
    // The middle of the box lies in its image area, away from the strip, whose cells have commands
    // of their own.
    QTest::mouseDClick(&box, Qt::LeftButton, {}, QPoint(box.width() / 2, box.height() / 2));
    EXPECT_TRUE(host.Called("ResetCompareArea 1"));
    EXPECT_TRUE(host.Called("OpenPhoto 2"));
    EXPECT_TRUE(host.Called("ShowModePage 0 1 1"));
    // The host started in mode 1, so opening the image also switches the page.
    EXPECT_EQ(0, host.Mode);
    EXPECT_EQ("SavePatientRecord", host.Calls.back());
}

TEST_F(StatusViewTest, TheContextMenuFollowsThePatientTheImagesAndTheRights)
{
    TO3StatViewBox& box = MolarBox();
    TO3StatViewBox& empty = BoxNamed(P::XrMain, "xrbwl1");
    // Gives one digit for each action in menu order. The separator counts as an action too and is
    // always the fifth digit here.
    auto enabled = [](QMenu& Menu) {
        std::string states;
        for (QAction* action : Menu.actions()) states += action->isEnabled() ? "1" : "0";
        return states;
    };
    // Open, Acquire, Import, Paste (nothing on the clipboard), a separator, What's this? (always),
    // Properties.
    EXPECT_EQ("1110111", enabled(*box.MakeContextMenu()));
    // Without an image there is nothing to open and no properties, but new images can still be
    // acquired or imported into the box.
    EXPECT_EQ("0110110", enabled(*empty.MakeContextMenu()));
    // Refusing these two functions takes away Acquire, Import and Properties and leaves Open.
    host.DeniedFunctions = {3001, 3025};
    EXPECT_EQ("1000110", enabled(*box.MakeContextMenu()));
    // Without a patient only the separator and the help entry stay enabled, even though the box
    // still lists images.
    host.Patient = nullptr;
    EXPECT_EQ("0000110", enabled(*box.MakeContextMenu()));
    host.Patient = &patient;
    host.DeniedFunctions.clear();

    // The acquisition is preset to the box's position; the import takes its pocket index.
    std::unique_ptr<QMenu> menu = empty.MakeContextMenu();
    menu->findChild<QAction*>("StatViewAcquireItem")->trigger();
    menu->findChild<QAction*>("StatViewImportItem")->trigger();
    // The acquisition is given the position as text and the import the number, both of the same
    // box.
    EXPECT_TRUE(host.Called("AcquireAtPosition bwL1"));
    EXPECT_TRUE(host.Called("ImportImageAt 200"));
    menu->findChild<QAction*>("StatPopupWhatsThisItem")->trigger();
    EXPECT_EQ(1, host.HelpShown);
}

TEST_F(StatusViewTest, APastedImageIsStoredInTheBoxsPosition)
{
    TO3StatViewBox& box = BoxNamed(P::IoMain, "ioupper2");
    // The pixels decide how the image is stored, not the box, which is on the colour page each
    // time. Grey with 8 bits counts as an X-ray, a coloured palette or 24 bits as a colour image,
    // and 1 bit as a document that is also flagged as a letter.
    const struct {
        uint16_t Bits;
        bool Grey;
        TStatImageStorage Storage;
        bool Letter;
    } cases[] = {
        {24, false, TStatImageStorage::IntraOral, false},
        {8, true, TStatImageStorage::Xray, false},
        {8, false, TStatImageStorage::IntraOral, false},
        {1, true, TStatImageStorage::Document, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bits);
        HGLOBAL dib = MakeDib(c.Bits, c.Grey);
        ASSERT_NE(nullptr, dib);
        host.Calls.clear();
        // Hands the block on to the host, which takes it over and keeps it in InsertedDib; the
        // local handle is not used again.
        box.AddDibToBox(dib);
        ASSERT_TRUE(host.Inserted);
        EXPECT_EQ("InsertNewImage 10101 " + std::to_string(int(c.Storage)), host.Calls.front());
        EXPECT_EQ(c.Letter, host.Inserted->GetFlag(PhotoFlagIsLetter));
        EXPECT_TRUE(host.Inserted->GetFlag(PhotoFlagRowOrder));
        EXPECT_GT(host.Inserted->CreatedTime, EncodeDate(2024, 1, 1));
        // Frees the block and clears the handle before the next row, because the host overwrites
        // it and also frees whatever is left in its destructor.
        GlobalFree(host.InsertedDib);
        host.InsertedDib = nullptr;
        host.Inserted.reset();
    }
}

TEST_F(StatusViewTest, TheStripShowsItsCellsOnlyForImages)
{
    TO3StatViewBox& box = MolarBox();
    TO3StatViewBox& empty = BoxNamed(P::XrMain, "xrbwl1");
    // Paints the box into an image and reads one pixel, 3 to the right of the cell's left border
    // and 2 down. The mask removes the alpha byte, so the result compares with a plain RGB number.
    auto pixel = [](TO3StatViewBox& Box, int Cell) {
        const QImage image = Box.grab().toImage();
        const int x = StripCellLeft(Cell, Box.width()) + 3;
        return QColor(image.pixel(x, 2)).rgb() & 0xFFFFFF;
    };
    EXPECT_EQ(0xB3AFCCu, pixel(box, 0));
    EXPECT_EQ(0xCCCC9Du, pixel(box, 1));
    EXPECT_EQ(0xC9A3A3u, pixel(box, 2));
    EXPECT_EQ(0xA7D9D0u, pixel(box, 3));
    // An empty box paints this place in neutral grey in place of the cell's colour.
    EXPECT_EQ(0xC0C0C0u, pixel(empty, 0));
    StatViewSettings().SimpleMode = true;
    EXPECT_NE(0xB3AFCCu, pixel(box, 0)) << "the simple mode draws no strip";
}

TEST_F(StatusViewTest, TheBoxShowsItsImageAndLoadsColourThumbnailsOnce)
{
    StatViewSettings().OutsideColor = Qt::green;
    // Resampling could blend neighbouring colours, and the exact comparisons below would then
    // fail.
    StatViewSettings().UseResampling = false;
    TPhotoData& colour = AddImage("1", 10101, EncodeDate(2024, 3, 4));
    // The fill byte 255 picks the last palette entry, which is full red.
    colour.SetThumbnail(MakeDib(8, false, 255), 0);  // red through its palette
    view.RefreshIoStatusViews();
    // Cleared after the refresh, so what is counted are the requests made while painting.
    host.Calls.clear();
    TO3StatViewPanel& panel = view.Panel(P::IoMain);
    panel.resize(406, 400);
    panel.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&panel));
    TO3StatViewBox& box = BoxNamed(P::IoMain, "ioupper2");
    const QImage first = box.grab().toImage();
    box.grab();
    // The host only logs the request and loads nothing. The box must therefore remember that it
    // has asked, not whether a large thumbnail arrived, or each paint would ask again.
    EXPECT_EQ((std::vector<std::string>{"LoadLargeThumbnail 1"}), host.Calls) << "tried once per filling";
    // The thumbnail of 8 x 6 is wider than the tall box, so it fills the width and leaves bands
    // above and below. The middle shows the image, the first row under ImageTop the band.
    const int middle = box.ImageTop() + box.ImageHeight() / 2;
    EXPECT_EQ(qRgb(255, 0, 0), first.pixel(box.width() / 2, middle) | 0xFF000000);
    EXPECT_EQ(qRgb(0, 255, 0), first.pixel(box.width() / 2, box.ImageTop() + 1) | 0xFF000000)
        << "the image area around the thumbnail has the outside colour";
}

TEST_F(StatusViewTest, TheLayoutSizesTheSingleBoxPanels)
{
    // A fifth of the notebook's width of 1000 is 200, and a single box gets 30 less. The three
    // panels with one box must really be given that width.
    const TXrStatusSizes xray = view.LayoutXrStatusViews({1000, 700}, 30, {1200, 800});
    EXPECT_EQ(200, xray.BottomPanelHeight);
    for (P panel : {P::XrOcclL, P::XrOther, P::XrNew}) EXPECT_EQ(xray.SingleBoxWidth, view.Panel(panel).width());
    EXPECT_EQ(4 * xray.SingleBoxWidth, xray.ExtraPanelWidth);
    // A quarter of 300 is below the minimum height of 90, and 90 gives a width of 108.
    EXPECT_EQ(108, view.LayoutIoStatusViews({800, 300}).NewBoxWidth);
    EXPECT_EQ(108, view.Panel(P::IoNew).width());
}

TEST_F(StatusViewTest, HintsNameTheCellUnderThePointer)
{
    TO3StatViewBox& box = MolarBox();
    const struct {
        int Cell;
        int32_t Text;
    } cells[] = {{0, 374}, {1, 375}, {2, 376}, {3, 377}, {4, 378}, {5, 380}};
    for (const auto& c : cells) {
        QTest::mouseMove(&box, StripPoint(box, c.Cell));
        // The language text holds two parts divided by a bar: the hint for the box before it and
        // the status line after it. Without a bar both expressions give the whole text, because
        // npos + 1 wraps round to 0.
        const std::string text = GetLangStr(c.Text);
        EXPECT_EQ(text.substr(text.find('|') + 1), host.StatusText) << c.Cell;
        EXPECT_EQ(text.substr(0, text.find('|')), box.GetBoxHint(StripPoint(box, c.Cell)).first);
    }
    // Below the strip the pointer is over the image, where the status line explains dragging.
    QTest::mouseMove(&box, QPoint(box.width() / 2, box.height() / 2));
    EXPECT_EQ("Click and drag to move to another folder", host.StatusText);
    EXPECT_TRUE(BoxNamed(P::XrMain, "xrbwl1").GetBoxHint({5, 5}).first.empty()) << "an empty box has no hint";
}

}  // namespace
}  // namespace orbenta
