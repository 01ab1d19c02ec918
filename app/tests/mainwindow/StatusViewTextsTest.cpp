// The status-view buttons' pictures by image class and the time-range tab texts.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/mainwindow/StatusViewTexts.h"

namespace orbenta {
namespace {

// Counts image class numbers into groups and turns the counts into button picture numbers, then
// formats start and end dates as tab captions. Both tests call free functions on literal values,
// so neither needs a window or a database.
TEST(StatusViewTextsTest, ButtonPicturesShowWhichClassesHaveImages)
{
    std::vector<int32_t> pockets(12, 21005);  // twelve implant images
    // Both ends of the ranges, so an off-by-one shows: 0 and 9999 count as Xray, 10000 and 19999
    // as Colour. 22999 is the one Ortho image; 23000 and -1 fall in no class.
    pockets.insert(pockets.end(), {0, 9999, 10000, 19999, 20000, 20999, 22999, 23000, -1});
    const TImageClassCounts counts = CountImagesByClass(pockets);
    EXPECT_EQ(2, counts.Xray);
    EXPECT_EQ(2, counts.Colour);
    EXPECT_EQ(2, counts.Documents);
    EXPECT_EQ(12, counts.Implant);
    EXPECT_EQ(1, counts.Ortho);
    // Both bounds are inclusive: 19999, 20000 and 20999 count, the twelve 21005 do not.
    EXPECT_EQ(3, CountImagesInRange(pockets, 19999, 20999));

    EXPECT_EQ((TStatusViewButtonImages{2, 4, 6, 8, 10, 61, 31}), StatusViewButtonImages(counts, true, true, 1));
    TImageClassCounts implantsOnly;
    implantsOnly.Implant = 12;
    // Only the third of the first five pictures is even (6 instead of 5); the four empty classes
    // keep their odd numbers.
    EXPECT_EQ((TStatusViewButtonImages{1, 3, 6, 7, 9, 52, 31}), StatusViewButtonImages(implantsOnly, false, true, 5));
    EXPECT_EQ((TStatusViewButtonImages{1, 3, 5, 7, 9, 51, 30}), StatusViewButtonImages({}, false, false, 0));
    // A default-constructed set must equal the pictures for no images.
    EXPECT_EQ(TStatusViewButtonImages{}, StatusViewButtonImages({}, false, false, 0));
}

TEST(StatusViewTextsTest, TimeRangeTabsShowWholeYearsDatesOrNothing)
{
    TFormatSettings format;
    // The slash stands for DateSeparator, hence the dots in the expected texts.
    format.ShortDateFormat = "dd/mm/yyyy";
    format.DateSeparator = '.';
    const TDateTime jan1 = EncodeDate(2024, 1, 1);
    const TDateTime dec31 = EncodeDate(2024, 12, 31);
    struct TCase {
        const char* What;
        TDateTime Start, End;
        std::optional<std::string> Text;
    };
    // A bare year needs a start at exactly midnight on 1 January and an end at any time on 31
    // December. Zero means no date; nullopt, unlike the empty text, means no text could be made.
    const TCase cases[] = {
        {"a whole year", jan1, dec31, "2024  "},
        {"a whole year ending late that day", jan1, dec31 + 0.99999, "2024  "},
        {"two years", jan1, EncodeDate(2025, 12, 31), "01.01.2024  ---  31.12.2025  "},
        {"a year starting at noon", jan1 + 0.5, dec31, "01.01.2024  ---  31.12.2024  "},
        {"part of a year", EncodeDate(2024, 3, 5), EncodeDate(2024, 6, 30), "05.03.2024  ---  30.06.2024  "},
        {"no start", 0, dec31, "31.12.2024  "},
        {"no end", jan1, 0, "01.01.2024  "},
        {"no dates", 0, 0, ""},
        {"a date beyond any calendar", 1e9, dec31, std::nullopt},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(c.Text, TimeRangeTabText(c.Start, c.End, format));
    }
    EXPECT_EQ("---", AllImagesTabText(false, std::pair(jan1, dec31), "All", format));
    // Without a range even the label is dropped.
    EXPECT_EQ("", AllImagesTabText(true, std::nullopt, "All", format));
    // A whole year is written out as dates here, not shortened to 2024 as above.
    EXPECT_EQ("All 01.01.2024  ---  31.12.2024  ", AllImagesTabText(true, std::pair(jan1, dec31), "All", format));
    EXPECT_EQ("All 31.12.2024  ", AllImagesTabText(true, std::pair(0.0, dec31), "All", format));
}

}  // namespace
}  // namespace orbenta
