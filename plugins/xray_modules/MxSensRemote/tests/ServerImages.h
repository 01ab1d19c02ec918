// Images as the X-ray server keeps them, and djpeg's view of what the module makes of them.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/tests/ToolRunner.h"

namespace orbenta::MxSensRemote::test {

inline constexpr int32_t kWidth = 24, kHeight = 16;

// A 16-bit gray image of 12 significant bits (a gradient), stored in Format.
inline std::unique_ptr<TObImageData> GrayImage16(const std::string& Format)
{
    std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->GetImageMeta().SetModality("Intra");
    TImageDataCore& core = image->GetCore();
    IntfPtr<IHvxMemoryIpp> pixels = core.GetIppBuffer();
    pixels->Allocate(4, {kWidth, kHeight});
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(static_cast<uint8_t*>(pixels->GetData()) + y * pixels->GetStep());
        for (int32_t x = 0; x < kWidth; ++x) row[x] = static_cast<uint16_t>((x * 160 + y * 10) & 0x0FFF);
    }
    core.SetPrecision(12);
    core.SetOrgPrecision(12);
    core.SetImageRes(20, 20);
    if (Format != ImgFormatIpp) core.Compress(Format, 12, 100);
    return image;
}

// djpeg's PGM header of the bytes: "P5\n<w> <h>\n255\n" for an 8-bit gray JPEG.
inline std::string DecodeWithDjpeg(const std::string& Jpeg)
{
    const auto result = testing_support::RunToolCapture({OB_DJPEG, "-pnm"}, Jpeg);
    EXPECT_EQ(0, result.ExitCode) << result.Output;
    return result.Output.substr(0, result.Output.find("255\n") + 4);
}

}  // namespace orbenta::MxSensRemote::test
