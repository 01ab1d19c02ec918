/*
 * Feeds made-up grey histograms of 256 bins to the search for the black and white points and
 * compares the result with figures worked out by hand. AutoFindLinearContrast takes the histogram,
 * its largest count and a set of options whose version picks one of two searches: a window around
 * the peak, or clip levels walked down from the white end. The search may repair the histogram it
 * is given, so tests that need the old counts keep a copy. The spike repair and the white search
 * behind the peak are also called on their own.
 */
#include "viewer/tools/AutoContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "foundation/settings/ProgramSettings.h"
#include "foundation/testing/CoreTestDouble.h"

namespace orbenta {
namespace {

using THist = std::vector<int32_t>;

// The values are the version that picks the search, the gamma handed through to the result, and
// the white clip as a share of the largest count. The two sets differ in gamma, so a result shows
// which set it came from.
TAutoContrastOptions PeakWindow() { return {2, -0.5, 0.06}; }
TAutoContrastOptions ClipLevels() { return {1, -0.25, 0.06}; }

// A triangle rising from 0 at bin 100 to 1000 at bin 150 and falling to 0 at bin 200: linear
// flanks, which the 29-bin mean leaves as they are away from the corners.
THist Triangle() {
    THist H(256, 0);
    for (int i = 100; i <= 200; ++i) H[i] = 20 * (50 - std::abs(i - 150));
    return H;
}

TEST(AutoContrast, PeakWindowFindsTheBandThePeakAndTheWhiteAfterIt) {
    // Not const, because the search works on the caller's histogram; the last check compares it
    // with a fresh triangle.
    THist H = Triangle();
    const TAutoContrastResult R = AutoFindLinearContrast(H, 1000, PeakWindow());
    // Worked by hand: the smoothed peak is the mean of bins 136..164, (29000 - 4200) / 29 = 855.
    // The flank falls to 5 % of it (43) at bin 204 (10 x 10 x 11 / 29 = 37), after 45 at 203; the
    // line from (150, 855) through (204, 45) meets zero at 150 + 54 x 855 / 810 = 207, and the
    // raw counts below 43 (bins 207 down to 198) move it to 197.
    EXPECT_EQ(150, R.BandCentre);
    EXPECT_EQ(80, R.BandWidth);
    EXPECT_EQ(150, R.PeakBin);
    EXPECT_EQ(855, R.PeakValue);
    // Bin 101 is the first with a count, 20 x (50 - 49) = 20; bin 100 holds 20 x (50 - 50) = 0.
    EXPECT_EQ(101, R.Black);
    EXPECT_EQ(197, R.White);
    EXPECT_EQ(197, R.WhiteMarker);
    EXPECT_DOUBLE_EQ(-0.5, R.Gamma);
    ASSERT_EQ(256u, R.Smoothed.size());
    EXPECT_EQ(855, R.Smoothed[150]);
    EXPECT_EQ(Triangle(), H) << "a histogram without spikes stays as it was";
}

TEST(AutoContrast, PeakWindowSkipsOnTheShareOfTheDarkBand) {
    struct Case {
        const char* Name;
        THist H;
        int32_t Black, White;
    };
    THist Outside(256, 0);  // all counts in bins 0..12 and 103..255: share 0
    for (int i = 0; i <= 12; ++i) Outside[i] = 40;
    for (int i = 103; i <= 255; ++i) Outside[i] = 40;
    // The 71 filled bins hold 7100 of the 7116 counts, far above the limit. Bins 5 and 200 lie
    // outside the dark band and are the outermost filled ones, so black and white must land on
    // them although their counts are tiny.
    THist Dark(256, 0);  // more than 40 % in bins 13..102
    for (int i = 20; i <= 90; ++i) Dark[i] = 100;
    Dark[5] = 7;
    Dark[200] = 9;
    const std::vector<Case> Cases = {
        {"share 0 keeps the defaults", Outside, 0, 255},
        {"share above 40 % takes the outer non-empty bins", Dark, 5, 200},
        {"an empty histogram keeps the defaults", THist(256, 0), 0, 255},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The search gets a copy, so that C.H still holds the counts from before for the last
        // check of the loop.
        THist H = C.H;
        const TAutoContrastResult R = AutoFindLinearContrast(H, *std::max_element(H.begin(), H.end()), PeakWindow());
        EXPECT_EQ(C.Black, R.Black);
        EXPECT_EQ(C.White, R.White);
        EXPECT_DOUBLE_EQ(-0.5, R.Gamma) << "skipped searches still deliver the gamma";
        // -1 means that no band or marker was found; 0 would be a valid bin.
        EXPECT_EQ(-1, R.BandCentre);
        EXPECT_EQ(-1, R.WhiteMarker);
        EXPECT_EQ(C.H, H) << "skipped searches leave the histogram alone";
    }
}

TEST(AutoContrast, ThePeakWindowReportsToTheGeneralLog) {
    TCoreTestDouble Core;
    THist Outside(256, 0);
    // The only count lies outside bins 13..102, so the dark share is 0 and this search is skipped,
    // which gives the first two lines looked for below.
    Outside[200] = 10;
    AutoFindLinearContrast(Outside, 10, PeakWindow());
    THist Spiky = Triangle();
    // An isolated spike between empty bins, as the triangle starts at bin 100. The dark share is
    // (5000 + 20 + 40) / 55000 = 9 % with it and 60 / 50000 = 0.12 % without, so this search is
    // not skipped in either case.
    Spiky[60] = 5000;
    AutoFindLinearContrast(Spiky, 5000, PeakWindow());
    std::vector<std::string> Lines;
    for (const TCoreTestDouble::TLogCall& Call : Core.Logs()) {
        EXPECT_EQ(2, Call.Category) << Call.Text;
        EXPECT_EQ(1, Call.Level) << Call.Text;
        Lines.push_back(Call.Text);
    }
    auto Has = [&Lines](const std::string& Start) {
        // rfind with position 0 can match at the start only, so this is a prefix test; what
        // follows the prefix is left open.
        return std::any_of(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Start, 0) == 0; });
    };
    EXPECT_TRUE(Has("AutoHist: Pct=0"));
    EXPECT_TRUE(Has("Skipping autohist because Pct=0"));
    EXPECT_TRUE(Has("Single spike artifact on pos 60 removed."));
    EXPECT_TRUE(Has("Dent/Glace area = "));
}

TEST(AutoContrast, NoHistogramGivesTheFullRangeAndNothingElse) {
    for (const TAutoContrastOptions& O : {PeakWindow(), ClipLevels()}) {
        const TAutoContrastResult R = AutoFindLinearContrast({}, 0, O);
        EXPECT_EQ(0, R.Black);
        EXPECT_EQ(255, R.White);
        EXPECT_TRUE(R.Smoothed.empty());
        // Differs from a skipped search, which still delivers the gamma of its options.
        EXPECT_DOUBLE_EQ(0, R.Gamma);
    }
}

TEST(AutoContrast, SingleSpikesAreRepairedInPlaceAndAtTheEdges) {
    THist H(256, 100);
    H[0] = 900;    // takes bin 1
    H[255] = 700;  // takes bin 254
    H[49] = 100;
    H[50] = 900;   // mean of its neighbours, (100 + 300) / 2
    H[51] = 300;   // next to the repaired 200 no spike any more (it was one next to 900)
    RemoveHistogramSpikes(H, 1000);
    EXPECT_EQ(100, H[0]);
    EXPECT_EQ(100, H[255]);
    EXPECT_EQ(200, H[50]);
    // Fixes the order of the pass: bin 50 is repaired with the old 300 of its right neighbour, and
    // bin 51 is then judged against the new 200.
    EXPECT_EQ(300, H[51]);
    for (int i : {1, 49, 52, 128, 254}) EXPECT_EQ(100, H[i]) << i;
}

TEST(AutoContrast, StepsAreLevelledAndAScaleOfZeroChangesNothing) {
    THist Step(256, 100);
    std::fill(Step.begin() + 128, Step.end(), 1000);
    THist H = Step;
    RemoveHistogramSpikes(H, 0);
    EXPECT_EQ(Step, H);

    RemoveHistogramSpikes(H, 1000);
    for (int i = 0; i < 120; ++i) ASSERT_EQ(100, H[i]) << i;
    for (int i = 140; i < 256; ++i) ASSERT_EQ(1000, H[i]) << i;
    int32_t Jump = 0;
    for (int i = 120; i < 140; ++i) {
        EXPECT_LE(H[i], H[i + 1]) << "the levelled step still rises: " << i;
        Jump = std::max(Jump, H[i + 1] - H[i]);
    }
    // Rising counts alone would also hold for the untouched step, so the largest difference
    // between neighbours is checked as well.
    EXPECT_LT(Jump, 900) << "the step of 900 is spread over several bins";
}

TEST(AutoContrast, WhiteAfterAPeakOfZeroIsTheLastBin) {
    const THist H(256, 0);
    EXPECT_EQ(255, FindWhiteAfterPeak(H, H, 10, 0));
    // The peak value of 0 decides, whatever the bin: -1 is no index into the histogram and must
    // not be used as one.
    EXPECT_EQ(255, FindWhiteAfterPeak(H, H, -1, 0));
}

TEST(AutoContrast, ClipLevelsWalkDownRawThenSmoothedCounts) {
    THist H(256, 0);
    for (int i = 50; i <= 200; ++i) H[i] = 1000;
    for (int i = 201; i <= 230; ++i) H[i] = 50;  // below the clip of 60 (6 % of 1000)
    // The smoothed count here is (5 x 50 + 1000) / 30 = 41, below the clip, so the second walk
    // carries on downwards from this bin.
    H[240] = 1000;                               // stops the raw walk at once
    const TAutoContrastResult R = AutoFindLinearContrast(H, 1000, ClipLevels());
    // The moving sum of bins k-14..k+15 over 30: at 229 (16 x 50 + 1000) / 30 = 60, still
    // clipped; at 228 (17 x 50 + 1000) / 30 = 61.
    EXPECT_EQ(0, R.Black);
    EXPECT_EQ(228, R.White);
    EXPECT_DOUBLE_EQ(-0.25, R.Gamma);
    EXPECT_EQ(-1, R.BandCentre) << "the clip variant sets no markers";
    ASSERT_EQ(256u, R.Smoothed.size());
    // Exactly the clip of 60, and white still ends below this bin: a count equal to the clip is
    // clipped too.
    EXPECT_EQ(60, R.Smoothed[229]);
}

TEST(AutoContrast, ClipLevelsKeepTheWhitePointElevenBinsFromBlack) {
    THist Empty(256, 0);
    // The clip is 6 % of 0 and every count equals it, so nothing in the histogram can stop the
    // walk; the lower limit at bin 10 does.
    EXPECT_EQ(10, AutoFindLinearContrast(Empty, 0, ClipLevels()).White);
}

TEST(AutoContrast, TheProgramSettingsChooseTheVariant) {
    TProgramSettings Settings;
    TSharedImageSettings Shared;
    EXPECT_EQ(1, AutoContrastOptionsOf(Settings, Shared).Version) << "the default is the clip variant";
    struct Case {
        int32_t Version;
        bool PeakWindow;
    };
    // Only version 2 selects the peak window; unknown versions such as 0 and 3 fall back to the
    // clip variant. The band centre tells them apart, as the clip variant leaves it at -1.
    for (const Case& C : {Case{1, false}, Case{0, false}, Case{3, false}, Case{2, true}}) {
        SCOPED_TRACE(C.Version);
        Shared.AutoHistVersion = C.Version;
        Shared.EnhanceImgGamma = -0.7;
        THist H = Triangle();
        const TAutoContrastResult R = AutoFindLinearContrast(H, 1000, AutoContrastOptionsOf(Settings, Shared));
        EXPECT_EQ(C.PeakWindow ? 150 : -1, R.BandCentre);
        EXPECT_DOUBLE_EQ(-0.7, R.Gamma);
    }
}

}  // namespace
}  // namespace orbenta
