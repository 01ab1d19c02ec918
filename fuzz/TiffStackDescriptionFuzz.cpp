// Feeds arbitrary bytes as the XML description of a TIFF stack page to both dialects' readers and
// the validation, as 8- and as 16-bit pages. Every input must end without a crash; failures are
// the readers' exceptions.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffLoader.h"
#include "plugins/ct_drivers/common/tiffstack/PdxTiffXmlAttributes.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const std::string description(reinterpret_cast<const char*>(Data), Size);
    for (uint16_t bits : {8, 16}) {
        try {
            orbenta::TPdxTiffXmlAttributes attributes;
            if (orbenta::LoadPdxXmlAttributes(description, bits, attributes)) attributes.Validate();
        } catch (const orbenta::Exception&) {
        }
    }
    return 0;
}
