// Feeds arbitrary bytes as an image's stored data to the conversion that work on stored images
// runs (loading in the kind a caller wants, turning, rebuilding thumbnails): the stored kind's
// decoder, the record's orientation and row-order flags, the display filters and the coding into
// the target kind. Every input must end in new data or a refusal, never in a crash, a leak or an
// allocation beyond the memory limit of the run.
//
// Byte 0: the stored kind (modulo 6: DIB, JPEG, DIB, zlib, JPEG 2000, JPEG 2000). Byte 1: bits 0-1
// the target kind (DIB, JPEG, JPEG 2000, zlib), bit 2 applies the orientation, bit 3 the display
// filters. Bytes 2-5: the record's flags (little-endian). The rest is the stored data.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "app/images/StoredImageOps.h"
#include "foundation/testing/CoreTestDouble.h"
#include "foundation/testing/EnglishTexts.h"
#include "imaging/codecs/StoredImageCodes.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)ready;
    if (size < 7) return 0;
    static constexpr int32_t StoredKinds[] = {StoredFormatDib,  StoredFormatJpeg,        StoredFormatDib2,
                                              StoredFormatZip,  StoredFormatJpeg2000,    StoredFormatJpeg2000b};
    const int32_t storedKind = StoredKinds[data[0] % std::size(StoredKinds)];
    const int32_t targetKind = data[1] & 3;
    const bool orient = (data[1] & 4) != 0;
    const bool filters = (data[1] & 8) != 0;
    TCoreTestDouble core;
    std::unique_ptr<TPhotoData> photo = TPhotoData::CreateFor("1", "1", 1, nullptr);
    std::memcpy(&photo->Flags, data + 2, 4);

    const size_t stored = size - 6;
    HGLOBAL block = GlobalAlloc(GHND, stored);
    if (block == nullptr) return 0;
    std::memcpy(GlobalLock(block), data + 6, stored);
    GlobalUnlock(block);
    try {
        TStoredImageBlock result;
        if (ConvertPhotoImageData(*photo, block, stored, orient, filters, targetKind, storedKind, result))
            GlobalFree(result.Data);
    } catch (const Exception&) {
    }
    GlobalFree(block);
    return 0;
}
