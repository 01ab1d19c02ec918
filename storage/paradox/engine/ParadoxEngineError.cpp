/*
 * Builds the exception's message by joining the entries' texts, and its entry list from a code, a
 * text and, when given, a table path under the same code.
 */
#include "storage/paradox/engine/ParadoxEngineError.h"

namespace orbenta {

namespace {

std::string JoinedMessages(const std::vector<TParadoxErrorEntry>& Entries)
{
    std::string text;
    for (const TParadoxErrorEntry& entry : Entries) {
        if (!text.empty()) text += "\n";
        text += entry.Message;
    }
    return text;
}

std::vector<TParadoxErrorEntry> EntriesOf(int ErrorCode, const std::string& Text, const std::string& TablePath)
{
    std::vector<TParadoxErrorEntry> entries{{ErrorCode, Text}};
    if (!TablePath.empty()) entries.push_back({ErrorCode, "Table: " + TablePath});
    return entries;
}

}  // namespace

// The base class is initialised before Errors, so the message is joined while Entries is still
// full; only then is the list moved.
EDBEngineError::EDBEngineError(std::vector<TParadoxErrorEntry> Entries)
    : Exception(JoinedMessages(Entries)), Errors(std::move(Entries))
{
}

EDBEngineError::EDBEngineError(int ErrorCode, const std::string& Text, const std::string& TablePath)
    : EDBEngineError(EntriesOf(ErrorCode, Text, TablePath))
{
}

}  // namespace orbenta
