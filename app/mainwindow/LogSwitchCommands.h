// The Log menu's switches: each item turns the trace of one area on or off, keeps the choice in
// the user's settings, and the log window exists exactly while at least one area is traced.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orbenta {

enum class TLogItem { Gfx, Link, Xray, Video, Db, Util, Replication };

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

// The key of an item in section "Options": "LogGfx", "LogLink", "LogXray", "LogVideo", "LogDB",
// "LogUtil", "LogRep".
std::string LogItemKey(TLogItem Item);
// The switch of the global data record an item sets.
bool& LogSwitchOf(TLogItem Item);
// The item whose switch shows the log lines of a kind: 1 Db, 2 Util, 3 Link, 4 Xray, 5 Gfx,
// 7 Replication, 8 Video; none for 0 (always shown) and the others (never shown).
std::optional<TLogItem> LogItemOfKind(int32_t Kind);
// All seven items, in TLogItem order.
const std::array<TLogItem, 7>& AllLogItems();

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
