// Real scans from SANE's test scanner through the scan engine and its SANE source, judged by
// SANE's own front end (scanimage) scanning the same device with the same settings: the image
// arrives with the asked size and depth and the same pixels. The test scanner is enabled in a
// SANE configuration folder of the test program's own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <cctype>
#include <cmath>
#include <fstream>

#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "capture/scan/HvxTwainManager.h"
#include "capture/scan/SaneTwainSource.h"
#include "capture/scan/tests/ScriptedTwainSource.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"

namespace orbenta::testing {
namespace {

using enum TTwainState;

struct TGrayOrRgb {
    int32_t Width = 0, Height = 0, Channels = 0, Bits = 0;
    std::vector<uint8_t> Samples;  // top row first; 1-bit pictures as 0 (black) and 255
};

// scanimage's PNM: P4 (1 is black), P5 or P6 with a maximum of 255.
TGrayOrRgb ReadScanimagePnm(const QByteArray& Bytes)
{
    TGrayOrRgb picture;
    qsizetype at = 0;
    auto token = [&] {
        std::string text;
        while (at < Bytes.size()) {
            const char c = Bytes[at];
            if (c == '#' && text.empty()) {
                while (at < Bytes.size() && Bytes[at] != '\n') ++at;
                continue;
            }
            ++at;
            if (std::isspace(static_cast<unsigned char>(c))) {
                if (!text.empty()) return text;
                continue;
            }
            text.push_back(c);
        }
        return text;
    };
    const std::string magic = token();
    picture.Width = std::stoi(token());
    picture.Height = std::stoi(token());
    if (magic == "P4") {
        picture.Channels = 1;
        picture.Bits = 1;
        const qsizetype rowBytes = (picture.Width + 7) / 8;
        for (int32_t y = 0; y < picture.Height; ++y)
            for (int32_t x = 0; x < picture.Width; ++x) {
                const auto byte = static_cast<uint8_t>(Bytes[at + y * rowBytes + x / 8]);
                picture.Samples.push_back((byte >> (7 - x % 8)) & 1 ? 0 : 255);
            }
        return picture;
    }
    EXPECT_EQ(token(), "255");
    picture.Channels = magic == "P6" ? 3 : 1;
    picture.Bits = 8 * picture.Channels;
    picture.Samples.assign(Bytes.begin() + at, Bytes.end());
    return picture;
}

TGrayOrRgb ReadScannedDib(HGLOBAL Dib)
{
    TGrayOrRgb picture;
    TLockedBlock locked(Dib);
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
    picture.Width = header->biWidth;
    picture.Height = header->biHeight;
    picture.Bits = header->biBitCount;
    picture.Channels = header->biBitCount == 24 ? 3 : 1;
    const auto* table = static_cast<const TRGBQuad*>(DibGetPalette(locked.Data()));
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    const int64_t stride = DibRowBytes(locked.Data());
    for (int32_t y = picture.Height - 1; y >= 0; --y) {
        const uint8_t* row = bits + y * stride;
        for (int32_t x = 0; x < picture.Width; ++x) {
            if (picture.Bits == 1) picture.Samples.push_back(table[(row[x / 8] >> (7 - x % 8)) & 1].rgbGreen);
            else if (picture.Bits == 8) picture.Samples.push_back(table[row[x]].rgbGreen);
            else
                for (int32_t c = 0; c < 3; ++c) picture.Samples.push_back(row[3 * x + 2 - c]);  // blue, green, red
        }
    }
    return picture;
}

class SaneTwainScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
        config_ = UseTestScanners("Gray", "Grid");
    }

    // Writes the test scanner's options: Picture, 8-bit samples (or Depth), small reads.
    void Configure(const std::string& Picture, int Depth = 8)
    {
        std::string options = TestScannerOptions("Gray", Picture, 25);
        options.replace(options.find("depth 8"), 7, "depth " + std::to_string(Depth));
        std::ofstream(config_ / "test.conf", std::ios::trunc) << options;
    }

    TGrayOrRgb Scanimage(const QStringList& Arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SANE_CONFIG_DIR", QString::fromStdString(config_.string()));
        process.setProcessEnvironment(environment);
        process.start("scanimage", QStringList{"-d", "test:1", "--format=pnm"} + Arguments);
        EXPECT_TRUE(process.waitForFinished(120000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return ReadScanimagePnm(process.readAllStandardOutput());
    }

    // One scan of the profile through the engine; none when no image came.
    std::optional<TGrayOrRgb> Scan(const THvxScannerProfile& Profile, TCapturedBoxes& Boxes,
                                   std::vector<std::string>* Log = nullptr)
    {
        THvxTwainManager manager(SaneTwainLibrary());
        manager.UseScanSettings = true;
        manager.ScanSettings() = Profile;
        std::vector<HGLOBAL> images;
        bool finished = false;
        const size_t threads = ThreadCount();
        manager.OnLog = [&](THvxTwainManager&, const std::string& Text) {
            if (Log != nullptr) Log->push_back(Text);
            // The test scanner's reader thread ends before the scan is ended (SaneTestConfig.h).
            if (Text.starts_with("Image aquired with memory transfer")) WaitForThreadCount(threads);
        };
        manager.OnImage = [&](THvxTwainManager&, HGLOBAL Dib) { images.push_back(Dib); };
        manager.OnStateChange = [&](THvxTwainManager&, TTwainState Old, TTwainState) {
            if (Old == tsTransferReady || Old == tsTransferring) finished = true;
        };
        manager.Acquire(nullptr);
        EXPECT_TRUE(ProcessEventsUntil([&] { return finished || !Boxes.Texts.empty(); }, std::chrono::seconds(120)));
        if (images.empty()) return {};
        EXPECT_EQ(images.size(), 1u);
        TGrayOrRgb picture = ReadScannedDib(images.front());
        for (HGLOBAL image : images) GlobalFree(image);
        return picture;
    }

    std::filesystem::path config_;
};

THvxScannerProfile ProfileOf(int32_t PixelType, int32_t Resolution)
{
    THvxScannerProfile profile;
    profile.SourceName = "test:1";
    profile.ShowUI = false;
    profile.PixelType = PixelType;
    profile.Resolution = Resolution;
    // The test scanner has no brightness or contrast.
    profile.Contrast = 0;
    profile.Brightness = 0;
    profile.NoFrame = false;
    profile.Units = TWUN_CENTIMETERS;
    profile.Frame = {0.5, 0.3, 2.5, 1.8};
    return profile;
}

TEST_F(SaneTwainScanTest, AScanMatchesSanesOwnFrontEndPixelForPixel)
{
    struct TCase {
        const char* Name;
        int32_t PixelType;
        int32_t Resolution;
        int32_t Bits;
        const char* Picture;
        QStringList Arguments;
    };
    const std::vector<TCase> cases = {
        {"gray", TWPT_GRAY, 50, 8, "Color pattern", {"--mode", "Gray", "--depth", "8", "--resolution", "50"}},
        {"colour", TWPT_RGB, 40, 24, "Color pattern", {"--mode", "Color", "--depth", "8", "--resolution", "40"}},
        {"black and white", TWPT_BW, 60, 1, "Grid", {"--mode", "Gray", "--depth", "1", "--resolution", "60"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Configure(c.Picture);
        const TGrayOrRgb expected = Scanimage(c.Arguments + QStringList{"-l", "5", "-t", "3", "-x", "20", "-y", "15"});
        TCapturedBoxes boxes;
        const std::optional<TGrayOrRgb> scanned = Scan(ProfileOf(c.PixelType, c.Resolution), boxes);
        ASSERT_TRUE(scanned) << (boxes.Texts.empty() ? "" : boxes.Texts.front());
        EXPECT_TRUE(boxes.Texts.empty());
        // The asked size: 20 x 15 mm at the asked resolution.
        EXPECT_NEAR(scanned->Width, 20 / 25.4 * c.Resolution, 1.0);
        EXPECT_NEAR(scanned->Height, 15 / 25.4 * c.Resolution, 1.0);
        EXPECT_EQ(scanned->Bits, c.Bits);
        EXPECT_EQ(scanned->Width, expected.Width);
        EXPECT_EQ(scanned->Height, expected.Height);
        EXPECT_EQ(scanned->Bits, expected.Bits);
        EXPECT_TRUE(scanned->Samples == expected.Samples);
    }
}

TEST_F(SaneTwainScanTest, SixteenBitGrayArrivesAsEightBitsOfTheAskedSize)
{
    Configure("Color pattern", 16);
    TCapturedBoxes boxes;
    std::vector<std::string> log;
    const std::optional<TGrayOrRgb> scanned = Scan(ProfileOf(TWPT_GRAY, 50), boxes, &log);
    ASSERT_TRUE(scanned) << (boxes.Texts.empty() ? "" : boxes.Texts.front());
    EXPECT_EQ(scanned->Bits, 8);
    EXPECT_NEAR(scanned->Width, 20 / 25.4 * 50, 1.0);
    // The pattern's levels are spread, not cut to their high bytes alone.
    const auto [low, high] = std::minmax_element(scanned->Samples.begin(), scanned->Samples.end());
    EXPECT_GE(*high - *low, 128);
    EXPECT_NE(std::find(log.begin(), log.end(), "Image aquired with memory transfer: w=39, h=29, bc=16"), log.end());
}

// The fresh "Default" profile names brightness and contrast, which the test scanner has not: the
// scan runs without a box. A parameter the device refuses is reported, and no scan follows.
TEST_F(SaneTwainScanTest, TheDefaultProfileScansWithoutABoxAndARefusedParameterStopsTheScan)
{
    Configure("Grid");
    THvxScannerProfile fresh;
    fresh.SourceName = "test:1";
    fresh.ShowUI = false;
    ASSERT_NE(0, fresh.Contrast + fresh.Brightness) << "the default profile sets what the device lacks";
    TCapturedBoxes boxes;
    std::vector<std::string> log;
    EXPECT_TRUE(Scan(fresh, boxes, &log)) << (boxes.Texts.empty() ? "" : boxes.Texts.front());
    EXPECT_TRUE(boxes.Texts.empty()) << boxes.Texts.front();
    EXPECT_NE(std::find(log.begin(), log.end(), "Scanner parameter <Contrast> not supported by the device: skipped"),
              log.end());

    THvxScannerProfile refused = ProfileOf(TWPT_PALETTE, 50);
    TCapturedBoxes shown;
    EXPECT_FALSE(Scan(refused, shown));
    EXPECT_EQ(shown.Texts, (std::vector<std::string>{"Unable to set scanner parameter <Image Format (PixelType)>\r\n"
                                                      "Set the corresponding configuration parameter to zero or to "
                                                      "Default."}));
}

// A device whose depth stands at 16 scans a colour profile in 8 bits a sample (24-bit colour), the
// same pixels as scanimage's colour scan of 8 bits.
TEST_F(SaneTwainScanTest, SixteenBitColourScansAsTwentyFourBitColour)
{
    Configure("Color pattern", 16);
    const TGrayOrRgb expected = Scanimage(
        {"--mode", "Color", "--depth", "8", "--resolution", "40", "-l", "5", "-t", "3", "-x", "20", "-y", "15"});
    TCapturedBoxes boxes;
    const std::optional<TGrayOrRgb> scanned = Scan(ProfileOf(TWPT_RGB, 40), boxes);
    ASSERT_TRUE(scanned) << (boxes.Texts.empty() ? "" : boxes.Texts.front());
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_EQ(24, scanned->Bits);
    EXPECT_EQ(expected.Width, scanned->Width);
    EXPECT_EQ(expected.Height, scanned->Height);
    EXPECT_TRUE(scanned->Samples == expected.Samples);
}

TEST_F(SaneTwainScanTest, TheSaneSourcesAreListedAndNegotiatedAsASourceWithoutNativeTransfers)
{
    Configure("Grid");
    THvxTwainManager manager(SaneTwainLibrary());
    std::vector<std::string> log;
    manager.OnLog = [&](THvxTwainManager&, const std::string& Text) { log.push_back(Text); };
    std::vector<std::string> names;
    EXPECT_TRUE(manager.GetSourceNames(nullptr, names));
    EXPECT_EQ(names, (std::vector<std::string>{"test:0", "test:1"}));
    // The default transfer is native, which SANE's sources do not have: memory is used.
    manager.SourceName = "test:0";
    manager.OpenToState(tsSourceOpen);
    ASSERT_EQ(manager.State(), tsSourceOpen);
    manager.RequestedTransferMechanism = TWSX_NATIVE;
    manager.ScanSettings().Resolution = 0;
    manager.ScanSettings().Contrast = manager.ScanSettings().Brightness = 0;
    manager.ScanSettings().TransferMechanism = TWSX_NATIVE;
    TCapturedBoxes boxes;
    EXPECT_TRUE(manager.ApplyScanSettings());
    // A capability the test scanner has no option for is left out, quietly but for the log.
    manager.ScanSettings().Gamma = 1.5;
    EXPECT_TRUE(manager.ApplyScanSettings());
    EXPECT_TRUE(boxes.Texts.empty());
    EXPECT_NE(std::find(log.begin(), log.end(), "Scanner parameter <Gamma> not supported by the device: skipped"),
              log.end());
    // One it has but refuses is reported, and the settings count as not applied.
    manager.ScanSettings().PixelType = TWPT_PALETTE;
    EXPECT_FALSE(manager.ApplyScanSettings());
    EXPECT_EQ(boxes.Texts, (std::vector<std::string>{"Unable to set scanner parameter <Image Format (PixelType)>\r\n"
                                                      "Set the corresponding configuration parameter to zero or to "
                                                      "Default."}));
    manager.ScanSettings().PixelType = TWPT_GRAY;
    manager.ScanSettings().Gamma = 0;
    // The scan area reads back in the units set.
    EXPECT_EQ(manager.SetUnits(TWUN_CENTIMETERS), TWRC_SUCCESS);
    EXPECT_EQ(manager.SetImageLayout({0.5, 0.3, 2.5, 1.8}), TWRC_SUCCESS);
    TTwainFrame frame;
    EXPECT_EQ(manager.GetImageLayout(frame), TWRC_SUCCESS);
    EXPECT_NEAR(frame.Left, 0.5, 1e-3);
    EXPECT_NEAR(frame.Bottom, 1.8, 1e-3);
    manager.OpenToState(tsSourceEnabled);
    EXPECT_NE(std::find(log.begin(), log.end(), "Get/Set transfer type mismatch Set='TWSX_NATIVE' ==> Get='TWSX_MEMORY'"),
              log.end());
    EXPECT_EQ(manager.ActualTransferMechanism(), TWSX_MEMORY);
    manager.CloseToState(tsPreSession);
    EXPECT_EQ(manager.State(), tsPreSession);
}

}  // namespace
}  // namespace orbenta::testing
