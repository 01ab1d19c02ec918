// The 2D processing and presets bindings against their fakes: the image type names, a library
// that lacks an entry (one message, tried again on the next call), the optional information entry,
// the probe that leaves the library as it was, the presets calls, and the check of the processed
// bitmap before it is copied.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/Dib.h"
#include "foundation/tests/TestSupport.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakProcessedBitmap.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/tests/TrophyDevicesTestSupport.h"

namespace orbenta::ObDrvAcqKodak::trophy_testing {
namespace {

using MxSensKodakHelper::SharedTrophy2DProcessing;
using MxSensKodakHelper::SharedTrophyPresets;
using MxSensKodakHelper::TrophyImageTypeIdName;

TEST(TrophyImageTypeNames, KnownIdsByNameOthersAsNumbers)
{
    // An id without a name comes back as decimal text with its sign: 61, the next after the named
    // 60, gives "61", and -1 gives "-1".
    const std::pair<int32_t, const char*> cases[] = {{0, "UNKNOWN"}, {16, "RVG_6"},     {27, "KNOWN_IO"}, {47, "UNKNOWN_CRANIO"},
                                                     {60, "PANOV5BW"}, {61, "61"}, {-1, "-1"}};
    for (const auto& [id, name] : cases) EXPECT_EQ(name, TrophyImageTypeIdName(id)) << id;
}

using TrophySdkBindingsTest = TrophyDeviceTest;

// Both copies go to the same path, so the second Load can succeed only if the binding looks at the
// file again instead of remembering that the first attempt failed.
TEST_F(TrophySdkBindingsTest, ProcessingLibraryWithoutAnEntryIsNamedOnceAndTriedAgainLater)
{
    const fs::path library = VendorFolder() / "processings2D.so";
    fs::copy_file(OB_FAKE_TROPHY_INCOMPLETE, library, fs::copy_options::overwrite_existing);
    EXPECT_FALSE(SharedTrophy2DProcessing().Load(true));
    EXPECT_EQ((std::vector<std::string>{"Entry point ImageProcessor2DGetStepId is missing in DLL processings2D.so."}),
              Shown());
    EXPECT_FALSE(SharedTrophy2DProcessing().Loaded());
    fs::copy_file(OB_FAKE_TROPHY_PROCESSING, library, fs::copy_options::overwrite_existing);
    EXPECT_TRUE(SharedTrophy2DProcessing().Load(true)) << "the fake has no ImageProcessor2DInfo, which is optional";
}

// A call through the binding loads the library first; without the library it names the missing
// file and raises.
TEST_F(TrophySdkBindingsTest, ACallLoadsTheLibraryOrRaisesThatItIsNotLoaded)
{
    // The binding is shared by the whole process, so it is put into the unloaded state first;
    // otherwise Create would not show that it loads the library by itself.
    SharedTrophy2DProcessing().Unload();
    void* processor = SharedTrophy2DProcessing().Create();
    EXPECT_TRUE(SharedTrophy2DProcessing().Loaded());
    EXPECT_NE(nullptr, processor);
    SharedTrophy2DProcessing().Destroy(processor);
    // Unloading before the file is removed makes the next Create look for the file again; a
    // library still loaded could answer without it.
    SharedTrophy2DProcessing().Unload();
    fs::remove(VendorFolder() / "processings2D.so");
    EXPECT_EQ("2D Processing library not loaded", testing_support::MessageOf([] { SharedTrophy2DProcessing().Create(); }));
    ASSERT_EQ(1u, Shown().size());
    // A find() result of 0 means that the message starts with this text; whatever follows the
    // blank line is left open.
    EXPECT_EQ(0u, Shown()[0].find("Error loading DLL: processings2D.so\r\n\r\n")) << Shown()[0];
}

TEST_F(TrophySdkBindingsTest, PresetsLibraryLackingAnEntryNoCallerUsesIsRefused)
{
    fs::copy_file(OB_FAKE_TROPHY_PRESETS_INCOMPLETE, VendorFolder() / "presets.so",
                  fs::copy_options::overwrite_existing);
    EXPECT_FALSE(SharedTrophyPresets().Load(true));
    EXPECT_EQ((std::vector<std::string>{"Entry point PresetManagerDeleteFavoritePreset is missing in DLL presets.so."}),
              Shown());
}

// CanLoad is tried in three states: file present but not loaded, loaded, and file gone. In the
// first it must not leave the library loaded, in the second it must not unload the one in use.
TEST_F(TrophySdkBindingsTest, ProbeLeavesTheLibraryAsItWas)
{
    EXPECT_TRUE(SharedTrophyPresets().CanLoad());
    EXPECT_FALSE(SharedTrophyPresets().Loaded());
    ASSERT_TRUE(SharedTrophyPresets().Load(true));
    EXPECT_TRUE(SharedTrophyPresets().CanLoad());
    EXPECT_TRUE(SharedTrophyPresets().Loaded());
    SharedTrophyPresets().Unload();
    fs::remove(VendorFolder() / "presets.so");
    EXPECT_FALSE(SharedTrophyPresets().CanLoad());
    EXPECT_TRUE(Shown().empty()) << "the probe only logs";
}

TEST_F(TrophySdkBindingsTest, PresetsCallsReportTheLibrarysTypesAndFavourites)
{
    ::setenv("FAKE_TROPHY_TYPES", "16=RVG 6100;5=Panoramic", 1);
    ::setenv("FAKE_TROPHY_FAVORITES", "16/acqdefault;16/Bright;5/Soft", 1);
    ASSERT_TRUE(SharedTrophyPresets().Load(true));
    const auto& presets = SharedTrophyPresets();
    int32_t count = 0, id = 0;
    ASSERT_TRUE(presets.GetImageTypeIdCount(count));
    EXPECT_EQ(2, count);
    // Indexes start at 0 and follow the order of the list: index 1 is the second pair,
    // 5=Panoramic, and index 2 is past the end, so the call returns false.
    ASSERT_TRUE(presets.GetImageTypeId(1, id));
    EXPECT_EQ(5, id);
    EXPECT_FALSE(presets.GetImageTypeId(2, id));
    EXPECT_EQ("RVG 6100", presets.GetImageTypeIdName(16));
    EXPECT_EQ("", presets.GetImageTypeIdName(99)) << "none from the library";
    // Only entries of type 16 count: acqdefault has index 0 and Bright index 1, while 5/Soft
    // belongs to the other type. Past the end the name is empty.
    ASSERT_TRUE(presets.GetFavoritePresetCount(16, count));
    EXPECT_EQ(2, count);
    EXPECT_EQ("Bright", presets.GetFavoritePresetName(16, 1));
    EXPECT_EQ("", presets.GetFavoritePresetName(16, 2));
    EXPECT_TRUE(Logged("PresetManagerGetFavoritePresetName")) << "each call is named in the device log";
}

// A packed DIB of the given header values with Extra bytes beyond what it claims.
std::vector<uint8_t> Dib(int32_t Width, int32_t Height, uint16_t Bits, uint32_t Colours, size_t Rows, uint32_t Compression = 0)
{
    TBitmapInfoHeader header{};
    header.biSize = sizeof header;
    header.biWidth = Width;
    header.biHeight = Height;
    header.biPlanes = 1;
    header.biBitCount = Bits;
    header.biCompression = Compression;
    header.biClrUsed = Colours;
    // An 8-bit header with biClrUsed 0 stands for a full table of 256 entries of 4 bytes, 1024 in
    // all; otherwise the table has exactly Colours entries. Rows is the byte count after the
    // table, so a case can make it too small.
    const size_t table = (Bits == 8 && Colours == 0 ? 256 : Colours) * 4;
    std::vector<uint8_t> block(sizeof header + table + Rows);
    std::memcpy(block.data(), &header, sizeof header);
    return block;
}

// Rows are padded to 4 bytes: 3 pixels of 8 bits take 4, so 2 rows need 8 and a block with 7 is
// one short; 3 pixels of 24 bits take 9, padded to 12, so 2 rows need 24. The cases with a wrong
// depth, compression or 257 colours have room enough and fail for their format alone. INT32_MIN
// has no positive counterpart in 32 bits, so its sign cannot simply be flipped.
TEST(TrophyProcessedBitmap, OnlyReadableBitmapsInsideTheirBlockAreTaken)
{
    struct TCase {
        const char* Name;
        std::vector<uint8_t> Block;
        bool Fits;
    } cases[] = {
        {"8-bit grey 3 x 2", Dib(3, 2, 8, 0, 8), true},
        {"24-bit 3 x 2", Dib(3, 2, 24, 0, 24), true},
        {"32-bit top-down", Dib(2, -2, 32, 0, 16), true},
        {"rows beyond the block", Dib(3, 2, 8, 0, 7), false},
        {"huge height", Dib(3, 0x7fffffff, 8, 0, 8), false},
        {"most negative height", Dib(3, INT32_MIN, 8, 0, 8), false},
        {"palette of 257", Dib(3, 2, 8, 257, 8), false},
        {"16 bits", Dib(3, 2, 16, 0, 16), false},
        {"1 bit", Dib(8, 2, 1, 2, 8), false},
        {"compressed", Dib(3, 2, 8, 0, 8, 1), false},
        {"no width", Dib(0, 2, 8, 0, 8), false},
        {"header only", Dib(3, 2, 8, 0, 8), false},
        {"shorter than a header", std::vector<uint8_t>(12, 0), false},
    };
    // Element 11 is the "header only" case, whose palette and rows are cut off here. The index
    // depends on the order of the table, so a case inserted before it shifts it.
    cases[11].Block.resize(sizeof(TBitmapInfoHeader));
    for (const TCase& c : cases) EXPECT_EQ(c.Fits, ProcessedBitmapFits(c.Block.data(), c.Block.size())) << c.Name;
    EXPECT_FALSE(ProcessedBitmapFits(nullptr, 100));
}

}  // namespace
}  // namespace orbenta::ObDrvAcqKodak::trophy_testing
