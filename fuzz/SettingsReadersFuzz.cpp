// Feeds arbitrary bytes to the readers of settings: the memory storage's binary form (from a
// stream of known size and from one that cannot tell its size), its XML form and the shared ini
// line scanner (the strict ini parser is fuzzed with the stored settings). Every input must end
// in loaded content or an Exception, never in a crash, a leak or a hang; whatever loads must
// write itself back so that it loads again to the very same form.
//
// The first byte chooses the reader: 0 binary form, 1 binary form over a connection, 2 XML form,
// 3 ini lines.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/settings/MemStorage.h"
#include "fuzz/FuzzStreams.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/Streams.h"

using namespace orbenta;

namespace {

std::string BinaryForm(TMemStorage& storage)
{
    TStringStream out;
    storage.SaveToStream(out);
    return out.DataString();
}

void FuzzBinary(std::string_view data, bool unsized)
{
    IntfPtr<ISettingsStorage> holder = MakeIntf<TMemStorage>();
    auto& storage = static_cast<TMemStorage&>(*holder);
    TStringStream sized{std::string(data)};
    fuzzing::TUnsizedStream connection(data);
    try {
        storage.LoadFromStream(unsized ? static_cast<TStream&>(connection) : sized);
    } catch (const Exception&) {
        return;
    }
    const std::string written = BinaryForm(storage);
    IntfPtr<ISettingsStorage> againHolder = MakeIntf<TMemStorage>();
    auto& again = static_cast<TMemStorage&>(*againHolder);
    TStringStream in(written);
    again.LoadFromStream(in);
    if (BinaryForm(again) != written) __builtin_trap();
}

void FuzzXml(std::string_view data)
{
    IntfPtr<ISettingsStorage> holder = MakeIntf<TMemStorage>();
    auto& storage = static_cast<TMemStorage&>(*holder);
    std::string xml;
    try {
        storage.LoadFromXml(std::string(data));
        storage.SaveToXml(xml);  // may refuse a text that XML cannot carry
    } catch (const Exception&) {
        return;
    }
    IntfPtr<ISettingsStorage> againHolder = MakeIntf<TMemStorage>();
    auto& again = static_cast<TMemStorage&>(*againHolder);
    again.LoadFromXml(xml);
    std::string xmlAgain;
    again.SaveToXml(xmlAgain);
    if (xmlAgain != xml) __builtin_trap();
}

void FuzzIniLines(std::string_view data)
{
    size_t lines = 0;
    ForEachIniLine(data, [&](const TIniTextLine& line) {
        ++lines;
        // Every part the scanner hands out lies inside the text.
        for (std::string_view part : {line.Text, line.Name, line.Value})
            if (!part.empty() && (part.data() < data.data() || part.data() + part.size() > data.data() + data.size()))
                __builtin_trap();
    });
    if (lines > data.size() + 1) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 4) {
    case 0: FuzzBinary(rest, false); break;
    case 1: FuzzBinary(rest, true); break;
    case 2: FuzzXml(rest); break;
    default: FuzzIniLines(rest); break;
    }
    return 0;
}
