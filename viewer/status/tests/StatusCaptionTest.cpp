/*
 * Runs two table-driven checks on the status view's plain computations: the caption of a box and
 * the sizes of the bottom strips. The caption test keeps one photo record and rewrites its notes
 * and flags for each row before StatBoxCaption turns record, count and settings into caption
 * lines. That needs the tooth tables, which come from the global language manager and must exist
 * while codes are turned into text. The size test feeds window measures in and compares whole
 * result structs, so neither test opens a window.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "foundation/lang/HvxLang.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PhotoData.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/StatusView.h"

namespace orbenta {
namespace {

TEST(StatusCaptionTest, CaptionLinesFollowTheSettings)
{
    // Tooth codes are shown through the tooth tables.
    if (!GlobalLangManager->IsActive()) {
        // The language manager is shared by the whole test program, so it is set up only when no
        // earlier test has done so.
        GlobalLangManager->SetLangId(9);
        GlobalLangManager->AddResourceSection("glob", HInstance());
        GlobalLangManager->SetActive(true);
    }
    CreateToothUtilsGlb(*GlobalLangManager);
    // Frees the tables on leaving the test, even through an exception. Being declared before the
    // photo, it is destroyed after it.
    struct TFreeTables {
        ~TFreeTables() { FreeToothUtilsGlb(); }
    } freeTables;
    // The 7 is what the caption shows as "v7"; the image id "42" appears in no expected line.
    auto photo = TPhotoData::CreateFor("1", "42", 7, nullptr);
    photo->CreatedTime = EncodeDate(2024, 3, 4);
    photo->ToothCodes = "17 18";
    const std::string date = photo->GetCreatedDateText();
    // With PhotoFlagBatchPrint alone the mark is " *"; PhotoFlagPrintWide adds "<>". Notes of
    // several lines show their first line only.
    const struct {
        const char* Name;
        bool PhotoId, CDate, ToothPos, Notes;
        const char* NotesText;
        uint32_t Flags;
        TStatBoxCaption Expected;
    } cases[] = {
        {"defaults", true, true, false, true, "caries\r\nmore", 0, {"v7", date, "3", "caries", false}},
        {"tooth positions", true, true, true, true, "caries", 0, {"v7", date + " !", "3", "17 18", true}},
        {"a letter shows its notes", true, true, true, true, "letter\r\nx", PhotoFlagIsLetter, {"v7", date + " !", "3", "letter", false}},
        {"notes off", true, true, false, false, "caries", 0, {"v7", date + " !", "3", "", false}},
        {"no id: the count leads", false, true, false, true, "", 0, {"3", date, "", "", false}},
        {"print marks", true, true, false, true, "", PhotoFlagBatchPrint | PhotoFlagPrintWide, {"v7", date + " *<>", "3", "", false}},
        {"no date", true, false, false, true, "", PhotoFlagBatchPrint, {"v7", " *", "3", "", false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TStatViewSettings settings;
        settings.CaptionPhotoId = c.PhotoId;
        settings.CaptionCreatedDate = c.CDate;
        settings.CaptionToothPos = c.ToothPos;
        settings.CaptionNotes = c.Notes;
        photo->Notes = c.NotesText;
        photo->Flags = c.Flags;
        const TStatBoxCaption caption = StatBoxCaption(*photo, 3, 0, settings);
        EXPECT_EQ(c.Expected.Line1Left, caption.Line1Left);
        EXPECT_EQ(c.Expected.Line1Right, caption.Line1Right);
        EXPECT_EQ(c.Expected.Line2Count, caption.Line2Count);
        EXPECT_EQ(c.Expected.Line2Text, caption.Line2Text);
        EXPECT_EQ(c.Expected.Line2RightAligned, caption.Line2RightAligned);
    }
}

TEST(StatusCaptionTest, BottomStripsFollowTheNotebookAndTheWindow)
{
    // The strip takes 1000 / 5 = 200, a single box that less 30, so 170, and the extra panel four
    // boxes, 680. In the last row 80 - 30 would leave 50, so the minimum of 100 applies.
    const struct {
        QSize Notebook, Window;
        TXrStatusSizes Expected;
    } xray[] = {
        {{1000, 700}, {1200, 800}, {200, 680, 170}},   // narrow notebook: a fifth of its width
        {{1600, 900}, {1600, 1000}, {240, 840, 210}},
        {{400, 600}, {500, 700}, {80, 400, 100}},      // the boxes stay 100 wide
    };
    for (const auto& c : xray) EXPECT_EQ(c.Expected, XrStatusSizes(c.Notebook, 30, c.Window, 10)) << c.Notebook.width();
    // The height is a quarter of the given one but at least 90, and the width 1.2 times that: 300
    // / 4 = 75 becomes 90 and 108, while 1000 gives 250 and 300.
    EXPECT_EQ((TIoStatusSizes{90, 108}), IoStatusSizes({800, 300}));
    EXPECT_EQ((TIoStatusSizes{250, 300}), IoStatusSizes({800, 1000}));
    EXPECT_EQ((TIoStatusSizes{90, 108}), IoStatusSizes({800, 362}));  // 90.5 rounds to even
}

}  // namespace
}  // namespace orbenta
