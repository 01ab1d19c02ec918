// A real scan from SANE's test scanner through the device manager into an image, judged by SANE's
// own front end (scanimage) scanning the same device; a scan stopped by its progress leaves
// nothing. The test scanner is enabled in a SANE configuration folder of the test's own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdlib>
#include <filesystem>
#include <utility>

#include "acquisition/imagedevices/SaneDevices.h"
#include "acquisition/imagedevices/WiaManager.h"
#include "acquisition/imagedevices/tests/SaneTestConfig.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/tests/TestSupport.h"
#include "platform/ui/tests/QtTestApp.h"
#include "platform/win/Dib.h"
#include "platform/win/MessageDialog.h"

namespace orbenta::testing {
namespace {

// Brings pictures from two sources into one form, so that what the device manager scans can be
// compared sample by sample with what scanimage scans. ReadPnm takes scanimage's output and
// ReadDib a global memory DIB, and both give tightly packed rows, top first. The fixture records
// message boxes instead of showing them and remembers the configuration folder, so
// ConfigureTestScanner has to run before ScanImage or a connection. The last test needs no
// scanner: it hands raw frames straight to SaneFrameToDib and reads the result back with ReadDib.
struct TPicture {
    int32_t Width = 0, Height = 0, Channels = 0;
    std::vector<uint8_t> Samples;  // rows top first, red-green-blue or gray
};

// A binary PNM (P5 or P6, maximum 255) as scanimage writes it.
TPicture ReadPnm(const QByteArray& Bytes)
{
    TPicture picture;
    size_t at = 0;
    // Gives the next header word and consumes exactly one whitespace byte after it. That matters
    // after the maximum value: the samples start right there, and a sample may itself have the
    // value of a space or line feed. For "P5\n50 37\n255\n" the fourth call leaves at on 13, the
    // first sample.
    auto token = [&] {
        std::string text;
        while (at < static_cast<size_t>(Bytes.size())) {
            const char c = Bytes[static_cast<qsizetype>(at)];
            // The comment is skipped up to its line feed, which the whitespace branch then takes
            // like any other separator.
            if (c == '#') {
                while (at < static_cast<size_t>(Bytes.size()) && Bytes[static_cast<qsizetype>(at)] != '\n') ++at;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++at;
                if (!text.empty()) return text;
                continue;
            } else {
                text.push_back(c);
                ++at;
                continue;
            }
        }
        return text;
    };
    const std::string magic = token();
    picture.Channels = magic == "P6" ? 3 : 1;
    // std::stoi throws on an empty word, so a scan that wrote nothing ends the test here and never
    // reaches the comparison.
    picture.Width = std::stoi(token());
    picture.Height = std::stoi(token());
    EXPECT_EQ(token(), "255");
    picture.Samples.assign(Bytes.begin() + static_cast<qsizetype>(at), Bytes.end());
    EXPECT_EQ(picture.Samples.size(), static_cast<size_t>(picture.Width) * picture.Height * picture.Channels);
    return picture;
}

// Undoes the DIB's layout: bottom row first, padded rows, blue before red. The palette is not
// consulted, so below 24 bits each pixel byte is taken as the gray value itself. The block stays
// the caller's to free.
TPicture ReadDib(HGLOBAL Dib)
{
    TPicture picture;
    TLockedBlock locked(Dib);
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
    picture.Width = header->biWidth;
    picture.Height = header->biHeight;
    picture.Channels = header->biBitCount == 24 ? 3 : 1;
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    // DIB rows are padded to a multiple of four bytes: three gray pixels take four. Stepping by
    // the stride while copying just Width pixels keeps the padding out of Samples.
    const int64_t stride = DibRowBytes(locked.Data());
    // The top row is stored last, so the walk starts there. With a height of 2, the row at bits +
    // stride is read first and the one at bits second.
    for (int32_t y = picture.Height - 1; y >= 0; --y)
        for (int32_t x = 0; x < picture.Width; ++x)
            for (int32_t c = 0; c < picture.Channels; ++c)
                // DIB pixels are blue, green, red.
                picture.Samples.push_back(bits[y * stride + x * picture.Channels +
                                               (picture.Channels == 3 ? 2 - c : 0)]);
    return picture;
}

class SaneScanTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TestApp();
        testing_support::ActivateEnglishGlobTexts();
        // Answering at once keeps a message box from blocking the run. The lambda holds this, so
        // TearDown has to put the former provider back before the fixture is gone.
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            Boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous_); }

    void ConfigureTestScanner(const std::string& Mode, const std::string& Picture)
    {
        // The folder is the same for the whole process; a further call writes new options into it,
        // which is how one test goes through several modes.
        config_ = UseTestScanners(Mode, Picture);
    }

    // What scanimage makes of the same device and configuration.
    TPicture ScanImage(const std::string& Device)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("SANE_CONFIG_DIR", QString::fromStdString(config_.string()));
        process.setProcessEnvironment(environment);
        process.start("scanimage", {"-d", QString::fromStdString(Device), "--format=pnm"});
        // These checks do not end the function. If scanimage is absent or fails without output,
        // ReadPnm still runs and throws on the empty header.
        EXPECT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return ReadPnm(process.readAllStandardOutput());
    }

    std::vector<std::string> Boxes;

private:
    std::filesystem::path config_;
    TMessageDialogProvider previous_;
};

TEST_F(SaneScanTest, ScansAsAMemoryBitmapThatMatchesSanesOwnFrontEnd)
{
    for (const char* mode : {"Gray", "Color"}) {
        SCOPED_TRACE(mode);
        ConfigureTestScanner(mode, "Color pattern");
        // The reference scan is finished before the manager opens the same scanner, and both read
        // the same options.
        const TPicture expected = ScanImage("test:0");
        TWiaManager manager;
        ASSERT_TRUE(manager.Connect(nullptr, "sane:test:0")) << (Boxes.empty() ? "" : Boxes.front());
        EXPECT_EQ(manager.Info->DeviceTypeText, "Scanner");
        TWiaItem item;
        manager.GetFirstItem(item);
        ASSERT_NE(item, nullptr);
        // Starts as the wrong answer, so the check below shows that the transfer really set it.
        bool isJpeg = true;
        int32_t size = 0;
        HGLOBAL dib = nullptr;
        std::vector<int32_t> percents;
        // Counted before the scan starts its reader thread, so that coming back to this number
        // means the reader has ended.
        const size_t threads = ThreadCount();
        ASSERT_TRUE(manager.TransferImage(nullptr, item, isJpeg, size, dib, false, [&](int32_t Percent) {
            // Waiting in the first progress call is enough: once the reader has ended, nothing is
            // left for the end of the frame to cancel.
            if (percents.empty()) WaitForThreadCount(threads);
            percents.push_back(Percent);
            return true;
        }));
        EXPECT_FALSE(isJpeg);  // a scanner does not give JPEG: a memory bitmap
        ASSERT_NE(dib, nullptr);
        EXPECT_EQ(static_cast<size_t>(size), GlobalSize(dib));
        const TPicture scanned = ReadDib(dib);
        // The block belongs to the caller after a successful transfer; ReadDib has copied the
        // samples out.
        GlobalFree(dib);
        EXPECT_EQ(scanned.Width, expected.Width);
        EXPECT_EQ(scanned.Height, expected.Height);
        EXPECT_EQ(scanned.Channels, expected.Channels);
        // Compared as a plain truth value, so a mismatch does not print all the samples.
        EXPECT_TRUE(scanned.Samples == expected.Samples);
        ASSERT_FALSE(percents.empty());
        // Repeated percentages are allowed, going back is not.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
        EXPECT_EQ(percents.back(), 100);
        EXPECT_TRUE(Boxes.empty());
    }
}

TEST_F(SaneScanTest, AScanStoppedByItsProgressLeavesNothingAndTheScannerUsable)
{
    ConfigureTestScanner("Gray", "Grid");
    TWiaManager manager;
    ASSERT_TRUE(manager.Connect(nullptr, "sane:test:1"));
    TWiaItem item;
    manager.GetFirstItem(item);
    ASSERT_NE(item, nullptr);
    for (const int stopAt : {0, 1000}) {  // at once; at the end (after the image has come)
        SCOPED_TRACE(stopAt);
        bool isJpeg = false;
        int32_t size = 0;
        HGLOBAL dib = nullptr;
        int calls = 0;
        const size_t threads = ThreadCount();
        EXPECT_FALSE(manager.TransferImage(nullptr, item, isJpeg, size, dib, false, [&](int32_t Percent) {
            if (++calls == 1) WaitForThreadCount(threads);
            // With stopAt 0 the first call already answers false, since 1 <= 0 fails. With 1000
            // the calls are let through until one reports 100 percent, so the refusal comes at the
            // end.
            return calls <= stopAt && Percent < 100;
        }));
        EXPECT_EQ(dib, nullptr);
    }
    // A full scan over the same connection and item shows that the two stopped ones left the
    // device usable.
    bool isJpeg = false;
    int32_t size = 0;
    HGLOBAL dib = nullptr;
    const size_t threads = ThreadCount();
    bool first = true;
    ASSERT_TRUE(manager.TransferImage(nullptr, item, isJpeg, size, dib, false, [&](int32_t) {
        // std::exchange gives true on the first call alone, so the wait happens once.
        if (std::exchange(first, false)) WaitForThreadCount(threads);
        return true;
    }));
    GlobalFree(dib);
    EXPECT_TRUE(Boxes.empty());
}

TEST_F(SaneScanTest, TheSystemManagerListsTheTestScanners)
{
    ConfigureTestScanner("Gray", "Grid");
    auto devices = CreateSystemImageDeviceManager()->Devices();
    std::vector<std::string> scanners;
    // The system's manager may list other kinds of devices too, depending on the machine, so just
    // the scanners are compared.
    for (const TImageDeviceDescription& device : devices)
        if (device.Type == StiDeviceTypeScanner) scanners.push_back(device.Id);
    EXPECT_EQ(scanners, (std::vector<std::string>{"sane:test:0", "sane:test:1"}));
}

TEST(SaneFrameTest, FramesBecomeBottomUpDibs)
{
    // Two rows of two pixels: 1-bit (1 is black), 16-bit (the high byte counts) and colour.
    struct TCase {
        const char* Name;
        TSaneFrameShape Shape;
        std::vector<uint8_t> Data;
        std::vector<uint8_t> TopFirst;
    };
    // Copied in the machine's own byte order. The expected 0x12 for 0x12FF shows that the low byte
    // is cut off, not rounded up to 0x13.
    const uint16_t a = 0x12FF, b = 0xAB00;
    std::vector<uint8_t> sixteen(8);
    std::memcpy(&sixteen[0], &a, 2);
    std::memcpy(&sixteen[2], &b, 2);
    std::memcpy(&sixteen[4], &b, 2);
    std::memcpy(&sixteen[6], &a, 2);
    // The shapes give colour, bits per sample, pixels per line, bytes per line and lines. In the
    // lineart case 0x80 has bits 1 and 0, so black then white: 0, 255. Padded lines drop the third
    // byte of each line, and with short data the missing fourth sample becomes 0.
    const TCase cases[] = {
        {"lineart", {false, 1, 2, 1, 2, 0}, {0x80, 0x40}, {0, 255, 255, 0}},
        {"16-bit", {false, 16, 2, 4, 2, 0}, sixteen, {0x12, 0xAB, 0xAB, 0x12}},
        {"colour", {true, 8, 2, 6, 2, 0}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
        {"padded lines", {false, 8, 2, 3, 2, 0}, {7, 8, 0, 9, 10, 0}, {7, 8, 9, 10}},
        {"short data", {false, 8, 2, 2, 2, 0}, {7, 8, 9}, {7, 8, 0, 0}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string problem;
        HGLOBAL dib = SaneFrameToDib(c.Shape, c.Data.data(), c.Data.size(), problem);
        ASSERT_NE(dib, nullptr) << problem;
        EXPECT_EQ(ReadDib(dib).Samples, c.TopFirst);
        GlobalFree(dib);
    }
    // Shapes that cannot be turned into a DIB: four pixels in a line of three bytes, colour at one
    // bit, twelve bits per sample, and a line without pixels. Each has to give null together with
    // a text saying why.
    for (const TSaneFrameShape shape : {TSaneFrameShape{false, 8, 4, 3, 2, 0}, TSaneFrameShape{true, 1, 2, 1, 2, 0},
                                        TSaneFrameShape{false, 12, 2, 4, 2, 0}, TSaneFrameShape{false, 8, 0, 0, 2, 0}}) {
        std::string problem;
        EXPECT_EQ(SaneFrameToDib(shape, nullptr, 0, problem), nullptr);
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
}  // namespace orbenta::testing
