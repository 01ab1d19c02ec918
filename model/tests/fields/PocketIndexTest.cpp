/*
 * Checks the mapping from tooth positions, position texts and bitmaps to index numbers, and the
 * way back from an index to its text. The tests in the fixture work on the English tooth tables
 * behind a global, while a plain test frees that global and expects an error. The later tests need
 * no tables: they sort indexes into their classes and choose a class from the header and palette
 * of DIB blocks made by a helper. Each such block belongs to the test, which frees it after use.
 */
#include "model/fields/PocketIndex.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "imaging/dib/DibHelpers.h"
#include "model/tests/ModelTestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// Gives its tests the tooth tables. Tests that must run without them, or don't care, use plain
// TEST instead.
class PocketIndexTest : public testing_support::EnglishToothTablesTest {};

TEST_F(PocketIndexTest, ToothPairs)
{
    struct Case {
        int quadrant, position;
        int32_t index;
    };
    // Neighbouring positions share an index in pairs: 1 and 2, 3 and 4, 5 and 6, 7 and 8, so (1,5)
    // and (1,6) both give 300. The last row holds pairs that name no tooth: quadrants 5 to 8 end
    // at position 5, quadrants 1 to 4 at position 8, and quadrant 9 does not exist. These give 0
    // and raise no error.
    const Case cases[] = {
        {1, 1, 449}, {1, 2, 449}, {1, 3, 448}, {1, 4, 448}, {1, 5, 300}, {1, 6, 300}, {1, 7, 301}, {1, 8, 301},
        {2, 1, 451}, {2, 4, 452}, {2, 6, 500}, {2, 8, 501}, {3, 2, 751}, {3, 3, 752}, {3, 5, 800}, {3, 7, 801},
        {4, 1, 749}, {4, 4, 748}, {4, 5, 600}, {4, 8, 601},
        // Deciduous teeth at their chart tooth: "54" at "16", "55" at "17", "73" at "33".
        {5, 4, 300}, {5, 5, 301}, {7, 3, 752}, {8, 1, 749},
        {0, 0, 0},   {5, 6, 0},   {9, 1, 0},   {1, 9, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.quadrant) + "," + std::to_string(c.position));
        EXPECT_EQ(c.index, MkXrPocketIndex(c.quadrant, c.position));
    }
}

TEST_F(PocketIndexTest, FromPosition)
{
    struct Case {
        const char* text;
        int32_t def;
        int32_t index;
        int quadrant, position;
    };
    // Several teeth are averaged, quadrant and position apart, and a half rounds to the even
    // number: "15 16" has position mean 5.5, which becomes 6, and (1,6) is 300. Keywords are found
    // in either case. A text with neither a tooth nor a keyword returns the default, as "1x 2"
    // returns 7. A tooth wins over the keyword in "doc 11", which gives 449 and not 20000.
    const Case cases[] = {
        {"11 12", 0, 449, 1, 2},
        {"21 22", 0, 451, 2, 2},
        {"15 16", 0, 300, 1, 6},
        {"47 48", 0, 601, 4, 8},
        {"11 21", 0, 451, 2, 1},  // quadrant mean 1.5 rounds to the even 2
        {"54", 0, 300, 5, 4},
        {"55", 0, 301, 5, 5},
        {"54 55", 0, 300, 5, 4},  // position mean 4.5 rounds to the even 4
        {"pan", 0, 21000, 0, 0},
        {"PAN", 0, 21000, 0, 0},
        {"Pa", 0, 21000, 0, 0},  // any part of "PAN"
        {"tomo", 0, 21000, 0, 0},
        {"PAN 11", 0, 449, 1, 1},  // not part of "PAN": the tooth token is averaged
        {"x CEPH y", 0, 22000, 0, 0},
        {"colocclu", 0, 10103, 0, 0},
        {"coloccll", 0, 10203, 0, 0},
        {"OCCLU", 0, 2010, 0, 0},
        {"occll", 0, 2020, 0, 0},
        {"PAS", 0, 10000, 0, 0},
        {"bwL1", 0, 200, 0, 0},
        {"BWR2", 0, 101, 0, 0},
        {"colr", 0, 10100, 0, 0},
        {"colrintra", 0, 10200, 0, 0},
        {"colmintra", 0, 10201, 0, 0},
        {"colxpro", 0, 10403, 0, 0},
        {"colilo", 0, 10414, 0, 0},
        {"colcup", 0, 10423, 0, 0},
        {"col", 0, 10000, 0, 0},
        {"Doc", 0, 20000, 0, 0},
        {"PAS", 10000, 10000, 0, 0},  // the keyword gives the default: no teeth, the default
        {"doc 11", 20000, 449, 1, 1},
        {"", 2147483647, 2147483647, 0, 0},
        {"nothing here", 123, 123, 0, 0},
        {"1x 2", 7, 7, 0, 0},
        {"11, 12;", 0, 449, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Starting at -1 makes the expected zeros meaningful: the function must write both outputs
        // even when the text names no tooth.
        int quadrant = -1, position = -1;
        EXPECT_EQ(c.index, PocketIndexFromPosition(c.text, c.def, quadrant, position));
        EXPECT_EQ(c.quadrant, quadrant);
        EXPECT_EQ(c.position, position);
    }
}

// Every position text names the index it came from, except the indexes that are shown but never
// produced.
TEST_F(PocketIndexTest, PositionTextsReadBackAsTheirIndex)
{
    // These indexes have a text, but averaging leads that text to a neighbour. "17 18" (302) has
    // position mean 7.5, which rounds to 8, and (1,8) is 301. "31 41" (750) has quadrant mean 3.5,
    // which rounds to 4, and (4,1) is 749.
    const std::set<int32_t> neverProduced = {302, 450, 502, 602, 750, 802};
    int tested = 0;
    for (int32_t index = 0; index <= 23000; ++index) {
        const std::string text = PocketIndexToPosition(index);
        if (text.empty() || neverProduced.count(index)) continue;
        SCOPED_TRACE(text);
        int q = 0, p = 0;
        // The default handed in has an empty text itself, as checked below, so it can't equal an
        // index tested here. A text that is not recognised therefore fails instead of passing
        // through the default.
        EXPECT_EQ(index, PocketIndexFromPosition(text, PocketIndexNotComputed, q, p));
        EXPECT_EQ(index, PocketIndexFromPositionLc(text, PocketIndexNotComputed, q, p));
        ++tested;
    }
    // Fixes how many indexes were really compared. Without it the loop would also pass if each
    // text came back empty. A new index with a text changes this number.
    EXPECT_EQ(49, tested);
    EXPECT_EQ("17 18", PocketIndexToPosition(302));
    EXPECT_EQ("31 41", PocketIndexToPosition(750));
    EXPECT_EQ("", PocketIndexToPosition(303));
    EXPECT_EQ("", PocketIndexToPosition(PocketIndexNotComputed));
}

// A photograph keeps the colour class whatever X-ray place its text names; other classes and
// the photograph's own views and keywords go as the text says.
TEST_F(PocketIndexTest, AnImageOfAClassAtAPositionText)
{
    struct Case {
        const char* text;
        int32_t imageClass, index;
    };
    // The same text gives different results by class: "11 12" stays 10000 for class 10000 but
    // becomes 449 for class 0, and for class 20000 too, so only the photograph's class resists a
    // tooth. "colr" still refines 10000 to 10100, "pan" moves it to 21000, and an empty text
    // leaves the class as it was.
    const Case cases[] = {
        {"11 12", 10000, 10000}, {"BWR1", 10000, 10000}, {"occlu", 10000, 10000}, {"colr", 10000, 10100},
        {"pan", 10000, 21000},   {"", 10000, 10000},     {"11 12", 0, 449},       {"bwr1", 0, 100},
        {"", 0, 0},              {"11 12", 20000, 449},  {"colr", 0, 10100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int quadrant = 0, position = 0;
        // The class is added to the failure text because the trace shows the text alone, and "11
        // 12" appears with three classes.
        EXPECT_EQ(c.index, PocketIndexOfImage(c.text, c.imageClass, quadrant, position)) << c.imageClass;
    }
}

TEST(PocketIndexWithoutTablesTest, RaisesWithoutToothTables)
{
    // The tables are global state that an earlier test may have left in place, so the test frees
    // them itself and doesn't depend on the order of tests.
    FreeToothUtilsGlb();
    EXPECT_EQ("MkXrPocketIndex: ToothUtilsGlb not assigned", MessageOf([] { MkXrPocketIndex(1, 1); }));
}

TEST(PocketIndexClassTest, Ranges)
{
    struct Case {
        int32_t index, cls;
    };
    // The first class spans 0 to 9999 and the second 10000 to 19999, while 20000, 21000 and 22000
    // span a thousand each. So 20999 is still 20000 and 21000 starts the next class. Values
    // outside these ranges, such as -5, 23000 and 2147483647, come back unchanged.
    for (const Case& c : {Case{0, 0}, Case{9999, 0}, Case{10000, 10000}, Case{19999, 10000}, Case{20000, 20000},
                          Case{20999, 20000}, Case{21000, 21000}, Case{21999, 21000}, Case{22999, 22000},
                          Case{-5, -5}, Case{23000, 23000}, Case{2147483647, 2147483647}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(c.cls, PocketIndexClass(c.index));
    }
}

// A movable DIB block: BitCount bits, a palette of Colours entries (gray unless ColourEntry is
// set), biClrUsed as given.
HGLOBAL MakeDib(uint16_t BitCount, int Colours, uint32_t ClrUsed, bool ColourEntry = false)
{
    // Header, palette at four bytes an entry, and 64 bytes for pixels. The largest picture made
    // here, 4 x 4 at 24 bits, needs 4 rows of 12 bytes, or 48. With 256 colours the block is 40 +
    // 1024 + 64 = 1128 bytes.
    const size_t size = 40 + static_cast<size_t>(Colours) * 4 + 64;
    // GHND gives a movable block filled with zeros, so the pixels need no writing. The caller owns
    // the returned handle and must free it with GlobalFree.
    HGLOBAL block = GlobalAlloc(GHND, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(block));
    TBitmapInfoHeader h{};
    h.biSize = 40;
    h.biWidth = 4;
    h.biHeight = 4;
    h.biPlanes = 1;
    h.biBitCount = BitCount;
    h.biClrUsed = ClrUsed;
    std::memcpy(p, &h, sizeof h);
    for (int i = 0; i < Colours; ++i) {
        // Spreads the entries evenly from 0 to 255: four colours give 0, 85, 170 and 255. The test
        // for more than one colour keeps a single entry from dividing by zero.
        const auto v = static_cast<uint8_t>(Colours > 1 ? i * 255 / (Colours - 1) : 0);
        p[40 + i * 4] = v;
        p[40 + i * 4 + 1] = v;
        // Changes a single byte of entry 1, its red, so just one colour of the palette is not
        // gray. With 256 entries, entry 1 is 1 and its red becomes 0x41.
        p[40 + i * 4 + 2] = ColourEntry && i == 1 ? static_cast<uint8_t>(v ^ 0x40) : v;
    }
    GlobalUnlock(block);
    return block;
}

TEST(PocketIndexDibTest, ClassOfTheBitmap)
{
    struct Case {
        const char* name;
        HGLOBAL dib;
        int32_t index;
    };
    // The second and third rows share one palette with a coloured entry. With a colour count of 0
    // it is not taken as colour and gives 0; with a count of 256 it gives 10000. Gray at 2 or 4
    // bits gives 20000, but 1 bit gives 0. In the last row the count claims 100000 entries, 400000
    // bytes, in a block made with 104, so the answer is 2147483647, no class.
    const Case cases[] = {
        {"8-bit gray", MakeDib(8, 256, 256), 0},
        {"8-bit without colour count", MakeDib(8, 256, 0, true), 0},
        {"8-bit colour palette", MakeDib(8, 256, 256, true), 10000},
        {"1-bit black and white", MakeDib(1, 2, 0), 0},
        {"4-bit gray", MakeDib(4, 16, 0), 20000},
        {"2-bit gray", MakeDib(2, 4, 4), 20000},
        {"24-bit colour", MakeDib(24, 0, 0), 10000},
        {"colour table beyond the block", MakeDib(8, 0, 100000), 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.index, PocketIndexFromDib(c.dib));
        // Starts as true, so the call must clear it for each bitmap that is not classed as 20000.
        bool isDocument = true;
        // An index of 2147483647 counts as not yet known, so the bitmap decides. An index that is
        // already known, like 450 below, is returned as it is whatever the bitmap holds.
        EXPECT_EQ(c.index, ResolvePocketIndex(2147483647, c.dib, isDocument));
        EXPECT_EQ(c.index == 20000, isDocument);
        EXPECT_EQ(450, ResolvePocketIndex(450, c.dib, isDocument));
        GlobalFree(c.dib);
    }
    EXPECT_EQ(2147483647, PocketIndexFromDib(nullptr));
    EXPECT_EQ(2147483647, PocketIndexFromDibInfo(nullptr));
    bool isDocument = false;
    // No bitmap is needed for a known index. 20500 is kept as given, yet it counts as a document
    // because its class is 20000.
    EXPECT_EQ(20500, ResolvePocketIndex(20500, nullptr, isDocument));
    EXPECT_TRUE(isDocument);
}

}  // namespace
}  // namespace orbenta
