// MxProbe: an X-ray module of our own for the tests of the acquisition host. It is a complete
// module built on the module base, loaded through the real loader, whose devices do what their
// configuration scripts tell them.
//
// Connections ("DeviceID": what it is):
//   "PROBE"     an intra-oral sensor (device number 0), locked as "MxProbeSensor.lck" while open
//   "PROBEPAN"  a panoramic and cephalometric unit (device number 1, pan, ceph, TMJ), keeping a
//               gamma per category, without a lock
// Both offer IXRayDeviceSimulation; the one the key "Stitching" names offers IXrayStitchingControl.
//
// Keys of the module's section [MxProbe] (all optional; read when the host loads the
// configuration): "ModuleOpenMode", "DeviceStartMode", "PollMode", "XrayTriggerMode" (numbers)
// and "UsesAllDevices" (0/1) set the module's modes; "ExposureSound" (0/1) makes every
// connection ask for the ready-to-expose sound; "SensorSelection" (0/1) lets the intra-oral
// sensor's connection offer sensor selection; "Stitching" (a DeviceID) lets that connection offer
// the stitching switch, which starts as "StitchingEnabled" (0/1) says and then keeps what the host
// set; "Setting2" (a number) is every connection's Setting2. The module stores its category; a
// copy of the module (CloneModule) keeps the keys' values.
//
// Keys of a configured device's section [MxProbe;<i>] besides the base's:
//   "Script"          steps separated by ";" (default "state:3;dib:64x32;state:2"):
//                       state:<n>       the acquisition state n (the button follows)
//                       dib:<w>x<h>     an 8-bit grey bitmap of that size (at most 4096 x 4096),
//                                       pixel (x, y) = (3x + y) mod 256 counted from the top row,
//                                       stored bottom-up, 20 micrometres per pixel
//                       file:<path>     the bytes of that file (at most 64 MiB) as an image file
//                       simfile         the bytes of the host's next simulation file as an image
//                                       file; nothing when the host has none
//                       simimage        the host's next simulation image as pixels, handed over as
//                                       an 8-bit grey bitmap (16-bit samples by their high byte)
//                                       noted "simulation <w>x<h> format <f> size <bytes>";
//                                       nothing when the host has none, and a refused file is
//                                       reported as the module's failure
//                       status:<text>   the button's text
//                       message:<text>  a framed message on the button
//   "OpenConnection"  "fail" (the open fails: state Error) or "async" (the open stays Opening
//                     until the host asks again); else the open succeeds
//   "OpenDevice"      "fail": OpenDevice fails
// A run of the script starts with the connection's StartXray (or SimulateStartXray) and each poll
// of an opened connection does one step; SimulateStartXray also does the steps ahead of the first
// image at once (a simulated device is never opened, so no poll would reach them);
// SimulateExposure does the steps up to and including the next image, from the start again when
// the run has no image ahead. The script of the connection's active instance runs; without one the default, and
// its images are freed by the module. StopXray ends the run and sets the state to idle.
// The module's status text counts the images: "delivered=<n> dropped=<m>", followed by
// " patients opened=<n> closed=<m>" once the host told it of a patient and by " stitching=<0|1>"
// (the last value set) once the host switched stitching.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "acquisition/interfaces/XrayStitchingIntf.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxProbe {

using namespace MxModuleBase;

struct TProbeConnectionKind {
    std::string DeviceID, DeviceName, Description, LockName;
    TXrayDeviceCategories Categories = 0;
    int32_t DeviceNumber = -1;
    bool KeepsGammas = false;
};

class TProbeInstance : public TXRayDeviceInstance {
public:
    TProbeInstance(TXRayModule* Module, bool ShowError, const std::string& DeviceID);

    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
    void InitDefaults() override;
    bool DoOpenDevice() override { return OpenDevice != "fail"; }
    std::string GetLockName() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;

    std::string Script;
    std::string OpenConnection;
    std::string OpenDevice;

private:
    std::string deviceID_;
};

class TProbeConnection : public TXRayDeviceInfo, public IXRayDeviceSimulation, public IXrayStitchingControl {
public:
    TProbeConnection(TXRayModule* Module, TProbeConnectionKind Kind);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    std::string ClassDeviceID() const override { return kind_.DeviceID; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetCapability11() override { return kind_.KeepsGammas; }
    bool GetExposureSoundSupport() override;
    bool SupportsSensorSelection() override;
    bool DoOpenConnection() override;
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    void DoStopXray() override;
    void Poll() override;

    void SimulateStartXray(uint8_t XrayMode, uint8_t Option) override;
    void SimulateStopXray() override { DoStopXray(); }
    void SimulateExposure() override;

    bool GetStitchingEnabled() override;
    bool SetStitchingEnabled(bool Enabled) override;

private:
    // The steps of the active instance's script (the default without one).
    std::vector<std::string> Steps() const;
    static bool IsImageStep(const std::string& Step);
    // Runs one step; true when it delivered an image.
    bool RunStep(const std::string& Step);
    void DeliverDib(int32_t Width, int32_t Height);
    void DeliverFile(const std::string& Path);
    // The host's next simulation image; true when one was delivered.
    bool DeliverSimulationImage();
    void Deliver(HMXBLOCK Block, int32_t Format, double PixelSize, const std::string& Notes = "MxProbe image");

    TProbeConnectionKind kind_;
    bool running_ = false;
    size_t next_ = 0;
};

class TProbeModule : public TXRayModule {
public:
    explicit TProbeModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return "MxProbe"; }
    std::string ModuleCode() const override { return "PRB"; }
    std::string ModuleDescription() override { return "Probe X-ray module of the tests"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TProbeModule(Host); }
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    // An old program ini's "ProbeSensor" key of section "Xray" becomes a configured sensor with
    // that description, assigned in Settings.
    void LoadLegacySettings(IInformConfig* Settings, const TCustomIniFile& Ini, const std::string& OldCode) override;
    void LoadConfig(const TCustomIniFile& Ini, bool LoadInstances, IInformConfig* Filter, bool ClearFirst) override;

    void AssignFrom(TXRayModule& Source) override;
    // Counts what the connections handed over and what found no receiver.
    void CountImage(bool Delivered);
    // The host switched stitching.
    void StitchingSet(bool Enabled);

    bool ExposureSound = false;
    bool SensorSelection = false;
    std::string StitchingDeviceID;  // the connection that offers stitching; none when empty
    bool StitchingEnabled = false;

protected:
    void DoPatientOpened() override;
    void DoPatientClosed() override;

private:
    void UpdateStatusText();

    int delivered_ = 0;
    int dropped_ = 0;
    int patientsOpened_ = 0;
    int patientsClosed_ = 0;
    int stitchingSet_ = -1;  // the last value the host set, -1 before any
};

}  // namespace orbenta::MxProbe
