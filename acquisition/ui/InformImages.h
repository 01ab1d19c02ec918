// The image work of the X-ray input form that needs no window: blocks taken over from modules,
// the tooth position of a delivered image, the default enhancement of an accepted image, the
// compression by image kind, the image date typed in the form and the last-image file.
//
// DIBs in memory are packed, bottom-up and upright (as the program's decoders give them), so a
// decoded file image is shown as it is: nothing is mirrored on its way into the form.
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/blocks/MxBlockCopies.h"
#include "acquisition/interfaces/MxBlock.h"
#include "acquisition/interfaces/MxIntf.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "platform/rtl/DateTime.h"
#include "platform/win/GlobalMemory.h"

namespace orbenta {

class TPhotoData;
struct TDefaultEnhancement;
struct TProgramSettings;
struct TSharedImageSettings;

// The kind of a list entry: not classified.
inline constexpr int32_t UnclassifiedImageKind = 2147483647;

// An image record with the image block it owns: the encoded file (format 1) or the DIB
// (format 2), as the record's ImageFormat says.
struct TPhotoDataWithImage {
    explicit TPhotoDataWithImage(std::unique_ptr<TPhotoData> Record);
    ~TPhotoDataWithImage();
    TPhotoDataWithImage(const TPhotoDataWithImage&) = delete;
    TPhotoDataWithImage& operator=(const TPhotoDataWithImage&) = delete;

    // Replaces the block (the previous one is freed).
    void SetImage(HGLOBAL Block);
    // The block for the caller; the record no longer owns it.
    HGLOBAL TakeImage();

    std::unique_ptr<TPhotoData> Photo;
    HGLOBAL Image = nullptr;
};


// The tooth position of a delivered image: the image-kind code of its category when that is not
// 0 (empty for the kinds without one, so an occlusal image has none), else its tooth text trimmed.
std::string DeliveredToothPosition(const TMxImageRecord& Record);

// The compression of an image kind: 10000 to 19999 intra-oral camera images, 20000 to 20999
// documents, every other kind (list entries included) X-ray images.
TCompressionSetting CompressionOfImageKind(int32_t Kind, const TSharedImageSettings& Settings);

// The filter bits of the default image settings: median, enhance and emboss; then sharpen, else
// smooth, else an S-filter of level 0 or more with its level.
uint32_t DefaultEnhancementFlags(const TDefaultEnhancement& Values);

// Sets the filter bits and the display values of Photo from the default image settings.
// Without histogram stretch the contrast window of Contrast and Brightness; with it the automatic
// linear contrast of the DIB's histogram, lowered by the settings' brightness offset (a DIB
// without resolution gets the record's pixel size first).
void ApplyDefaultEnhancement(TPhotoData& Photo, HGLOBAL Dib, const TDefaultEnhancement& Values, int32_t Contrast,
                             int32_t Brightness, const TProgramSettings& Settings, const TSharedImageSettings& Shared);

// The date of the form's date field: now when it is empty, else the text as a date and time in
// the program's short date and long time forms. False for a text that is no date.
bool ParseImageDate(const std::string& Text, TDateTime& Date);

// A new 8-bit gray DIB for a DIB of more than 8 bits whose pixels are all gray; none otherwise.
HGLOBAL ReducedGrayDib(HGLOBAL Dib);

// The list's thumbnail of a DIB: fitted into a square of Side, its width a multiple of 4.
HGLOBAL ListThumbnailOf(HGLOBAL Dib, int32_t Side);

// Turns and mirrors Dib as a tooth entry's codes say (Rotation 0 none, 1 90, 2 180, 3 270
// degrees; Mirror 0 none, 1 in X, 2 in Y, 3 both): the rotation first, then the mirrors. Dib
// receives the result (the block it held may be freed).
void ConvertDibByToothEntry(HGLOBAL& Dib, int32_t Rotation, int32_t Mirror);

// The lossless JPEG transforms that do the same to a JPEG file, in order: rotation 1, 2, 3 give
// 7, 6, 5; mirror 1 gives 1, 2 gives 2, 3 gives 1 and 2.
std::vector<int32_t> JpegTransformsOfToothEntry(int32_t Rotation, int32_t Mirror);

// The JPEG block turned losslessly by Transform (1 and 2 mirror, 5 to 7 rotate); none when the
// transform is not possible.
HGLOBAL JpegTransformed(HGLOBAL Jpeg, int32_t Transform);

// Writes the DIB as the bitmap file "$LastImage.bmp" into Folder, readable by its owner only and
// never through a link in the file's place. Nothing without a folder; false when it fails.
bool WriteLastImageFile(const std::string& Folder, HGLOBAL Dib);

}  // namespace orbenta
