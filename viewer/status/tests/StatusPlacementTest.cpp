/*
 * Tests the placement rules behind the status view without creating a widget: which box a pocket
 * index belongs to, where an image goes in a box's list, which dates a range or year holds, how
 * bitewing lists are built, and where boxes and strip cells lie. The functions under test take
 * plain values or records and return positions, so the tests are mostly tables of input and
 * expected result. Rectangles are spelled out in pixels, which makes rounding part of what is
 * checked. The helpers turn places and list entries into names and indexes that read well in a
 * failure.
 */
#include "viewer/status/StatusPlacement.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"

namespace orbenta {
namespace {

using P = TStatPanelId;

// The name of the box a pocket index lands in, on the X-ray and the colour page.
std::string XrBoxName(int32_t PocketIndex)
{
    // An index without a box gives "-", so that "nowhere" can stand in the table like any other
    // name.
    const TStatBoxPlace place = XrBoxOfPocket(PocketIndex);
    return place.Found() ? StatPanelBoxes(place.Panel)[size_t(place.Box)].Name : "-";
}
std::string IoBoxName(int32_t PocketIndex)
{
    const TStatBoxPlace place = IoBoxOfPocket(PocketIndex);
    return place.Found() ? StatPanelBoxes(place.Panel)[size_t(place.Box)].Name : "-";
}

TEST(StatusPlacementTest, PocketIndexesLandInTheirBoxes)
{
    // The rows mark the borders of the pages: from 0 to 9999 an index belongs to the X-ray page,
    // from 10000 to 19999 to the colour page, and -1 or 20000 and above to neither. Within a page
    // an index that fits no position falls into its box for new images, as 123 and 10404 do.
    // Several indexes share a box: 301 and 302 both give "xrupperr2".
    const struct {
        int32_t Pocket;
        const char* Xray;
        const char* Colour;
    } cases[] = {
        {302, "xrupperr2", "-"},   {301, "xrupperr2", "-"},   {450, "xruppercl1", "-"}, {2, "xrOtherbox", "-"},
        {1, "xrOtherbox", "-"},    {4, "xrOtherbox", "-"},    {5, "xrNewBox", "-"},     {0, "xrNewBox", "-"},
        {123, "xrNewBox", "-"},    {9999, "xrNewBox", "-"},   {2010, "xrOcclUbox", "-"}, {2020, "xrOcclLbox", "-"},
        {502, "xrupperl2", "-"},   {602, "xrlowerr2", "-"},   {750, "xrlowercl1", "-"}, {802, "xrlowerl2", "-"},
        {100, "xrbwr1", "-"},      {201, "xrbwl2", "-"},      {-1, "-", "-"},           {10000, "-", "ionew"},
        {10404, "-", "ionew"},     {10302, "-", "ioupper4"}, {10300, "-", "ioupper4"},  {10301, "-", "iolower4"},
        {10303, "-", "iolower4"},  {10100, "-", "ioupper1"}, {10203, "-", "iolower4"},  {19999, "-", "ionew"},
        {21000, "-", "-"},         {20000, "-", "-"},        {22999, "-", "-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pocket);
        EXPECT_EQ(c.Xray, XrBoxName(c.Pocket));
        EXPECT_EQ(c.Colour, IoBoxName(c.Pocket));
    }
    // Every box's own pocket index files an image back into that box.
    for (P panel : {P::XrMain, P::XrNew, P::XrOther, P::XrOcclL, P::XrOcclU})
        for (size_t i = 0; i < StatPanelBoxes(panel).size(); ++i)
            EXPECT_EQ((TStatBoxPlace{panel, int32_t(i)}), XrBoxOfPocket(StatPanelBoxes(panel)[i].PocketIndex));
    // The colour panels need the same round trip. A dropped image is given the box's own index, so
    // an index that led elsewhere would make the image jump to another box at the next refresh.
    for (P panel : {P::IoMain, P::IoNew})
        for (size_t i = 0; i < StatPanelBoxes(panel).size(); ++i)
            EXPECT_EQ((TStatBoxPlace{panel, int32_t(i)}), IoBoxOfPocket(StatPanelBoxes(panel)[i].PocketIndex));
}

std::unique_ptr<TPhotoData> Photo(const std::string& Id, TDateTime Created)
{
    auto photo = TPhotoData::CreateFor("1", Id, 0, nullptr);
    photo->CreatedTime = Created;
    return photo;
}

TEST(StatusPlacementTest, ABoxListsNewestFirstWhateverTheOrderOfAdding)
{
    // The ids run against the dates, 3 for Monday, 1 for Tuesday and 2 for Friday, so sorting by
    // id would not pass.
    const auto monday = Photo("3", EncodeDate(2024, 3, 4)), tuesday = Photo("1", EncodeDate(2024, 3, 5));
    const auto friday = Photo("2", EncodeDate(2024, 3, 8));
    // Equal times: the greater image id first.
    const auto fridayA = Photo("5", EncodeDate(2024, 3, 8)), fridayB = Photo("7", EncodeDate(2024, 3, 8));
    std::vector<TPhotoData*> list;
    // The position is computed on the list as it stands and the pointer inserted there, so the
    // list has to be sorted before each call. The pointers do not own the photos.
    auto add = [&](TPhotoData& Photo) { list.insert(list.begin() + std::ptrdiff_t(SortedInsertPosition(list, Photo)), &Photo); };
    add(*tuesday);
    add(*monday);
    add(*friday);  // taken later, added last: still first
    EXPECT_EQ((std::vector<TPhotoData*>{friday.get(), tuesday.get(), monday.get()}), list);
    add(*fridayA);
    add(*fridayB);
    // With equal times the ids decide: 7 before 5 before 2.
    EXPECT_EQ((std::vector<TPhotoData*>{fridayB.get(), fridayA.get(), friday.get(), tuesday.get(), monday.get()}), list);
}

TEST(StatusPlacementTest, TimeRangesAndYearsCompareCalendarDates)
{
    // In a TDateTime the whole part is the day and the fraction the time of day.
    const TDateTime day = EncodeDate(2024, 5, 10);
    // Only whole days are compared. In the first row 0.99 is later than both bounds of 0.5, yet
    // all three fall on the same day. In the fourth the image lies just 0.01 after the end but on
    // the next day, so it is out.
    const struct {
        TDateTime Created, Begin, End;
        bool In;
    } cases[] = {
        {day + 0.99, day + 0.5, day + 0.5, true},  // a one-day range holds every time of that day
        {day, day + 0.9, day + 0.9, true},
        {day - 0.01, day, day, false},
        {day + 1, day, day + 0.99, false},
        {day + 1.2, day, day + 1, true},
        {day, day + 1, day, false},  // swapped bounds hold nothing
    };
    for (const auto& c : cases) EXPECT_EQ(c.In, IsInTimeRange(c.Created, c.Begin, c.End)) << c.Created;
    EXPECT_TRUE(IsInYear(EncodeDate(2024, 1, 1), 2024));
    // The last moments of 31 December still count for the old year.
    EXPECT_TRUE(IsInYear(EncodeDate(2024, 12, 31) + 0.999, 2024));
    EXPECT_FALSE(IsInYear(EncodeDate(2025, 1, 1), 2024));
    EXPECT_FALSE(IsInYear(EncodeDate(2023, 12, 31) + 0.5, 2024));
    EXPECT_FALSE(IsInYear(day, 0));
}

TEST(StatusPlacementTest, BitewingListsRunOldestFirstBySideAndRow)
{
    TPatientData patient;
    // Image 2 carries two codes and therefore belongs to two lists; its "bwR1" also shows that
    // case does not matter. Image 4 has tooth numbers only and must appear in no list.
    const struct {
        const char* Id;
        const char* Codes;
        TDateTime Created;
    } images[] = {
        {"1", "bwl1", EncodeDate(2024, 6, 1)}, {"2", "bwR1 bwl2", EncodeDate(2023, 6, 1)},
        {"3", "bwr2", EncodeDate(2025, 6, 1)}, {"4", "11 12", EncodeDate(2022, 6, 1)},
        {"5", "bwl1", EncodeDate(2021, 6, 1)},
    };
    for (const auto& image : images) {
        auto photo = Photo(image.Id, image.Created);
        photo->ToothCodes = image.Codes;
        patient.Photos.AddPhoto(photo);
    }
    // The image's index in the patient's list, by id.
    auto index = [&](const char* Id) {
        // Entries hold indexes into the patient's list, so the expected ones are looked up by id
        // instead of assuming that the list keeps the order of adding.
        for (int32_t i = 0; i < patient.Photos.Count(); ++i)
            if (patient.Photos.GetPhotoData(i)->ImageId == Id) return i;
        return -1;
    };
    auto indexes = [](const TBitewingList& List) {
        std::vector<int32_t> out;
        for (const TBitewingEntry& entry : List) out.push_back(entry.ImageIndex);
        return out;
    };
    TBitewingList l1, r1, l2, r2;
    // With true each side and row has a list of its own.
    BuildBitewingLists(patient, l1, r1, l2, r2, true);
    EXPECT_EQ((std::vector<int32_t>{index("5"), index("1")}), indexes(l1));
    EXPECT_EQ((std::vector<int32_t>{index("2")}), indexes(r1));
    EXPECT_EQ((std::vector<int32_t>{index("2")}), indexes(l2));
    EXPECT_EQ((std::vector<int32_t>{index("3")}), indexes(r2));
    // The key is the creation time as decimal text, 10 characters long, and reads back as the same
    // date.
    EXPECT_EQ(10u, l1.front().Key.size());
    EXPECT_DOUBLE_EQ(EncodeDate(2021, 6, 1), std::stod(l1.front().Key));

    // With false the rows of a side are merged into the first list: the left one runs 2021, 2023,
    // 2024. The second lists still hold entries from the call above, so finding them empty proves
    // that they are cleared.
    BuildBitewingLists(patient, l1, r1, l2, r2, false);
    EXPECT_EQ((std::vector<int32_t>{index("5"), index("2"), index("1")}), indexes(l1));
    EXPECT_EQ((std::vector<int32_t>{index("2"), index("3")}), indexes(r1));
    EXPECT_TRUE(l2.empty());
    EXPECT_TRUE(r2.empty());
}

TEST(StatusPlacementTest, PanelLayoutsPlaceTheirBoxes)
{
    // The 20-box layout on a panel of 802 x 602: W 800, H 600, xA 201, xB 601, yA 201, yM 301, yB 401.
    const std::vector<QRect> main = XrPanelLayout(XrLayoutMain, {802, 602}, 20);
    // The checks below index up to 19, so a wrong count has to stop the test here.
    ASSERT_EQ(20u, main.size());
    EXPECT_EQ(QRect(4, 3, 96, 194), main[0]);      // upper right molars: h 100
    EXPECT_EQ(QRect(102, 3, 96, 194), main[1]);
    EXPECT_EQ(QRect(205, 62, 96, 234), main[2]);   // upper front: r 100, t 234
    EXPECT_EQ(QRect(505, 62, 96, 234), main[5]);
    EXPECT_EQ(QRect(606, 3, 96, 194), main[6]);    // upper left: s 100
    EXPECT_EQ(QRect(4, 205, 95, 192), main[8]);    // right bitewings: f 100
    EXPECT_EQ(QRect(101, 205, 95, 192), main[9]);
    EXPECT_EQ(QRect(703, 205, 95, 192), main[11]);
    EXPECT_EQ(QRect(4, 406, 96, 193), main[12]);   // lower right: top yB + 5, height 193
    EXPECT_EQ(QRect(205, 306, 96, 234), main[14]); // lower front: top yM + 5
    EXPECT_EQ(QRect(704, 406, 96, 193), main[19]);
    // Compares each pair once; boxes that overlapped would hide each other and take each other's
    // clicks and drops.
    for (size_t i = 0; i < main.size(); ++i)
        for (size_t j = i + 1; j < main.size(); ++j) EXPECT_FALSE(main[i].intersects(main[j])) << i << " " << j;

    EXPECT_EQ((std::vector<QRect>{QRect(1, 1, 98, 148)}), XrPanelLayout(XrLayoutSingle, {100, 150}, 1));
    // Stacked boxes get a quarter of the height even when there are only two: 400 / 4 - 2 = 98.
    // Asking for six therefore yields four rectangles, and a caller must not count on one for each
    // box.
    EXPECT_EQ((std::vector<QRect>{QRect(3, 2, 94, 98), QRect(3, 100, 94, 98)}), XrPanelLayout(XrLayoutStacked, {100, 400}, 2));
    EXPECT_EQ(4u, XrPanelLayout(XrLayoutStacked, {100, 400}, 6).size());

    // Two rows of four on 406 x 300: b 144, c 92; lefts i * 410 / 4 + 3.
    const std::vector<QRect> io = IoPanelLayout(IoLayoutTwoRows, {406, 300}, 8);
    ASSERT_EQ(8u, io.size());
    EXPECT_EQ(QRect(3, 2, 92, 144), io[0]);
    EXPECT_EQ(QRect(310, 2, 92, 144), io[3]);
    EXPECT_EQ(QRect(3, 152, 92, 144), io[4]);
    EXPECT_EQ(QRect(310, 152, 92, 144), io[7]);
    // Each half of 50 loses 9, which leaves a width of 41, and the second box starts at 50 + 3. In
    // the column below, (100 - 4) / 2 gives the height of 48.
    EXPECT_EQ((std::vector<QRect>{QRect(3, 2, 41, 96), QRect(53, 2, 41, 96)}), IoPanelLayout(IoLayoutRow, {100, 100}, 2));
    EXPECT_EQ((std::vector<QRect>{QRect(3, 2, 94, 48), QRect(3, 50, 94, 48)}), IoPanelLayout(IoLayoutColumn, {100, 100}, 2));
    EXPECT_EQ((std::vector<QRect>{QRect(1, 1, 118, 78)}), IoPanelLayout(IoLayoutSingle, {120, 80}, 1));
}

TEST(StatusPlacementTest, StripCellsAndTheBrowseDiagonal)
{
    // 100 pixels: cells end at 16, 33, 50, 66, 83 and 100.
    const struct {
        int X;
        TStripCell Cell;
    } cells[] = {{0, TStripCell::AllImages},  {16, TStripCell::AllImages}, {17, TStripCell::Newest},
                 {34, TStripCell::Selected},  {50, TStripCell::List},      {67, TStripCell::Diagnose},
                 {84, TStripCell::NextPrevious}, {99, TStripCell::NextPrevious}, {250, TStripCell::NextPrevious}};
    // The cells agree with X * 6 / 100 rounded down: 16 gives 0, 17 gives 1, and 50 gives exactly
    // 3, so it already belongs to the List cell. A position beyond the strip, such as 250, counts
    // as the last cell.
    for (const auto& c : cells) EXPECT_EQ(c.Cell, StripCellAt(c.X, 100)) << c.X;
    // Borders are rounded down too: 5 * 100 / 6 = 83 and 4 * 100 / 6 = 66.
    EXPECT_EQ(83, StripCellLeft(5, 100));
    EXPECT_EQ(100, StripCellRight(5, 100));
    EXPECT_EQ(66, StripCellRight(3, 100));
    // The diagonal runs from (100, 0) to (83, 17).
    EXPECT_TRUE(AboveNextPreviousDiagonal({84, 2}, 100, 17));
    EXPECT_TRUE(AboveNextPreviousDiagonal({95, 3}, 100, 17));
    EXPECT_FALSE(AboveNextPreviousDiagonal({98, 10}, 100, 17));
    EXPECT_FALSE(AboveNextPreviousDiagonal({86, 15}, 100, 17));
}

}  // namespace
}  // namespace orbenta
