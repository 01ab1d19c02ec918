// The facade of the DSD driver engine, through which the module's drivers reach a scanner (our
// engine, DsdEngine.h, drives the maker's control of DsdOcx.h). Everything asked of a Digora
// scanner goes through it:
// opening and closing (the engine climbs through the DSD states: load the control on the parent
// window, take the device lock, open the scanner), starting a scan, the patient's name; and what
// the engine reports back: each new state, the scanner's status codes, the count-down of the
// automatic disconnect and the parameters of a finished image.
//
// The vendor's control and its service programs exist only on Windows, so no real unit is driven
// on Linux: without an installed engine factory (SetDsdControlFactory), a control factory
// (SetDsdOcxFactory) or a vendor bridge loaded by its full path from the installation's vendor
// folder (DsdBridge.h) a driver cannot load a control and stays unloaded. The tests install
// scripted ones. Main thread only: the engine reports on the thread that called it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta::MxSensDigora {

// The DSD driver states, in the engine's order.
enum TDsdState : uint8_t {
    dsdUnloaded = 0,
    dsdLoaded = 1,
    dsdLocking = 2,
    dsdLocked = 3,
    dsdOpened = 4,
    dsdInitializing = 5,
    dsdConnected = 6,
    dsdDisconnected = 7,
    dsdInSetup = 8,
    dsdScanning = 9,
    dsdGettingImage = 10,
    dsdStitching = 11,
    dsdError = 12,
    dsdRemovePlate = 13,
    dsdPlateDetected = 14,
    dsdClosing = 15,
    dsdReopening = 16,
    dsdTimeOut = 17,
};

// The file formats of a finished image.
inline constexpr int32_t DsdFormatRaw = 1, DsdFormatBitmap = 2, DsdFormatDicom = 3;

// A finished image as the engine describes it.
struct TDsdImageParms {
    std::string FileName;  // full path of the file the control wrote
    int32_t Bits = 0;      // bits per pixel of the file
    int32_t Format = 0;    // DsdFormatRaw, DsdFormatBitmap, DsdFormatDicom
    int32_t Width = 0;
    int32_t Height = 0;
    double PixelSizeH = 0;  // micrometres
    double PixelSizeV = 0;
    int32_t ImageType = 0;  // 1 intra-oral, 2 panoramic, 3 cephalometric, 4 tomographic, 5 occlusal, 0 unknown
    double MagFactor = 0;   // 0 when the control gave none
    // The control's parameter lines as "name=value".
    std::vector<std::string> Params;
    std::string ImageId;
    std::string Dentition;
};

// What a driver hands the engine when it opens a scanner.
struct TDsdOpenSettings {
    TObHandle ParentWindow = nullptr;
    std::string WorkingDir;  // empty: the engine's own folder
    bool EnableTimeout = false;
    int32_t FirstTimeout = 40;  // seconds
    int32_t NextTimeout = 40;
    int32_t DefaultImageBits = 16;
    int32_t DefaultImageFormat = DsdFormatRaw;
    bool AutoScan = false;    // FMX and PCT: the scanner starts a scan itself
    bool Simulation = false;  // Cranex-D
    std::string PatientName;
    // Device locking through a lock file in LockFolder, named after the device and IpAddress;
    // LockOwnerText (empty: the computer's name) is written into it.
    bool UseLocking = false;
    std::string LockFolder;
    std::string LockOwnerText;
    std::string IpAddress;
};

// What the engine reports to its driver.
class IDsdControlEvents {
public:
    virtual void DsdStateReported(uint8_t State) = 0;
    virtual void DsdScannerStatusReported(int32_t Status) = 0;
    virtual void DsdCountdownReported(int32_t Seconds) = 0;
    // An exception thrown here is the driver's to report; the engine does not see it.
    virtual void DsdImageReported(const TDsdImageParms& Params) = 0;
    // The scanner asks for a scan (a plate inserted with automatic scanning, an image pending).
    virtual void DsdScanRequested() {}

protected:
    ~IDsdControlEvents() = default;
};

class IDsdControl {
public:
    virtual ~IDsdControl() = default;
    // Climbs towards Target (dsdOpened = 4), reporting each state; errors are the engine's to
    // report and leave the state lower.
    virtual void Open(uint8_t Target, const TDsdOpenSettings& Settings) = 0;
    // Falls towards Target; while the scanner initialises the engine may wait before it closes.
    virtual void Close(uint8_t Target, bool Force) = 0;
    // The control's status code (1 = OK).
    virtual int32_t ActivateScan(int32_t Mode) = 0;
    virtual void SetPatientName(const std::string& Name) = 0;
    // The vendor's setup and service programs of the open scanner; the control's status code.
    virtual int32_t ActivateSetup(int32_t Mode) = 0;
    virtual int32_t ActivateSM(int32_t Mode) = 0;
    // The text of the lock file another station holds (while the engine waits for the lock).
    virtual std::string LockHolder() const { return {}; }
};

// Makes the engine of one DSD device type, reporting to Events; nullptr when none can be had.
using TDsdControlFactory = std::function<std::unique_ptr<IDsdControl>(uint8_t DeviceType, IDsdControlEvents& Events)>;

// Replaces the library's factory (an empty one: our engine, when a control can be had).
void SetDsdControlFactory(TDsdControlFactory Factory);
std::unique_ptr<IDsdControl> MakeDsdControl(uint8_t DeviceType, IDsdControlEvents& Events);

}  // namespace orbenta::MxSensDigora
