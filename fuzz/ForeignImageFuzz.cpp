// Feeds arbitrary bytes as a file to the built-in medical-file reader (header kinds, DICOM and
// ACR-NEMA parsing, the 8-bit DIB): every input must end in a DIB or a refusal, never in a
// crash, a leak, a hang or an allocation beyond the memory limit of the run. The bytes reach the
// reader as a file through a memory file; its message boxes are answered silently.
#include <cstddef>
#include <cstdint>
#include <string>

#include "foundation/testing/CoreTestDouble.h"
#include "fuzz/FuzzInputFile.h"
#include "imaging/dicom/ForeignImage.h"
#include "platform/rtl/Exceptions.h"
#include "platform/win/GlobalMemory.h"
#include "platform/win/MessageDialog.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        SetMessageDialogProvider([](const TMessageDlgRequest&) { return mrOk; });
        return true;
    }();
    (void)ready;
    TCoreTestDouble core;
    const std::string& file = fuzzing::WriteInputFile(data, size);
    try {
        bool colour = false;
        HGLOBAL dib = LoadForeignImageToDib(file, colour);
        if (dib != nullptr) GlobalFree(dib);
    } catch (const Exception&) {
    }
    return 0;
}
