// The failures of a patient merge that the practice program tells apart by their number; every
// other failure of a merge is a plain Exception (the link reports it as -1).
#pragma once

#include <cstdint>
#include <string>

#include "platform/rtl/Exceptions.h"

namespace orbenta {

inline constexpr int32_t mpeFdbFolderNotLocked = -1006;
inline constexpr int32_t mpeNoSource = -1007;
inline constexpr int32_t mpeNoDestination = -1008;
inline constexpr int32_t mpeBusy = -1009;
inline constexpr int32_t mpeNotLocked = -1010;
inline constexpr int32_t mpeFdbPathNotSet = -1011;
inline constexpr int32_t mpeFdbPathMissing = -1012;
inline constexpr int32_t mpeAborted = -1013;

class EMergePatientsException : public Exception {
public:
    EMergePatientsException(std::string Message, int32_t Code) : Exception(std::move(Message)), ErrorCode(Code) {}
    const char* ClassName() const noexcept override { return "EMergePatientsException"; }

    int32_t ErrorCode;
};

// Raises "Aborted" (-1013) when the flag is set: the check point of every merge step.
inline void CheckMergeAbort(const bool& Aborted)
{
    if (Aborted) throw EMergePatientsException("Aborted", mpeAborted);
}

}  // namespace orbenta
