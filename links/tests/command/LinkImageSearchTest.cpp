// The link image searches against a recording main window: which images searchphotos places in
// which window of which layout, the image list and dates of searchphotoids, and the status mask of
// searchtstatus with the files of the patient's folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/lang/HvxLang.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/PhotoDisplayData.h"
#include "links/command/LinkCommandDispatcher.h"
#include "links/tests/command/RecordingLinkHost.h"
#include "model/fields/ToothUtils.h"
#include "platform/rtl/DateTime.h"
#include "platform/tests/TestSupport.h"

namespace orbenta {
namespace {

using linktest::TRecordingHost;

class LinkImageSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_support::ActivateEnglishGlobTexts();
        CreateToothUtilsGlb(*GlobalLangManager);
        host.Store("K12", "Anna", "Berg");
    }
    void TearDown() override
    {
        FreeToothUtilsGlb();
        GlobalLangManager->SetActive(false);
    }

    int32_t Run(const std::string& Text)
    {
        int32_t result = -99;
        bool wanted = false;
        answer.clear();
        EXPECT_TRUE(dispatcher.ExecuteLinkCommand(Text, result, answer, true, wanted)) << Text;
        return result;
    }

    TCoreTestDouble core;
    TRecordingHost host;
    TLinkCommandDispatcher dispatcher{host};
    std::string answer;
};

TEST(LinkToothTextTest, TwoDigitsMatchAWholeCodeAndOtherTextsAPart)
{
    struct Case {
        const char* text;
        const char* codes;
        bool matches;
    } cases[] = {
        {"36", "36", true},        {"36", "35 36 37", true}, {"36", "136", false}, {"36", "361 46", false},
        {"36", "bwl1 36", true},   {"3", "136", true},       {"3", "bwl1", false}, {"BWL", "bwl1 36", true},
        {"bwl1", "BWL1", true},    {"", "36", false},        {"36 37", "36 37", true}, {"6", "", false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.matches, LinkToothTextMatches(c.text, c.codes)) << c.text << " / " << c.codes;
}

// The images v1 to v6 of the patient in list order; v2 carries 136, which the whole code 36 must
// not find, but the text 3 does.
TEST_F(LinkImageSearchTest, SearchphotosPlacesTheMatchesUpToTheWindowsOfTheLayout)
{
    const char* codes[] = {"36", "136", "35 36", "23", "36 46", "36"};
    for (int32_t i = 0; i < 6; ++i) host.AddImage(i + 1, codes[i], EncodeDate(2024, 1, 1 + i));
    struct Case {
        std::string fields;
        int32_t layout;
        std::vector<std::string> windows;
    } cases[] = {
        {"|201~36", 6, {"v1", "v3", "v5", "v6"}},
        {"|201~3", 6, {"v1", "v2", "v3", "v4"}},
        {"|201~36|10~16", 1, {"v1"}},
        {"|201~36|10~8", 2, {"v1", "v3"}},
        {"|201~36|10~10", 2, {"v6", "v5"}},  // from the last image to the first
        {"|201~46|10~256", 1, {"v5"}},
        {"", 6, {"", "", "", ""}},            // no text: an empty view of four windows
        {"|201~99", 6, {"", "", "", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        host.Open.reset();
        host.Layout = 8;
        host.Windows.assign(8, "old");
        EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12" + c.fields));
        EXPECT_EQ(c.layout, host.Layout);
        EXPECT_EQ(c.windows, host.Windows);
        EXPECT_EQ("first window", host.Calls.back());
        EXPECT_EQ(0, host.View);
    }
    // Bit 0x100 wakes the window in its small form, unless it is to open large.
    host.Calls.clear();
    Run("%OBCMD%=searchphotos|100~K12|201~36|10~256|11~5");
    EXPECT_EQ("wake small 2", host.Calls.at(2));
    host.Settings.ToothLinkOpenLargeMode = true;
    host.Calls.clear();
    Run("%OBCMD%=searchphotos|100~K12|201~36|10~256");
    EXPECT_EQ("wake 0 shown", host.Calls.at(2));
}

TEST_F(LinkImageSearchTest, SearchphotosStopsAtANegativeMatchAndCanKeepTheLayoutOrTheView)
{
    host.AddImage(1, "36", EncodeDate(2024, 1, 1));
    host.AddImage(2, "36", EncodeDate(2024, 1, 2)).Flags |= PhotoFlagInvert;
    host.AddImage(3, "36", EncodeDate(2024, 1, 3));
    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|201~36"));
    EXPECT_EQ((std::vector<std::string>{"v1", "", "", ""}), host.Windows);

    // Bit 0x4 keeps the layout and fills the windows after those that hold an image.
    host.Images[1]->Flags = 0;
    host.SetComparisonLayout(2);
    host.Windows = {"v9", ""};
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|201~36|10~5"));
    EXPECT_EQ((std::vector<std::string>{"v9", "v1"}), host.Windows);
    // Bit 0x1 also leaves the view alone: nothing is emptied and no window selected at the end.
    EXPECT_EQ(std::vector<std::string>{"goto 1"}, host.Calls);

    // A patient that cannot be opened gets nothing placed.
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K77|201~36"));
    EXPECT_EQ((std::vector<std::string>{"goto 1", "full on", "open K77 reporting", "full off"}), host.Calls);
}

// Separate bitewings with three "bwl1" images: the newest in window 2, the second newest in 6;
// without separate groups, right and left bitewings in 0 and 1, their second newest in 2 and 3.
TEST_F(LinkImageSearchTest, TheBitewingSearchPlacesTheNewestImagesOfEachGroup)
{
    host.AddImage(1, "bwl1", EncodeDate(2024, 3, 1));
    host.AddImage(2, "bwl1", EncodeDate(2024, 5, 1));
    host.AddImage(3, "bwl1", EncodeDate(2024, 4, 1));
    host.AddImage(4, "bwr2 17", EncodeDate(2024, 1, 1));
    host.AddImage(5, "bwl2", EncodeDate(2024, 1, 1));
    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|11~1|10~32"));
    EXPECT_EQ(8, host.Layout);
    EXPECT_EQ((std::vector<std::string>{"v4", "", "v2", "v5", "", "", "v3", ""}), host.Windows);
    EXPECT_EQ("layout stored", host.Calls.at(host.Calls.size() - 2));

    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|11~1|10~40"));
    EXPECT_EQ(12, host.Layout);
    EXPECT_EQ((std::vector<std::string>{"v4", "", "v2", "v5"}), host.Windows);

    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|11~1"));
    EXPECT_EQ(6, host.Layout);
    EXPECT_EQ((std::vector<std::string>{"v4", "v2", "", "v3"}), host.Windows);
    EXPECT_EQ(0, Run("%OBCMD%=searchphotos|100~K12|11~1|10~8"));
    EXPECT_EQ((std::vector<std::string>{"v4", "v2"}), host.Windows);
}

TEST_F(LinkImageSearchTest, SearchphotoidsListsTheMatchesNewestFirstInTheDateFormOfItsFlags)
{
    host.Settings.DateForms.Locale.ShortDateFormat = "dd.mm.yyyy";
    host.Settings.DateForms.Locale.LongTimeFormat = "hh:nn:ss";
    host.AddImage(1, "36", EncodeDate(2023, 2, 3) + EncodeTime(9, 5, 7, 0));
    host.AddImage(2, "11", EncodeDate(2024, 6, 1) + EncodeTime(14, 0, 0, 0));
    host.AddImage(3, "136 36", EncodeDate(2022, 12, 24) + EncodeTime(8, 30, 0, 0));
    struct Case {
        std::string fields;
        std::string answer;
    } cases[] = {
        {"|11~1", "v2|01.06.2024,v1|03.02.2023,v3|24.12.2022"},
        {"|11~1|10~2", "v2|01.06.2024 14:00:00,v1|03.02.2023 09:05:07,v3|24.12.2022 08:30:00"},
        {"|11~1|10~4", "v2|2024-06-01,v1|2023-02-03,v3|2022-12-24"},
        {"|11~1|10~6", "v2|2024-06-01 14:00:00,v1|2023-02-03 09:05:07,v3|2022-12-24 08:30:00"},
        {"|11~0|10~1|201~36", "v1|03.02.2023,v3|24.12.2022"},
        {"|11~0|10~5|201~1", "v2|2024-06-01,v3|2022-12-24"},
        {"|11~0|201~36", ""},  // by tooth only when the flag asks for it
        {"|11~0|10~1|201~48", ""},
        {"|11~2", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        EXPECT_EQ(0, Run("%OBCMD%=searchphotoids|100~K12" + c.fields));
        EXPECT_EQ(c.answer, answer);
    }
    EXPECT_EQ(0, Run("%OBCMD%=searchphotoids|50~7|100~K12|11~1"));
    EXPECT_EQ("", answer);
}

// A mask from the stored images for a patient that is not open, its digit 48 the files of the
// patient's folder (not their ".vtx" notes) up to 9; the open patient answers its own mask.
TEST_F(LinkImageSearchTest, SearchtstatusAnswersTheStatusMaskWithTheFileCountCappedAtNine)
{
    const testing_support::TTempFolder files{"link-tstatus"};
    host.FilesFolder = files.Path();
    const std::filesystem::path folder = std::filesystem::path(files.Path()) / "1" / "K12";
    std::filesystem::create_directories(folder / "sub");
    for (int i = 0; i < 12; ++i) std::ofstream(folder / ("f" + std::to_string(i) + ".pdf")) << i;
    // Two X-ray images (pocket indexes below 10000) and a colour photo.
    host.ImageClasses = {{"36", 0}, {"36 11", 120}, {"", 10001}};
    std::string expected(50, '0');
    setstatmaskindicators("36 11", expected);
    setstatmaskindicators("36", expected);
    expected[42] = '2';
    expected[43] = '1';
    expected[47] = '9';

    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|100~K12|11~1"));
    EXPECT_EQ(expected, answer);
    EXPECT_EQ(nullptr, host.OpenPatientRecord());  // only looked up
    // Tooth 36 twice, tooth 11 once.
    EXPECT_EQ(2, std::count(answer.begin(), answer.begin() + 42, '2') + std::count(answer.begin(), answer.begin() + 42, '1'))
        << answer;

    // Three files, one of them notes: 2.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.pdf", "b.jpg", "a.VTX"}) std::ofstream(folder / name) << name;
    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|100~K12|11~1"));
    EXPECT_EQ('2', answer[47]);
    // No folder: no count.
    std::filesystem::remove_all(folder);
    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|100~K12|11~1"));
    EXPECT_EQ('0', answer[47]);

    // Other modes answer zeros; a patient not stored -1 with zeros.
    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|100~K12|11~0"));
    EXPECT_EQ(std::string(50, '0'), answer);
    EXPECT_EQ(-1, Run("%OBCMD%=searchtstatus|100~K77|11~1"));
    EXPECT_EQ(std::string(50, '0'), answer);
    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|50~7|100~K12|11~1"));
    EXPECT_EQ(std::string(50, '0'), answer);

    // With OpenPatOnSearchTS the patient opens and its own mask answers; one not stored closes it.
    host.Settings.OpenPatOnSearchTS = true;
    host.Stored.at("K12")->ImgStatusMask = std::string(49, '0') + "7";
    EXPECT_EQ(0, Run("%OBCMD%=searchtstatus|100~K12|11~1"));
    ASSERT_NE(nullptr, host.OpenPatientRecord());
    EXPECT_EQ(std::string(49, '0') + "7", answer);
    EXPECT_EQ(-1, Run("%OBCMD%=searchtstatus|100~K77|11~1"));
    EXPECT_EQ(nullptr, host.OpenPatientRecord());
}

// getimage hands the picture of the newest image whose tooth codes begin with the key, or of the
// one with the display ID, to the peer that asked, with its tag; the full image stamped when the
// key ends in "\b". Painting into another program's window is refused, and so is a channel that
// cannot carry the image.
TEST_F(LinkImageSearchTest, GetimageHandsTheImageOnlyToThePeerThatAsked)
{
    ASSERT_TRUE(host.OpenLinkedPatient("K12", {}));
    const std::pair<const char*, TDateTime> images[] = {{"36 11", EncodeDate(2024, 1, 1)},
                                                        {"36", EncodeDate(2024, 3, 1)},
                                                        {"37", EncodeDate(2024, 5, 1)},
                                                        {"361", EncodeDate(2024, 2, 1)},
                                                        {"broken", EncodeDate(2020, 1, 1)}};
    for (int32_t i = 0; i < 5; ++i) {
        std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("PK12", "I" + std::to_string(i + 1), i + 1, nullptr);
        photo->ToothCodes = images[i].first;
        photo->CreatedTime = images[i].second;
        host.Open->Photos.AddPhoto(photo);
    }
    std::vector<std::string> sent;
    dispatcher.SetImageReply([&](uint32_t Tag, const std::string& Data) { sent.push_back(std::to_string(Tag) + " " + Data); });
    struct Case {
        std::string fields;
        int32_t result;
        std::string image;  // empty: none handed over
    } cases[] = {
        {"|11~4|13~90001|201~36", 0, "90001 dib cached v2"},
        {"|11~4|10~5|201~36", 0, "0 jpeg full v2"},
        {"|11~4|10~1|201~36\\b", 0, "0 dib full stamped v2"},
        {"|11~4|10~9|201~36", 0, "0 dib full stamped v2"},
        {"|11~4|10~8|201~36", 0, "0 dib cached v2"},  // the stamp only on the full image
        {"|11~4|10~3|201~V1", 0, "0 dib full v1"},
        {"|11~4|201~", 0, "0 dib cached v3"},
        {"|11~4|201~48", 0, ""},
        {"|11~4|10~3|201~v5", 0, ""},  // its picture cannot be made
        {"|11~7|201~36", 0, ""},
        {"|11~4|100~K77|201~36", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fields);
        sent.clear();
        std::string fields = c.fields;
        if (fields.find("|100~") == std::string::npos) fields = "|100~K12" + fields;
        EXPECT_EQ(c.result, Run("%OBCMD%=getimage" + fields));
        EXPECT_EQ("", answer);
        EXPECT_EQ(c.image.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.image}, sent);
    }
}

// selectimages opens the patient (registered at the workstation), wakes the window and shows the
// selection dialog with code 12's number and code 13's message; the answer comes later.
TEST_F(LinkImageSearchTest, SelectimagesShowsTheSelectionDialogForThePatient)
{
    EXPECT_EQ(0, Run("%OBCMD%=selectimages|100~K12|12~77|13~Pick the X-rays"));
    EXPECT_EQ((std::vector<std::string>{"goto 1", "full on", "open K12 reporting", "wake 0 shown", "selection 77 Pick the X-rays"}),
              host.Calls);
    EXPECT_EQ("", answer);
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=selectimages|100~K99|12~77"));
    EXPECT_EQ((std::vector<std::string>{"goto 1", "full on", "open K99 reporting", "full off"}), host.Calls);
    host.Calls.clear();
    EXPECT_EQ(0, Run("%OBCMD%=selectimages|50~7|100~K12"));
    EXPECT_EQ(std::vector<std::string>{"goto 7"}, host.Calls);
}

TEST_F(LinkImageSearchTest, GetimageRefusesToPaintIntoAnotherProgramsWindowAndChannelsWithoutAnImageReply)
{
    ASSERT_TRUE(host.OpenLinkedPatient("K12", {}));
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("PK12", "I1", 1, nullptr);
    photo->ToothCodes = "36";
    host.Open->Photos.AddPhoto(photo);
    std::vector<std::string> sent;
    dispatcher.SetImageReply([&](uint32_t, const std::string& Data) { sent.push_back(Data); });
    for (const char* format : {"1", "2", "3"}) {
        EXPECT_EQ(-1, Run(std::string("%OBCMD%=getimage|100~K12|201~36|12~4711|11~") + format));
        EXPECT_EQ(std::string("Getimage: send format ") + format +
                      " paints into another program's window, which Orbenta does not do; send format 4 hands the "
                      "image over",
                  answer);
    }
    EXPECT_TRUE(sent.empty());
    dispatcher.SetImageReply(nullptr);
    EXPECT_EQ(-1, Run("%OBCMD%=getimage|100~K12|201~36|11~4"));
    EXPECT_EQ("Getimage: this channel cannot carry an image; the instance socket's link command can", answer);
}

}  // namespace
}  // namespace orbenta
