// The image data core: the pixels of one image, either uncompressed in an image buffer or as the
// complete bytes of an image file in one of the stored encodings, with the few numbers needed to
// read them (pixel size, precision, quality). Its whole state is a persistent-values list, so a
// core travels unchanged through files, database blobs and remote calls.
//
// Stored forms ("buffer formats", compared case-sensitively):
//   "Ipp"     uncompressed image buffer, rows bottom-up; 16-bit samples left-aligned (a
//             decompressed image of precision n has its n significant bits at the top)
//   "Jpeg"    a JPEG file            "Jpeg2k"  a JPEG 2000 (JP2) file
//   "Png"     a PNG file             "Hdp"     an HD Photo file
//   "Zip"     a zlib stream (level 9, starting 78 DA) of a packed DIB
// Encoded files store their rows top-down; every codec path turns the rows on the way.
//
// Ownership: one owner frees a core (reference counting is off); its list and buffer are shared
// by reference. No locks: a core and its buffer belong to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/util/Geometry.h"
#include "foundation/values/HvxMemoryIntf.h"
#include "foundation/values/PersistentValuesClass.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

// Value names of a core's list.
inline constexpr const char* IMGCORE_BUFFER = "IMGCORE_BUFFER";
inline constexpr const char* IMGCORE_FORMAT = "IMGCORE_FORMAT";
inline constexpr const char* IMGCORE_QUALITY = "IMGCORE_QUALITY";
inline constexpr const char* IMGCORE_IMAGERES = "IMGCORE_IMAGERES";
inline constexpr const char* IMGCORE_PRECISION = "IMGCORE_PRECISION";
inline constexpr const char* IMGCORE_ORGPRECISION = "IMGCORE_ORGPRECISION";

// Buffer format names.
inline constexpr const char* ImgFormatIpp = "Ipp";
inline constexpr const char* ImgFormatJpeg = "Jpeg";
inline constexpr const char* ImgFormatJpeg2k = "Jpeg2k";
inline constexpr const char* ImgFormatPng = "Png";
inline constexpr const char* ImgFormatHdp = "Hdp";
inline constexpr const char* ImgFormatZip = "Zip";

// What GetJpeg2kProps and GetZipProps read from a compressed core.
struct TImagePropRecord {
    int32_t CompressedSize = 0;  // bytes
    std::string FormatName;      // "Jpeg2k" or "Zip"
    int32_t PixelFormat = 0;     // 0 when no pixel format fits
    int32_t Width = 0;
    int32_t Height = 0;
    TDPoint ImageRes;  // micrometres per pixel
    int32_t Precision = 0;
};

// The core's operations in their interface order (the interface has no identifier: it is reached
// through the object, never queried).
struct IImageDataCore : virtual IInterface {
    virtual void SetValues(IPersistentValues* values, bool check) = 0;
    virtual void GetVersion(uint16_t& major, uint16_t& minor) = 0;
    virtual void SetVersion(uint16_t major, uint16_t minor) = 0;
    virtual IntfPtr<IHvxMemory> GetBuffer() = 0;
    virtual void SetBuffer(IHvxMemory* buffer) = 0;
    virtual std::string GetFormat() = 0;
    virtual void SetFormat(const std::string& name) = 0;
    virtual int32_t GetQuality() = 0;
    virtual void SetQuality(int32_t quality) = 0;
    virtual bool HasData() = 0;
    virtual void DetachBuffer() = 0;
};

class TImageDataCore : public TSortedPersistentValuesClass, public virtual IImageDataCore {
public:
    // A core is never versioned; the flag exists for the persistent-values constructors.
    explicit TImageDataCore(bool versioned = false);

    // A core with fresh values (named "TImageDataCore") and the defaults.
    static std::unique_ptr<TImageDataCore> Create();

    // Cleared when the owning image data is shown by an image wrapper: the format may then not
    // change any more. Set by the defaults.
    bool FormatChangeAllowed = false;

    // --- persistent-values hooks ---
    // The defaults: the data version (unused, a core is not versioned), format "Ipp", a new empty
    // image buffer, quality 100, FormatChangeAllowed.
    virtual void SetDefaults();
    void StoreVersion() override { SetDefaults(); }
    // The inherited version check, then CheckData.
    bool CheckVersion(bool force, bool raiseError) override;
    // "TImageDataCore.CheckData: Invalid core data" without format or buffer,
    // "TImageDataCore.CheckData: Quality is not set" for data without quality: raised with
    // raiseError, else shown as an error message (false).
    bool CheckData(bool raiseError);

    // --- IImageDataCore ---
    void SetValues(IPersistentValues* values, bool check) override;
    void GetVersion(uint16_t& major, uint16_t& minor) override;
    void SetVersion(uint16_t major, uint16_t minor) override;
    // The block, or none.
    IntfPtr<IHvxMemory> GetBuffer() override;
    void SetBuffer(IHvxMemory* buffer) override;
    // Empty text without format.
    std::string GetFormat() override;
    // Nothing when the name is the format already; raises "TImageDataCore.SetFormat: Format
    // change is not allowed (from '%s' to '%s')" when a format is set and changes are not allowed.
    void SetFormat(const std::string& name) override;
    int32_t GetQuality() override;
    void SetQuality(int32_t quality) override;
    // Values, a buffer, and pixels or bytes in it.
    bool HasData() override;
    void DetachBuffer() override;

    // --- accessors ---
    // The buffer as a byte block (none for an image buffer) or as an image buffer (none when
    // compressed).
    IntfPtr<IHvxMemoryRtl> GetByteBuffer();
    IntfPtr<IHvxMemoryIpp> GetIppBuffer();
    void FreeBuffer();
    bool IsIpp();
    bool IsJpeg();
    bool IsJpeg2k();
    bool IsHdp();
    bool IsZip();
    // Micrometres per pixel, X along a row and Y between rows; (0, 0) unknown.
    TDPoint GetImageRes();
    void SetImageRes(double x, double y);
    void SetImageRes(const TDPoint& res) { SetImageRes(res.X, res.Y); }
    void SetImageResUniform(double res);
    double GetMeanImageRes();
    int32_t GetPrecision();
    int32_t GetOrgPrecision();
    void SetPrecision(int32_t precision);
    void SetOrgPrecision(int32_t precision);
    void SetProps(int32_t precision, int32_t orgPrecision, int32_t quality, const TDPoint& imageRes);
    // SetProps with the quality of a decompressed image: its compressed size in percent of the
    // raw size (channels x 1 or 2 bytes per sample), at least 100.
    void SetPropsFromCompressedSize(int32_t precision, int32_t orgPrecision, int32_t channels, TPoint size,
                                    int64_t compressedSize, const TDPoint& imageRes);
    static int32_t QualityFromCompressedSize(int32_t precision, int32_t channels, TPoint size, int64_t compressedSize);

    // Empty cores of a format; nothing when the core has that format already (the buffer stays).
    // The pixel size is kept.
    void InitIpp();
    void InitJpeg();
    void InitJpeg2k();
    void InitPng();
    void InitHdp();
    void InitZip();

    // --- conversions ---
    // Encodes this uncompressed core into dest as "Jpeg", "Jpeg2k", "Png", "Hdp" or "Zip". bits:
    // the significant bits per sample to encode (0: the buffer's own precision); quality as the
    // encoder takes it. This core is not changed.
    void CompressTo(TImageDataCore& dest, const std::string& name, int32_t bits, int32_t quality);
    // In place; a failure (including a refused format change) leaves the core as it was.
    void Compress(const std::string& name, int32_t bits, int32_t quality);
    // Decodes into dest (an "Ipp" core); the pixel size of this core wins over the file's.
    void DecompressTo(TImageDataCore& dest);
    // In place; nothing for "Ipp"; a failure leaves the core as it was.
    void Decompress();
    // This core's buffer when uncompressed (temporary core none), else a new decompressed core
    // that the caller owns and its buffer.
    void GetUncompressedBuffer(std::unique_ptr<TImageDataCore>& temporary, IntfPtr<IHvxMemoryIpp>& buffer);

    // Rotates by angle degrees (multiples of 90) and mirrors; mirrorFirst mirrors before turning.
    // "Jpeg" is transformed losslessly where its size allows an exact transform; otherwise (partial
    // edge blocks, 12-bit and lossless files) it is decoded, turned and encoded again as "Jpeg" at
    // the stored precision and quality (100 for a file's own quality); it is never cropped.
    // "Jpeg2k", "Zip" and "Hdp" are decompressed, transformed and (with recompress) compressed
    // again, else they stay "Ipp". A quarter turn exchanges the X and Y pixel sizes here, once;
    // callers do not exchange them again. False when a JPEG image can be neither transformed nor
    // decoded and encoded (a damaged file; the reason is logged): the core then stays as it was.
    // "Png" and other formats raise "Unable to rotate/mirror image with format '%s'".
    bool RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress, bool mirrorFirst);

    // A packed DIB of the image (8-bit gray with a gray table for 8- and 16-bit gray, 24-bit for
    // colour), bottom-up unless flip; a new movable global block the caller owns.
    HGLOBAL ConvertToDib(size_t& size, bool flip);
    // Replaces the image buffer by the pixels of a packed DIB of byteCount bytes (1-8 and 32 bits:
    // 8u C1 with an all-gray colour table, else 8u C3; 16 bits: 16u C1, with bit fields 8u C3; 24
    // bits: 8u C3). Rows keep their stored order. Precision and pixel size are left to the caller.
    void LoadDibFromBuf(const void* dib, size_t byteCount);

    void GetJpeg2kProps(TImagePropRecord& props);
    void GetZipProps(TImagePropRecord& props);

    // Writes the buffer's bytes to the file (created or replaced); a non-zero image time becomes
    // the file's date (clamped to 1980-01-01 .. 2107-12-31).
    void WriteBufferToFile(const std::string& fileName, TDateTime imageTime);

private:
    IPersistentValues& Vals();
    void InitFormat(const char* name, bool ipp, int32_t quality);
    void EncodeJpeg(TImageDataCore& dest, int32_t bits, int32_t quality);
    void EncodeJpeg2kOrPng(TImageDataCore& dest, bool png, int32_t bits, int32_t quality);
    void EncodeHdp(TImageDataCore& dest, int32_t bits, int32_t quality);
    void EncodeZip(TImageDataCore& dest, int32_t bits, int32_t quality);
    void DecodeJpeg(TImageDataCore& dest);
    void DecodeJpeg2k(TImageDataCore& dest);
    void DecodePng(TImageDataCore& dest);
    void DecodeHdp(TImageDataCore& dest);
    void DecodeZip(TImageDataCore& dest);
    void RotateMirrorIpp(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst);
    // The lossless steps in the asked order; when one fails, the bytes are restored and false.
    bool RotateMirrorJpegLosslessly(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst);
    // Decoded, transformed and encoded again; false (reason logged, bytes kept) on any failure.
    bool RotateMirrorJpegRecoded(int32_t angle, bool mirrorX, bool mirrorY, bool mirrorFirst);
    void ExchangeImageRes();
};

// The text of a nonzero result of the image codec library's coders (JpegGetErrorStr).
std::string CodecErrorText(int status);
// Micrometres per pixel from a JPEG's density: unit 1 dots per inch, unit 2 dots per centimetre;
// 0 for a zero density, (0, 0) for any other unit.
TDPoint JpegDensityToImageRes(int unit, int densityX, int densityY);

class TStream;
// Writes a file through write into a new file beside it that replaces fileName only when
// complete, so a failure neither loses the old file nor leaves a partial one. Raises the
// failure's stream or file error.
void WriteFileReplacing(const std::string& fileName, const std::function<void(TStream& stream)>& write);
// Gives the file the modification time value (local time); 0 or the system's error code.
int SetFileModificationTime(const std::string& fileName, TDateTime value);

}  // namespace orbenta
