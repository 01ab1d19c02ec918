// The image object of the system: one image data core plus base metadata (the image time),
// stored together as one persistent-values list, so an image with its attributes can be saved,
// sent and compared as one value. It is also the entry point for getting images in and out: it
// recognises a file's, stream's or memory block's format from its first bytes and hands it to the
// right loader, loads DIBs and raw pixel rows, and writes BMP, TIFF and JPEG files.
//
// The readers of TIFF, DICOM, the raw 16-bit format, metafiles and LEAD files live in their own
// units and plug in through ImageDataLoaders(); a kind whose reader is not installed fails with a
// message naming it.
//
// Ownership: one owner frees an image data object (reference counting is off); it owns its core
// and meta. No locks: an image data object belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/values/HvxMemoryIntf.h"
#include "foundation/values/PersistentValuesClass.h"
#include "imaging/core/ImageDataCore.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TStream;

inline constexpr const char* IMGBASEMETA_IMAGETIME = "IMGBASEMETA_IMAGETIME";
inline constexpr const char* OBIMG_CORE = "OBIMG_CORE";
inline constexpr const char* OBIMG_BASEMETA = "OBIMG_BASEMETA";

// --- base metadata -------------------------------------------------------------------------------

// The meta's operations in their interface order (no identifier: reached through the object).
struct IImageBaseMeta : virtual IInterface {
    virtual void SetValues(IPersistentValues* values, bool check) = 0;
    virtual void GetVersion(uint16_t& major, uint16_t& minor) = 0;
    virtual void SetVersion(uint16_t major, uint16_t minor) = 0;
    virtual TDateTime GetImageTime() = 0;
    virtual void SetImageTime(TDateTime value) = 0;
};

class TImageBaseMeta : public TSortedPersistentValuesClass, public virtual IImageBaseMeta {
public:
    explicit TImageBaseMeta(bool versioned = false);

    void SetValues(IPersistentValues* values, bool check) override;
    void GetVersion(uint16_t& major, uint16_t& minor) override;
    void SetVersion(uint16_t major, uint16_t minor) override;
    // The acquisition or file time; 0 unknown (also without values).
    TDateTime GetImageTime() override;
    void SetImageTime(TDateTime value) override;
};

// --- format detection ----------------------------------------------------------------------------
// Each test answers true when count reaches its minimum and the first bytes match; it never
// fails, and a buffer below the minimum answers false.

bool IsBmpSignature(const void* buffer, int64_t count);       // 200: "BM"
bool IsDibSignature(const void* buffer, int64_t count);       // 200: info header of 40 bytes
bool IsPngSignature(const void* buffer, int64_t count);       // 200
bool IsJpegSignature(const void* buffer, int64_t count);      // 107: FF D8 FF
bool IsJpeg2000Signature(const void* buffer, int64_t count);  // 363: code stream or JP2 box
bool IsHdpSignature(const void* buffer, int64_t count);       // 298
bool IsDicomSignature(const void* buffer, int64_t count);     // 666: "DICM" at 128
bool IsLeadSignature(const void* buffer, int64_t count);      // 639: "LEAD" in any case
bool IsTiffSignature(const void* buffer, int64_t count);      // 200
bool IsPcxSignature(const void* buffer, int64_t count);       // 200
bool IsZipSignature(const void* buffer, int64_t count);       // 200: 78 DA
bool IsRawIISignature(const void* buffer, int64_t count);     // 256
bool IsEmfSignature(const void* buffer, int64_t count);       // 256: "EMF" at 41
bool IsDsemfSignature(const void* buffer, int64_t count);     // 256: "***DSEMF***"

// The number of first bytes the detection looks at.
inline constexpr int32_t ImageSignatureBytes = 1024;

// --- loaders of other units ----------------------------------------------------------------------

class TImageData;

// The readers that live in their own units. Each unit installs its entries at start-up (before
// other threads load images); an entry left empty fails with "<entry>: no reader of <kind> is
// installed", except DoLoadLeadFromBuf, which by default refuses as the system always does (no
// LEAD decoder is bound): "DoLoadLeadFromBuf: Lead not initialized".
struct TImageDataLoaders {
    // One page (from 1; 0 or beyond the last: the first) into an uncompressed core.
    std::function<void(TImageData& image, const std::string& fileName, int32_t page, bool expandPrecision)>
        LoadTiffFile;
    std::function<void(TImageData& image, const std::string& fileName, bool compress)> SaveTiffFile;
    std::function<void(TImageData& image, const std::string& fileName, bool expandPrecision, bool detectPrecision)>
        LoadDicomFromFile;
    std::function<void(TImageData& image, const void* buffer, int64_t count, bool expandPrecision,
                       bool detectPrecision)>
        LoadDicomFromBuf;
    std::function<void(TImageData& image, const void* buffer, int64_t count, int32_t page)> DoLoadLeadFromBuf;
    // From the stream's position.
    std::function<void(TImageData& image, TStream& stream)> LoadRawIIImage;
    std::function<void(TImageData& image, TStream& stream, int32_t dpi)> LoadEmfStream;
    std::function<void(TImageData& image, TStream& stream, int32_t dpi)> LoadDsemf;
};

// The process's loaders; change them only at start-up or in tests.
TImageDataLoaders& ImageDataLoaders();

// --- image data ----------------------------------------------------------------------------------

// A DIB section as a bitmap handle describes it: an info header (with its colour table for 1 to
// 8 bits) and rows RowBytes apart, in the header's row order.
struct TDibSectionInfo {
    TBitmapInfoHeader Header{};
    const TRGBQuad* ColourTable = nullptr;  // Header.biClrUsed entries, or the natural count
    const void* Bits = nullptr;
    int64_t ByteCount = 0;  // bytes at Bits
};

// Told once, before an image data object goes, so that a view showing it can let it go first.
struct IImageDataObserver : virtual IInterface {
    static constexpr TGUID IID = TGUID::Literal("{E72E7929-5909-4CB3-A27F-A92806E39FA2}");
    virtual void ImageDataDestroying(TImageData& image) = 0;
};

class TImageData : public TSortedPersistentValuesClass {
public:
    explicit TImageData(bool versioned);
    ~TImageData() override;

    // Fresh values (named "TImageData"), versioned as asked, with the defaults.
    static std::unique_ptr<TImageData> Create(bool versioned);

    // Load options for the DICOM reader (expand the samples to fill 16 bits; take the significant
    // bits from the data) and, the first, the TIFF reader.
    bool ExpandPrecision = false;
    bool DetectPrecision = false;
    // Resolution at which metafile pages are rendered.
    int32_t MetafileDpi = 200;

    TImageDataCore& GetCore() { return *core_; }
    TImageBaseMeta& GetMeta() { return *meta_; }
    // The core's image buffer; none when compressed.
    IntfPtr<IHvxMemoryIpp> GetIppBuffer();
    bool HasData();

    // Observers are not counted: an observer removes itself before it goes. Adding one twice
    // registers it once.
    void AddObserver(IImageDataObserver* observer);
    void RemoveObserver(IImageDataObserver* observer);

    int32_t PageCount() const { return pageCount_; }
    void SetPageCount(int32_t value) { pageCount_ = value; }
    int32_t NewSubfileType() const { return newSubfileType_; }
    void SetNewSubfileType(int32_t value) { newSubfileType_ = value; }
    int32_t SubfileType() const { return subfileType_; }
    void SetSubfileType(int32_t value) { subfileType_ = value; }

    // --- persistent-values hooks ---
    // The data version (when versioned), then the core's defaults ("Ipp", empty buffer, quality
    // 100) and the meta's.
    virtual void SetDefaults();
    void StoreVersion() override { SetDefaults(); }

    // --- virtual operations ---
    // Core (with withCore) and meta become deep copies of the source's; without the core this
    // core is reset to an empty "Ipp" core. The page count is copied; load options are not.
    virtual void Assign(TImageData& source, bool withCore);
    // 0 when either image has no data; else -1 when this image is newer, 1 when older, 0 when
    // equal, so that sorting puts the newest first.
    virtual int32_t CompareImageTime(TImageData& other);
    // The core's rotation and mirroring; the core turns the pixel size with a quarter turn.
    virtual bool RotateMirror(int32_t angle, bool mirrorX, bool mirrorY, bool recompress);

    // --- loading (each replaces the core's content) ---
    // Options: grayTolerance >= 0 turns colour images with equal channels into gray;
    // normalizeImageRes makes pixels square (with normalizeOnlyGray only for gray images).
    void LoadFromFile(const std::string& fileName, int32_t page = 0, int32_t grayTolerance = -1,
                      bool normalizeImageRes = false, bool normalizeOnlyGray = false);
    void LoadFromPointerStream(TStream& stream, int64_t byteCount, int32_t grayTolerance = -1,
                               bool normalizeImageRes = false, bool normalizeOnlyGray = false);
    void LoadFromMemory(const void* data, int64_t byteCount, int32_t grayTolerance = -1, bool normalizeImageRes = false,
                        bool normalizeOnlyGray = false);
    void LoadFromGlobalHandle(HGLOBAL handle, int64_t byteCount, int32_t grayTolerance = -1,
                              bool normalizeImageRes = false, bool normalizeOnlyGray = false);
    // The detection table over firstBytes (examined bytes of them); the loaders read from the
    // stream's position. Raises "LoadFromStreamInternal: Unable to detect the format of the image"
    // when no signature matches.
    void LoadFromStreamInternal(TStream& stream, int64_t byteCount, const void* firstBytes, int64_t examined,
                                int32_t page, int32_t grayTolerance, bool normalizeImageRes, bool normalizeOnlyGray);

    void LoadDibFromBuf(const void* dib, int64_t byteCount, int32_t grayTolerance = -1, bool normalizeImageRes = false,
                        bool normalizeOnlyGray = false);
    void LoadDibFromStream(TStream& stream, int64_t byteCount, int32_t grayTolerance = -1,
                           bool normalizeImageRes = false, bool normalizeOnlyGray = false);
    void LoadBmpFromStream(TStream& stream, int64_t byteCount, int32_t grayTolerance = -1,
                           bool normalizeImageRes = false, bool normalizeOnlyGray = false);
    void LoadFromDibHandle(HGLOBAL handle, int32_t grayTolerance = -1, bool normalizeImageRes = false,
                           bool normalizeOnlyGray = false);
    // A DIB section's pixels; precision and pixel size are not set.
    void LoadFromHBitmap(const TDibSectionInfo& bitmap);
    // Rows of pixel format 1, 2 or 4 whose highest used bit is highBit, moved to the top bits;
    // flip turns the rows top to bottom. Precision and pixel size are not set.
    void LoadRawFromBuffer(const void* rows, int32_t pixelFormat, int32_t width, int32_t height, int32_t sourceStep,
                           int32_t highBit, bool flip);

    // Compressed loaders: the bytes are kept, only their properties are read.
    void LoadJpegFromStream(TStream& stream, int64_t byteCount);
    void LoadJpeg2kFromStream(TStream& stream, int64_t byteCount);
    // A "Png" core, or an uncompressed one (LoadPngFromStream) when the image codec library has
    // no PNG coding.
    void LoadPngCompressed(TStream& stream, int64_t byteCount);
    void LoadHdpFromStream(TStream& stream, int64_t byteCount);
    void LoadZipFromStream(TStream& stream, int64_t byteCount);
    // Decodes a PNG (from the stream's position to its end) without the image codec library.
    void LoadPngFromStream(TStream& stream);

    void LoadTiffFile(const std::string& fileName, int32_t page);
    void LoadDicomFile(const std::string& fileName);
    void LoadDicomFromStream(TStream& stream, int64_t byteCount);
    void LoadLeadFromStream(TStream& stream, int64_t byteCount, int32_t page);

    // --- after loading ---
    // Three 8-bit channels within tolerance of each other everywhere become 8u C1; true then.
    bool ColorToGray(int32_t tolerance);
    // Resamples so that the pixels are square at the smaller pixel size; false when they are
    // square already (within 0.1 micrometre) or a size is unknown.
    bool NormalizeImageRes();

    // --- writing ---
    void SaveToBmpFile(const std::string& fileName);
    void SaveToTiffFile(const std::string& fileName, bool compress);
    void SaveToJpegFile(const std::string& fileName, int32_t bits, int32_t quality);

protected:
    void ValuesChanged() override { AttachSubValues(); }
    // Attaches the nested lists OBIMG_CORE and OBIMG_BASEMETA (created when missing) to the core
    // and the meta, or releases theirs without values. The image data's own list is not sorted.
    virtual void AttachSubValues();
    void InitFields();
    // Tells each observer once that this object goes; a descendant calls it first in its own
    // destructor so that observers still see its parts.
    void NotifyDestroying();

private:
    void PostLoad(int32_t grayTolerance, bool normalizeImageRes, bool normalizeOnlyGray);
    void ReadCompressedBytes(TStream& stream, int64_t byteCount);

    std::unique_ptr<TImageDataCore> core_;
    std::unique_ptr<TImageBaseMeta> meta_;
    std::vector<IImageDataObserver*> observers_;
    int32_t pageCount_ = 0;
    int32_t newSubfileType_ = 0;
    int32_t subfileType_ = 0;
};

}  // namespace orbenta
