// Feeds arbitrary bytes to the reader of Paradox blob files (.mb), as an old installation's
// database folder hands them over: the first 10 bytes are a blob field's reference (offset,
// length, modification count), the rest is the blob file. Every input must end in the blob's bytes
// or in an Exception, never in a crash, a leak, a hang or an allocation beyond the file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "storage/paradox/engine/ParadoxBlobFile.h"
#include "storage/paradox/engine/ParadoxFormat.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kParadoxBlobDescriptorBytes) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TParadoxBlobRef ref = ReadParadoxBlobRef(input.substr(0, kParadoxBlobDescriptorBytes));
    const std::string_view file = input.substr(kParadoxBlobDescriptorBytes);
    auto readAt = [&](uint64_t Offset, size_t Count) {
        if (Offset > file.size() || Count > file.size() - Offset) throw Exception("read beyond the blob file");
        return std::string(file.substr(static_cast<size_t>(Offset), Count));
    };
    try {
        (void)ReadParadoxBlob(ref, {}, file.size(), readAt, "fuzz.mb");
    } catch (const Exception&) {
        // A damaged blob file.
    }
    return 0;
}
