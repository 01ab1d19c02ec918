/*
 * Keeps the panels in a vector that always has a first element: Clear restores it, and AddPanel
 * fills it before it appends others.
 */
#include "acquisition/panels/DevicePanelList.h"

#include "acquisition/manager/XRayModuleManager.h"

namespace orbenta {

void TDevicePanelList::Clear() { panels_.assign(1, TDevicePanel{}); }

bool TDevicePanelList::AddPanel(const std::string& Key, const std::string& Caption)
{
    if (Key.empty() || FindPanel(Key) >= 0) return false;
    if (panels_.front().Key.empty()) panels_.front() = {Key, Caption};
    else panels_.push_back({Key, Caption});
    return true;
}

int TDevicePanelList::FindPanel(const std::string& Key) const
{
    for (size_t i = 0; i < panels_.size(); ++i)
        if (panels_[i].Key == Key) return static_cast<int>(i);
    return -1;
}

bool TDevicePanelList::AddConnection(IXRayDeviceInfo* Connection)
{
    return Connection != nullptr && AddPanel(Connection->GetDeviceID(), Connection->GetDeviceName());
}

void TDevicePanelList::RefreshFromManager(TMxXRayModuleManager& Manager)
{
    Clear();
    // Results are ignored: empty slots and a device already listed for an earlier slot add no
    // panel.
    for (int slot = 0; slot < XrayDeviceCategoryCount; ++slot) AddConnection(Manager.GetSlotDeviceInfo(slot));
}

TDevicePanelGeometry TDevicePanelList::Geometry(int Index, int Count, int Width)
{
    if (Count < 1) return {};
    // A strip 100 wide with 3 panels gives widths of 33 at 0, 33 and 66.
    const int width = Width / Count;
    return {Index * width, width};
}

}  // namespace orbenta
