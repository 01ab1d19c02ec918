// Feeds arbitrary bytes as a file to the import of image files from disk: the type by the file's
// first bytes, or by a chosen extension, then the reader of that type (BMP, PNG, JPEG turned by
// its Exif orientation, JPEG 2000, TIFF, DICOM), decoded to a DIB or kept as the file's bytes.
// Every input must end in a block or a refusal, never in a crash, a leak or an allocation beyond
// the pixel limit. Errors go to the return value only; message boxes are answered silently.
//
// The first byte: bit 0 decodes; the rest (modulo 7) picks the type: by content, bmp, png, jpg,
// jp2, tif, dcm.
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/images/ImageFileImport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "fuzz/FuzzInputFile.h"
#include "imaging/dicom/DicomImageLoader.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/PixelAllocGate.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetPixelBufferLimit(int64_t{64} << 20);
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        InstallDicomImageLoader();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    static const char* const Types[] = {"", "bmp", "png", "jpg", "jp2", "tif", "dcm"};
    const bool decode = (data[0] & 1) != 0;
    std::string type = Types[(data[0] >> 1) % std::size(Types)];
    TCoreTestDouble core;
    const std::string& file = fuzzing::WriteInputFile(data + 1, size - 1);
    if (type.empty()) {
        type = DetectImageFileType(file);
        if (type.empty()) return 0;
    }
    try {
        TDateTime created = 0;
        int32_t kind = 0;
        HGLOBAL block = LoadImageFile(file, type, 1, true, decode, created, kind);
        if (block != nullptr) GlobalFree(block);
    } catch (const Exception&) {
    }
    return 0;
}
