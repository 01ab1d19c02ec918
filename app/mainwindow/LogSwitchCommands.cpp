/*
 * The log switches themselves are the only state: a click writes one, and the menu checks and the
 * log window are then derived from all of them again.
 */
#include "app/mainwindow/LogSwitchCommands.h"

namespace orbenta {

namespace {

std::array<bool, 7> Checks() {
    std::array<bool, 7> Result{};
    for (size_t i = 0; i < AllLogItems().size(); ++i) Result[i] = LogSwitchOf(AllLogItems()[i]);
    return Result;
}

}  // namespace

void TLogSwitchCommands::LogItemClick(TLogItem Item, bool Checked) {
    LogSwitchOf(Item) = Checked;
    host_.WriteLogSwitch(LogItemKey(Item), Checked);
    UpdateLogWindow();
}

// Refreshes the checks alone; the window is neither shown nor freed here.
void TLogSwitchCommands::LogWindowChanged() { host_.SetLogMenuChecks(Checks()); }

void TLogSwitchCommands::UpdateLogWindow() {
    const std::array<bool, 7> On = Checks();
    host_.SetLogMenuChecks(On);
    bool Any = false;
    for (const bool Switch : On) Any = Any || Switch;
    if (Any) host_.ShowLogWindow();
    else host_.FreeLogWindow();
}

}  // namespace orbenta
