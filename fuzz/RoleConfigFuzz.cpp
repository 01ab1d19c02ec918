// Feeds arbitrary text to the reader of the user-role configuration that all workstations share
// through the database: the string serializer's form, read over the default configuration as the
// role manager reads it. Every input must end in a configuration or an Exception, never in a
// crash, a leak or a hang; a configuration that reads must write a text that reads back to the
// very same text.
//
// The first byte: bit 0 set, the rest is the stored form (Base64 of the text) and is decoded first.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

#include "app/roles/UserRoleConfig.h"
#include "app/roles/UserRoleFunctionList.h"
#include "foundation/settings/StrSerializer.h"
#include "foundation/testing/EnglishTexts.h"
#include "foundation/util/Base64.h"

using namespace orbenta;

namespace {

// The configuration read from Text over the defaults, written again; throws when it does not read.
std::string ReadAndWrite(const std::string& Text, TRoleFunctionList& Functions)
{
    TRoleConfiguration configuration;
    configuration.ResetDefaults(Functions);
    TStrSerializerFrom reader(Text);
    configuration.Load(reader, Functions);
    TStrSerializerTo writer;
    configuration.Save(writer);
    return writer.Text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        testing_support::ActivateEnglishGlobTexts();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    if ((data[0] & 1) != 0 && !TryDecodeBase64(std::string(text), text)) return 0;
    TRoleFunctionList functions;
    std::string written;
    try {
        written = ReadAndWrite(text, functions);
    } catch (const std::exception&) {  // as the role manager catches
        return 0;
    }
    if (ReadAndWrite(written, functions) != written) __builtin_trap();
    return 0;
}
