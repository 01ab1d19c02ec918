// The scanner link of this workstation: one events listener and one launcher link kept in step
// (the launcher is started only while the listener receives, and is told the listener's port),
// and the files of a scanner case folder.
#pragma once

#include <cstdint>
#include <string>

#include "links/ioscan/IoScanEvents.h"
#include "links/ioscan/IoScanLink.h"
#include "platform/rtl/DateTime.h"

namespace orbenta {

class TIoScanDentalOrder;
class TIoScanOrderConfigCommon;

class TIoScanLocal {
public:
    TIoScanLocal() = default;
    TIoScanLocal(const TIoScanLocal&) = delete;
    TIoScanLocal& operator=(const TIoScanLocal&) = delete;

    bool GetActive() const { return listener_.GetActive(); }
    void SetActive(bool Active);
    // Raises "IoScanLocal is not active".
    void CheckActive() const;

    TIoScanEventHandler& OnEvent() { return listener_.OnEvent; }
    TIoScanEventsListener& Listener() { return listener_; }

    // A new port rebinds an active listener at once (a port in use raises and leaves it off).
    void SetListenerPort(uint16_t Port);
    void SetLauncherPath(const std::string& FileName) { link_.SetLauncherPath(FileName); }

    // CheckActive, then the launcher link's operations with the listener's port.
    void LaunchOrder(const std::string& OrderFolder, const TIoScanDentalOrder& Order,
                     const TIoScanOrderConfigCommon* Config);
    void LaunchWithFiles(const std::string& OrderFile, const std::string& ConfigFile);
    // Starts the launcher on the order and configuration file of a case folder; nothing when one
    // of them is missing.
    void LaunchExisting(const std::string& CaseFolder);

    // The first ordinary file of Folder ending in ".inproject" / ".json" (letter case ignored), or
    // the empty text.
    static std::string FindOrderFile(const std::string& Folder);
    static std::string FindConfigFile(const std::string& Folder);
    // The ISO 8601 text of the root's "DateTime" element of an order file (root "SnDentalOrder",
    // any letter case), in local time; 0 when the file has none, cannot be read or is no order.
    static TDateTime ReadOrderDateTime(const std::string& OrderFile);

private:
    void TakeListenerPort();

    TIoScanLink link_;
    // Declared last: goes first.
    TIoScanEventsListener listener_;
};

}  // namespace orbenta
