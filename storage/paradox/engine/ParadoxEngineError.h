// The errors of the Paradox table engine: a list of entries, each with an error code and a text,
// the first entry saying what went wrong and the later ones naming the table and, for a locked
// row, who holds it. Callers that recover from an error look at the first entry's code.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

// The codes callers act on.
inline constexpr int kParadoxErrorDiskFull = 9475;
inline constexpr int kParadoxErrorKeyViolation = 9729;
inline constexpr int kParadoxErrorRecordLocked = 10241;
inline constexpr int kParadoxErrorCorruptFile = 8961;
inline constexpr int kParadoxErrorNotFound = 8709;
inline constexpr int kParadoxErrorInvalidOperation = 10756;

struct TParadoxErrorEntry {
    int ErrorCode = 0;
    std::string Message;
};

class EDBEngineError : public Exception {
public:
    // Message is the entries' texts, one per line.
    explicit EDBEngineError(std::vector<TParadoxErrorEntry> Entries);
    EDBEngineError(int ErrorCode, const std::string& Text, const std::string& TablePath = {});
    const char* ClassName() const noexcept override { return "EDBEngineError"; }

    int ErrorCount() const { return static_cast<int>(Errors.size()); }
    // The first entry's code; 0 without entries.
    int FirstErrorCode() const { return Errors.empty() ? 0 : Errors.front().ErrorCode; }

    std::vector<TParadoxErrorEntry> Errors;
};

}  // namespace orbenta
