// The daemon's texts: the pixel size of an image's information text read without the locale,
// the status texts and the image folder given to the daemon.
#include <gtest/gtest.h>

#include <clocale>
#include <stdexcept>

#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaImageInfo.h"

namespace orbenta::ObDrvAcqMoritaCtp {
namespace {

TEST(MoritaImageInfoTest, ThePixelSizeIsTheLastKeyLineWithEitherDecimalMarkWhateverTheLocale)
{
    struct TCase {
        const char* Text;
        double Size;
    };
    const TCase cases[] = {
        {"Pixel-XSize: 96,5", 96.5},
        {"Pixel-XSize: 96.5", 96.5},
        {"Pixel-XSize:96.5\r\n", 96.5},
        {"Width: 40\r\nPixel-XSize: 40\r\nHeight: 30\r\nPixel-XSize: 125,25", 125.25},
        {"Width: 40\nHeight: 30\n", 96},
        {"", 96},
        {"Pixel-YSize: 50\r", 96},
    };
    // A locale whose decimal mark is a comma, where there is one: the reading must not follow it.
    const char* locales[] = {"C", "de_DE.UTF-8", "fr_FR.UTF-8"};
    for (const char* locale : locales) {
        if (std::setlocale(LC_ALL, locale) == nullptr) continue;
        for (const TCase& c : cases) EXPECT_DOUBLE_EQ(c.Size, MoritaPixelSize(c.Text)) << c.Text << " in " << locale;
    }
    std::setlocale(LC_ALL, "C");
}

TEST(MoritaImageInfoTest, AValueThatIsNoNumberIsAnError)
{
    for (const char* text : {"Pixel-XSize: abc", "Pixel-XSize: 96,5 um", "Pixel-XSize:", "Pixel-XSize: 1.096,5",
                             "Pixel-XSize: 40\nPixel-XSize: nan", "Pixel-XSize: inf"})
        EXPECT_THROW(MoritaPixelSize(text), std::exception) << text;
}

TEST(MoritaImageInfoTest, LinesEndAtCrLfOrCrLf)
{
    EXPECT_EQ((std::vector<std::string>{"a", "b", "", "c", "d"}), MoritaInfoLines("a\r\nb\n\rc\rd"));
    EXPECT_EQ((std::vector<std::string>{"a", ""}), MoritaInfoLines("a\n\n"));
    EXPECT_TRUE(MoritaInfoLines("").empty());
}

TEST(MoritaImageInfoTest, StatusTexts)
{
    EXPECT_EQ("", MoritaDriverStatusText(0));
    EXPECT_EQ("unspecified error", MoritaDriverStatusText(1));
    EXPECT_EQ("the WorkFolder is invalid", MoritaDriverStatusText(2));
    EXPECT_EQ("another instance is already running", MoritaDriverStatusText(3));
    EXPECT_EQ("unspecified error", MoritaDriverStatusText(-7));
}

TEST(MoritaImageInfoTest, TheImageFolderGetsOneDelimiter)
{
    EXPECT_EQ("/home/u/.cache/Orbenta/tmp/MoritaCtpImages", MoritaImageFolder("/home/u/.cache/Orbenta/tmp"));
    EXPECT_EQ("/home/u/.cache/Orbenta/tmp/MoritaCtpImages", MoritaImageFolder("/home/u/.cache/Orbenta/tmp/"));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqMoritaCtp
