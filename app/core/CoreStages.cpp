/*
 * Walks the stage one step at a time, taking the next stage from the two lookup functions. Climb
 * or Undo runs before the new stage is stored, so a failed Climb leaves the stage as it was.
 * Without a callback the step simply counts as done.
 */
#include "app/core/CoreStages.h"

namespace orbenta {

std::optional<uint8_t> StageAbove(uint8_t Stage)
{
    if (Stage < StageClinic) return static_cast<uint8_t>(Stage + 1);
    if (Stage == StageClinic) return StagePatient;  // 11 is only a value the main window knows
    return std::nullopt;
}

std::optional<uint8_t> StageBelow(uint8_t Stage)
{
    switch (Stage) {
    case StageNothing:
    case 11:
    case 13:
        return std::nullopt;
    case StagePatient:
        return StageClinic;
    case StageDbOpen:
        return StageDbClosing;
    case StageDbClosing:
        return StageDbAccepted;
    default:
        if (Stage > StageDbClosing) return std::nullopt;
        return static_cast<uint8_t>(Stage - 1);
    }
}

void TCoreStageMachine::SetStage(uint8_t Stage)
{
    const uint8_t old = stage_;
    stage_ = Stage;
    if (old != Stage && Changed) Changed(old);
}

void TCoreStageMachine::StageUp(uint8_t Target)
{
    // The walk may pass its target: from 10, a target of 11 ends at 12.
    while (stage_ < Target) {
        const uint8_t from = stage_;
        const std::optional<uint8_t> next = StageAbove(from);
        if (!next) return;
        if (Climb && !Climb(from)) return;
        SetStage(*next);
    }
}

uint8_t TCoreStageMachine::StageDown(uint8_t Target)
{
    // From 8 with target 7, the walk enters 14, which is still above 7, and then 7.
    while (stage_ > Target) {
        const uint8_t from = stage_;
        const std::optional<uint8_t> next = StageBelow(from);
        if (!next) break;
        if (Undo) Undo(from);
        SetStage(*next);
    }
    return stage_;
}

}  // namespace orbenta
