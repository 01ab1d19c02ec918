// The Log menu's switches: each item turns the trace of one area on or off, keeps the choice in
// the user's settings, and the log window exists exactly while at least one area is traced.
#pragma once

#include <array>
#include <string>

#include "exchange/logwindow/LogKinds.h"

namespace orbenta {

class ILogSwitchHost {
public:
    virtual ~ILogSwitchHost() = default;
    // Writes the switch's key in section "Options" of the user's program ini.
    virtual void WriteLogSwitch(const std::string& Key, bool On) = 0;
    // Creates the log window when there is none (owned by the main window) and shows it.
    virtual void ShowLogWindow() = 0;
    virtual void FreeLogWindow() = 0;
    // Sets the seven items' check marks, in TLogItem order.
    virtual void SetLogMenuChecks(const std::array<bool, 7>& Checks) = 0;
};

class TLogSwitchCommands {
public:
    explicit TLogSwitchCommands(ILogSwitchHost& Host) : host_(Host) {}
    // An item's click with its new check.
    void LogItemClick(TLogItem Item, bool Checked);
    // The log window reported a change of the switches: the checks follow.
    void LogWindowChanged();
    // The checks from the switches, and the log window shown while any switch is on, else freed.
    void UpdateLogWindow();

private:
    ILogSwitchHost& host_;
};

}  // namespace orbenta
