/*
 * Tests the clinic image list against a real database: which images a time span or filter shows,
 * which rows get their thumbnails loaded, when thumbnails are freed again, and how the selection
 * outlives a reload. A test first calls MakeImages, then Show to create a frame of a known number
 * of rows, then Load. Loading is driven by painting and goes on while events are processed, so the
 * tests either wait for row states or force a repaint and look at once. Expected ids come from SQL
 * run apart from the frame, or from the fixture's formulas.
 */
#include "viewer/lists/ClinicImagesListView.h"

#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTreeView>

#include <set>

#include "foundation/util/RecordKeys.h"
#include "viewer/lists/tests/ClinicImagesFixture.h"

namespace orbenta::testing {
namespace {

class ClinicImagesListViewTest : public ClinicImagesTest {
protected:
    // The frame was handed the connection in Load, so it is destroyed before the base class takes
    // the fixture down.
    void TearDown() override
    {
        frame.reset();
        ClinicImagesTest::TearDown();
    }
    // The frame shown with a list of Rows full rows in view.
    TClinicImagesListViewFrame& Show(int Rows)
    {
        frame = std::make_unique<TClinicImagesListViewFrame>();
        frame->resize(800, 100);
        frame->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
        // The height taken by everything but the rows can be measured only once the window is laid
        // out on screen. Adding it to Rows times RowHeight then gives a viewport of exactly that
        // many rows.
        const int extra = frame->height() - frame->Tree()->viewport()->height();
        frame->resize(800, Rows * TClinicImagesListViewFrame::RowHeight + extra);
        QCoreApplication::processEvents();
        return *frame;
    }
    // From and To of 0 set no bound, so Load(0, 0) shows all images of the clinic.
    void Load(TDateTime From, TDateTime To, const TImageListFilter& Filter = {})
    {
        frame->LoadImages(*connection, kClinic, Filter, From, To);
    }
    int32_t StateOf(int Row)
    {
        // The state is shared with the loading, so it is read under the queue's lock. The lock is
        // held for this one read only, which lets loading go on between two polls.
        TLoadQueueLock lock(frame->Queue());
        return frame->ShownItem(Row)->State;
    }
    // Waits until every row from First to Last is loaded.
    bool WaitLoaded(int First, int Last)
    {
        // qWaitFor processes events between its polls, which keeps painting and loading going; it
        // gives up with false after its default of five seconds.
        return QTest::qWaitFor([&] {
            for (int row = First; row <= Last; ++row)
                if (StateOf(row) != lsLoaded) return false;
            return true;
        });
    }
    std::set<std::string> ShownIds()
    {
        std::set<std::string> ids;
        // Ids are stripped of their padding to compare equal with those from SQL. A set ignores
        // the order, so these comparisons say nothing about sorting.
        for (int row = 0; row < frame->ShownCount(); ++row) ids.insert(UnpadIdKey(frame->ShownItem(row)->ImageID));
        return ids;
    }
    // The ids of the clinic's images that meet each condition, from one isql-fb run.
    std::vector<std::set<std::string>> IsqlIds(const std::vector<std::string>& Conditions)
    {
        // Each condition becomes one branch of a union, tagged with its index. A row "2|1005"
        // therefore puts 1005 into the set of condition 2, and a condition without matches keeps
        // an empty set. A condition is either empty or starts with "and".
        std::string select;
        for (size_t k = 0; k < Conditions.size(); ++k)
            select += (k ? " union all " : "") + std::string("select ") + std::to_string(k) +
                      ", I.IMAGEID from IMAGE I join PATIENT P on P.PATIENTID = I.PATIENTID where P.CLINICID = 1"
                      " and not I.IMAGEDELETED " +
                      Conditions[k];
        std::vector<std::set<std::string>> ids(Conditions.size());
        for (const std::string& row : Sql(select + ";")) {
            const size_t bar = row.find('|');
            ids[std::stoul(row.substr(0, bar))].insert(row.substr(bar + 1));
        }
        return ids;
    }

    // Null until Show has run; the other helpers use it unchecked.
    std::unique_ptr<TClinicImagesListViewFrame> frame;
};

// The span includes its start and excludes its end. Images 3 to 6 lie at 18:00, 12:00, 06:00 and
// 00:00 of June 29, while image 2, at the midnight that ends the day, stays out.
TEST_F(ClinicImagesListViewTest, ADayShowsItsImagesFromMidnightOnAndNoneOfTheNextMidnight)
{
    MakeImages(40);
    Show(5);
    // Image 2 was created at 2024-06-30 00:00:00, image 6 at 2024-06-29 00:00:00.
    Load(EncodeDate(2024, 6, 29), EncodeDate(2024, 6, 30));
    EXPECT_EQ(IsqlIds({"and I.CREATEDTIME >= '2024-06-29 00:00:00' and I.CREATEDTIME < '2024-06-30 00:00:00'"})[0],
              ShownIds());
    // The fixed ids guard against the SQL and the frame agreeing on a wrong answer.
    EXPECT_EQ((std::set<std::string>{"1003", "1004", "1005", "1006"}), ShownIds());
    EXPECT_TRUE(frame->LastLoadComplete());

    // Filtering the loaded rows keeps the same rule: the first midnight in, the last one out.
    TImageListFilter filter;
    // The span is now 12:00 to 18:00: image 4 at 12:00 is in, image 3 at exactly 18:00 is out.
    filter.From = EncodeDate(2024, 6, 29) + 0.5;
    filter.To = EncodeDate(2024, 6, 29) + 0.75;
    frame->FilterLoaded(filter);
    EXPECT_EQ((std::set<std::string>{"1004"}), ShownIds());
}

TEST_F(ClinicImagesListViewTest, FilteringByCategoryAndTextMatchesTheDatabase)
{
    MakeImages(200);
    Show(3);
    Load(0, 0);
    // Each filter is paired with the SQL condition that should select the same images. In the last
    // case images 43 to 118 lie in the span, those with remainder 4 by 8 have index 10000, and of
    // these only number 52 has a 5 in its notes, so 1052 is left.
    const struct {
        const char* Name;
        TImageListFilter Filter;
        std::string Condition;
    } cases[] = {
        {"bitewings", {0, 0, "", ismSpecificImages, icBitewing}, "and I.POCKETINDEX between 100 and 201"},
        {"panoramic and documents", {0, 0, "", ismSpecificImages, icPanoramic | icDocument},
         "and (I.POCKETINDEX between 21000 and 21999 or I.POCKETINDEX between 20000 and 20999)"},
        {"others", {0, 0, "", ismSpecificImages, icOther},
         "and I.POCKETINDEX not between 100 and 201 and I.POCKETINDEX not between 2010 and 2020 and I.POCKETINDEX"
         " not between 10000 and 22999"},
        {"text", {0, 0, "NOTE 1", ismAllImages, 0}, "and upper(I.NOTES) containing 'NOTE 1'"},
        {"text and span", {EncodeDate(2024, 6, 1), EncodeDate(2024, 6, 20), "5", ismSpecificImages, icColour},
         "and I.NOTES containing '5' and I.POCKETINDEX between 10000 and 19999 and I.CREATEDTIME >= '2024-06-01'"
         " and I.CREATEDTIME < '2024-06-20'"},
    };
    // The empty condition comes first and stands for the unfiltered list, so case k is compared
    // with expected[k + 1].
    std::vector<std::string> conditions{""};
    for (const auto& c : cases) conditions.push_back(c.Condition);
    const std::vector<std::set<std::string>> expected = IsqlIds(conditions);
    EXPECT_EQ(expected[0], ShownIds());
    for (size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(cases[k].Name);
        frame->FilterLoaded(cases[k].Filter);
        // Keeps a case from passing merely because both sides are empty.
        EXPECT_FALSE(expected[k + 1].empty());
        EXPECT_EQ(expected[k + 1], ShownIds());
    }
}

TEST_F(ClinicImagesListViewTest, OnlyRowsInViewAreLoadedWithTheirPatients)
{
    MakeImages(60);
    Show(4);
    Load(0, 0);
    ASSERT_TRUE(WaitLoaded(0, 3));
    // All 60 rows are listed, but those below the view must not have been touched.
    for (int row = 4; row < frame->ShownCount(); ++row) EXPECT_EQ(lsNotLoaded, StateOf(row)) << row;
    for (int row = 0; row < 4; ++row) {
        const TSearchItem* item = frame->ShownItem(row);
        ASSERT_NE(nullptr, item->Patient);
        // The fixture builds link and last name from the patient's id, so a row joined to the
        // wrong patient would show here.
        EXPECT_EQ("L" + UnpadIdKey(item->PatientID), item->Patient->PatientLink);
        EXPECT_EQ("Last" + UnpadIdKey(item->PatientID), item->Patient->LastName);
        TLoadQueueLock lock(frame->Queue());
        EXPECT_NE(nullptr, item->Thumbnail);
    }
    // Scrolling to the end loads the last rows and nothing between.
    frame->Tree()->scrollToBottom();
    const int last = frame->ShownCount() - 1;
    ASSERT_TRUE(WaitLoaded(last - 3, last));
    // With 60 rows, 56 to 59 are in view and 4 to 54 are checked; row 55, next to the view, is
    // left out.
    for (int row = 4; row < last - 4; ++row) EXPECT_EQ(lsNotLoaded, StateOf(row)) << row;
}

TEST_F(ClinicImagesListViewTest, FiftyRowsAreQueuedAtOnceAndTheRestByALaterPaint)
{
    MakeImages(60);
    Show(53);
    Load(0, 0);
    // repaint() paints at once, without going through the event loop, so the counts below show
    // what painting has queued before the test waits for any loading.
    frame->Tree()->viewport()->repaint();
    int queued = 0;
    int waiting = 0;
    for (int row = 0; row < 53; ++row) {
        const int32_t state = StateOf(row);
        queued += state == lsQueued;
        waiting += state == lsNotLoaded;
    }
    // One round queues at most 50 rows, which leaves 3 of the 53 in view for a later one.
    EXPECT_EQ(50, queued);
    EXPECT_EQ(3, waiting);
    EXPECT_TRUE(WaitLoaded(0, 52));
}

TEST_F(ClinicImagesListViewTest, ARowScrolledAwayBeforeItsTurnIsNotLoadedButQueuedAgainLater)
{
    MakeImages(60);
    Show(4);
    Load(0, 0);
    frame->Tree()->viewport()->repaint();  // rows 0 to 3 are queued
    ASSERT_EQ(lsQueued, StateOf(0));
    // The test processes no events between the two paints, so rows 0 to 3 leave the view while
    // still queued.
    frame->Tree()->scrollToBottom();
    frame->Tree()->viewport()->repaint();
    const int last = frame->ShownCount() - 1;
    ASSERT_TRUE(WaitLoaded(last - 3, last));
    // Skipped rows must return to lsNotLoaded; left as lsQueued, they could not be queued anew
    // when they come back into view.
    for (int row = 0; row < 4; ++row) EXPECT_EQ(lsNotLoaded, StateOf(row)) << row;
    frame->Tree()->scrollToTop();
    EXPECT_TRUE(WaitLoaded(0, 3));
}

TEST_F(ClinicImagesListViewTest, HeldThumbnailsAboveTheLimitAreFreedForRowsOutOfViewWhilePainting)
{
    // 11 rows of about 2 MB each are in view: 22 MB, over the limit once the next 11 load.
    MakeImages(30, 24);
    Show(11);
    Load(0, 0);
    ASSERT_TRUE(WaitLoaded(0, 10));
    const int64_t perRow = frame->LoadedBytes() / 11;
    // Makes sure the first 11 rows alone exceed the start limit; otherwise the test would wait for
    // an unload pass that has no cause to run.
    ASSERT_GT(perRow * 11, TClinicImagesListViewFrame::UnloadStartBytes);
    // The scroll bar counts pixels here, so this puts row 11 at the top.
    frame->Tree()->verticalScrollBar()->setValue(11 * TClinicImagesListViewFrame::RowHeight);
    ASSERT_TRUE(WaitLoaded(11, 21));
    // The pass starts with the next queue round and runs while the list keeps painting.
    frame->Tree()->verticalScrollBar()->setValue(11 * TClinicImagesListViewFrame::RowHeight + 50);
    // Each poll repaints, since the pass needs painting to move on. The lock is taken after the
    // repaint, so the test does not hold the queue while the frame paints.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        frame->Tree()->viewport()->repaint();
        TLoadQueueLock lock(frame->Queue());
        return frame->ShownItem(0)->State == lsReleased;
    }));
    // Sizes are added up only after the pass has ended, as the total could still change before
    // that.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !frame->UnloadPassRunning(); }));
    int64_t held = 0;
    {
        TLoadQueueLock lock(frame->Queue());
        for (const auto& item : frame->Items()) held += item->ThumbnailSize;
        for (int row = 0; row < 11; ++row) {
            EXPECT_EQ(lsReleased, frame->ShownItem(row)->State) << row;
            EXPECT_EQ(nullptr, frame->ShownItem(row)->Thumbnail) << row;
        }
        // The rows in view keep their pictures.
        for (int row = 12; row < 22; ++row) EXPECT_NE(nullptr, frame->ShownItem(row)->Thumbnail) << row;
    }
    // The frame keeps a running total. It must equal the sum over all items, so freeing a
    // thumbnail has to lower both the item's size and the total.
    EXPECT_EQ(held, frame->LoadedBytes());
    // A released row scrolled back into view is loaded again.
    frame->Tree()->scrollToTop();
    EXPECT_TRUE(WaitLoaded(0, 10));
}

TEST_F(ClinicImagesListViewTest, TheSelectedRowIsSelectedAgainAfterAReloadOfTheSameClinic)
{
    MakeImages(30);
    Show(4);
    Load(0, 0);
    frame->Tree()->setCurrentIndex(frame->Tree()->model()->index(7, 0));
    // A copy of the id is needed, because the item goes away with the frame in the next step.
    const std::string id = frame->GetSelectedItem()->ImageID;
    // The second frame is a new object, so the selection has to be remembered outside the frame
    // itself.
    frame.reset();
    Show(4);
    Load(0, 0);
    ASSERT_NE(nullptr, frame->GetSelectedItem());
    EXPECT_EQ(id, frame->GetSelectedItem()->ImageID);
}

}  // namespace
}  // namespace orbenta::testing
