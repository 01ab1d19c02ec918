/*
 * Holds the rules for a close request in a fixed order, so tiny mode outranks the link question
 * unless Forced.
 */
#include "app/mainwindow/CloseQuery.h"

namespace orbenta {

TCloseQueryAnswer DecideCloseQuery(const TCloseQueryState& State)
{
    if (!State.Forced && State.TinyMode) return TCloseQueryAnswer::ReturnToNormalMode;
    if (State.Forced || !State.LinkedMode || !State.LinkActive || State.NoWarning) return TCloseQueryAnswer::Close;
    return TCloseQueryAnswer::Ask;
}

}  // namespace orbenta
