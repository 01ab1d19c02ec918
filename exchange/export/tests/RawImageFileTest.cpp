// The ".pic" raw reader over files built byte by byte: the header's size and resolution, the row
// order, and every file that does not hold what its header says refused with the error box and
// no picture.
#include "exchange/export/RawImageFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "imaging/dib/DibHelpers.h"
#include "platform/tests/TestSupport.h"
#include "platform/win/Dib.h"
#include "platform/win/MessageDialog.h"

namespace orbenta {
namespace {

// A raw file: the 66-byte header with the fields set, then Pixels.
std::string RawFileBytes(int16_t Width, int16_t Height, uint16_t DpiX, uint16_t DpiY, const std::string& Pixels)
{
    std::string bytes(RawImageHeaderBytes, '\0');
    bytes.replace(0, 3, "DDB");
    const auto put = [&](size_t Offset, uint16_t Value) {
        bytes[Offset] = static_cast<char>(Value & 0xFF);
        bytes[Offset + 1] = static_cast<char>(Value >> 8);
    };
    put(26, static_cast<uint16_t>(Width));
    put(28, static_cast<uint16_t>(Height));
    put(58, DpiX);
    put(60, DpiY);
    return bytes + Pixels;
}

class RawImageFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        previous_ = SetMessageDialogProvider([this](const TMessageDlgRequest& Request) {
            boxes.push_back(Request.Text);
            return mrOk;
        });
    }
    void TearDown() override { SetMessageDialogProvider(previous_); }

    testing_support::TTempFolder folder{"rawimage"};
    std::vector<std::string> boxes;

private:
    TMessageDialogProvider previous_;
};

TEST_F(RawImageFileTest, RowsComeTopFirstIntoAnUnpaddedGrayPictureWithItsResolution)
{
    // Three pixels a row, so the DIB's rows are padded to four bytes while the file's are not.
    const std::string file = folder.WriteFile("edited.pic", RawFileBytes(3, 2, 300, 300, "\x01\x02\x03\x04\x05\x06"));
    size_t size = 0;
    HGLOBAL dib = ReadRawImageFile(file, size);
    ASSERT_NE(nullptr, dib) << (boxes.empty() ? "" : boxes.front());
    EXPECT_TRUE(boxes.empty());
    {
        const TLockedDib locked(dib);
        const TBitmapInfoHeader* info = locked.Info();
        EXPECT_EQ(3, info->biWidth);
        EXPECT_EQ(2, info->biHeight);
        EXPECT_EQ(8, info->biBitCount);
        EXPECT_EQ(11811, info->biXPelsPerMeter);
        EXPECT_EQ(11811, info->biYPelsPerMeter);
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(info));
        // The bottom-up DIB holds the file's second row first.
        EXPECT_EQ((std::vector<uint8_t>{4, 5, 6}), std::vector<uint8_t>(bits, bits + 3));
        EXPECT_EQ((std::vector<uint8_t>{1, 2, 3}), std::vector<uint8_t>(bits + 4, bits + 7));
        EXPECT_EQ(size_t(GlobalSize(dib)), size);
    }
    GlobalFree(dib);
}

TEST_F(RawImageFileTest, AResolutionCountsOnlyWithBothAxesSet)
{
    const struct {
        uint16_t DpiX, DpiY;
        int32_t PpmX, PpmY;
    } cases[] = {{0, 0, 0, 0}, {300, 0, 0, 0}, {0, 300, 0, 0}, {96, 254, 3780, 10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.DpiX) + "x" + std::to_string(c.DpiY));
        const std::string file = folder.WriteFile("r.pic", RawFileBytes(1, 1, c.DpiX, c.DpiY, "x"));
        size_t size = 0;
        HGLOBAL dib = ReadRawImageFile(file, size);
        ASSERT_NE(nullptr, dib);
        {
            const TLockedDib locked(dib);
            EXPECT_EQ(c.PpmX, locked.Info()->biXPelsPerMeter);
            EXPECT_EQ(c.PpmY, locked.Info()->biYPelsPerMeter);
        }
        GlobalFree(dib);
    }
}

TEST_F(RawImageFileTest, AFileThatDoesNotHoldItsPictureIsRefusedWithNothingReturned)
{
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"width 0", RawFileBytes(0, 4, 300, 300, std::string(16, 'x'))},
        {"negative height", RawFileBytes(4, -4, 0, 0, std::string(16, 'x'))},
        {"a row short", RawFileBytes(4, 4, 0, 0, std::string(15, 'x'))},
        // The largest picture the header can describe, backed by a few bytes.
        {"huge header", RawFileBytes(32767, 32767, 0, 0, std::string(64, 'x'))},
        {"short header", RawFileBytes(4, 4, 0, 0, "").substr(0, 40)},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        boxes.clear();
        const std::string file = folder.WriteFile("bad.pic", c.Bytes);
        size_t size = 7;
        EXPECT_EQ(nullptr, ReadRawImageFile(file, size));
        EXPECT_EQ(0u, size);
        EXPECT_EQ(std::vector<std::string>{"Error reading file:\r\n" + file}, boxes);
    }
    boxes.clear();
    size_t size = 0;
    EXPECT_EQ(nullptr, ReadRawImageFile(folder.PathOf("missing.pic"), size));
    EXPECT_EQ(std::vector<std::string>{"Error reading file:\r\n" + folder.PathOf("missing.pic")}, boxes);
}

}  // namespace
}  // namespace orbenta
