/*
 * Tests the rules of the image list that need neither a window nor a database: sorting an image
 * into a category, filtering it, turning a range choice into dates, deciding whether loaded rows
 * can be reused, and queuing items for loading. A range choice becomes a span of whole days, and
 * that span both limits the filter and decides about a new read. In these spans the start is
 * included, the end is not, and 0 means no limit. The queue tests follow the state and the row
 * number of an item, which decide whether it is accepted.
 */
#include "viewer/lists/ImageListFilter.h"

#include <gtest/gtest.h>

#include "viewer/lists/DbLoadQueue.h"

namespace orbenta::testing {
namespace {

// Both edges of each range are included, so 100 and 201 are bitewings while 99 and 202 are not.
// Whatever lies between or outside the ranges, negative numbers too, falls under icOther.
TEST(ImageCategoryBitTest, EachRangeAndItsEdgesGiveItsBit)
{
    const struct {
        int32_t PocketIndex;
        uint8_t Bit;
    } cases[] = {
        {21000, icPanoramic},      {21999, icPanoramic},     {22000, icCephalometric}, {22999, icCephalometric},
        {10000, icColour},         {19999, icColour},        {20000, icDocument},      {20999, icDocument},
        {100, icBitewing},         {201, icBitewing},        {2010, icOcclusal},       {2020, icOcclusal},
        {99, icOther},             {202, icOther},           {2009, icOther},          {2021, icOther},
        {9999, icOther},           {23000, icOther},         {0, icOther},             {-1, icOther},
        {2147483647, icOther},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.PocketIndex);
        EXPECT_EQ(c.Bit, ImageCategoryBit(c.PocketIndex));
    }
}

TEST(ImageListFilterTest, DatesCategoriesAndTextDecideTogether)
{
    const TDateTime day = EncodeDate(2024, 5, 1);
    // The filter lists its lower date, upper date, text, mode and category bits. All conditions
    // must hold together, and an empty text or a zero date sets no condition. With several bits
    // one match is enough: 20500 is a document and passes icDocument | icColour. An unknown mode
    // passes nothing, whatever bits are set.
    const struct {
        const char* Name;
        TDateTime Created;
        int32_t PocketIndex;
        const char* Notes;
        TImageListFilter Filter;
        bool Passes;
    } cases[] = {
        {"no conditions", day, 11, "", {}, true},
        {"stamped at midnight of the first day", day, 11, "", {day, day + 1, "", ismAllImages, 0}, true},
        {"last millisecond of the day", day + 1 - 1.0 / 86400000, 11, "", {day, day + 1, "", ismAllImages, 0}, true},
        {"midnight after the last day", day + 1, 11, "", {day, day + 1, "", ismAllImages, 0}, false},
        {"day before", day - 1.0 / 86400000, 11, "", {day, day + 1, "", ismAllImages, 0}, false},
        {"only a lower bound", day + 500, 11, "", {day, 0, "", ismAllImages, 0}, true},
        {"only an upper bound", day - 500, 11, "", {0, day, "", ismAllImages, 0}, true},
        {"bitewings only: 100", day, 100, "", {0, 0, "", ismSpecificImages, icBitewing}, true},
        {"bitewings only: 201", day, 201, "", {0, 0, "", ismSpecificImages, icBitewing}, true},
        {"bitewings only: 202", day, 202, "", {0, 0, "", ismSpecificImages, icBitewing}, false},
        {"bitewings only: a panoramic", day, 21000, "", {0, 0, "", ismSpecificImages, icBitewing}, false},
        {"two categories", day, 20500, "", {0, 0, "", ismSpecificImages, icDocument | icColour}, true},
        {"specific without bits", day, 11, "", {0, 0, "", ismSpecificImages, 0}, false},
        {"others", day, 2147483647, "", {0, 0, "", ismSpecificImages, icOther}, true},
        {"unknown mode", day, 11, "", {0, 0, "", 2, 0x7F}, false},
        {"all ignores the bits", day, 21000, "", {0, 0, "", ismAllImages, icBitewing}, true},
        {"text in any case", day, 11, "Caries distal", {0, 0, "CARIES", ismAllImages, 0}, true},
        {"text not in the notes", day, 11, "Caries distal", {0, 0, "crown", ismAllImages, 0}, false},
        {"non-ASCII text in another case", day, 11, "Kontrolle nach Füllung", {0, 0, "FÜLLUNG", ismAllImages, 0},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TSearchItem item;
        item.CreatedTime = c.Created;
        item.PocketIndex = c.PocketIndex;
        item.Notes = c.Notes;
        EXPECT_EQ(c.Passes, PassesImageListFilter(item, c.Filter));
    }
}

// Ranges of several days count back from today and include today: from 15 June, seven days start
// on 8 June and end at the midnight that begins 16 June. The one-day range uses the chosen day
// instead, here 9 March. The time of day is dropped from each date, and an unknown type gives the
// same open span as rtAll.
TEST(RangeOfTypeTest, RangesAreWholeDaysEndingAtTheNextMidnight)
{
    const TDateTime today = EncodeDateTime(2024, 6, 15, 14, 30, 0, 0);
    const TDateTime day = EncodeDateTime(2024, 3, 9, 8, 0, 0, 0);
    const TDateTime mayFirst = EncodeDate(2024, 5, 1);
    const TDateTime mayThird = EncodeDateTime(2024, 5, 3, 17, 0, 0, 0);
    const struct {
        int32_t Type;
        TDateTime From;
        TDateTime To;
    } cases[] = {
        {rtOneDay, EncodeDate(2024, 3, 9), EncodeDate(2024, 3, 10)},
        {rtSevenDays, EncodeDate(2024, 6, 8), EncodeDate(2024, 6, 16)},
        {rtThirtyOneDays, EncodeDate(2024, 5, 15), EncodeDate(2024, 6, 16)},
        // 1 May to 3 May searches 1 May and 2 May.
        {rtCustom, mayFirst, EncodeDate(2024, 5, 3)},
        {rtAll, 0, 0},
        {17, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Type);
        // Starts at -1 because 0 is a real result, so a date that was not set would be noticed.
        TDateTime from = -1;
        TDateTime to = -1;
        RangeOfType(c.Type, today, day, mayFirst, mayThird, from, to);
        EXPECT_EQ(c.From, from);
        EXPECT_EQ(c.To, to);
    }
}

// Rows can be reused only when the wanted span lies within the loaded one, the load ran to its end
// and no new read was forced.
TEST(CanReuseLoadedTest, OnlyANarrowerSpanOfACompleteLoadIsReused)
{
    const TDateTime d = EncodeDate(2024, 6, 1);
    // A zero needs care: compared as a plain number, an end of 0 would look earlier than d + 1 and
    // so narrower, although it means no end at all. It fits only into a load that was open on that
    // side. The spans of 8 and 32 days are those of the seven and thirty-one day ranges with today
    // included.
    const struct {
        const char* Name;
        bool Forced;
        bool Complete;
        TDateTime From, To, LoadedFrom, LoadedTo;
        bool Reuse;
    } cases[] = {
        {"31 days narrowed to 7", false, true, d + 24, d + 32, d, d + 32, true},
        {"7 days widened to 31", false, true, d, d + 32, d + 24, d + 32, false},
        {"the same span", false, true, d, d + 1, d, d + 1, true},
        {"later end", false, true, d, d + 2, d, d + 1, false},
        {"forced", true, true, d, d + 1, d, d + 1, false},
        {"aborted load", false, false, d, d + 1, d, d + 1, false},
        {"everything was loaded", false, true, d, d + 1, 0, 0, true},
        {"everything after a span", false, true, 0, 0, d, d + 1, false},
        {"open end after a bounded load", false, true, d, 0, d, d + 1, false},
        {"open start after a bounded load", false, true, 0, d + 1, d, d + 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(c.Reuse, CanReuseLoaded(c.Forced, c.Complete, c.From, c.To, c.LoadedFrom, c.LoadedTo));
    }
}

// Fills the queue, checks that one more item is refused without a change of its state, then moves
// both ends past the end of the ring.
TEST(DbLoadQueueTest, FiftyPlacesWrapAroundAndTheFiftyFirstStaysUnqueued)
{
    TDbLoadQueue queue(50);
    // Sized once for 50 + 70 pushes. The queue hands back the addresses of the items themselves,
    // so the vector must not grow while any are queued.
    std::vector<TSearchItem> items(120);
    // An item needs a row number of 0 or more to be accepted.
    for (size_t i = 0; i < items.size(); ++i) items[i].Node = static_cast<int32_t>(i);
    for (int i = 0; i < 50; ++i) EXPECT_TRUE(queue.Push(items[static_cast<size_t>(i)]));
    EXPECT_FALSE(queue.Push(items[50]));
    EXPECT_EQ(lsNotLoaded, items[50].State);
    EXPECT_EQ(lsQueued, items[49].State);
    // First in, first out across the end of the ring.
    for (int round = 0; round < 70; ++round) {
        TSearchItem* popped = queue.Pop();
        ASSERT_EQ(&items[static_cast<size_t>(round)], popped);
        EXPECT_EQ(lsTaken, popped->State);
        EXPECT_TRUE(queue.Push(items[static_cast<size_t>(50 + round)]));
    }
    EXPECT_EQ(50, queue.Count());
    for (int i = 0; i < 50; ++i) EXPECT_EQ(&items[static_cast<size_t>(70 + i)], queue.Pop());
    EXPECT_EQ(nullptr, queue.Pop());
}

// A released item may be queued again, whereas one that is queued, taken or loaded is refused,
// which keeps an item from standing in the queue twice. An item without a row, Node -1, is refused
// as well.
TEST(DbLoadQueueTest, OnlyUnloadedOrReleasedItemsWithARowAreTaken)
{
    const struct {
        int32_t State;
        int32_t Node;
        bool Taken;
    } cases[] = {
        {lsNotLoaded, 0, true}, {lsReleased, 3, true}, {lsQueued, 0, false},
        {lsTaken, 0, false},    {lsLoaded, 0, false},  {lsNotLoaded, -1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.State);
        TDbLoadQueue queue(50);
        TSearchItem item;
        item.State = c.State;
        item.Node = c.Node;
        EXPECT_EQ(c.Taken, queue.Push(item));
        EXPECT_EQ(c.Taken ? 1 : 0, queue.Count());
        // A refused item keeps its state; only an accepted one becomes lsQueued.
        EXPECT_EQ(c.Taken ? lsQueued : c.State, item.State);
    }
}

// A number of 0 counts as none, so the ID is shown without its padding; any number set later takes
// precedence and is shown with a "v" before it.
TEST(SearchItemTest, DisplayIdIsTheNumberElseTheUnpaddedId)
{
    TSearchItem item;
    item.ImageID = "        1234";
    EXPECT_EQ("1234", item.DisplayId());
    item.VNumber = 7;
    EXPECT_EQ("v7", item.DisplayId());
}

}  // namespace
}  // namespace orbenta::testing
