// The connection types of the Digora module that reach their scanner through the library's DSD
// drivers (DsdDriver.h), and the Scanora 3D, whose start asks the host for a CT recording.
//
// While open, a connection is bound to the driver of its DSD device type: it hears the driver's
// states (shown as acquisition states and button looks), its images (read, filtered and handed to
// the host with the device's magnification factor) and the count-down of the automatic
// disconnect. When the driver falls back to unloaded by itself, the connection closes.
#pragma once

#include <memory>
#include <string>

#include "acquisition/interfaces/XrayStitchingIntf.h"
#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/common/DeviceInfo.h"

namespace orbenta::MxSensDigora {

class TDigoraDeviceConnection2 : public TXRayDeviceInfo {
public:
    TDigoraDeviceConnection2(TXRayModule* Module, uint8_t DsdDeviceType);

    bool DoOpenConnection() override;
    bool DoCloseConnection(bool Force) override;
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    bool GetAutoAcquireSupport(bool&, bool&) override { return false; }
    bool SupportsXrayCommand() override { return false; }
    bool GetExposureSoundSupport() override { return false; }

    // A finished image of the driver.
    virtual void ImageReceived(const TDsdImageParms& Params);
    // The driver's state as acquisition state and button.
    virtual void DriverStateChanged(TDsdDriver& Driver, uint8_t DeviceType, uint8_t OldState, uint8_t NewState);
    // The seconds left until the automatic disconnect, on the button.
    void ShowCountdown(int32_t Seconds);
    // The address registered for the DSD device type; empty before the driver list exists.
    std::string GetDriverIp() const;
    // A configured device's own address: registered for the device type (an empty one replaced
    // by the registered one) and made the lock name.
    void BindDeviceIp(std::string Ip);

    const uint8_t DsdDeviceType;

protected:
    // The active configured device when it uses a DSD driver.
    TDigoraDevice2* ActiveDevice() const;
    // Reads the image with the active device's pre-filter setting FilterName and hands it to the
    // host with the device factor Factor; nothing without an active device.
    void DeliverDsdImage(const TDsdImageParms& Params, const std::string& FilterName, bool LogSending, double Factor);
};

class TFmxConnection : public TDigoraDeviceConnection2 {
public:
    explicit TFmxConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora FMX"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetCapability10() override { return true; }
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
    void DriverStateChanged(TDsdDriver& Driver, uint8_t DeviceType, uint8_t OldState, uint8_t NewState) override;
    // With the "Intra" setting and device factor 1.0, whatever the image says.
    void ImageReceived(const TDsdImageParms& Params) override;

private:
    // The brightness offset of the host's current configuration into the FMX driver.
    void ApplyBrightness();
};

class TPct2Connection : public TDigoraDeviceConnection2 {
public:
    explicit TPct2Connection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora PCT2"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // Raw 16-bit files from the scanner, then the common opening.
    bool DoOpenConnection() override;
};

class TOptBaseConnection : public TDigoraDeviceConnection2, public IXrayStitchingControl {
public:
    explicit TOptBaseConnection(TXRayModule* Module);

    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }

    // Multi-connect switched off first when the device asks for it and the driver is unloaded.
    bool DoOpenConnection() override;
    int32_t GetSensorPortCount() override { return 1; }
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    bool SupportsXrayCommand() override { return true; }
    bool SupportsSensorSelection() override { return true; }

    // ---- IXrayStitchingControl ----
    bool GetStitchingEnabled() override;
    bool SetStitchingEnabled(bool Enabled) override;
};

class TOptConnection : public TOptBaseConnection {
public:
    using TOptBaseConnection::TOptBaseConnection;
    std::string ClassDeviceID() const override { return "Digora Optime"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TTotoConnection : public TDigoraDeviceConnection2 {
public:
    explicit TTotoConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora Toto"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TPdcConnection : public TDigoraDeviceConnection2 {
public:
    explicit TPdcConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora PDC"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // The other maker's emboss filters off, then the common opening.
    bool DoOpenConnection() override;
    void SendTestImage();
};

class TPpcConnection : public TDigoraDeviceConnection2 {
public:
    explicit TPpcConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora Cranex-D"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    // The device's simulation switch into the driver, then the common opening.
    bool DoOpenConnection() override;
};

// The Cranex-Novus connections filter every image with the "Pan" setting.
class TNovusConnection : public TDigoraDeviceConnection2 {
public:
    explicit TNovusConnection(TXRayModule* Module, uint8_t DsdDeviceType = dsdCranexNovus);
    std::string ClassDeviceID() const override { return "Digora Cranex-Novus"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    void ImageReceived(const TDsdImageParms& Params) override;
};

class TNovusEConnection : public TNovusConnection {
public:
    explicit TNovusEConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora Cranex-Novus e"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
};

class TScanora3DConnection : public TXRayDeviceInfo {
public:
    explicit TScanora3DConnection(TXRayModule* Module);
    std::string ClassDeviceID() const override { return "Digora Scanora 3D"; }
    std::unique_ptr<TXRayDeviceInfo> NewOfSameClass(TXRayModule* Module) const override;
    bool GetMultiImageSupport(bool& Forced, bool& Default) override;
    // Asks the host for a CT recording of the "Scanora3DCT" driver and its 2D images.
    void DoStartXray(uint8_t Param1, uint8_t Param2) override;
};

}  // namespace orbenta::MxSensDigora
