/*
 * Ties each log area to its ini key, its switch in the global data record and the kind numbers of
 * log lines. A caller gets from a kind to an item with LogItemOfKind and from there to the switch
 * with LogSwitchOf, or walks AllLogItems to treat all areas alike.
 */
#include "exchange/logwindow/LogKinds.h"

#include "foundation/system/GlobalData.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

namespace {

// A new area needs an entry here, a larger array size and a case in each switch below.
constexpr std::array<TLogItem, 7> Items{TLogItem::Gfx, TLogItem::Link, TLogItem::Xray, TLogItem::Video,
                                       TLogItem::Db,  TLogItem::Util, TLogItem::Replication};

}  // namespace

const std::array<TLogItem, 7>& AllLogItems() { return Items; }

std::optional<TLogItem> LogItemOfKind(int32_t Kind) {
    switch (Kind) {
    case lcDatabase: return TLogItem::Db;
    case lcGeneral: return TLogItem::Util;
    case lcLink: return TLogItem::Link;
    case lcDevice: return TLogItem::Xray;
    case lcImage: return TLogItem::Gfx;
    case lcReplication: return TLogItem::Replication;
    case lcVideo: return TLogItem::Video;
    default: return std::nullopt;
    }
}

std::string LogItemKey(TLogItem Item) {
    switch (Item) {
    case TLogItem::Gfx: return "LogGfx";
    case TLogItem::Link: return "LogLink";
    case TLogItem::Xray: return "LogXray";
    case TLogItem::Video: return "LogVideo";
    case TLogItem::Db: return "LogDB";
    case TLogItem::Util: return "LogUtil";
    case TLogItem::Replication: return "LogRep";
    }
    return {};
}

bool& LogSwitchOf(TLogItem Item) {
    // Without the record there is nothing a reference could point to, so callers that may run that
    // early test Gd first.
    if (!Gd) throw Exception("The global data record is not set up");
    switch (Item) {
    case TLogItem::Gfx: return Gd->LogGfx;
    case TLogItem::Link: return Gd->LogLink;
    case TLogItem::Xray: return Gd->LogXray;
    case TLogItem::Video: return Gd->LogVideo;
    case TLogItem::Db: return Gd->LogDB;
    case TLogItem::Util: return Gd->LogUtil;
    // Leaves the switch for the return below it, so that the function ends in a valid reference on
    // every path.
    case TLogItem::Replication: break;
    }
    return Gd->LogRep;
}

}  // namespace orbenta
