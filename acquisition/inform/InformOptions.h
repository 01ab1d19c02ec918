// The device-dependent parts of the X-ray input form that need no window: the capability answers
// of a module's connections as the form's rebuild asks them, the rules that turn them into the
// per-configuration options (multi-image list, auto save, auto acquire), the brightness offset
// that goes to the module, and which tooth entries fit a module category.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/MxIntf.h"

namespace orbenta {

struct TToothStatusRec;

// One answer of a capability scan with the outputs the query leaves.
struct TCapabilityAnswer {
    bool Result = false;
    bool Forced = false;
    bool Default = false;
};

// The answers of the form's rebuild. The queries run in a fixed order and each starts with the
// Forced and Default that the query before left, except where the rebuild sets them anew.
struct TInformCapabilities {
    bool ExposureSound = false;        // code 12
    bool SensorSelection = false;      // code 6
    bool PortSelection = false;        // code 5
    TCapabilityAnswer MultiImage;      // code 2
    TCapabilityAnswer AutoSave;        // code 9
    bool AcquireOnToothSelection = true;  // code 13: its Default when it answers true, else true
    TCapabilityAnswer AutoAcquire;     // code 1
    bool QuickXray = false;            // code 7
    bool MultiXray = false;            // code 8
};

// Scans Module's connections (only those Config lists, when given). No module: every answer false
// and the acquire-on-tooth-selection flag true.
TInformCapabilities ScanInformCapabilities(IXRayModule* Module, IInformConfig* Config);

// What an option item shows after the rebuild; its configuration state (0 not set, 1 on, 2 off)
// is changed in place and not saved.
struct TOptionLook {
    bool Visible = false;
    bool Checked = false;
};
// The multi-image option: visible when the connections support the list or it holds entries.
TOptionLook MultiImageOption(uint8_t& State, const TCapabilityAnswer& Answer, int ListCount);
TOptionLook AutoSaveOption(uint8_t& State, const TCapabilityAnswer& Answer);
// WasVisible: the item's visibility before, which a supported, not forced option keeps.
TOptionLook AutoAcquireOption(uint8_t& State, const TCapabilityAnswer& Answer, bool WasVisible);

// The offset handed to the module: the panel's while the panel is shown, else the current tooth
// entry's own offset when it has one (Entry may be nullptr), else 0.
int32_t AppliedBrightnessOffset(bool PanelVisible, int32_t PanelOffset, const TToothStatusRec* Entry);
// The panel's label: "(-25%)".
std::string BrightnessOffsetLabel(int32_t Offset);

// Whether a tooth entry's Code (letter case counts; empty: no entry) may stay selected while the
// module works in Category.
bool ToothFitsCategory(const std::string& Code, TXrayDeviceCategory Category);

// The module category an X-ray of the selected entry asks for: PAN, CEPH, TOMO and occlusal
// image types give 1, 2, 4 and 5; an entry of image type 0 by the beginning of its Code; 0 else.
TXrayDeviceCategory CategoryOfToothEntry(const TToothStatusRec& Entry);

}  // namespace orbenta
