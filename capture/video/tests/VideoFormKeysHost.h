// The program's side of the video window for the tests of its keys, pedals, camera buttons and
// configuration menu.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/video/CameraButtons.h"
#include "capture/video/GrabberButton.h"
#include "capture/video/tests/VideoFormTestHost.h"

namespace orbenta::videotest {

// The shared fake host with a small camera, and what the window asked of the pedal, the help and
// the camera buttons.
class TKeysHost : public TFakeVideoHost {
public:
    TKeysHost() : TFakeVideoHost(SmallCamera()) {}
    // The window opens Source with the fake camera as its device.
    void UseSource(int32_t Source)
    {
        ini.WriteInteger("Video", "DriverIndex", Source);
        ini.WriteString("Video", "DVDeviceName", "/dev/video-fake");
        ini.UpdateFile();
    }
    // Device nodes video0 and video2 (and a node that is no capture device) of a folder of the
    // host's own, all opened as the fake camera.
    void UseDeviceNodes()
    {
        std::filesystem::create_directories(DeviceFolder);
        for (const char* node : {"video0", "video2", "vbi0"}) folder.WriteFile(std::string("dev/") + node, "");
    }
    // The frames stored so far.
    int StoredCount() const { return static_cast<int>(Stored.size()); }
    TDvVideoServices CameraServices() override
    {
        TDvVideoServices services = TFakeVideoHost::CameraServices();
        services.MapFootPedalBits = [this](uint32_t Bits) { return Bits | MappedBits; };
        return services;
    }
    void SetPendingPedalBit(uint32_t Bits) override { PendingBits.push_back(Bits); }
    void ShowHelp(int32_t Context) override { HelpContexts.push_back(Context); }
    std::unique_ptr<ICameraButton> CameraButton(uint8_t Kind, TCustomIniFile&, int32_t HoldOffMs) override
    {
        ButtonKinds.push_back(Kind);
        HoldOff = HoldOffMs;
        return Kind == 7 ? GrabberCameraButton(HoldOffMs, Places) : nullptr;
    }

    uint32_t MappedBits = 0;
    std::vector<uint32_t> PendingBits;
    std::vector<int32_t> HelpContexts;
    std::vector<uint8_t> ButtonKinds;
    int32_t HoldOff = 0;
    TGrabberButtonPlaces Places;

private:
    static std::shared_ptr<TFakeCamera> SmallCamera()
    {
        TFakeCameraConfig config;
        config.PixelFormats = {V4L2_PIX_FMT_BGR24};
        config.Sizes = {{320, 240}};
        config.FramesPerSecond = 60;
        return TFakeCamera::Create(config);
    }
};

}  // namespace orbenta::videotest
