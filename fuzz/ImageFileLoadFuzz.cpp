// Feeds arbitrary bytes as a file to the import of image files from disk: the type by the file's
// first bytes, or by a chosen extension, then the reader of that type (BMP, PNG, JPEG turned by
// its Exif orientation, JPEG 2000, TIFF, DICOM), decoded to a DIB or kept as the file's bytes,
// with the readers the program installs (a "bmp" is read by content through them). Every input
// must end in a block or a refusal, never in a crash, a leak or an allocation beyond the memory
// limit of the run. Errors go to the return value only; message boxes are answered silently.
//
// The first byte: bit 0 decodes; the rest (modulo 7) picks the type: by content, bmp, png, jpg,
// jp2, tif, dcm.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "app/images/ImageFileImport.h"
#include "foundation/testing/CoreTestDouble.h"
#include "fuzz/FuzzInputFile.h"
#include "fuzz/ProgramReaders.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        // The helper programs the readers start skip the sanitizer's reports nobody reads.
        setenv("ASAN_OPTIONS", "detect_leaks=0:symbolize=0:malloc_context_size=0", 1);
        fuzzing::InstallProgramImageReaders();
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
