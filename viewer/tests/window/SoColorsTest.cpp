// The analysis colours (texts, channel order, contrast) and the program-wide display properties.
#include <gtest/gtest.h>

#include <string>

#include "viewer/window/AnalysisOverlays.h"
#include "viewer/window/SoColors.h"

namespace orbenta {
namespace {

// Two hex digits give a grey, six a colour at opacity 255, and eight carry the opacity in the last
// pair, so "#FF000080" is red at opacity 128. Other digit counts, a non-hex digit and a missing
// '#' must be refused.
TEST(SoColors, ParsedTexts) {
    const struct {
        const char* Text;
        bool Parsed;
        TSoColor Colour;
    } Cases[] = {
        {"#80", true, MakeSoColor(128, 128, 128, 255)},
        {"#FF000080", true, MakeSoColor(255, 0, 0, 128)},
        {"#00ff7f", true, MakeSoColor(0, 255, 127, 255)},
        {"#abc", false, 0},
        {"#abcde", false, 0},
        {"#ff00ff0", false, 0},
        {"#ff00ff000", false, 0},
        {"#gg0000", false, 0},
        {"ff0000", false, 0},
        {"#", false, 0},
        {"", false, 0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        TSoColor Colour = 0;
        EXPECT_EQ(ParseSoColor(C.Text, Colour), C.Parsed);
        // The colour is compared after a success alone, so the test leaves open what a failed
        // parse does to its output argument.
        if (C.Parsed) {
            EXPECT_EQ(Colour, C.Colour);
        }
    }
}

TEST(SoColors, ChannelOrders) {
    // Four different channel values make a swap of two channels visible in each of the conversions
    // below.
    const TSoColor Colour = MakeSoColor(0x11, 0x22, 0x33, 0x44);
    EXPECT_EQ(Colour, 0x33221144u) << "opacity lowest, then red, green and blue";
    // The opacity is dropped and the rest moves down one byte: 0x33221144 becomes 0x332211.
    EXPECT_EQ(SoColorToColorRef(Colour), 0x332211u);
    EXPECT_EQ(SoColorToArgb(Colour), 0x44112233u);
    EXPECT_EQ(SoColorToQColor(Colour), QColor(0x11, 0x22, 0x33, 0x44));
}

// The contrast is black or white and keeps the opacity of the colour, so white at 128 gives black
// at 128. Mid-grey still gets white, which puts the switch point above a luminance of 0.2158.
TEST(SoColors, ContrastColours) {
    const struct {
        const char* Name;
        TSoColor Colour;
        TSoColor Contrast;
    } Cases[] = {
        {"yellow", MakeSoColor(255, 255, 0, 255), MakeSoColor(0, 0, 0, 255)},
        {"blue", MakeSoColor(0, 0, 255, 255), MakeSoColor(255, 255, 255, 255)},
        {"mid-grey, luminance about 0.22", MakeSoColor(128, 128, 128, 255), MakeSoColor(255, 255, 255, 255)},
        {"white, half transparent", MakeSoColor(255, 255, 255, 128), MakeSoColor(0, 0, 0, 128)},
        {"black", MakeSoColor(0, 0, 0, 255), MakeSoColor(255, 255, 255, 255)},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Name);
        EXPECT_EQ(SoContrastColor(C.Colour), C.Contrast);
    }
    // Luminance is taken from linearised sRGB: 128/255 is 0.502 as a plain ratio but about 0.216
    // in linear light.
    EXPECT_NEAR(SoColorLuminance(MakeSoColor(128, 128, 128, 255)), 0.2158, 0.0005);
}

TEST(SoDisplayProperties, DefaultsSettersAndFonts) {
    TSoAnnotionsDisplayProperties P;
    EXPECT_FALSE(P.Changed);
    // 0x0FFE has bits 1 to 11 set and bit 0 clear; 0x1C below has bits 2 to 4 set.
    EXPECT_EQ(P.VisibleCategories(), 0x0FFE);
    EXPECT_EQ(P.VisibleGroups(), 0x1C);
    EXPECT_EQ(P.DetectionLevel(), 3);
    EXPECT_EQ(P.BoxCornerRadius(), 4);
    EXPECT_EQ(P.PopupCornerRadius(), 15);
    EXPECT_EQ(P.PointRadius(), 2);
    EXPECT_EQ(P.TextHeight(), -12);
    EXPECT_EQ(P.LineHeight(), -14);
    EXPECT_EQ(P.LineValueWeight(), 700);
    EXPECT_EQ(P.TextOffsetX(), 7);
    EXPECT_EQ(P.FaceName(), "Tahoma");
    // Levels are shown from the detection level upwards, so the default of 3 hides level 2.
    EXPECT_FALSE(P.IsLevelShown(2));
    EXPECT_TRUE(P.IsLevelShown(3));
    EXPECT_TRUE(P.IsLevelShown(4));

    P.SetDetectionLevel(3);
    P.SetFaceName("DejaVu Sans");
    EXPECT_FALSE(P.Changed) << "the same value, and the face name never";
    P.SetLineHeight(-16);
    EXPECT_TRUE(P.Changed);
    // Cleared by hand, or the next check would pass on the flag that SetLineHeight left behind.
    P.Changed = false;
    P.SetShowToothParts(true);
    EXPECT_TRUE(P.Changed);

    EXPECT_EQ(P.CreateTextFont().pixelSize(), 12);
    EXPECT_EQ(P.CreateTextFont().weight(), QFont::Normal);
    EXPECT_EQ(P.CreateBoldTextFont().weight(), QFont::Bold);
    // The sign of the height is dropped: the -16 set above becomes a pixel size of 16.
    EXPECT_EQ(P.CreateLineFont().pixelSize(), 16);
    EXPECT_EQ(P.CreateLineValueFont().weight(), QFont::Bold);
    EXPECT_EQ(P.CreateLineValueFont().family(), "DejaVu Sans");

    P.Changed = false;
    P.SetDefaults();
    EXPECT_TRUE(P.Changed);
    EXPECT_FALSE(P.ShowToothParts());
    EXPECT_EQ(P.LineHeight(), -14);
    EXPECT_EQ(P.FaceName(), "Tahoma");
}

}  // namespace
}  // namespace orbenta
