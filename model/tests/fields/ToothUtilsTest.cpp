/*
 * Checks the conversion of tooth codes between four numbering systems, the digit mask that counts
 * pictures for each tooth or kind, and the plain index of a tooth within its dentition. The
 * conversions look codes up in a global table object that the fixture provides, and one test frees
 * it to see each function raise its error. Masks are strings of 50 digits that the functions
 * change in place, extending short ones in most cases. The index and counter tests at the end run
 * without the fixture.
 */
#include "model/fields/ToothUtils.h"

#include <gtest/gtest.h>

#include <set>

#include "model/tests/ModelTestSupport.h"

namespace orbenta {
namespace {

using testing_support::MessageOf;

// Tests that call through ToothUtilsGlb belong here, as the fixture provides its tables.
class ToothUtilsTest : public testing_support::EnglishToothTablesTest {};

// One row per code: its text in FDI, Universal, Haderup and quadrant letters.
struct CodeRow {
    // The place in the array is the number of the numbering system, since the test uses its loop
    // counter for both. A new column must follow that numbering.
    const char* codes[4];
};
// In the third column the sign shows the jaw, plus for upper and minus for lower, and its side
// shows left or right: "1+" is "11" and "+1" is "21". A leading 0 marks a deciduous tooth. The two
// bitewing codes read the same in each system.
const CodeRow CodeRows[] = {
    {{"11", "8", "1+", "ur1"}},     {{"13", "6", "3+", "ur3"}},     {{"18", "1", "8+", "ur8"}},
    {{"21", "9", "+1", "ul1"}},     {{"28", "16", "+8", "ul8"}},    {{"31", "24", "-1", "ll1"}},
    {{"38", "17", "-8", "ll8"}},    {{"41", "25", "1-", "lr1"}},    {{"48", "32", "8-", "lr8"}},
    {{"51", "E", "01+", "urA"}},    {{"52", "D", "02+", "urB"}},    {{"55", "A", "05+", "urE"}},
    {{"61", "F", "+01", "ulA"}},    {{"65", "J", "+05", "ulE"}},    {{"71", "O", "-01", "llA"}},
    {{"75", "K", "-05", "llE"}},    {{"81", "P", "01-", "lrA"}},    {{"85", "T", "05-", "lrE"}},
    {{"bwL1", "bwL1", "bwL1", "bwL1"}}, {{"bwR2", "bwR2", "bwR2", "bwR2"}},
};

TEST_F(ToothUtilsTest, ConversionTableAcrossTheFourSystems)
{
    for (const CodeRow& row : CodeRows) {
        for (int32_t system = 0; system < ToothNumberingSystemCount; ++system) {
            SCOPED_TRACE(std::string(row.codes[0]) + " in system " + std::to_string(system));
            EXPECT_EQ(row.codes[system], fdi2external(row.codes[0], system));
            EXPECT_EQ(row.codes[0], external2fdi(row.codes[system], system));
        }
    }
}

TEST_F(ToothUtilsTest, EveryToothHasItsOwnCodeInEverySystemAndConvertsBack)
{
    for (int32_t system = 0; system < ToothNumberingSystemCount; ++system) {
        std::set<std::string> seen;
        // The table starts with the teeth, counted from 1: 32 permanent and 20 deciduous make 52.
        // Named positions such as "PAN" come after them.
        for (int index = 1; index <= 52; ++index) {
            const std::string& fdi = ToothUtilsGlb->GetFdiCode(index);
            const std::string code = fdi2external(fdi, system);
            // insert reports false for a code already in the set. Two teeth with one code could
            // not both be converted back.
            EXPECT_TRUE(seen.insert(code).second) << code << " twice in system " << system;
            EXPECT_EQ(fdi, external2fdi(code, system));
            int q = 0, p = 0;
            // Must hold before q and p are used. The name built from quadrant and position then
            // has to match the code found through the table.
            ASSERT_TRUE(ToothQuadPosOfIndex(index, q, p));
            EXPECT_EQ(code, mktoothname(q, p, system));
        }
    }
}

TEST_F(ToothUtilsTest, NamedPositionsShowTheirLanguageTexts)
{
    struct Case {
        const char* fdi;
        const char* name;
    };
    // The text shown can differ from the code, as "PAS" shows "PASS", and the code is found in
    // either case. The numbering system makes no difference to these names.
    for (const Case& c : {Case{"PAN", "PAN"}, Case{"CEPH", "CEPH"}, Case{"OCCLU", "OcclU"}, Case{"OCCLL", "OcclL"},
                          Case{"TOMO", "TOMO"}, Case{"PAS", "PASS"}, Case{"pas", "PASS"}}) {
        for (int32_t system = 0; system < ToothNumberingSystemCount; ++system) {
            SCOPED_TRACE(std::string(c.fdi) + " in system " + std::to_string(system));
            EXPECT_EQ(c.name, fdi2external(c.fdi, system));
        }
    }
    // Each token is converted on its own, and one that is unknown stays where it is. Tabs and
    // repeated or outer spaces become single spaces between tokens, and the Lc form lowers the
    // whole result, unknown tokens included.
    EXPECT_EQ("8 A PAN no-code", fdi2external("11 55 PAN no-code", tnsUniversal));
    EXPECT_EQ("1+ 05+ PAN no-code", fdi2external("  11\t55  PAN no-code ", tnsHaderup));
    EXPECT_EQ("8 a pan no-code occll", fdi2externalLc("11 55 PAN no-code OCCLL", tnsUniversal));
}

TEST_F(ToothUtilsTest, ExternalCodesToFdi)
{
    // Quadrant letters are read in either case. An unknown token is kept by external2fdi, but the
    // direct call with just ExternalAcceptCodes drops it, so "xyz" vanishes there.
    EXPECT_EQ("11 85", external2fdi("ur1 lrE", tnsQuadrantLetters));
    EXPECT_EQ("11 xyz 85", external2fdi("UR1 xyz LRe", tnsQuadrantLetters));
    EXPECT_EQ("11 85", ToothUtilsGlb->ExternalToFdi("ur1 xyz lrE", tnsQuadrantLetters, ExternalAcceptCodes));
    // Codes are accepted where a localised name exists, and so are the names.
    EXPECT_EQ("PAS PAS PAN", external2fdi("PAS pass pan", tnsUniversal));
    EXPECT_EQ("pas pas pan", external2fdiLc("PAS pass pan", tnsUniversal));
}

TEST_F(ToothUtilsTest, FindCodeHonoursTheAcceptCodesFlag)
{
    // FindCode answers with an index counted from 1, so 0 means not found. With the flag off, only
    // the text shown in the given system matches; with it on, the code itself does too. Neither
    // way finds a code of another system, so "ur1" gives 0 under FDI.
    const TObToothUtils& utils = *ToothUtilsGlb;
    EXPECT_EQ(0, utils.FindCode("PAS", tnsFdi, false));  // named "PASS", which differs
    EXPECT_EQ(62, utils.FindCode("PASS", tnsFdi, false));
    EXPECT_EQ(62, utils.FindCode("pass", tnsFdi, false));
    EXPECT_EQ(62, utils.FindCode("PAS", tnsFdi, true));
    EXPECT_EQ(62, utils.FindCode("Pass", tnsFdi, true));
    EXPECT_EQ(57, utils.FindCode("pan", tnsUniversal, false));  // named "PAN": the same but for case
    EXPECT_EQ(59, utils.FindCode("occlu", tnsFdi, false));      // named "OcclU"
    EXPECT_EQ(0, utils.FindCode("ur1", tnsFdi, true));
    EXPECT_EQ(1, utils.FindCode("UR1", tnsQuadrantLetters, false));
}

TEST_F(ToothUtilsTest, ToothNames)
{
    // Numbers that name no tooth give an empty text and no error: deciduous quadrants end at
    // position 5, permanent ones at 8, and there is no quadrant 0.
    EXPECT_EQ("", mktoothname(5, 6, tnsFdi));
    EXPECT_EQ("85", mktoothname(8, 5, tnsFdi));
    EXPECT_EQ("", mktoothname(0, 1, tnsFdi));
    EXPECT_EQ("", mktoothname(1, 9, tnsFdi));
    EXPECT_EQ("lrE", mktoothname(8, 5, tnsQuadrantLetters));
}

TEST_F(ToothUtilsTest, StatusMaskIndicators)
{
    std::string mask;
    // An empty mask first grows to 50 zeros. Tokens that are not known, like "nonsense", count
    // nowhere.
    setstatmaskindicators("54 bwR1 nonsense", mask);
    std::string expected(50, '0');
    // Positions count from 1 and characters from 0, hence the 5. The permanent teeth fill
    // positions 1 to 32 by quadrant, eight each, so "16" is position 6.
    expected[5] = '1';   // position 6: the chart tooth "16" of "54"
    expected[34] = '1';  // position 35: "bwR1"
    EXPECT_EQ(expected, mask);

    // Every other position of the table, and TOMO counted nowhere.
    mask.clear();
    setstatmaskindicators("PAN CEPH bwL1 bwR2 bwL2 PAS OCCLU OCCLL TOMO 75 48", mask);  // "75" at "37": position 23
    std::string all(50, '0');
    // Ten positions for eleven tokens, since TOMO has none. "37" is the seventh tooth of the third
    // quadrant, 16 + 7 = 23, and "48" is the last tooth, 32.
    for (int position : {33, 34, 36, 37, 38, 39, 49, 50, 23, 32}) ++all[static_cast<size_t>(position - 1)];
    EXPECT_EQ(all, mask);

    std::string full(50, '0');
    // "23" is position 8 + 3 = 11, character 10. A counter stops at '9', because one more step
    // would leave the digits and break the mask.
    full[10] = '9';
    setstatmaskindicators("23", full);
    EXPECT_EQ('9', full[10]);

    // A short mask keeps its digits and is filled with zeros up to 50. The first digit then counts
    // "11" and goes from 1 to 2.
    std::string shortMask = "123";
    setstatmaskindicators("11", shortMask);
    EXPECT_EQ("223" + std::string(47, '0'), shortMask);
}

TEST_F(ToothUtilsTest, MapDeciduousToChart)
{
    // The quadrant drops by 4, and positions 4 and 5 move up by 2: "75" becomes quadrant 3,
    // position 7. Positions 1 and 3 stay, so "53" is "13". Permanent teeth and names pass through,
    // and the outer spaces go.
    EXPECT_EQ("16 37 11 PAN", ToothUtilsGlb->MapDeciduousToChart(" 54 75 11 PAN "));
    EXPECT_EQ("11 13 16 17", ToothUtilsGlb->MapDeciduousToChart("51 53 54 55"));
}

TEST(ToothUtilsWithoutTablesTest, FunctionsRaiseWithoutTheGlobal)
{
    // Frees the global that fixture tests may have left, so each call below meets a missing table.
    FreeToothUtilsGlb();
    std::string mask;
    EXPECT_EQ("fdi2external: ToothUtilsGlb not assigned", MessageOf([] { fdi2external("11", 0); }));
    EXPECT_EQ("fdi2externalLc: ToothUtilsGlb not assigned", MessageOf([] { fdi2externalLc("11", 0); }));
    EXPECT_EQ("external2fdi: ToothUtilsGlb not assigned", MessageOf([] { external2fdi("11", 0); }));
    EXPECT_EQ("external2fdiLc: ToothUtilsGlb not assigned", MessageOf([] { external2fdiLc("11", 0); }));
    // Whole messages are compared, so the "is" that this text has and the others lack is part of
    // what is checked.
    EXPECT_EQ("mktoothname: ToothUtilsGlb is not assigned", MessageOf([] { mktoothname(1, 1, 0); }));
    EXPECT_EQ("setstatmaskindicators: ToothUtilsGlb not assigned",
              MessageOf([&] { setstatmaskindicators("11", mask); }));
}

TEST(ToothIndexTest, TextsAndIndexes)
{
    struct Case {
        const char* text;
        bool permanent;
        int index;
    };
    // Teeth come first and the four bitewings after them: 32 to 35 in the permanent row, 20 to 23
    // in the deciduous one. So "bwR2" is 20 + 1 = 21 there, and "bwL2" is 32 + 3 = 35 in the
    // other. A tooth of the wrong dentition gives -1, as "48" does among the deciduous.
    const Case cases[] = {
        {"bwL2", true, 35}, {"BWL2", true, 35}, {"bwr1", true, 32}, {"bwR2", false, 21},
        {"48", true, 31},   {"48", false, -1},  {"0", true, -1},    {"11", true, 0},
        {"85", false, 19},  {"51", false, 0},   {"19", true, -1},   {"x", true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.permanent ? " permanent" : " deciduous"));
        EXPECT_EQ(c.index, ToothTextToIndex(c.text, c.permanent));
    }
    for (bool permanent : {true, false}) {
        // 32 teeth and 4 bitewings make 36, 20 and 4 make 24. Those totals are also the first
        // indexes past the end, which give an empty text, as does -1.
        for (int index = 0; index < (permanent ? 36 : 24); ++index) {
            SCOPED_TRACE(index);
            EXPECT_EQ(index, ToothTextToIndex(ToothIndexToText(index, permanent), permanent));
        }
        EXPECT_EQ("", ToothIndexToText(permanent ? 36 : 24, permanent));
        EXPECT_EQ("", ToothIndexToText(-1, permanent));
    }
    // The quadrant must fit the dentition: 5 is not permanent and 1 is not deciduous, so both give
    // -1.
    EXPECT_EQ(-1, QuadPosToToothIndex(5, 1, true));
    EXPECT_EQ(-1, QuadPosToToothIndex(1, 1, false));
    // Looks only at the form, two digits and nothing else. "07" passes though it names no tooth.
    EXPECT_TRUE(IsTwoDigitToothText("07"));
    EXPECT_FALSE(IsTwoDigitToothText("7"));
    EXPECT_FALSE(IsTwoDigitToothText("1a"));
    EXPECT_FALSE(IsTwoDigitToothText("111"));
}

TEST(StatMaskCountersTest, CountsGoToPositions43To48)
{
    std::string mask(50, '5');
    // Six values for positions 43 to 48: 12 is held at '9', 0 and 3 are written, -1 leaves the '5'
    // that was there, then 1 and 2 follow. The digits around them stay.
    SetStatMaskCounters(mask, 12, 0, 3, -1, 1, 2);
    EXPECT_EQ(std::string(42, '5') + "9035" "12" + std::string(2, '5'), mask);

    std::string shortMask = "1234567890";
    // A short mask is extended with zeros first, so the values of -1 leave '0' in the new part.
    SetStatMaskCounters(shortMask, 12, -1, -1, -1, -1, -1);
    EXPECT_EQ("1234567890" + std::string(32, '0') + "9" + std::string(7, '0'), shortMask);

    std::string classes(50, '0');
    // 0 and 9999 share the first counter at position 43, 10000 goes to the second, and the two
    // 20500 make the 2 at position 47. Values outside the five classes, here -5, 23000 and
    // 2147483647, are counted nowhere.
    for (int32_t pocket : {0, 9999, 10000, 21000, 22000, 20500, 20500, -5, 23000, 2147483647})
        IncStatMaskClassCounter(pocket, classes);
    EXPECT_EQ(std::string(42, '0') + "21112" + std::string(3, '0'), classes);
    classes[42] = '9';
    IncStatMaskClassCounter(0, classes);
    EXPECT_EQ('9', classes[42]);
    // Unlike the functions above, this one doesn't extend a mask that is too short but leaves it
    // as it is.
    std::string tooShort = "0";
    IncStatMaskClassCounter(0, tooShort);
    EXPECT_EQ("0", tooShort);
}

}  // namespace
}  // namespace orbenta
