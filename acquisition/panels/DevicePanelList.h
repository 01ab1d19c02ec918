// What the input form's device status strip shows: one panel per device connection of the
// selected configuration, keyed by the connection's DeviceID, side by side in equal widths. The
// strip always has its first panel, which an empty key marks as showing no connection. The widget
// (acquisition/ui/XRayDevicePanels.h) draws this list. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace orbenta {

class TMxXRayModuleManager;
struct IXRayDeviceInfo;

struct TDevicePanel {
    std::string Key;      // the connection's DeviceID; empty in a first panel that shows none
    std::string Caption;  // the text shown
};

// Where a panel lies in the strip.
struct TDevicePanelGeometry {
    int Left = 0;
    int Width = 0;
};

class TDevicePanelList {
public:
    TDevicePanelList() : panels_(1) {}

    // Only the first panel is left, with neither key nor caption.
    void Clear();
    // False for an empty key or one a panel has already (letter case counts). Otherwise the first
    // panel takes it while it has none, else a new panel at the right end.
    bool AddPanel(const std::string& Key, const std::string& Caption);
    // The first panel whose key equals Key exactly; -1 when none.
    int FindPanel(const std::string& Key) const;
    // AddPanel with the connection's DeviceID and name; false for none.
    bool AddConnection(IXRayDeviceInfo* Connection);
    // Clear, then the connections of the manager's eight category slots in slot order.
    void RefreshFromManager(TMxXRayModuleManager& Manager);

    int Count() const { return static_cast<int>(panels_.size()); }
    const TDevicePanel& Panel(int Index) const { return panels_.at(static_cast<size_t>(Index)); }

    // Panel Index of Count in a strip Width pixels wide: each Width / Count wide (what the
    // division leaves stays uncovered at the right end), one after the other from the left.
    static TDevicePanelGeometry Geometry(int Index, int Count, int Width);

private:
    std::vector<TDevicePanel> panels_;
};

}  // namespace orbenta
