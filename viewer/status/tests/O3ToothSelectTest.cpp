// The tooth selector against a recording main window and an in-folder settings store, driven
// offscreen: the recount of the image status mask and the items' images, the stored item layout,
// the image and properties menus with the role gate, "All" within the compare area's windows, and
// the properties dialog with its colour dialog.
#include "viewer/status/O3ToothSelect.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/testing/SettingsMgrTestDouble.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/MessageDialog.h"
#include "viewer/status/ToothSelDlg.h"
#include "viewer/status/ToothSelectHost.h"

namespace orbenta {
namespace {

// The main window's side: the images its photo list holds by version number, the window counts
// of the compare layouts, and every request as a line.
class TSelectTestHost : public IToothSelectHost {
public:
    TPatientData* Patient = nullptr;
    // Every role function is allowed unless its number is in here.
    std::set<int32_t> DeniedFunctions;
    std::set<int32_t> NotListed;  // version numbers the photo list does not hold
    // Set by ResetCompareArea and read by CompareWindowCount, so the window count is right only
    // after the reset. The initial 0 counts as one window.
    int32_t Layout = 0;
    std::vector<std::string> Calls;

    TPatientData* CurrentPatient() override { return Patient; }
    bool IsFunctionAllowed(int32_t Function) override { return !DeniedFunctions.count(Function); }
    bool OpenListedPhoto(int32_t VNumber) override
    {
        // Returns before recording, so a refused image leaves no line in Calls.
        if (NotListed.count(VNumber)) return false;
        Calls.push_back("Open " + std::to_string(VNumber));
        return true;
    }
    void ResetCompareArea(int32_t Value) override
    {
        Layout = Value;
        Calls.push_back("Reset " + std::to_string(Value));
    }
    // The 2 x 2 and 3 x 3 layouts.
    int32_t CompareWindowCount() override { return Layout == 6 ? 4 : Layout == 11 ? 9 : 1; }
    // "Save" stands for a save that shows its errors, "Save silent" for one that does not.
    void SavePatientRecord(bool ShowErrors) override { Calls.push_back(ShowErrors ? "Save" : "Save silent"); }
};

// Gives each test its own settings folder, patient, recording host and selector. The global
// ObSettingsMgr points to the test's store from SetUp to TearDown and is then put back, so no test
// reads or writes another's settings.
class ToothSelectTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        orbenta::testing::TestApp();
        // The language manager is global to the process, so it is set up only when nothing has
        // activated it yet. It has to be active before CreateToothUtilsGlb receives it.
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
        ASSERT_TRUE(folder.isValid());
        previousSettings = ObSettingsMgr;
        ObSettingsMgr = &settings;
        host.Patient = &patient;
    }
    void TearDown() override { ObSettingsMgr = previousSettings; }

    // Opens the same store and section owner as the selector, so tests can prepare its keys
    // beforehand and read back what it saved.
    std::unique_ptr<TCustomIniFile> Controls() { return settings.OpenDbIni("obcontrols", GROUP_OBINI_DEFUSER); }
    void Store(const std::map<std::string, std::string>& Keys)
    {
        auto ini = Controls();
        for (const auto& [key, value] : Keys) ini->WriteString("ToothSelect", key, value);
        ini->UpdateFile();
    }

    TPhotoData& AddImage(int32_t VNumber, TDateTime Created, const std::string& Codes)
    {
        auto photo = TPhotoData::CreateFor("1", std::to_string(VNumber), VNumber, nullptr);
        photo->CreatedTime = Created;
        photo->ToothCodes = Codes;
        // The reference is taken while photo still owns the record, because AddPhoto receives the
        // pointer itself. It is good only as long as the patient keeps the record.
        TPhotoData& record = *photo;
        patient.Photos.AddPhoto(photo);
        return record;
    }
    // Shows the selector as the main window does: the first layout loads the stored items.
    void Show()
    {
        // The fixed size matters: the expected item rectangles are worked out from 320 x 180.
        select.resize(320, 180);
        select.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&select));
    }
    // Index counts from 0 while the stored keys count from 1: Item(TL, 0) belongs to "ToothTL1".
    TSelTooth& Item(TSelToothListId List, int Index) { return select.List(List).Items(Index); }
    static QPoint Centre(const TSelTooth& Tooth)
    {
        return {Tooth.Left + Tooth.Width / 2, Tooth.Top + Tooth.Height / 2};
    }
    // Keeps the order of the item's image list, so a comparison checks the sorting as well as the
    // content.
    std::vector<int32_t> ImageNumbers(const TSelTooth& Tooth)
    {
        std::vector<int32_t> numbers;
        for (const TSelToothImage& image : Tooth.Images) numbers.push_back(image.Photo->VNumber);
        return numbers;
    }
    // Separators become "-", and a tab stands between the date and the version of an image entry.
    // The result is empty when no menu has been shown.
    std::vector<std::string> MenuTexts()
    {
        std::vector<std::string> texts;
        if (QMenu* menu = select.LastMenu())
            for (QAction* action : menu->actions()) texts.push_back(action->isSeparator() ? "-" : action->text().toStdString());
        return texts;
    }
    // Searches by object name, so the tests do not depend on the entry's text. Null without a menu
    // or without such an entry.
    QAction* MenuAction(const char* Name)
    {
        return select.LastMenu() ? select.LastMenu()->findChild<QAction*>(Name) : nullptr;
    }
    // The position counts from 1; callers subtract 1 to index the mask string.
    static int MaskPosition(const char* Code)
    {
        return ToothUtilsGlb->StatMaskPosition(ToothUtilsGlb->FdiIndexOf(Code));
    }

    // The order of these members matters: settings needs the folder's path, and select holds on to
    // host. They are destroyed in reverse, so the selector goes first and the folder last.
    QTemporaryDir folder;
    TSettingsMgrTestDouble settings{folder.path().toStdString()};
    IObSettingsMgr* previousSettings = nullptr;
    TPatientData patient;
    TSelectTestHost host;
    TO3ToothSelect select{host};
};

// ---- the status mask and the items' images ---------------------------------------------------

TEST_F(ToothSelectTest, MaskIsPaddedAndOnlyToothPositionsRecounted)
{
    select.LoadDefaults();
    // Eight different digits, so a shifted or partly overwritten tail would show.
    const std::string classes = "12345678";
    // The patient has no images, so the first 42 positions are recounted to '0' and the last eight
    // keep their digits. "77" lies wholly in the recounted part and vanishes; 42 nines plus "34"
    // keep the "34" and are padded with six zeros to 50.
    struct Case {
        std::string Mask;
        std::string Expected;
    } cases[] = {
        {"", std::string(50, '0')},
        {"77", std::string(50, '0')},
        {std::string(42, '5') + classes, std::string(42, '0') + classes},
        {std::string(42, '9') + "34", std::string(42, '0') + "34" + std::string(6, '0')},
    };
    // Not const, because UpdateToothSelection rewrites the mask in place.
    for (Case& c : cases) {
        SCOPED_TRACE(c.Mask);
        select.UpdateToothSelection(c.Mask);
        EXPECT_EQ(c.Mask, c.Expected);
    }
}

TEST_F(ToothSelectTest, ImagesColourTheItemsTheirCodesName)
{
    select.LoadDefaults();
    AddImage(1, EncodeDate(2024, 5, 2), "11 12");
    AddImage(2, EncodeDate(2023, 1, 9), "BWL1");
    AddImage(3, EncodeDate(2024, 1, 1), "pan");
    AddImage(4, EncodeDate(2022, 6, 6), "51");  // a deciduous tooth shows at its chart tooth 11
    AddImage(5, EncodeDate(2025, 1, 1), "111 21x");  // no code of an item
    // Starting from all ones shows both directions of the recount: tooth 21 falls to '0' and tooth
    // 11 rises to '2', while the last eight stay '1'.
    std::string mask(50, '1');
    select.UpdateToothSelection(mask);

    // Image 4 was added last but dates from 2022, so it comes before image 1 of 2024: the order
    // follows CreatedTime, not insertion.
    EXPECT_EQ(ImageNumbers(Item(TSelToothListId::TL, 0)), (std::vector<int32_t>{4, 1}));  // oldest first
    EXPECT_EQ(ImageNumbers(Item(TSelToothListId::TL, 1)), (std::vector<int32_t>{1}));
    EXPECT_EQ(ImageNumbers(Item(TSelToothListId::BWL, 0)), (std::vector<int32_t>{2}));
    // Stored as "pan" and matched to the item "PAN": codes are compared without regard to case.
    EXPECT_EQ(ImageNumbers(*select.Pan()), (std::vector<int32_t>{3}));
    EXPECT_TRUE(select.Ceph()->Images.empty());
    // "111 21x" must not colour tooth 11 or 21; a code counts only as a whole word, never as a
    // prefix.
    EXPECT_TRUE(Item(TSelToothListId::TR, 0).Images.empty());
    EXPECT_TRUE(Item(TSelToothListId::BWL, 1).Images.empty());
    EXPECT_EQ(Item(TSelToothListId::TL, 0).Images[1].DateText, "2024-05-02");

    // Image 1 names 11 itself and image 4 names 51, which shows at the same chart tooth, so the
    // count is 2.
    EXPECT_EQ(mask[MaskPosition("11") - 1], '2');
    EXPECT_EQ(mask[MaskPosition("12") - 1], '1');
    EXPECT_EQ(mask[MaskPosition("21") - 1], '0');
    EXPECT_EQ(mask.substr(42), std::string(8, '1'));
}

TEST_F(ToothSelectTest, TenImagesOfOneToothShowNine)
{
    select.LoadDefaults();
    for (int i = 1; i <= 10; ++i) AddImage(i, EncodeDate(2020, 1, uint16_t(i)), "36");
    std::string mask;
    select.UpdateToothSelection(mask);
    // The mask has one character per position, so the count stops at '9', while the item still
    // lists all ten images.
    EXPECT_EQ(mask[MaskPosition("36") - 1], '9');
    EXPECT_EQ(Item(TSelToothListId::BR, 5).Images.size(), 10u);
}

TEST_F(ToothSelectTest, RefreshLeavesThePatientsMaskAlone)
{
    select.LoadDefaults();
    patient.ImgStatusMask = std::string(50, '3');
    AddImage(1, EncodeDate(2024, 5, 2), "11");
    select.RefreshTeeth();
    // RefreshTeeth fills the items' image lists but does not write its recount into the patient's
    // mask.
    EXPECT_EQ(patient.ImgStatusMask, std::string(50, '3'));
    EXPECT_EQ(Item(TSelToothListId::TL, 0).Images.size(), 1u);
}

// ---- the stored items ------------------------------------------------------------------------

TEST(SelToothValue, ParsesCaptionNameAndColours)
{
    // In the stored text the colour without matching images comes first and the one with them
    // second, and the fields here follow that order.
    struct Case {
        const char* Value;
        const char* Caption;
        const char* Name;
        uint32_t NoMatch;
        uint32_t Match;
    } cases[] = {
        {R"("1" "11" 00C0C0C0 00008000)", "1", "11", 0x00C0C0C0, 0x00008000},
        {R"("Left bw" "BWL1" 00ff0000 000000FF)", "Left bw", "BWL1", 0x00FF0000, 0x000000FF},
        {R"("" "" 0 FFFFFFFF)", "", "", 0, 0xFFFFFFFF},
        {R"(  "a"   "b"   1A    2B  )", "a", "b", 0x1A, 0x2B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        TSelTooth tooth;
        ParseSelToothValue(c.Value, tooth);
        EXPECT_EQ(tooth.Caption, c.Caption);
        EXPECT_EQ(tooth.Name, c.Name);
        EXPECT_EQ(tooth.NoMatchColor, c.NoMatch);
        EXPECT_EQ(tooth.MatchColor, c.Match);
        TSelTooth again;
        ParseSelToothValue(FormatSelToothValue(tooth), again);
        // Compares the written forms, not the original text, since spacing and digit count may
        // differ: "1A" is written with eight digits.
        EXPECT_EQ(FormatSelToothValue(again), FormatSelToothValue(tooth));
    }
    // Only the caption and name are set, so the two colours in the expected text are the defaults
    // of a new TSelTooth.
    TSelTooth tooth;
    tooth.Caption = "pan";
    tooth.Name = "PAN";
    EXPECT_EQ(FormatSelToothValue(tooth), R"("pan" "PAN" 00C0C0C0 00008000)");
}

TEST(SelToothValue, BadColoursRaiseTheConversionError)
{
    for (const char* value : {R"("1" "11" green 00008000)", R"("1" "11" 00C0C0C0 zz)", R"("1" "11" 00C0C0C0)",
                              R"("1" "11")", "", R"("1" "11" 00C0C0C0 0000800G)"}) {
        SCOPED_TRACE(value);
        TSelTooth tooth;
        // The parser must fail before it changes anything: after the exception the old caption is
        // still there, even though the caption in the text was readable.
        tooth.Caption = "kept";
        EXPECT_THROW(ParseSelToothValue(value, tooth), EConvertError);
        EXPECT_EQ(tooth.Caption, "kept");
    }
}

TEST_F(ToothSelectTest, DefaultsWithoutAStoredLayout)
{
    // No keys, only one count, and an empty BWcount each lead to the default layout; a stored
    // layout needs both counts.
    for (const std::map<std::string, std::string>& stored :
         std::vector<std::map<std::string, std::string>>{{}, {{"LRcount", "6"}}, {{"LRcount", "6"}, {"BWcount", ""}}}) {
        Store(stored);
        select.LoadFromSettings();
        ASSERT_EQ(select.List(TSelToothListId::TL).Count(), 8);
        EXPECT_EQ(Item(TSelToothListId::TL, 0).Name, "11");
        EXPECT_EQ(Item(TSelToothListId::BR, 7).Name, "38");
        EXPECT_EQ(Item(TSelToothListId::BL, 2).Caption, "3");
        EXPECT_EQ(Item(TSelToothListId::BWR, 1).Name, "BWR2");
        EXPECT_EQ(select.Pan()->Caption, "pan");
        EXPECT_EQ(select.Ceph()->Caption, "ceph");
        EXPECT_EQ(Item(TSelToothListId::TR, 4).MatchColor, 0x00008000u);
        EXPECT_EQ(Item(TSelToothListId::TR, 4).NoMatchColor, 0x00C0C0C0u);
        auto ini = Controls();
        // All rounds share one settings folder, so the section is erased to keep these keys out of
        // the next round.
        ini->EraseSection("ToothSelect");
        ini->UpdateFile();
    }
}

TEST_F(ToothSelectTest, StoredCountsAndItemsAreRead)
{
    std::map<std::string, std::string> keys = {{"LRcount", "6"}, {"BWcount", "1"}};
    for (const char* list : {"TL", "TR", "BL", "BR"})
        for (int i = 1; i <= 6; ++i)
            keys[std::string("Tooth") + list + std::to_string(i)] =
                "\"" + std::to_string(i) + "\" \"" + list + std::to_string(i) + "\" 00000001 00000002";
    // Written in lower case and expected back unchanged after saving, so reading does not
    // normalise names.
    keys["ToothBWL1"] = R"("L" "bwl1" 00112233 00445566)";
    keys["ToothBWR1"] = R"("R" "bwr1" 00112233 00445566)";
    keys["ToothPAN1"] = R"("opg" "pan" 00000000 00FFFFFF)";
    keys.erase("ToothBR3");  // a missing key leaves the item out
    Store(keys);
    select.LoadFromSettings();
    EXPECT_EQ(select.List(TSelToothListId::TL).Count(), 6);
    EXPECT_EQ(select.List(TSelToothListId::BR).Count(), 5);
    // With ToothBR3 gone the later items move up: index 2 holds BR4 and the list has five entries.
    EXPECT_EQ(Item(TSelToothListId::BR, 2).Name, "BR4");
    EXPECT_EQ(select.List(TSelToothListId::BWL).Count(), 1);
    EXPECT_EQ(select.List(TSelToothListId::BWR).Count(), 1);
    ASSERT_NE(select.Pan(), nullptr);
    EXPECT_EQ(select.Pan()->Caption, "opg");
    EXPECT_EQ(select.Pan()->MatchColor, 0x00FFFFFFu);
    EXPECT_EQ(select.Ceph(), nullptr);

    // Saved and read back: the same items, CEPH written empty.
    select.SaveToSettings();
    // The default "x" tells a key stored empty from a key that is absent.
    EXPECT_EQ(Controls()->ReadString("ToothSelect", "ToothCEPH1", "x"), "");
    EXPECT_EQ(Controls()->ReadString("ToothSelect", "ToothBWL1", ""), R"("L" "bwl1" 00112233 00445566)");
    // A second selector on the same store shows that the layout comes from the saved keys and not
    // from the first one's memory.
    TO3ToothSelect other(host);
    other.LoadFromSettings();
    EXPECT_EQ(other.List(TSelToothListId::TL).Count(), 6);
    EXPECT_EQ(other.List(TSelToothListId::BR).Count(), 5);
    EXPECT_EQ(FormatSelToothValue(other.List(TSelToothListId::BWR).Items(0)), R"("R" "bwr1" 00112233 00445566)");
    EXPECT_EQ(other.Ceph(), nullptr);
}

TEST_F(ToothSelectTest, BadStoredColourFailsWithoutDefaults)
{
    Store({{"LRcount", "1"}, {"BWcount", "0"}, {"ToothTL1", R"("1" "11" 00C0C0C0 00008000)"},
           {"ToothTR1", R"("1" "21" silver 00008000)"}});
    // Loading stops at the damaged ToothTR1. The item read before it stays, and the defaults are
    // not put in its place, so Pan() is null.
    EXPECT_THROW(select.LoadFromSettings(), EConvertError);
    EXPECT_EQ(select.List(TSelToothListId::TL).Count(), 1);
    EXPECT_EQ(select.List(TSelToothListId::TR).Count(), 0);
    EXPECT_EQ(select.Pan(), nullptr);
}

TEST_F(ToothSelectTest, AHugeStoredCountReadsOnlyTheKeysThere)
{
    Store({{"LRcount", "2000000000"}, {"BWcount", "2000000000"}, {"ToothTL1", R"("1" "11" 0 0)"}});
    // Stepping through every number up to two billion would stall the test; the load has to be
    // bounded by the keys that exist.
    select.LoadFromSettings();
    EXPECT_EQ(select.List(TSelToothListId::TL).Count(), 1);
    EXPECT_EQ(select.List(TSelToothListId::BWL).Count(), 0);
}

TEST_F(ToothSelectTest, ADamagedSectionIsReportedOnceWhenShown)
{
    Store({{"LRcount", "1"}, {"BWcount", "0"}, {"ToothTL1", R"("1" "11" 00C0C0C0 00008000)"},
           {"ToothTR1", R"("1" "21" silver 00008000)"}});
    std::vector<std::string> shown;
    // Takes the place of the message box, which would otherwise block the test. The function
    // refers to the local list, so the earlier provider is restored before that list goes out of
    // scope.
    const TMessageDialogProvider previous = SetMessageDialogProvider([&shown](const TMessageDlgRequest& Request) {
        shown.push_back(Request.Text);
        return mrOk;
    });
    Show();
    // A new size and a repaint force further layouts, which must not load the section and report
    // the error again.
    select.resize(400, 200);
    select.repaint();
    QTest::qWait(20);
    SetMessageDialogProvider(previous);
    // The "$" is the hexadecimal prefix put before the stored colour for the conversion, so it
    // appears in the message.
    EXPECT_EQ(shown, (std::vector<std::string>{"'$silver' is not a valid integer value"}));
    EXPECT_EQ(select.List(TSelToothListId::TL).Count(), 1);
    // Half of 400 is 200 for the single item, less a gap of 2.
    EXPECT_EQ(Item(TSelToothListId::TL, 0).Width, 198);  // laid out again: 400 wide, one item per row
}

// ---- showing, hitting and the menus ----------------------------------------------------------

TEST_F(ToothSelectTest, FirstLayoutLoadsTheStoredItemsAndPlacesThem)
{
    Store({{"LRcount", "2"}, {"BWcount", "1"}, {"ToothTL1", R"("1" "11" 0 0)"}, {"ToothTL2", R"("2" "12" 0 0)"},
           {"ToothTR1", R"("1" "21" 0 0)"}, {"ToothBL1", R"("1" "41" 0 0)"}});
    Show();
    ASSERT_EQ(select.List(TSelToothListId::TL).Count(), 2);
    // 320 x 180: row 30, centre 160, step 80.
    const TSelTooth& tl1 = Item(TSelToothListId::TL, 0);
    // 180 divided by 6 gives rows of 30, and each half of 160 holds two items of 80. The first
    // item sits next to the centre at 160 - 80 = 80, and the gap of 2 leaves 78 x 28.
    EXPECT_EQ(QRect(tl1.Left, tl1.Top, tl1.Width, tl1.Height), QRect(80, 30, 78, 28));
    EXPECT_EQ(Item(TSelToothListId::TL, 1).Left, 0);
    EXPECT_EQ(Item(TSelToothListId::TR, 0).Left, 162);
    EXPECT_EQ(Item(TSelToothListId::BL, 0).Top, 120);
    EXPECT_TRUE(Item(TSelToothListId::BL, 0).CaptionBelow);
    // The hit area reaches one pixel past the drawn item on each side. TL1 is drawn from 80 to 157
    // across and is hit from 79 to 159; 160 belongs to no item, and 78 already belongs to TL2.
    EXPECT_EQ(select.HitTest(QPoint(79, 29)), &Item(TSelToothListId::TL, 0));
    EXPECT_EQ(select.HitTest(QPoint(159, 59)), &Item(TSelToothListId::TL, 0));
    EXPECT_EQ(select.HitTest(QPoint(160, 40)), nullptr);
    EXPECT_EQ(select.HitTest(QPoint(78, 40)), &Item(TSelToothListId::TL, 1));
}

TEST_F(ToothSelectTest, LeftClickListsTheImagesNewestFirst)
{
    AddImage(7, EncodeDate(2021, 3, 4), "11");
    AddImage(9, EncodeDate(2024, 8, 1), "11 12");
    Show();
    // Show has just loaded the items, so the images are matched to them here.
    select.RefreshTeeth();
    QTest::mouseClick(&select, Qt::LeftButton, {}, Centre(Item(TSelToothListId::TR, 0)));
    EXPECT_EQ(select.LastMenu(), nullptr);  // no images, no menu

    QTest::mouseClick(&select, Qt::LeftButton, {}, Centre(Item(TSelToothListId::TL, 0)));
    ASSERT_NE(select.LastMenu(), nullptr);
    EXPECT_TRUE(select.LastMenu()->isVisible());
    EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"2024-08-01\tv9", "2021-03-04\tv7", "-", "All"}));
    // Entry 1 is the older image, number 7. Opening a single image then saves the patient with
    // errors shown.
    select.LastMenu()->actions()[1]->trigger();
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Open 7", "Save"}));

    // An image the photo list does not hold: nothing opened, nothing saved.
    host.Calls.clear();
    host.NotListed = {9};
    select.LastMenu()->actions()[0]->trigger();
    EXPECT_TRUE(host.Calls.empty());
    select.LastMenu()->close();
}

TEST_F(ToothSelectTest, AllOpensAtMostTheWindowsOfTheLayout)
{
    // Up to four images use layout 6 with its four windows, more use layout 11 with nine. Of
    // twelve images the nine newest, 12 to 4, are opened. An image that is not listed takes up no
    // window: without 12 and 10 the run goes on to 2 and still fills nine.
    struct Case {
        int Images;
        std::set<int32_t> NotListed;
        int32_t Layout;
        std::vector<int32_t> Opened;  // newest first
    } cases[] = {
        {3, {}, 6, {3, 2, 1}},
        {4, {}, 6, {4, 3, 2, 1}},
        {5, {}, 11, {5, 4, 3, 2, 1}},
        {12, {}, 11, {12, 11, 10, 9, 8, 7, 6, 5, 4}},
        {6, {5}, 11, {6, 4, 3, 2, 1}},
        {12, {12, 10}, 11, {11, 9, 8, 7, 6, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Images);
        // Each case starts with new records and new items, so no item still lists images of the
        // case before.
        patient.Photos.Clear();
        for (int i = 1; i <= c.Images; ++i) AddImage(i, EncodeDate(2020, 1, uint16_t(i)), "46");
        select.LoadDefaults();
        select.RefreshTeeth();
        host.Calls.clear();
        host.NotListed = c.NotListed;
        // The left lower list starts at 41, so index 5 is tooth 46, the code given to the images.
        select.OpenAllImages(Item(TSelToothListId::BL, 5));
        std::vector<std::string> expected = {"Reset " + std::to_string(c.Layout)};
        for (int32_t number : c.Opened) expected.push_back("Open " + std::to_string(number));
        // Opening all images saves once at the end and without showing errors, unlike opening a
        // single one.
        expected.push_back("Save silent");
        EXPECT_EQ(host.Calls, expected);
    }
}

TEST_F(ToothSelectTest, AllEntryOfTheMenuOpensTheItemsImages)
{
    AddImage(1, EncodeDate(2020, 1, 1), "pan");
    AddImage(2, EncodeDate(2021, 1, 1), "pan");
    Show();
    select.RefreshTeeth();
    QTest::mouseClick(&select, Qt::LeftButton, {}, Centre(*select.Pan()));
    QAction* all = MenuAction("AllItem");
    ASSERT_NE(all, nullptr);
    all->trigger();
    EXPECT_EQ(host.Calls, (std::vector<std::string>{"Reset 6", "Open 2", "Open 1", "Save silent"}));
    select.LastMenu()->close();
}

TEST_F(ToothSelectTest, RightClickOffersPropertiesUnderTheRole)
{
    Show();
    // The entry appears in both rounds; the role function 4000 only decides whether it is enabled.
    for (bool denied : {false, true}) {
        SCOPED_TRACE(denied);
        host.DeniedFunctions = denied ? std::set<int32_t>{4000} : std::set<int32_t>{};
        QTest::mouseClick(&select, Qt::RightButton, {}, Centre(Item(TSelToothListId::BWR, 0)));
        ASSERT_NE(select.LastMenu(), nullptr);
        EXPECT_EQ(MenuTexts(), (std::vector<std::string>{"Properties..."}));
        EXPECT_EQ(select.MenuItem(), &Item(TSelToothListId::BWR, 0));
        // The item is highlighted just while its menu is open, and closing the menu takes the
        // highlight away.
        EXPECT_TRUE(Item(TSelToothListId::BWR, 0).Highlight);
        EXPECT_EQ(MenuAction("PropertiesItem")->isEnabled(), !denied);
        select.LastMenu()->close();
        EXPECT_FALSE(Item(TSelToothListId::BWR, 0).Highlight);
    }
}

// ---- the properties dialog -------------------------------------------------------------------

// Runs Step on the next modal dialog of type T once it is shown.
template <class T>
void OnModal(std::function<void(T&)> Step)
{
    // The timer fires in the event loop that the dialog's exec() runs, so OnModal has to be called
    // before the action that opens the dialog. Step is captured by value because the timer runs
    // after this function has returned.
    QTimer::singleShot(0, [Step] {
        T* dialog = nullptr;
        // Waits at most 200 times 5 ms, about a second, and then fails the assertion below.
        for (int i = 0; i < 200 && !dialog; ++i) {
            dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (!dialog) QTest::qWait(5);
        }
        ASSERT_NE(dialog, nullptr);
        Step(*dialog);
    });
}

TEST_F(ToothSelectTest, PropertiesDialogEditsAndStoresTheItem)
{
    Show();
    TSelTooth& tooth = Item(TSelToothListId::TL, 2);
    QTest::mouseClick(&select, Qt::RightButton, {}, Centre(tooth));
    OnModal<QDialog>([](QDialog& Dialog) {
        // TToothSelDlg declares no Q_OBJECT, so qobject_cast cannot pick it out; the test waits
        // for a QDialog and narrows it with dynamic_cast.
        auto* dlg = dynamic_cast<TToothSelDlg*>(&Dialog);
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(dlg->windowTitle(), "Selector properties");
        EXPECT_EQ(dlg->nameEdit->text(), "3");
        EXPECT_EQ(dlg->matchpanel->Color(), 0x00008000u);
        dlg->nameEdit->setText("three");
        // Prepared before the click below, because that click does not return until the colour
        // dialog has closed.
        OnModal<QColorDialog>([](QColorDialog& Colours) {
            Colours.setCurrentColor(QColor(0x11, 0x22, 0x33));
            Colours.accept();
        });
        QTest::mouseClick(dlg->matchpanel, Qt::LeftButton);
        // Red 0x11 lands in the lowest byte, so the RGB colour 11 22 33 reads back as 0x00332211.
        EXPECT_EQ(dlg->matchpanel->Color(), 0x00332211u);
        OnModal<QColorDialog>([](QColorDialog& Colours) {
            Colours.setCurrentColor(QColor(0xFF, 0, 0));
            Colours.reject();
        });
        QTest::mouseClick(dlg->nomatchpanel, Qt::LeftButton);
        // The red picked in the rejected dialog is dropped and the panel keeps the default.
        EXPECT_EQ(dlg->nomatchpanel->Color(), 0x00C0C0C0u);
        QTest::mouseClick(dlg->OKBtn, Qt::LeftButton);
    });
    // Returns only after the dialog has closed, so the checks below see the finished edit.
    MenuAction("PropertiesItem")->trigger();
    EXPECT_EQ(tooth.Caption, "three");
    EXPECT_EQ(tooth.MatchColor, 0x00332211u);
    EXPECT_EQ(tooth.NoMatchColor, 0x00C0C0C0u);
    // The name "13" is not editable and stays; the unchanged no-match colour comes first, the new
    // match colour last.
    EXPECT_EQ(Controls()->ReadString("ToothSelect", "ToothTL3", ""), R"("three" "13" 00C0C0C0 00332211)");
    // This key was never stored by the test: one edited item saves the whole layout, counts
    // included.
    EXPECT_EQ(Controls()->ReadString("ToothSelect", "LRcount", ""), "8");
    EXPECT_FALSE(settings.OpenDbIni("obini", GROUP_OBINI_DEFUSER)->ReadString("CustColors", "ColorA", "").empty());

    // Cancel keeps the item and the store as they were.
    OnModal<QDialog>([](QDialog& Dialog) {
        auto* dlg = dynamic_cast<TToothSelDlg*>(&Dialog);
        ASSERT_NE(dlg, nullptr);
        dlg->nameEdit->setText("changed");
        QTest::mouseClick(dlg->CancelBtn, Qt::LeftButton);
    });
    // Called directly, without the menu; a cancelled dialog is reported as false.
    EXPECT_FALSE(select.EditProperties(tooth));
    EXPECT_EQ(tooth.Caption, "three");
    EXPECT_EQ(Controls()->ReadString("ToothSelect", "ToothTL3", ""), R"("three" "13" 00C0C0C0 00332211)");
}

}  // namespace
}  // namespace orbenta
