// Feeds arbitrary bytes to the reader of Paradox table files, as an old installation's database
// folder hands them over: every input must end in a table whose every field can be decoded, or in
// an Exception, never in a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/rtl/Exceptions.h"
#include "storage/paradox/engine/ParadoxFormat.h"
#include "storage/paradox/engine/ParadoxTableFile.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const TParadoxTableImage image = ParseParadoxTable(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.db");
        for (const std::string& record : image.Records) {
            size_t at = 0;
            for (const TParadoxField& field : image.Header.Fields) {
                const size_t bytes = static_cast<size_t>(ParadoxFieldBytes(field));
                const std::string_view value = std::string_view(record).substr(at, bytes);
                at += bytes;
                try {
                    if (IsParadoxBlobType(field.Type))
                        (void)ReadParadoxBlobRef(value);
                    else
                        (void)DecodeParadoxField(field, value, image.Header.CodePage);
                } catch (const Exception&) {
                    // A field the engine cannot read (a BCD number) or an unknown code page.
                }
            }
        }
    } catch (const Exception&) {
        // A damaged table.
    }
    return 0;
}
