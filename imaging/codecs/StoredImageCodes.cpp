/*
 * Translates stored format codes, picks compression settings for DIBs and packs or applies the
 * orientation bits of a flags word. The settings live in one process-wide object that both DIB
 * choosers read; ReadImageCompressionSettings only returns a fresh set and leaves installing it to
 * its caller. ApplyOrientationFlags decodes the bits first and then turns the DIB step by step.
 */
#include "imaging/codecs/StoredImageCodes.h"

#include "imaging/dib/DibGeometry.h"
#include "imaging/dib/DibHelpers.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

constexpr const char* ImagesSection = "Images";
constexpr int32_t PresetMode = 9999;

constexpr uint32_t RotationShift = 14;
// Three bits, 0x1C000, so values 0 to 7 fit although only 1 to 3 cause a turn.
constexpr uint32_t RotationMask = 0x7u << RotationShift;
constexpr uint32_t MirrorXBit = 1u << 17;
constexpr uint32_t MirrorYBit = 1u << 18;

TCompressionSetting ReadSetting(const TCustomIniFile& ini, const char* modeKey, int32_t defaultMode,
                                const char* qualityKey, int32_t defaultQuality)
{
    return {static_cast<uint8_t>(ini.ReadInteger(ImagesSection, modeKey, defaultMode)),
            ini.ReadInteger(ImagesSection, qualityKey, defaultQuality)};
}

}  // namespace

int32_t StoredFormatToCompression(int32_t StoredFormat)
{
    switch (StoredFormat) {
    case StoredFormatJpeg: return CompressionJpeg;
    case StoredFormatZip: return CompressionZip;
    case StoredFormatJpeg2000:
    case StoredFormatJpeg2000b: return CompressionJpeg2000;
    default: return CompressionNone;
    }
}

std::string CompressionTypeName(int32_t Compression)
{
    switch (Compression) {
    case CompressionNone: return "None";
    case CompressionJpeg: return "JPEG";
    case CompressionZip: return "Zip";
    case CompressionJpeg2000: return "JPEG2000";
    default: return "(unknown)";
    }
}

void MakeCompressionParams(uint8_t Mode, int32_t Quality, TCompressionSetting& Setting)
{
    Setting.Mode = Mode;
    Setting.Quality = Quality;
}

TImageCompressionSettings ReadImageCompressionSettings(const TCustomIniFile& Ini)
{
    TImageCompressionSettings settings;
    const int32_t xrayMode = Ini.ReadInteger(ImagesSection, "XRImageCompressMode", PresetMode);
    // The preset is not the same as the key defaults below: it gives documents quality 60, while
    // an ini holding only XRImageCompressMode=1 gives them 75.
    if (xrayMode == PresetMode) return settings;
    settings.XRay = {static_cast<uint8_t>(xrayMode), Ini.ReadInteger(ImagesSection, "XRImageCompressFact", 90)};
    settings.Camera = ReadSetting(Ini, "IOImageCompressMode", 1, "IOImageCompressFact", 80);
    settings.LargeThumb = ReadSetting(Ini, "IOLargeThumbCompressMode", 1, "IOLargeThumbCompressFact", 75);
    settings.Document = ReadSetting(Ini, "DocCompressMode", 2, "DocCompressFact", 75);
    return settings;
}

TImageCompressionSettings& ImageCompressionSettings()
{
    // Initialised at the first call and shared from then on; callers get the object itself, so
    // assigning through the reference changes the settings for everyone.
    static TImageCompressionSettings settings;
    return settings;
}

TCompressionSetting GetCompressionParamsForDibHandle(HGLOBAL Dib)
{
    const TImageCompressionSettings& settings = ImageCompressionSettings();
    // A fallback is needed because the caller wants JPEG: a camera mode of 2 (zlib) is replaced by
    // JPEG at 85.
    TCompressionSetting setting =
        settings.Camera.Mode == CompressionJpeg ? settings.Camera : TCompressionSetting{CompressionJpeg, 85};
    // Holds the lock until the function returns, which keeps the DIB pointer used below valid.
    const TLockedDib locked(Dib);
    if (locked && DibBitCount(locked.Dib()) <= 8 && DibHasGrayPalette(locked.Dib(), 0)) {
        setting = settings.XRay.Mode == CompressionJpeg ? settings.XRay : TCompressionSetting{CompressionJpeg, 90};
    }
    return setting;
}

TCompressionSetting GetCompressionParamsForDib(HGLOBAL Dib, bool Wanted)
{
    if (!Wanted) return {};
    const TLockedDib locked(Dib);
    if (!locked) return {};
    const TImageCompressionSettings& settings = ImageCompressionSettings();
    const void* dib = locked.Dib();
    // The two header kinds keep the plane count at different offsets, as the core header has
    // 16-bit dimensions, so the kind must be known before reading it.
    const int32_t planes = DibIsCoreHeader(dib) ? static_cast<const TBitmapCoreHeader*>(dib)->bcPlanes
                                                : static_cast<const TBitmapInfoHeader*>(dib)->biPlanes;
    const int32_t bitCount = DibBitCount(dib);
    // Tested before the palette, so a 1-bit or 4-bit DIB gets the document setting even when its
    // colours are gray.
    if (planes > 1 || bitCount < 8) return settings.Document;
    if (DibHasGrayPalette(dib, 0)) return settings.XRay;
    if (planes == 1 && bitCount == 24) return settings.Camera;
    return {};
}

void EncodeOrientationFlags(uint32_t& Flags, int32_t Rotation, bool MirrorX, bool MirrorY)
{
    // Clearing first lets a record be encoded again without old bits mixing in. Rotation 2 with
    // MirrorX then adds 0x8000 and 0x20000, that is 0x28000.
    Flags &= ~(RotationMask | MirrorXBit | MirrorYBit);
    // The mask keeps an out-of-range rotation from spilling into the mirror bits: 9 is stored as
    // 1.
    Flags |= (static_cast<uint32_t>(Rotation) << RotationShift) & RotationMask;
    if (MirrorX) Flags |= MirrorXBit;
    if (MirrorY) Flags |= MirrorYBit;
}

void DecodeOrientationFlags(uint32_t Flags, int32_t& Rotation, bool& MirrorX, bool& MirrorY)
{
    Rotation = static_cast<int32_t>((Flags & RotationMask) >> RotationShift);
    MirrorX = (Flags & MirrorXBit) != 0;
    MirrorY = (Flags & MirrorYBit) != 0;
}

void ApplyOrientationFlags(uint32_t Flags, HGLOBAL& Dib)
{
    int32_t rotation = 0;
    bool mirrorX = false, mirrorY = false;
    DecodeOrientationFlags(Flags, rotation, mirrorX, mirrorY);
    // A step that gives no result keeps the DIB the variable holds.
    auto step = [&Dib](int32_t code) {
        if (HGLOBAL result = RotateMirrorDib(Dib, code, true)) Dib = result;
    };
    // Rotations 4 to 7 can be decoded but turn nothing. The turn must precede the mirrors, because
    // after a quarter turn the same mirror would act on the other axis of the picture.
    if (rotation >= 1 && rotation <= 3) step(rotation + 2);
    if (mirrorX) step(1);
    if (mirrorY) step(2);
}

bool ExpandedDibNeedsFlip(uint32_t Flags, int32_t StoredFormat)
{
    // For a JPEG, flags 0x2008 and 0 need no flip, while 0x8 or 0x2000 alone do.
    const bool normalRows = (Flags & ImageFlagNormalRows) != 0;
    // A JPEG without bit 13 holds the DIB's rows as they lie, so its file is upside down; with
    // older rows (bit 3 clear) the two turns cancel.
    if (StoredFormat == StoredFormatJpeg) return normalRows != ((Flags & ImageFlagJpegData) != 0);
    return !normalRows;
}

}  // namespace orbenta
