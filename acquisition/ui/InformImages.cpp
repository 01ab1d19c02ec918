/*
 * Prepares images for the X-ray input form: it owns their memory blocks, derives display settings
 * and compression, turns and reduces DIBs and saves the last image. Blocks are passed as global
 * memory handles and locked only while their bytes are read. DIBs and JPEG blocks take separate
 * paths for the same tooth entry codes, and both rotate before they mirror.
 */
#include "acquisition/ui/InformImages.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "foundation/settings/ProgramSettings.h"
#include "imaging/codecs/JpegTransform.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "imaging/dib/DibUtils.h"
#include "imaging/dib/ImageFileHelpers.h"
#include "model/records/DbImage2DHelper.h"
#include "model/records/PhotoData.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SafeFileWrite.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "viewer/tools/AutoContrast.h"
#include "viewer/tools/DefaultEnhancement.h"
#include "viewer/tools/DibPaletteEntries.h"

namespace orbenta {

TPhotoDataWithImage::TPhotoDataWithImage(std::unique_ptr<TPhotoData> Record) : Photo(std::move(Record)) {}

TPhotoDataWithImage::~TPhotoDataWithImage()
{
    if (Image != nullptr) GlobalFree(Image);
}

// Setting the block that is already held must not free it, or Image would point to released
// memory. A null Block just releases the old one.
void TPhotoDataWithImage::SetImage(HGLOBAL Block)
{
    if (Image != nullptr && Image != Block) GlobalFree(Image);
    Image = Block;
}

HGLOBAL TPhotoDataWithImage::TakeImage()
{
    HGLOBAL block = Image;
    Image = nullptr;
    return block;
}

std::string DeliveredToothPosition(const TMxImageRecord& Record)
{
    // The category wins over the tooth text, even when its code is empty.
    if (Record.Category != 0) return ImageKindCode(Record.Category);
    return Trim(std::string(Record.ToothPosition));
}

TCompressionSetting CompressionOfImageKind(int32_t Kind, const TSharedImageSettings& Settings)
{
    const auto setting = [](int32_t Mode, int32_t Quality) {
        return TCompressionSetting{static_cast<uint8_t>(Mode), Quality};
    };
    // Both ends of the ranges are included: 20999 is a document, while 9999 and 21000 fall through
    // to the X-ray setting.
    if (Kind >= 10000 && Kind <= 19999) return setting(Settings.IOImageCompressMode, Settings.IOImageCompressFact);
    if (Kind >= 20000 && Kind <= 20999) return setting(Settings.DocCompressMode, Settings.DocCompressFact);
    return setting(Settings.XRImageCompressMode, Settings.XRImageCompressFact);
}

uint32_t DefaultEnhancementFlags(const TDefaultEnhancement& Values)
{
    uint32_t flags = 0;
    if (Values.MedianFilter) flags |= PhotoFlagMedian;
    if (Values.EnhanceFilter) flags |= PhotoFlagTestFilter;
    if (Values.EmbossFilter) flags |= PhotoFlagEmboss;
    // Sharpen, smooth and S-filter exclude each other, in this order of priority.
    if (Values.Sharpen) {
        flags |= PhotoFlagSharpen;
    } else if (Values.Smoothe) {
        flags |= PhotoFlagSmooth;
    } else if (Values.SuperFilter >= 0) {
        // The separate filter bit is needed because level 0 adds no level bits; without it level 0
        // would look like no filter. A negative SuperFilter means none.
        flags |= PhotoFlagSuperFilter | (static_cast<uint32_t>(Values.SuperFilter) << PhotoFlagSuperFilterLevelShift);
    }
    return flags;
}

void ApplyDefaultEnhancement(TPhotoData& Photo, HGLOBAL Dib, const TDefaultEnhancement& Values, int32_t Contrast,
                             int32_t Brightness, const TProgramSettings& Settings, const TSharedImageSettings& Shared)
{
    // Bits are only added; filters already set in the record stay set.
    Photo.Flags |= DefaultEnhancementFlags(Values);
    TPhotoDisplayRecord& display = Photo.Display;
    // Without a DIB there is no histogram, so the fixed contrast window is used even when the
    // automatic one is wanted.
    if (!Values.OptimalContrast || Dib == nullptr) {
        display.EnhanceType = 1;
        display.ParmC = 0;
        display.Gamma = 0;
        BrightnessContrastToWindow(display.Shadow, display.Highlight, Brightness, Contrast);
        return;
    }
    {
        const auto* header = static_cast<const TBitmapInfoHeader*>(GlobalLock(Dib));
        const bool unresolved = header != nullptr && (header->biXPelsPerMeter == 0 || header->biYPelsPerMeter == 0);
        // Unlocked before the record writes its pixel size through the handle, and locked again
        // for the histogram, so no pointer is held across the change. One missing axis is enough
        // to trigger it.
        GlobalUnlock(Dib);
        if (unresolved) Photo.WritePixelSizeToDib(Dib);
    }
    const void* dib = GlobalLock(Dib);
    TDibHistogram histogram = EnhancementHistogramOf(dib);
    GlobalUnlock(Dib);
    const TAutoContrastResult found =
        AutoFindLinearContrast(histogram.Counts, histogram.Maximum, AutoContrastOptionsOf(Settings, Shared));
    SetLinearStretch(display, found, Shared.EnhanceImgBROffset);
}

bool ParseImageDate(const std::string& Text, TDateTime& Date)
{
    const std::string text = Trim(Text);
    if (text.empty()) {
        Date = Now();
        return true;
    }
    // Only a conversion error counts as "no date", and Date then keeps its old value. Other
    // exceptions reach the caller.
    try {
        Date = TImagePropertiesController::ParseDateTimeText(text);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

HGLOBAL ReducedGrayDib(HGLOBAL Dib)
{
    // The bit depth is tested first, which spares images of 8 bits or less the search through
    // their pixels.
    if (DibHandleBitCount(Dib) <= 8 || !DibIsGrayImage(Dib, 0, -1)) return nullptr;
    return DibHandleToGray8(Dib);
}

HGLOBAL ListThumbnailOf(HGLOBAL Dib, int32_t Side)
{
    int32_t width = 0, height = 0;
    ThumbnailSizeOfDib(Dib, Side, width, height);
    return ResizeDib(Dib, width, height, true);
}

void ConvertDibByToothEntry(HGLOBAL& Dib, int32_t Rotation, int32_t Mirror)
{
    // The stored orientation bits say the same as a tooth entry's codes.
    uint32_t flags = 0;
    // Rotation codes outside 1 to 3 count as no rotation. Mirror is read bit by bit, so 3 sets
    // both directions.
    EncodeOrientationFlags(flags, Rotation >= 1 && Rotation <= 3 ? Rotation : 0, (Mirror & 1) != 0, (Mirror & 2) != 0);
    ApplyOrientationFlags(flags, Dib);
}

// The order of the entries matters, as a quarter turn and a mirror give different results when
// swapped. Rotation 1 with Mirror 3 gives 7, 1, 2; codes 0 and 0 give an empty list, meaning
// nothing to do.
std::vector<int32_t> JpegTransformsOfToothEntry(int32_t Rotation, int32_t Mirror)
{
    std::vector<int32_t> transforms;
    if (Rotation >= 1 && Rotation <= 3) transforms.push_back(8 - Rotation);
    if ((Mirror & 1) != 0) transforms.push_back(1);
    if ((Mirror & 2) != 0) transforms.push_back(2);
    return transforms;
}

HGLOBAL JpegTransformed(HGLOBAL Jpeg, int32_t Transform)
{
    HGLOBAL turned = nullptr;
    size_t size = 0;
    if (JpegTransformHandle(Jpeg, turned, size, Transform, -1, 0) != 0) return nullptr;
    return turned;
}

bool WriteLastImageFile(const std::string& Folder, HGLOBAL Dib)
{
    if (Folder.empty() || Dib == nullptr) return false;
    const std::string fileName = Folder + (Folder.back() == '/' ? "" : "/") + "$LastImage.bmp";
    const void* dib = GlobalLock(Dib);
    const int64_t total = DibTotalSize(dib);
    const int64_t offset = DibHeaderAndPaletteSize(dib);
    bool written = false;
    // The size worked out from the header must fit into the block, or the write would read past
    // its end.
    if (total > 0 && static_cast<size_t>(total) <= GlobalSize(Dib)) {
        // The pixel offset counts from the start of the file. With a 40-byte info header and 256
        // palette entries of 4 bytes it is 14 + 1064 = 1078.
        const TBitmapFileHeader header{0x4D42, static_cast<uint32_t>(sizeof(TBitmapFileHeader) + total), 0, 0,
                                       static_cast<uint32_t>(sizeof(TBitmapFileHeader) + offset)};
        int error = 0;
        written = TryWriteFileSafely(
            fileName,
            [&](int Fd) {
                // The image is a patient's: for the owner only, whatever the umask.
                if (::fchmod(Fd, 0600) != 0) return errno;
                // The callback returns 0 or an error number, and a failed header write stops
                // before the pixels.
                if (const int failed = WriteAllBytes(Fd, &header, sizeof header)) return failed;
                return WriteAllBytes(Fd, dib, static_cast<size_t>(total));
            },
            error);
    }
    // The lock is held until here because the callback reads the pixels through the locked
    // pointer.
    GlobalUnlock(Dib);
    return written;
}

}  // namespace orbenta
