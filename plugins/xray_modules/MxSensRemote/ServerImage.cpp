/*
 * Turns one image received from the server into a memory block holding a JPEG file.
 * ConvertServerImage checks the format, sends whatever is not already a JPEG of at most 8 bits
 * through ToJpeg8, then copies the resulting bytes into a newly allocated block. Nothing is kept
 * between calls, and the image's own core is read as the source while new cores take the converted
 * pixels.
 */
#include "plugins/xray_modules/MxSensRemote/ServerImage.h"

#include <cstring>
#include <memory>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "imaging/core/ImageProcessor.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Format.h"

namespace orbenta::MxSensRemote {
namespace {

constexpr int32_t kJpegQuality = 90;
// These two numbers must agree with the codes that GetPixelFormat returns and Allocate expects.
constexpr int32_t kPixelFormatGray16 = 4;
constexpr int32_t kPixelFormatGray8 = 1;

bool IsDecodable(const std::string& Format)
{
    return Format == ImgFormatIpp || Format == ImgFormatJpeg || Format == ImgFormatJpeg2k || Format == ImgFormatPng ||
           Format == ImgFormatHdp || Format == ImgFormatZip;
}

// A new "Jpeg" core of 8 bits from the pixels of Core.
std::unique_ptr<TImageDataCore> ToJpeg8(TImageDataCore& Core)
{
    std::unique_ptr<TImageDataCore> decoded;
    IntfPtr<IHvxMemoryIpp> pixels;
    Core.GetUncompressedBuffer(decoded, pixels);
    // Without a separate decoded core the pixels belong to Core itself, so resolution and
    // precision are read from there.
    TImageDataCore& source = decoded ? *decoded : Core;
    std::unique_ptr<TImageDataCore> reduced;
    if (pixels && pixels->GetPixelFormat() == kPixelFormatGray16) {
        LogDevice("Converting image from 16 to 8 bits", 1);
        reduced = TImageDataCore::Create();
        reduced->SetImageRes(source.GetImageRes());
        IntfPtr<IHvxMemoryIpp> target = reduced->GetIppBuffer();
        target->Allocate(kPixelFormatGray8, pixels->GetDimensions());
        // Only a stated precision of 9 to 16 is believed: 12 is passed on as 12, while 0 or 8 on a
        // 16-bit buffer counts as 16.
        const int32_t precision = source.GetPrecision() > 8 && source.GetPrecision() <= 16 ? source.GetPrecision() : 16;
        TImageProcessor::CreateForBuffer(pixels.get())->Downscale(target.get(), precision);
        reduced->SetPrecision(8);
        reduced->SetOrgPrecision(8);
    }
    LogDevice("Compressing image to Jpeg", 1);
    std::unique_ptr<TImageDataCore> jpeg = TImageDataCore::Create();
    (reduced ? *reduced : source).CompressTo(*jpeg, ImgFormatJpeg, 8, kJpegQuality);
    jpeg->SetImageRes(Core.GetImageRes());
    return jpeg;
}

}  // namespace

TXrayDeviceCategory CategoryOfModality(const std::string& Modality)
{
    if (Modality == "Pan") return TXrayDeviceCategory::dtPan;
    if (Modality == "Ceph") return TXrayDeviceCategory::dtCeph;
    if (Modality == "Tomo") return TXrayDeviceCategory::dtTomo;
    if (Modality == "Occl") return TXrayDeviceCategory::dtOcclusal;
    return TXrayDeviceCategory::dtIntraOral;
}

HMXBLOCK ConvertServerImage(TObImageData& Image, int32_t& Format, TXrayDeviceCategory& Category, size_t& Size)
{
    // The outputs are set before the first check, so Category is valid even when no block is
    // returned.
    Size = 0;
    Format = 0;
    Category = CategoryOfModality(Image.GetImageMeta().GetModality());
    TImageDataCore& core = Image.GetCore();
    const std::string format = core.GetFormat();
    if (!IsDecodable(format)) {
        AppMessageDlg(orbenta::Format("Unexpected imageformat '%s'", format), TMsgDlgType::mtError,
                      {TMsgDlgBtn::mbOK}, 0);
        return nullptr;
    }
    if (!core.HasData()) return nullptr;
    // A JPEG of 8 bits is what the host takes as it is; everything else becomes one.
    std::unique_ptr<TImageDataCore> converted;
    if (!(core.IsJpeg() && core.GetPrecision() <= 8)) converted = ToJpeg8(core);
    TImageDataCore& working = converted ? *converted : core;
    // Format is set before the bytes are checked; a caller must judge success by the returned
    // block, not by Format.
    Format = MxFormatImageFile;
    IntfPtr<IHvxMemoryRtl> bytes = working.GetByteBuffer();
    if (!bytes || bytes->GetSize() == 0) return nullptr;
    TMxBlockOwner block(MxBlockAlloc(static_cast<size_t>(bytes->GetSize())));
    if (block.get() == nullptr) throw Exception("Out of memory");
    std::memcpy(MxBlockLock(block.get()), bytes->GetData(), static_cast<size_t>(bytes->GetSize()));
    MxBlockUnlock(block.get());
    Size = static_cast<size_t>(bytes->GetSize());
    // Up to here the owner object holds the block; release passes it to the caller, who must free
    // it.
    return block.release();
}

}  // namespace orbenta::MxSensRemote
