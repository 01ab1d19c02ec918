// The conversion of a raw plate: the mask in pixels of the mean pixel size, the orientation of
// each kind of image and device, the intensity window over the plate, the noise filter and its
// warning, the fallback pixel size and the records chosen for each modality.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/win/Dib.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfg.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanConvert.h"
#include "plugins/driver_packages/common/tests/PackageTestDoubles.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

constexpr int32_t MirrorX = 1, MirrorY = 2, Turn90 = 3, Turn180 = 4, Turn270 = 5;

// A plate of Width x Height samples growing to the right and faster downwards.
struct TPlate {
    TPlate(int32_t Width, int32_t Height) : Width(Width), Height(Height)
    {
        for (int32_t y = 0; y < Height; ++y)
            for (int32_t x = 0; x < Width; ++x) {
                const auto value = static_cast<uint16_t>(1000 + x * 40 + y * 120);
                Bytes.push_back(static_cast<uint8_t>(value & 0xFF));
                Bytes.push_back(static_cast<uint8_t>(value >> 8));
            }
    }
    TVistaScanEasyImageData Image(double Res) const
    {
        TVistaScanEasyImageData image;
        image.Pixels = Bytes.data();
        image.Width = Width;
        image.Height = Height;
        image.ResX = image.ResY = Res;
        image.DeviceType = "IMDA";
        return image;
    }
    int32_t Width;
    int32_t Height;
    std::vector<uint8_t> Bytes;
};

// The DIB's pixel shown at column X, row Y (rows stored bottom first).
int Shown(HGLOBAL Dib, int32_t X, int32_t Y)
{
    TLockedBlock locked(Dib);
    const auto* header = reinterpret_cast<const TBitmapInfoHeader*>(locked.Data());
    const auto* bits = static_cast<const uint8_t*>(DibGetBits(locked.Data()));
    return bits[(header->biHeight - 1 - Y) * DibRowBytes(locked.Data()) + X];
}

int32_t WidthOf(HGLOBAL Dib) { return DibWidth(TLockedBlock(Dib).Data()); }
int32_t HeightOf(HGLOBAL Dib) { return DibHeight(TLockedBlock(Dib).Data()); }

class VistaScanConvertTest : public ::testing::Test {
protected:
    VistaScanConvertTest() : previous_(ApplicationBaseCore)
    {
        core_.ApplicationLog = log_;
        ApplicationBaseCore = &core_;
        MessageDlgHook = [this](const std::string& Text, TMsgDlgType, TMsgDlgButtons, int32_t) {
            warnings_.push_back(Text);
            return mrOk;
        };
    }
    ~VistaScanConvertTest() override
    {
        MessageDlgHook = nullptr;
        ApplicationBaseCore = previous_;
    }
    std::vector<std::string> Errors() const
    {
        std::vector<std::string> errors;
        for (const auto& line : log_->Lines)
            if (line.Level == 3) errors.push_back(line.Text);
        return errors;
    }

    IntfPtr<ObDrvAcqBase::testing::TRecordingLog> log_ = MakeIntf<ObDrvAcqBase::testing::TRecordingLog>();
    TApplicationBaseCore core_;
    TApplicationBaseCore* previous_;
    std::vector<std::string> warnings_;
};

TEST_F(VistaScanConvertTest, MaskSizesFollowTheMeanPixelSizeWithHalvesToEven)
{
    EXPECT_EQ(100, MaskPixels(1.0, 10));
    EXPECT_EQ(600, MaskPixels(6.0, 10));
    EXPECT_EQ(40, MaskPixels(1.0, 25));
    // Halves go to the even number: 2.5 to 2, 3.5 to 4.
    EXPECT_EQ(2, MaskPixels(1.0, 400));
    EXPECT_EQ(4, MaskPixels(1.75, 500));
    EXPECT_EQ(15, MaskPixels(6.0, 400));
}

TEST_F(VistaScanConvertTest, OrientationOfEachKindAndDevice)
{
    struct TCase {
        const char* Name;
        const char* DeviceType;
        bool Perio;
        int32_t Modality;
        bool Custom;
        int32_t Rotation;
        int32_t Mirror;
        std::vector<int32_t> Codes;
    };
    const TCase cases[] = {
        {"VSCAN intra", "VSCAN", false, 1, false, 0, 0, {Turn270}},
        {"VSCAN pan", "VSCAN", false, 2, false, 0, 0, {Turn180}},
        {"VSCAN tomo", "VSCAN", false, 5, false, 0, 0, {Turn180}},
        {"VPANO pan", "VPANO", false, 2, false, 0, 0, {Turn180}},
        {"IMDA intra", "imda", false, 1, false, 0, 0, {}},
        {"Perio intra", "VSCAN", true, 1, false, 0, 0, {}},
        {"custom none", "VSCAN", false, 1, true, 0, 0, {}},
        {"custom 90 X", "VSCAN", false, 1, true, 1, 1, {Turn90, MirrorX}},
        {"custom 270 both", "IMDA", false, 1, true, 3, 3, {Turn270, MirrorX, MirrorY}},
        {"custom 180 Y", "VSCAN", false, 2, true, 2, 2, {Turn180, MirrorY}},
    };
    for (const TCase& c : cases) {
        TVistaScanEasyImageData image;
        image.DeviceType = c.DeviceType;
        image.Perio = c.Perio;
        image.Modality = c.Modality;
        TVistaScanConvertOptions options;
        options.CustomRotMir = c.Custom;
        options.Rotation = c.Rotation;
        options.Mirror = c.Mirror;
        EXPECT_EQ(c.Codes, OrientationCodes(image, options)) << c.Name;
    }
}

TEST_F(VistaScanConvertTest, APlateBecomesAnUprightWindowedGrayImage)
{
    const TPlate plate(400, 300);
    struct TCase {
        const char* DeviceType;
        int32_t Modality;
        int32_t ShownWidth;
    };
    // Without a mask the window is the plate's whole range; with it only the plate area counts.
    TVistaScanConvertOptions options;
    options.MaskRadius = 0;
    HGLOBAL dib = ConvertVistaScanImage(plate.Image(25), options);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(400, WidthOf(dib));
    // The window's ends are those of the 256 levels that hold the darkest and brightest samples.
    EXPECT_LE(Shown(dib, 0, 0), 2);
    EXPECT_GE(Shown(dib, 399, 299), 253);
    // Upright: the first raw row on top, growing to the right and downwards.
    EXPECT_LT(Shown(dib, 50, 50) + 10, Shown(dib, 350, 50));
    EXPECT_LT(Shown(dib, 350, 50) + 10, Shown(dib, 50, 250));
    GlobalFree(dib);

    options.MaskRadius = 6.0;
    dib = ConvertVistaScanImage(plate.Image(25), options);
    ASSERT_NE(nullptr, dib);
    // The window spans the plate area 40 pixels inside the edges: the edges clip.
    EXPECT_EQ(0, Shown(dib, 0, 0));
    EXPECT_EQ(0, Shown(dib, 20, 20));
    EXPECT_EQ(255, Shown(dib, 380, 280));
    EXPECT_GT(Shown(dib, 200, 150), 50);
    EXPECT_LT(Shown(dib, 200, 150), 205);
    GlobalFree(dib);

    // An intra-oral plate of a "VSCAN" scanner is turned a quarter clockwise.
    TVistaScanEasyImageData intra = plate.Image(25);
    intra.DeviceType = "VSCAN";
    dib = ConvertVistaScanImage(intra, options);
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(300, WidthOf(dib));
    EXPECT_EQ(400, HeightOf(dib));
    // The raw point (x, y) shows at column 299 - y, row x.
    EXPECT_LT(Shown(dib, 299 - 60, 60) + 10, Shown(dib, 299 - 60, 340));
    EXPECT_LT(Shown(dib, 299 - 60, 340) + 10, Shown(dib, 299 - 240, 60));
    GlobalFree(dib);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(VistaScanConvertTest, NoiseFilterBlursAndAStrengthOfZeroWarnsAndKeepsTheImage)
{
    // A plate with one bright pixel.
    TPlate plate(64, 64);
    plate.Bytes[(32 * 64 + 32) * 2 + 1] = 0xF0;
    TVistaScanConvertOptions options;
    options.MaskRadius = 0;
    HGLOBAL plain = ConvertVistaScanImage(plate.Image(100), options);
    options.NoiseFilter = true;
    options.NoiseStrength = 2.0;
    HGLOBAL blurred = ConvertVistaScanImage(plate.Image(100), options);
    options.NoiseStrength = 0;
    HGLOBAL unfiltered = ConvertVistaScanImage(plate.Image(100), options);
    ASSERT_TRUE(plain != nullptr && blurred != nullptr && unfiltered != nullptr);
    EXPECT_EQ(255, Shown(plain, 32, 32));
    EXPECT_LT(Shown(blurred, 32, 32), 200);
    EXPECT_GT(Shown(blurred, 34, 32), Shown(plain, 34, 32));
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) ASSERT_EQ(Shown(plain, x, y), Shown(unfiltered, x, y)) << x << "," << y;
    EXPECT_EQ(std::vector<std::string>{"Gaussian radius must be greater than zero."}, warnings_);
    for (HGLOBAL dib : {plain, blurred, unfiltered}) GlobalFree(dib);
}

TEST_F(VistaScanConvertTest, AZeroPixelSizeIsTakenAsOneHundredMicrometres)
{
    const TPlate plate(200, 150);
    TVistaScanEasyImageData image = plate.Image(0);
    image.ResY = 20;
    HGLOBAL dib = ConvertVistaScanImage(image, TVistaScanConvertOptions{});
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(std::vector<std::string>{"VistaScan pixel size is zero. 100um assumed"}, Errors());
    // The same image as one of 100 um: the same mask, the same pixels.
    HGLOBAL expected = ConvertVistaScanImage(plate.Image(100), TVistaScanConvertOptions{});
    ASSERT_NE(nullptr, expected);
    EXPECT_EQ(1u, Errors().size());
    {
        TLockedBlock a(dib);
        TLockedBlock b(expected);
        ASSERT_EQ(GlobalSize(dib), GlobalSize(expected));
        EXPECT_EQ(0, std::memcmp(a.Data(), b.Data(), GlobalSize(dib)));
    }
    // A 20 um image has another mask and so another window.
    TVistaScanEasyImageData fine = plate.Image(20);
    HGLOBAL other = ConvertVistaScanImage(fine, TVistaScanConvertOptions{});
    ASSERT_NE(nullptr, other);
    EXPECT_NE(Shown(other, 100, 75), Shown(expected, 100, 75));
    for (HGLOBAL block : {dib, expected, other}) GlobalFree(block);
}

TEST_F(VistaScanConvertTest, EachModalityTakesItsRecord)
{
    TVistaScanCfg cfg("VSCAN");
    cfg.Intra.Gamma = 1;
    cfg.Pan.Gamma = 2;
    cfg.Ceph.Gamma = 3;
    cfg.Occl.Gamma = 4;
    cfg.Endo.Gamma = 9;
    cfg.Pan.ScanMode = 7;
    cfg.VistaScanBlackClip = 0.5;
    struct TCase {
        const char* Modality;
        int32_t Code;
        double Gamma;
    };
    for (const TCase c : {TCase{"Intra", 1, 1}, TCase{"PAN", 2, 2}, TCase{"Ceph", 3, 3}, TCase{"occl", 4, 4},
                          TCase{"Tomo", 5, 2}, TCase{"Video", 1, 1}}) {
        int32_t code = 0;
        const TVsEasyFilterV4Cfg& record = FilterRecordOfModality(cfg, c.Modality, code);
        EXPECT_EQ(c.Code, code) << c.Modality;
        EXPECT_EQ(c.Gamma, record.Gamma) << c.Modality;
        const TVistaScanConvertOptions options = ConvertOptionsOf(cfg, code);
        EXPECT_EQ(c.Gamma, options.Gamma) << c.Modality;
        EXPECT_EQ(0.5, options.BlackClip);
    }
    // Another code: no filter, strength 1.0, no custom orientation, gamma 0.
    cfg.Intra.CustomRotMir = true;
    const TVistaScanConvertOptions other = ConvertOptionsOf(cfg, 0);
    EXPECT_FALSE(other.NoiseFilter);
    EXPECT_EQ(1.0, other.NoiseStrength);
    EXPECT_FALSE(other.CustomRotMir);
    EXPECT_EQ(0, other.Gamma);
}

}  // namespace
}  // namespace orbenta::ObDrvAcqDuerr
