// The image records of an Xdb database, in the patient's folder: "Img<n>.ini" (section "ImageData",
// the annotations and the cloud-analysis data) for image number n, the image file "Img<n>.jpg",
// ".tif" or ".dcm" and the thumbnail "Img<n>_thumb.bmp".
#pragma once

#include <cstdint>
#include <string>

#include "model/records/DbImage2D.h"
#include "storage/xdb/XdbAnnotations.h"

namespace orbenta {

// The image number an image ID denotes: its decimal digits, also in the key form "v" + digits,
// padded or not. Raises "Invalid Xdb image ID '<id>'" for an ID that is no such number.
int32_t XdbImageNumber(const std::string& ImageID);
// "Img<n>.ini", the record of image number n.
std::string XdbImageRecordName(int32_t Number);
// The number of a record name "Img<n>.ini" (letter case ignored); false for any other name.
bool XdbImageNumberOfRecordName(const std::string& FileName, int32_t& Number);

// How LoadXdbImageFile reads: for the image blob, or for a thumbnail (always a bitmap).
enum class TXdbImageFileMode { MainImage, Thumbnail };

// An image file as a blob (a block the caller owns, its size and format): a ".jpg" for the image
// blob as its bytes (format 1); any other through the image loader, a compressed image first
// decompressed for a thumbnail: an uncompressed image as a packed bitmap (format 0 for a
// thumbnail, 2 for the image), a JPEG-compressed one as its JPEG bytes (format 1). Another kind
// raises "File format not implemented for Xdb image reader: <file>".
TDbImageBlob LoadXdbImageFile(const std::string& FileName, TXdbImageFileMode Mode);

class TXdbImageReader {
public:
    // Fills Image from the record of ImageID in the patient's folder with the parts of ReadMask
    // (storage API read mask); a missing record gives the defaults.
    void ReadImage(const std::string& DbFolder, const std::string& PatientID, uint8_t ReadMask, TDbImage2D& Image,
                   const std::string& ImageID) const;
    // The image file of record Number in Folder: .jpg, else .tif, else .dcm; empty when none.
    static std::string FindImageFile(const std::string& Folder, int32_t Number);

private:
    TXdbAnnotationsReader annotations_;
    TXdbSecondOpinionDataReader secondOpinion_;
};

class TXdbImageWriter {
public:
    static constexpr int32_t ColourJpegQuality = 85;
    static constexpr int32_t GrayJpegQuality = 90;

    // Writes the record (the patient's folder must exist), the thumbnail file and, unless
    // RecordOnly, the image file. With StampChanged the changed time becomes now first.
    void WriteImage(const std::string& DbFolder, TDbImage2D& Image, bool RecordOnly, bool StampChanged) const;

private:
    TXdbAnnotationsWriter annotations_;
    TXdbSecondOpinionDataWriter secondOpinion_;
};

}  // namespace orbenta
