// Feeds arbitrary exam records to the exam emulation's reader: no record may crash it, and the
// link text it makes is one newpat command with exactly the three name fields, so that no record
// can carry a field or a command of its own.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "links/channels/CdrExamRecord.h"
#include "links/command/LinkCommand.h"

using namespace orbenta;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view record(reinterpret_cast<const char*>(data), size);
    const std::optional<TCdrExamRecord> exam = ReadCdrExamRecord(record);
    if (exam.has_value() != (size >= CdrExamRecordSize)) __builtin_trap();
    if (!exam) return 0;
    const std::optional<std::string> text = CdrExamLinkText(*exam);
    if (!text) return 0;
    const std::optional<TLinkCommand> command = ParseLinkText(*text);
    if (!command || command->Name != "newpat") __builtin_trap();
    if (command->Fields.size() != 3 || !command->Fields.contains("100") || !command->Fields.contains("101") ||
        !command->Fields.contains("102"))
        __builtin_trap();
    return 0;
}
