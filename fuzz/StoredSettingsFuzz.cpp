// Feeds arbitrary text to the readers of settings held in the database or in shared files: every
// input must end in a result or an Exception, never in a crash, a leak or a hang.
//
// The first byte chooses the reader: 0 a value list in its database form (Base64 of the file
// form); 1 an enciphered setting string of earlier versions; 2 the ini text of a settings group
// entry; 3 a sealed setting string. What reads
// must come back the same through the matching writer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/settings/HvxMemIniFile.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/settings/SettingCrypt.h"
#include "foundation/values/HvxPersistentValuesIntf.h"
#include "platform/rtl/Exceptions.h"

using namespace orbenta;

namespace {

constexpr std::string_view Key = "{5B7E3A90-C2D4-4F61-8E0B-7A93D1C6F284}";

void FuzzDbValues(std::string_view text)
{
    IntfPtr<IPersistentValues> values = PvFactory().CreateValues("");
    try {
        DecodeDbValues(text, *values);
    } catch (const Exception&) {
        return;
    }
    const std::string written = EncodeDbValues(*values);
    IntfPtr<IPersistentValues> again = PvFactory().CreateValues("");
    DecodeDbValues(written, *again);
    if (EncodeDbValues(*again) != written) __builtin_trap();
}

void FuzzSettingString(std::string_view text)
{
    std::string plain;
    try {
        plain = DecryptSettingString(Key, text);
    } catch (const Exception&) {
        return;
    }
    if (DecryptSettingString(Key, EncryptSettingString(Key, plain)) != plain) __builtin_trap();
}

// A sealed secret: opened, or refused with an Exception; what opens seals and opens again.
void FuzzSealedString(std::string_view text)
{
    std::string plain;
    try {
        plain = OpenSealedSettingString(Key, text);
    } catch (const Exception&) {
        return;
    }
    if (OpenSealedSettingString(Key, SealSettingString(Key, plain)) != plain) __builtin_trap();
}

void FuzzIniText(std::string_view text)
{
    THvxMemIniFile ini;
    try {
        ini.SetText(text);
    } catch (const Exception&) {
        return;
    }
    const std::string written = ini.GetText();
    THvxMemIniFile again;
    again.SetText(written);
    if (again.GetText() != written) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: FuzzDbValues(text); break;
    case 1: FuzzSettingString(text); break;
    case 3: FuzzSealedString(text); break;
    default: FuzzIniText(text); break;
    }
    return 0;
}
