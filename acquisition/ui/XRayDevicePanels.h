// The input form's device status strip: one small field per device connection of the selected
// configuration, side by side, each naming its device; the input form colours and captions a
// field when its device's appearance changes (FindPanel). The fields follow a TDevicePanelList.
#pragma once

#include <QFrame>

#include <string>
#include <vector>

#include "acquisition/panels/DevicePanelList.h"

class QLabel;

namespace orbenta {

class TXRayDevicePanels : public QFrame {
public:
    static constexpr int StripHeight = 17;

    explicit TXRayDevicePanels(QWidget* Parent = nullptr);

    // Only the first field is left, empty, in the strip's own colours and a bold font.
    void Clear();
    // See TDevicePanelList::AddPanel; the fields are laid out again by Resize.
    bool AddPanel(const std::string& Key, const std::string& Caption);
    // The field of the connection with that DeviceID (exact); nullptr when none.
    QLabel* FindPanel(const std::string& Key) const;
    // Each field Width / n wide and as high as the strip, from the left.
    void Resize();

    int PanelCount() const { return static_cast<int>(labels_.size()); }
    QLabel* PanelAt(int Index) const { return labels_.at(static_cast<size_t>(Index)); }

protected:
    void resizeEvent(QResizeEvent* Event) override;
    // Makes the fields match the list: one per panel, with its caption.
    void Sync();

    TDevicePanelList list_;

private:
    QLabel* NewLabel();
    void ResetLook(QLabel* Label);

    std::vector<QLabel*> labels_;  // children of the strip
};

// The strip filled from the module manager.
class TModManXRayDevicePanels : public TXRayDevicePanels {
public:
    using TXRayDevicePanels::TXRayDevicePanels;

    bool AddConnection(IXRayDeviceInfo* Connection);
    // The connections of the selected configuration's eight slots, then Resize.
    void RefreshFromManager(TMxXRayModuleManager& Manager);
};

}  // namespace orbenta
