// The CCD intra-oral sensors through their vendor SDK, as a ladder of states: ClimbTo takes the
// sensor from the unloaded library up to connected, set up and armed; a 100 ms poll of the
// sensor's status then follows the exposure, fetches the image when the sensor reports it
// complete, hands it to OnImage, disarms and (when the handler asks) arms again. DescendTo takes
// it back down. The connection is kept between acquisitions. One shared instance per library
// (Shared); main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatCodes.h"
#include "plugins/driver_packages/ObDrvAcqE2V/E2VMatSdk.h"

class QTimer;

namespace orbenta {
class TVendorLibrary;
}

namespace orbenta::ObDrvAcqE2V {

// The largest side a sensor image may claim before its samples are read.
inline constexpr int32_t MatMaxImageSide = 16384;

class TE2VMatDriver {
public:
    TE2VMatDriver();
    ~TE2VMatDriver();
    TE2VMatDriver(const TE2VMatDriver&) = delete;
    TE2VMatDriver& operator=(const TE2VMatDriver&) = delete;

    // The library's instance, made on first use; freed (down to unloaded) by FreeShared.
    static TE2VMatDriver& Shared();
    static TE2VMatDriver* SharedIfAny();
    static void FreeShared();

    // ---- set by the owner before climbing ----
    int32_t HoldOffTime = 10000;  // ms
    TE2VMatProperties Properties = MatDefaultProperties(MatTypeCcd38);
    // A type other than the connected one disconnects (when connected) and connects anew.
    void SetSensorType(int32_t Type);
    int32_t SensorType() const { return requestedType_; }
    int32_t ConnectedSensorType() const { return connectedType_; }

    std::function<void(int32_t OldState, int32_t NewState)> OnStateChanged;
    // Height rows of Width samples, valid during the call; PixelSize in micrometres. Setting
    // Continue arms the sensor again after the image.
    std::function<void(const uint16_t* Image, double PixelSize, int32_t Width, int32_t Height, int32_t Code1,
                       int32_t Code2, bool& Continue)>
        OnImage;
    // The clock of the arm time-out and the hold-off time; the tests give their own.
    std::function<uint32_t()> TickCount;
    // The time an armed sensor waits for an exposure.
    uint32_t ArmTimeout = 120000;

    void ClimbTo(int32_t Target);
    void DescendTo(int32_t Target);
    // One tick of the poll (the timer's work).
    void Poll();
    bool IsPolling() const;

    int32_t State() const { return state_; }
    // The text of the last error status read.
    const std::string& ErrorText() const { return errorText_; }
    const std::string& LibraryPath() const { return libraryPath_; }

private:
    void SetState(int32_t State);
    void Climb();
    void Descend();
    bool StepUp();
    bool StepDown();
    bool Load();
    void Unload();
    bool Initialise();
    bool Connect();
    bool SetProperties();
    bool Arm();
    void StartPolling();
    void StopPolling();
    void Disconnect();
    void Reset();
    void StatusChanged(int32_t Status);
    void FetchImage();
    // False after reporting a failing result of Operation.
    bool CheckMatResult(int32_t Result, const std::string& Prefix = {});

    int32_t state_ = e2vUnloaded;
    int32_t upper_ = e2vUnloaded;
    int32_t lower_ = e2vUnloaded;
    std::unique_ptr<TVendorLibrary> library_;
    TMatSdk sdk_;
    std::string libraryPath_;
    uint32_t handle_ = 0;
    int32_t lastStatus_ = 0;
    int32_t requestedType_ = MatTypeCcd38;
    int32_t connectedType_ = MatTypeCcd38;
    std::string errorText_;
    uint32_t armTime_ = 0;
    uint32_t disconnectTime_ = 0;
    bool busy_ = false;
    bool inPoll_ = false;
    bool polling_ = false;
    std::unique_ptr<QTimer> timer_;
};

}  // namespace orbenta::ObDrvAcqE2V
