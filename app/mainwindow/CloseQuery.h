// Whether the main window may close: a tiny window goes back to normal mode instead, and a close
// while a practice program drives the program through an active link is asked about first.
#pragma once

namespace orbenta {

enum class TCloseQueryAnswer {
    ReturnToNormalMode,  // refuse; the window leaves tiny mode and runs the Return command
    Close,
    Ask,  // confirm with the user first
};

struct TCloseQueryState {
    bool Forced = false;  // a client asked the program to end
    bool TinyMode = false;
    bool LinkedMode = false;
    bool LinkActive = false;
    bool NoWarning = false;  // the setting CloseBtnNoWarning
};

TCloseQueryAnswer DecideCloseQuery(const TCloseQueryState& State);

}  // namespace orbenta
