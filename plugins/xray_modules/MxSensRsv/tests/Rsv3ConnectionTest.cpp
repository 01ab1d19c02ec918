// The RSV3 connection: its image road on small fixtures, the port buttons' sensor choice, the
// stored keys, the simulated exposure without any sensor library, and its settings frame.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "acquisition/prefilters/PreFiltersCfg.h"
#include "acquisition/prefilters/UnsharpMask.h"
#include "imaging/dib/DibFilters.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "platform/rtl/IniFiles.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbInstCfgFrame.h"
#include "plugins/xray_modules/MxSensRsv/E2vUsbMod.h"
#include "plugins/xray_modules/MxSensRsv/Rsv3Image.h"
#include "plugins/xray_modules/MxSensRsv/tests/RsvTestSupport.h"
#include "tests/fakesdk/FakeImages.h"

namespace orbenta::MxSensRsv::test {
namespace {

using E2vIo::TE2vIoXrayUsbDriver;

// The DIB's pixels top row first, and its header.
struct TPicture {
    int32_t Width = 0, Height = 0, Bits = 0, PelsPerMeter = 0;
    std::vector<int> Pixels;
    // Y counts from the top row, since PictureOf stores that row first. Pixels holds no row
    // padding, so At(5, 3) in a picture 6 wide is entry 3 * 6 + 5 = 23.
    int At(int X, int Y) const { return Pixels[static_cast<size_t>(Y * Width + X)]; }
};

// Reads one byte per pixel, so it suits 8-bit DIBs; Bits is copied for the tests to check, not
// checked here. The pixels are copied out and the handle stays with the caller, who frees it
// afterwards.
TPicture PictureOf(HGLOBAL Dib)
{
    TPicture picture;
    const TLockedDib locked(Dib);
    const TBitmapInfoHeader* header = locked.Info();
    picture.Width = header->biWidth;
    picture.Height = header->biHeight;
    picture.Bits = header->biBitCount;
    picture.PelsPerMeter = header->biXPelsPerMeter;
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Dib()));
    // The stride counts the padding that rounds a DIB row up to four bytes: 6 pixels of 8 bits
    // take 8 bytes. Stepping by the width instead would skew each further row.
    const int64_t stride = DibRowBytes(locked.Dib());
    // The rows lie bottom up in memory, so picture row 0 of a 4-row DIB is read from stored row 3.
    // A top-down DIB with a negative height would leave Pixels empty, because the loop would not
    // run.
    for (int y = 0; y < picture.Height; ++y)
        for (int x = 0; x < picture.Width; ++x) picture.Pixels.push_back(bits[(picture.Height - 1 - y) * stride + x]);
    return picture;
}

TEST(Rsv3AcquireStates, DriverStatesGiveTheFormsStates)
{
    using namespace E2vIo;
    struct TCase {
        int32_t Old, New;
        uint8_t Expected;
    };
    // Both directions between two states are listed, because they give different results: loading
    // gives 1, unloading gives 0, and arming and disarming differ in the same way. A sensor
    // unplugged during the wait ends at 0, like an ordinary way down. The message prints the pair,
    // since the cases share one assertion line.
    for (const TCase& c : std::vector<TCase>{{exrUnloaded, exrLoaded, 1},
                                             {exrParametersset, exrArmed, 1},
                                             {exrArmed, exrParametersset, 0},
                                             {exrArmed, exrWaitingForImage, 3},
                                             {exrWaitingForImage, exrXrayDetected, 6},
                                             {exrXrayDetected, exrLoadingImage, 6},
                                             {exrLoaded, exrUnloaded, 0},
                                             {exrWaitingForImage, exrSensorUnplugged, 0}})
        EXPECT_EQ(c.Expected, E2vAcquireStateOf(c.Old, c.New)) << c.Old << " -> " << c.New;
}

class Rsv3ImageTest : public ::testing::Test {
protected:
    void SetUp() override { orbenta::testing::TestApp(); }
};

// A 6 x 4 frame of 15-bit samples rising in reading order within a narrow band, whose last row's
// first pixel (the sensor's reference) lies far below it: left out of the histogram, it cannot
// squeeze the band's stretch. The picture is inverted and upright, at 19 micrometres.
TEST_F(Rsv3ImageTest, TheFrameIsInvertedUprightAndStretchedWithoutTheReferencePixel)
{
    std::vector<uint16_t> frame(24);
    // The samples run from 10000 to 12300 in steps of 100, which stays below the 15-bit limit of
    // 32767.
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = static_cast<uint16_t>(10000 + 100 * i);
    // Index 18 is row 3, column 0 of a frame 6 wide (3 * 6 + 0), the first pixel of the last row.
    frame[18] = 500;
    TRsv3StretchInfo stretch;
    HGLOBAL dib = Rsv3ImageToDib(frame.data(), 6, 4, 19.0, nullptr, false, &stretch);
    ASSERT_NE(nullptr, dib);
    const TPicture picture = PictureOf(dib);
    GlobalFree(dib);
    EXPECT_EQ(6, picture.Width);
    EXPECT_EQ(4, picture.Height);
    EXPECT_EQ(8, picture.Bits);
    // 19 micrometres per pixel are 1000000 / 19 = 52631.6 pixels per metre, rounded to the nearest
    // whole number.
    EXPECT_EQ(52632, picture.PelsPerMeter);
    // Falling in reading order (the inversion), apart from the reference pixel.
    for (int i = 1; i < 24; ++i) {
        // Each step compares a pixel with the one before it, so the reference pixel spoils two
        // steps: 18 against 17, and 19 against 18. The others may be equal, as neighbouring
        // samples can fall on the same grey level.
        if (i == 18 || i == 19) continue;
        EXPECT_LE(picture.Pixels[static_cast<size_t>(i)], picture.Pixels[static_cast<size_t>(i - 1)]) << i;
    }
    // The band spans the output range: its darkest pixel near black, its brightest near white.
    EXPECT_GE(picture.At(1, 0), 200);
    // Index 23 holds the highest sample, 12300, which the inversion makes the darkest of the band;
    // At(1, 0) above holds 10100, near the band's lower end, and so comes out bright.
    EXPECT_LE(picture.At(5, 3), 40);
    EXPECT_GT(stretch.BlackFraction, 0.5);
    // With the reference pixel counted the window would start at its level: the band stays grey.
    std::vector<uint16_t> counted = frame;
    // Only the place of the outlier changes: index 18 takes the 11700 of its left neighbour and
    // the 500 moves to index 0, where the histogram counts it. The same pixel At(1, 0) that had to
    // reach 200 before must now stay below it, which shows that the exclusion depends on the
    // position and not on the value.
    counted[18] = counted[17];
    counted[0] = 500;
    HGLOBAL other = Rsv3ImageToDib(counted.data(), 6, 4, 19.0, nullptr, false);
    const TPicture squeezed = PictureOf(other);
    GlobalFree(other);
    EXPECT_LT(squeezed.At(1, 0), 200);
}

// The filters of "Intra" after the stretch in the order noise, sharpness, unsharp: the road's
// result equals that chain applied by hand to the plain stretched picture.
TEST_F(Rsv3ImageTest, TheIntraFiltersRunInTheirOrderAfterTheStretch)
{
    const std::vector<uint16_t> frame = [] {
        std::vector<uint16_t> samples = fakesdk::FakeRaw16(24, 16);
        // Shifting by one bit brings the 16-bit samples into the 15-bit range of the sensor, so
        // 65535 becomes 32767.
        for (uint16_t& sample : samples) sample = static_cast<uint16_t>(sample >> 1);
        return samples;
    }();
    TPreFiltersCfg plain("Intra");
    // The clips are set before the settings are copied into filters below, so both calls stretch
    // the frame alike and the results can differ by the filters only.
    plain.BlackClip = plain.WhiteClip = 0.1;
    // Despite its name this is only the start of the chain: the stretched picture to which the
    // three filters are then applied by hand.
    HGLOBAL expected = Rsv3ImageToDib(frame.data(), 24, 16, 19.0, &plain, false);
    ASSERT_NE(nullptr, expected);
    TPreFiltersCfg filters = plain;
    filters.NoiseFilterEnabled = true;
    filters.NoiseRadius = 1.1;
    filters.SuperFilterEnabled = true;
    filters.SuperFilterSd = 2.0;
    filters.SuperFilterAm = 2.0;
    filters.UnsharpEnabled = true;
    // Noise, then the Laplacian of Gaussian, then the unsharp mask.
    HGLOBAL blurred = DibGaussianBlur(expected, filters.NoiseRadius);
    ASSERT_NE(nullptr, blurred);
    GlobalFree(expected);
    // The copy serves as a destination with the same size and header; the filter reads from the
    // blurred picture while it writes here, so source and result must not be one DIB.
    HGLOBAL sharpened = CopyDibHandle(blurred);
    {
        // The inner block ends the locks before the picture is copied again or freed.
        const TLockedDib source(blurred), dest(sharpened);
        DibLoGFilter(source.Dib(), dest.Dib(), filters.SuperFilterSd, filters.SuperFilterAm, 0.0);
    }
    HGLOBAL unsharp = CopyDibHandle(sharpened);
    {
        const TLockedDib source(sharpened), dest(unsharp);
        // Radius, amount and threshold are not set by the test. Both roads take them from the same
        // filters object, so the comparison holds whatever their defaults are.
        DibUnsharpMask(source.Dib(), dest.Dib(), filters.UnsharpRadius, filters.UnsharpAmount, filters.UnsharpThreshold);
    }
    GlobalFree(blurred);
    GlobalFree(sharpened);
    HGLOBAL actual = Rsv3ImageToDib(frame.data(), 24, 16, 19.0, &filters, false);
    ASSERT_NE(nullptr, actual);
    const TPicture want = PictureOf(unsharp), got = PictureOf(actual);
    GlobalFree(unsharp);
    GlobalFree(actual);
    // The comparison is exact, so another filter order or another rounding between the steps fails
    // as soon as it changes a single pixel.
    EXPECT_EQ(want.Pixels, got.Pixels);
}

TEST_F(Rsv3ImageTest, AFrameOfNoSizeGivesNoImage)
{
    // Each call breaks one condition only: first a valid pointer with a width of 0, then a size of
    // 1 x 1 with no samples. Both return null, so nothing has to be freed.
    const uint16_t sample = 5;
    EXPECT_EQ(nullptr, Rsv3ImageToDib(&sample, 0, 1, 19.0, nullptr, false));
    EXPECT_EQ(nullptr, Rsv3ImageToDib(nullptr, 1, 1, 19.0, nullptr, false));
}

// ---- the connection in the module ----

class Rsv3ConnectionTest : public RsvFixture {
protected:
    void SetUp() override
    {
        RsvFixture::SetUp();
        // The connection works through the shared driver, so its pause is replaced there; with a
        // function that returns at once the tests do not sit through the driver's waits.
        TE2vIoXrayUsbDriver::Shared().Pause = [](int32_t) {};
    }
    TE2vUsbConnectionBase& Connection()
    {
        // The result of the lookup and the cast is dereferenced unchecked, so the module must
        // already know the device; the tests add the sensor before they call this.
        return *dynamic_cast<TE2vUsbConnectionBase*>(Module().DevicesInfo.FindByDeviceID(Rsv3DeviceID));
    }
};

TEST_F(Rsv3ConnectionTest, ThePortButtonsChooseTheSensorSizeAndItsParameterSet)
{
    InstallRsv3();
    // Both sensors are present at once, so only the selected port decides which of them is opened.
    // No exposure is scripted, which keeps images out of this test.
    Script("rsv3.script", "sensor SMALL 2 12 8 00000001\nsensor LARGE 0 14 10 00000002\nexpose none\n");
    TRsv3UsbSensor& sensor = AddSensor<TRsv3UsbSensor>(Rsv3DeviceID);
    // The two sets get different times so that the value found in the driver tells which set was
    // handed over: port 1 has to bring 222 from set 2, port 0 has to bring 111 from set 1.
    sensor.Parameters1.IntegrationTime = 111;
    sensor.Parameters2.IntegrationTime = 222;
    TE2vIoXrayUsbDriver& driver = TE2vIoXrayUsbDriver::Shared();
    host_.Config.Port = 1;
    ASSERT_TRUE(Connection().DoOpenConnection()) << (link_.Messages.empty() ? "" : link_.Messages.back());
    EXPECT_EQ(3, driver.SensorSelection);
    EXPECT_EQ(222, driver.LargeSensorParams.IntegrationTime);
    EXPECT_TRUE(Called("rsv3.log", "OpenDevice LARGE"));
    Connection().DoCloseConnection(false);
    // Closing the connection leaves the device open in the driver. The second opening therefore
    // starts from a driver still bound to the large sensor.
    EXPECT_EQ(E2vIo::exrDeviceOpened, driver.State());
    // Back to port 0: the driver goes down to loaded first, so the next climb searches again.
    std::filesystem::remove(folder_.PathOf("rsv3.log"));
    host_.Config.Port = 0;
    ASSERT_TRUE(Connection().DoOpenConnection());
    EXPECT_EQ(4, driver.SensorSelection);
    EXPECT_EQ(111, driver.SmallSensorParams.IntegrationTime);
    const std::vector<std::string> calls = Calls("rsv3.log");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ("CloseDevice", calls.front());
    EXPECT_TRUE(Called("rsv3.log", "SearchDevices 0x0F04"));
    EXPECT_TRUE(Called("rsv3.log", "OpenDevice SMALL"));
    Connection().DoCloseConnection(false);
}

TEST_F(Rsv3ConnectionTest, AnExposureDeliversTheInvertedFrameAsADibWithTheSensorsPixelSize)
{
    InstallRsv3();
    Script("rsv3.script", "sensor USB#1 2 12 8 0012ABCD\n");
    AddSensor<TRsv3UsbSensor>(Rsv3DeviceID);
    ASSERT_TRUE(Connection().DoOpenConnection());
    // The image arrives through the event loop after the opening has returned, so events must be
    // processed until the host has it. The ten seconds only bound a failing run.
    ASSERT_TRUE(orbenta::testing::ProcessEventsUntil([&] { return !host_.Images.empty(); }, std::chrono::seconds(10)));
    const MxTest::TReceivedImage& image = host_.Images.front();
    EXPECT_EQ(MxFormatDib, image.Record.Format);
    EXPECT_EQ(19.0, image.Record.PixelSizeX);
    EXPECT_EQ(19.0, image.Record.PixelSizeY);
    EXPECT_FALSE(image.Record.PixelSizeFromBitmap);
    EXPECT_EQ(-1.0, image.Record.DeviceFactor);
    EXPECT_EQ(1.0, image.Record.Highlight);
    EXPECT_EQ(std::string("RSV3"), image.Record.DeviceID);
    Connection().DoCloseConnection(false);
}

TEST_F(Rsv3ConnectionTest, ASimulatedExposureNeedsNoSensorLibrary)
{
    struct TSimulationHost : TRsvHost {
        // Stands in for the host's picture source: it hands out a 6 x 4 frame and notes how it was
        // asked.
        void* GetSimulationImageData(bool Invert, bool FlipVertical, TMxSimulationImageInfo& Info) override
        {
            // The two requests are folded into one flag, so a list with a single false proves one
            // call that asked for neither inversion nor flipping.
            Asked.push_back(Invert || FlipVertical);
            const std::vector<uint16_t> pixels = fakesdk::FakeRaw16(6, 4);
            // The host keeps no pointer to this block, so it passes to the caller. Its 24 samples
            // of two bytes give the 48 bytes reported as DataSize.
            void* data = std::malloc(pixels.size() * 2);
            std::memcpy(data, pixels.data(), pixels.size() * 2);
            Info.Width = 6;
            Info.Height = 4;
            Info.PixelFormat = 4;
            Info.DataSize = 48;
            Info.PixelSizeX = Info.PixelSizeY = 25.0;
            return data;
        }
        std::vector<bool> Asked;
    } host;
    // A module of its own is built on this host in place of the fixture's. The host is declared
    // first and so outlives the module that holds its address.
    IntfPtr<IXRayModule> module(new TRsvModule(&host));
    const IntfPtr<IXrayDeviceInstance> instance = module->CreateDeviceInstance(Rsv3DeviceID);
    instance->Activate();
    const IntfPtr<IXRayDeviceSimulation> simulation = Supports<IXRayDeviceSimulation>(instance->GetDeviceInfo());
    ASSERT_TRUE(simulation);
    // The steps follow a real exposure: start brings the expose state, the exposure delivers the
    // image, stop returns to idle. The image is there when SimulateExposure returns, so no events
    // are processed here.
    simulation->SimulateStartXray(0, 0);
    EXPECT_EQ(as_expose, instance->GetAcquireState());
    simulation->SimulateExposure();
    ASSERT_EQ(1u, host.Images.size());
    EXPECT_EQ(std::vector<bool>{false}, host.Asked);
    // The size is the 25.0 reported by the host, not the sensor's own 19.0.
    EXPECT_EQ(25.0, host.Images[0].Record.PixelSizeX);
    simulation->SimulateStopXray();
    EXPECT_EQ(as_idle, instance->GetAcquireState());
    // No sensor library was loaded for it.
    EXPECT_EQ(E2vIo::exrUnloaded, TE2vIoXrayUsbDriver::Shared().State());
}

TEST_F(Rsv3ConnectionTest, TheKeysCarryThePrefixAndAMissingGainReadsAsOne)
{
    TRsv3UsbSensor& sensor = AddSensor<TRsv3UsbSensor>(Rsv3DeviceID);
    // These are the values before any loading. The gain of -1 matters, because loading without a
    // gain key turns it into 1, while the missing time of set 1 keeps its -1.
    EXPECT_EQ(-1, sensor.Parameters1.Gain);
    EXPECT_EQ(180000, sensor.MaxArmedTime);
    ASSERT_NE(nullptr, sensor.IntraFilters());
    EXPECT_EQ(0.1, sensor.IntraFilters()->BlackClip);
    TMemIniFile ini("");
    const std::string section = sensor.GetSectionName();
    ini.WriteString(section, "Rsv3SdkPath", "rsv3");
    // Only the time of set 2 is written. The trailing digit selects the set, so the 300 must reach
    // Parameters2 and leave Parameters1 untouched.
    ini.WriteInteger(section, "Rsv3IntegrationTime2", 300);
    sensor.LoadSettings(ini);
    EXPECT_EQ(1, sensor.Parameters1.Gain);
    EXPECT_EQ(1, sensor.Parameters2.Gain);
    EXPECT_EQ(300, sensor.Parameters2.IntegrationTime);
    EXPECT_EQ(-1, sensor.Parameters1.IntegrationTime);
    EXPECT_EQ("rsv3", sensor.SdkPath);
    TMemIniFile written("");
    sensor.SaveSettings(written);
    // The fallbacks of these reads differ from the expected values, so a key that was not saved
    // fails the check instead of passing by its default.
    EXPECT_EQ(300, written.ReadInteger(section, "Rsv3IntegrationTime2", 0));
    EXPECT_EQ(1, written.ReadInteger(section, "Rsv3Gain1", 0));
    EXPECT_TRUE(written.ReadBool(section, "Rsv3WarnIfNotCalibrated", false));
}

TEST_F(Rsv3ConnectionTest, TheFrameReadsAnIntegrationTimeThatIsNoNumberAsDefault)
{
    TRsv3UsbSensor& sensor = AddSensor<TRsv3UsbSensor>(Rsv3DeviceID);
    sensor.Parameters1.IntegrationTime = 400;
    TE2vUsbCfgFrame frame(nullptr);
    // The instance has to be set before loading, since the frame reads from it and later writes
    // back to it.
    frame.EditedInstance = &sensor;
    frame.LoadFromObject();
    EXPECT_EQ("400", frame.IntegrationTimeEdit->text().toStdString());
    frame.IntegrationTimeEdit->setText("abc");
    // The spaces are trimmed and the minus sign is accepted, so the field is stored as -12. It is
    // edited together with the faulty time to show that one bad entry does not stop the others
    // from being saved.
    frame.ManualChainOffsetEdit->setText(" -12 ");
    frame.SaveToObject();
    EXPECT_EQ(-1, sensor.Parameters1.IntegrationTime);
    EXPECT_EQ(-12, sensor.Parameters1.ManualChainOffset);
    // Saving also corrects the display: the rejected text is replaced by the word for the stored
    // -1.
    EXPECT_EQ("Default", frame.IntegrationTimeEdit->text().toStdString());
    // The second tab shows set 2; Default resets the tab's set.
    sensor.Parameters2.Gain = 2;
    frame.LoadFromObject();
    frame.tbSensorSize->setCurrentIndex(1);
    // The list position comes from ChoiceItemOf, because a gain value need not equal its index in
    // the box.
    EXPECT_EQ(E2vIo::ChoiceItemOf(E2vIo::TE2vValue::Gain, 2), frame.GainCb->currentIndex());
    frame.DefaultBtn->click();
    frame.SaveToObject();
    EXPECT_EQ(E2vIo::TE2vSensorParameters{}, sensor.Parameters2);
    bool valid = true;
    // Blank text and "12x" both give -1, so only the flag tells an intended default from an entry
    // that is no number.
    EXPECT_EQ(-1, ParameterFromText("  ", valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(-1, ParameterFromText("12x", valid));
    EXPECT_FALSE(valid);
}

}  // namespace
}  // namespace orbenta::MxSensRsv::test
