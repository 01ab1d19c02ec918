// The CT recording list box offscreen: its order, what an item shows and how items are found.
#include "acquisition/ct/CtViewListbox.h"

#include <gtest/gtest.h>

#include <QMimeData>
#include <QTest>
#include <memory>

#include "acquisition/ct/CtDriver.h"
#include "acquisition/ct/CtRecordings.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/DateTime.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta {
namespace {

// The folder name also goes into the description, so "CT1" reads "Scan CT1". A When of 0 makes a
// recording without a date.
IntfPtr<ICtRecording> Recording(ICtDriver* Driver, const std::string& FolderName, TDateTime When, int32_t Size = 0)
{
    IntfPtr<ICtRecording> recording(static_cast<ICtRecording*>(new TCtRecording(Driver, "/p/")));
    recording->SetFolderName(FolderName);
    recording->SetDescription("Scan " + FolderName);
    recording->SetDateTime(When);
    recording->SetSize(Size);
    return recording;
}

class CtViewListboxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::TestApp(); }
    // Runs before each test body, since the recordings are made with driver.Driver(), which comes
    // from the library loaded here.
    void SetUp() override { driver.Load(OB_CT_PROBE_DIR "/CtPlugProbe.so", nullptr, nullptr); }

    // Reads the folder names back through GetItem from the top row down, so the tests check the
    // order the list box really holds.
    std::vector<std::string> Rows() const
    {
        std::vector<std::string> rows;
        for (int i = 0; i < list.count(); ++i) rows.push_back(list.GetItem(i)->GetFolderName());
        return rows;
    }

    // Members go in reverse order: the list and the recordings it holds are destroyed before the
    // driver they were made with.
    TCtDriver driver;
    TO3CtViewListbox list;
};

TEST_F(CtViewListboxTest, TheSizeShowsInWholeMegabytesAndNothingForZero)
{
    // The separator depends on the locale of the machine, so the expected texts are built with it
    // instead of a fixed comma or point.
    const std::string thousands = LocaleNumberSeparators().Thousands;
    // Sizes are cut to whole megabytes, not rounded: 1048575 is one byte short of 1048576 and
    // still gives 0MB. 2147483647 is one byte short of 2048 MB and gives 2047; -1 read unsigned is
    // 4294967295, one byte short of 4096 MB, and gives 4095.
    const struct {
        int32_t Bytes;
        std::string Text;
    } rows[] = {
        {0, ""},
        {1, "0MB"},
        {1048575, "0MB"},
        {1048576, "1MB"},
        {2147483647, "2" + thousands + "047MB"},
        {-1, "4" + thousands + "095MB"},  // the driver's 32 bits taken unsigned
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Bytes);
        EXPECT_EQ(row.Text, CtSizeText(row.Bytes));
    }
}

TEST_F(CtViewListboxTest, AnItemShowsItsDescriptionSizeAndDate)
{
    // The half in 46000.5 is noon, so the expected text carries a time as well as a date.
    const IntfPtr<ICtRecording> dated = Recording(driver.Driver(), "CT1", 46000.5, 1048575);
    const TCtViewItemTexts texts = CtViewItemTexts(*dated);
    EXPECT_EQ("Scan CT1", texts.Description);
    EXPECT_EQ("0MB", texts.Size);
    EXPECT_EQ(FormatDateTime("c", 46000.5), texts.DateTime);
    EXPECT_EQ("", CtViewItemTexts(*Recording(driver.Driver(), "CT2", 0)).DateTime) << "no date: an empty line";

    // The list gets a size and is shown before measuring, so that visualItemRect answers from a
    // finished layout.
    list.Add(dated);
    list.resize(300, 200);
    list.show();
    // Two lines of text high.
    EXPECT_EQ(2 * list.fontMetrics().height() + 2, list.visualItemRect(list.item(0)).height());
}

TEST_F(CtViewListboxTest, TheNewestStandsFirstAndAddGivesTheSortedPlace)
{
    const TDateTime monday = 46001, tuesday = 46002, wednesday = 46003;  // 2025-12-08 is a Monday
    // Add returns the row the recording landed in: "mon" is alone at 0, "wed" is newer and goes
    // above it at 0, and "tue" fits between them at 1.
    EXPECT_EQ(0, list.Add(Recording(driver.Driver(), "mon", monday)));
    EXPECT_EQ(0, list.Add(Recording(driver.Driver(), "wed", wednesday)));
    EXPECT_EQ(1, list.Add(Recording(driver.Driver(), "tue", tuesday)));
    EXPECT_EQ((std::vector<std::string>{"wed", "tue", "mon"}), Rows());

    // An index of -1 removes nothing, so index 1 still means "tue" in the next call.
    list.Delete(-1);
    list.Delete(1);
    EXPECT_EQ((std::vector<std::string>{"wed", "mon"}), Rows());
    list.Clear();
    EXPECT_EQ(0, list.count());
    // An index past the end gives an empty pointer, not a failure.
    EXPECT_FALSE(list.GetItem(0));
}

TEST_F(CtViewListboxTest, ItemsAreFoundByTheirObjectOrByDriverAndExactFolderName)
{
    const IntfPtr<ICtRecording> first = Recording(driver.Driver(), "CT1", 46001);
    list.Add(first);
    // One day older than CT1, so it stands in row 1.
    list.Add(Recording(driver.Driver(), "CT2", 46000));
    // Another object of the same recording (as a new scan makes) is not the listed one.
    const IntfPtr<ICtRecording> again = Recording(driver.Driver(), "CT1", 46001);
    EXPECT_EQ(0, list.GetItemIndexByRecording(first.get()));
    EXPECT_EQ(-1, list.GetItemIndexByRecording(again.get()));
    EXPECT_EQ(0, list.GetItemIndexByRecordingID(driver.Driver(), "CT1"));
    EXPECT_EQ(1, list.GetItemIndexByRecordingID(driver.Driver(), "CT2"));
    // The folder name is compared with its case, so "ct1" does not find "CT1".
    EXPECT_EQ(-1, list.GetItemIndexByRecordingID(driver.Driver(), "ct1"));
    EXPECT_EQ(-1, list.GetItemIndexByRecordingID(nullptr, "CT1"));
    // SetItem puts the other object in the row, and the search by object then finds that one.
    list.SetItem(0, again);
    EXPECT_EQ(0, list.GetItemIndexByRecording(again.get()));
}

TEST_F(CtViewListboxTest, ARecordingIsDraggedOutAndPressingBelowTheItemsSelectsNothing)
{
    list.Add(Recording(driver.Driver(), "CT1", 46001));
    list.resize(300, 200);
    list.show();
    EXPECT_TRUE(list.dragEnabled());
    const QRect item = list.visualItemRect(list.item(0));
    // Twenty pixels below the single item is empty space inside the list.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, QPoint(10, item.bottom() + 20));
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, QPoint(10, item.bottom() + 20));
    EXPECT_TRUE(list.selectedItems().isEmpty());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, item.center());
    ASSERT_EQ(1, list.selectedItems().size());
    // mimeData hands over a new object that the caller must delete.
    const std::unique_ptr<QMimeData> dragged(list.model()->mimeData(list.selectionModel()->selectedIndexes()));
    ASSERT_TRUE(dragged);
    EXPECT_EQ("CT1", dragged->data(CtRecordingMimeType).toStdString());
}

}  // namespace
}  // namespace orbenta
