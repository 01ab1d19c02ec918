// The maps between the database's image record (TDbImage2D with its encoded image and thumbnail
// blobs) and the image data object whose value set replication sends: metadata, display
// operations, annotations, cloud-analysis state, the tooth codes as a modality, and the blobs as
// image cores.
//
// Blobs and cores come from the other site: every blob is read by the bytes its block really
// holds, and a DIB's layout is checked against them before a pixel is read.
//
// The map classes hold no data: their operations are class-level.
#pragma once

#include <memory>
#include <string>

#include "imaging/codecs/StoredImageCodes.h"
#include "model/records/DbImage2D.h"
#include "model/records/ObImageData.h"

namespace orbenta {

class THvxLangIntf;

// Blob format codes: the stored formats, and HD Photo.
inline constexpr int32_t BlobFormatThumbnailDib = StoredFormatDib;
inline constexpr int32_t BlobFormatJpeg = StoredFormatJpeg;
inline constexpr int32_t BlobFormatDib = StoredFormatDib2;
inline constexpr int32_t BlobFormatZip = StoredFormatZip;
inline constexpr int32_t BlobFormatJpeg2k = StoredFormatJpeg2000;
inline constexpr int32_t BlobFormatHdp = 5;

// Raises "Image %s has no image data" (its GUID) for an image whose record carries no pixels, so
// that a record of unexpected members never becomes an empty image in the database.
void RequireImagePixels(const TDbImage2D& image);

class TDbImage2DMapPv {
public:
    static std::unique_ptr<TObImageData> ImageDataFromDbImage(TDbImage2D& dbImage);
    static void DbImageToImageData(TDbImage2D& dbImage, TObImageData& imageData);
    static std::unique_ptr<TDbImage2D> DbImageFromImageData(TObImageData& imageData, const THvxLangIntf* lang);
    // Clears the database image first.
    static void ImageDataToDbImage(TObImageData& imageData, TDbImage2D& dbImage);

    // The tooth-code text of the image's modality and its sub items (see the .cpp).
    static std::string ModalityToToothCodes(TObImageData& imageData);
    // Sets IMGMETA_MODALITY and IMGMETA_MODALITYSUBS from the tooth-code text (see the .cpp).
    static void ToothCodesToModality(const std::string& toothCodes, TObImageData& imageData);

    // An "Ipp" core as a packed DIB (format 0 with thumbnail, else 2); an encoded core's bytes
    // with format 1, 3, 4 or 5; any other core an empty record with format 2. The new block
    // belongs to the caller.
    static void CoreToBlob(TImageDataCore& core, bool thumbnail, TDbImageBlob& blob);
    // Resets the core, then fills it from the blob: encoded formats as their bytes (6, the other
    // code of JPEG 2000 records, as JPEG 2000), DIB formats (8 or 24 bits) as pixels. Raises "Damaged image blob: ..." for a blob that states more bytes
    // than its block holds or whose DIB does not fit its bytes; the core stays reset then.
    static void BlobToCore(const TDbImageBlob& blob, TImageDataCore& core);
};

}  // namespace orbenta
