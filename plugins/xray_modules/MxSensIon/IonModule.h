// MxSensIon: the module of the Ion film and slide scanners, which work as video capture devices.
// Three connection types, one per scanner generation, each with its configured device: the video
// source (a card name or a part of it) and the host's autosave interval. Opening a connection
// shows the live capture window (IonVideoSdk.h); the exposure request right after the opening is
// the window's first appearance and takes nothing, every later one delivers one snapshot.
//
// No driver of the maker is involved: installing one succeeds with nothing to do, detecting finds
// nothing. The module's folder is never put on a search path (the library needs none). Main thread
// only.
#pragma once

#include <memory>
#include <string>

#include "plugins/xray_modules/MxSensIon/IonVideoSdk.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensIon {

using namespace MxModuleBase;

inline constexpr const char* IonModuleName = "Ion";
inline constexpr int32_t IonDefaultAutosavePeriod = 4000;

class TIonConnection : public TXRayDeviceInfo {
public:
    TIonConnection(TXRayModule* Module, const std::string& Name, const std::string& Description);

    // The library's session bound to this connection, the host's autosave interval from the
    // active device, the capture window on its source.
    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    // Ignored right after the opening, else a snapshot.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    bool GetAutoAcquireSupport(bool& Forced, bool& Default) override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    bool SupportsXrayCommand() override { return true; }
    bool SupportsMultiXray() override { return false; }
    bool GetExposureSoundSupport() override { return false; }
    bool GetCapability11() override { return false; }

    // The session's states as acquisition states: closed 0, opening 1, opened 3, loading 6.
    void SdkStateChanged(TIonVideoState New);
    // A snapshot: a copy for the host's keeper, then the image at 100 micrometres.
    void ImageReady(HGLOBAL Dib, size_t Size);
    void WindowClicked();

    bool JustOpened = false;
};

class TIonV1Connection : public TIonConnection {
public:
    explicit TIonV1Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "IonMk1"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonV2Connection : public TIonConnection {
public:
    explicit TIonV2Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "IonMk2"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonO3Connection : public TIonConnection {
public:
    explicit TIonO3Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "IonMk3"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonDevice : public TXRayDeviceInstance {
public:
    TIonDevice(TXRayModule* Module, bool ShowError, const std::string& ClassDeviceID, std::string DefaultSourceName);

    // The class's source name and 4000 ms.
    void InitDefaults() override;
    void AssignFrom(TXRayDeviceInstance& Source) override;
    // "DvDeviceDescription" and "AutosavePeriod".
    void LoadSettings(const TCustomIniFile& Ini) override;
    void SaveSettings(TCustomIniFile& Ini) override;
    using TXRayDeviceInstance::SaveSettings;
    std::unique_ptr<TXrayDeviceInstanceCfgFrame> CreateConfigFrame(QWidget* Owner) override;

    const std::string& DefaultSourceName() const { return defaultSourceName_; }

    std::string SourceName;
    int32_t AutosavePeriod = IonDefaultAutosavePeriod;  // milliseconds

private:
    std::string defaultSourceName_;
};

class TIonV1Device : public TIonDevice {
public:
    TIonV1Device(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonV2Device : public TIonDevice {
public:
    TIonV2Device(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonO3Device : public TIonDevice {
public:
    TIonO3Device(TXRayModule* Module, bool ShowError);
    std::unique_ptr<TXRayDeviceInstance> NewOfSameClass(TXRayModule* Module) const override;
};

class TIonModule : public TXRayModule {
public:
    explicit TIonModule(IMxXRayModuleManager* Host);

    std::string ModuleName() const override { return IonModuleName; }
    std::string ModuleCode() const override { return "ION"; }
    TXRayModule* NewOfSameClass(IMxXRayModuleManager* Host) const override { return new TIonModule(Host); }
    // "IonMk1", "IonMk2", "IonMk3"; none for another ID.
    std::unique_ptr<TXRayDeviceInstance> MakeDeviceInstance(const std::string& DeviceID) override;
    void LoadLegacySettings(IInformConfig*, const TCustomIniFile&, const std::string&) override {}
    // Nothing to install.
    bool DoInstallDriver(IInformConfig*, const std::string&, const std::string&) override { return true; }
    // The capture session goes with the program.
    void DoAppClosing() override { FreeIonVideoSdk(); }
};

}  // namespace orbenta::MxSensIon
