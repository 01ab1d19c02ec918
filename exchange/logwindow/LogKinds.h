// The areas of the log and the switches that show them in the log window: each area's key in
// section "Options" of the user's program ini, its switch of the global data record, and the log
// kinds it shows.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace orbenta {

enum class TLogItem { Gfx, Link, Xray, Video, Db, Util, Replication };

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

}  // namespace orbenta
