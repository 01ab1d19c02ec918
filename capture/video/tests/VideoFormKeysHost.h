// The program's side of the video window for the tests of its keys, pedals, camera buttons and
// configuration menu: the fake camera (also behind device nodes of a folder of its own), the
// settings in an ini file, and what the window asked of the pedal, the help and the camera
// buttons.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "capture/video/CameraButtons.h"
#include "capture/video/GrabberButton.h"
#include "capture/video/VideoForm.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

class TKeysHost : public IVideoFormHost {
public:
    TKeysHost() : ini(folder.PathOf("Orbenta.ini"))
    {
        TFakeCameraConfig config;
        config.PixelFormats = {V4L2_PIX_FMT_BGR24};
        config.Sizes = {{320, 240}};
        config.FramesPerSecond = 60;
        camera = TFakeCamera::Create(config);
    }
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
        std::filesystem::create_directories(folder.PathOf("dev"));
        for (const char* node : {"video0", "video2", "vbi0"}) folder.WriteFile(std::string("dev/") + node, "");
    }
    std::string VideoDeviceFolder() override { return folder.PathOf("dev"); }
    TCustomIniFile& VideoSettings() override { return ini; }
    bool IsFunctionAllowed(int32_t, bool) override { return true; }
    bool InputDateTime(const std::string&, TDateTime&) override { return false; }
    std::unique_ptr<TPhotoData> NewImageTemplate() override { return TPhotoData::CreateFor("P-3", "", 0, nullptr); }
    bool StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib) override
    {
        GlobalFree(Dib);
        Dib = nullptr;
        Record.reset();
        ++Stored;
        return true;
    }
    TDvVideoServices CameraServices() override
    {
        TDvVideoServices services;
        services.Opener = camera->Opener();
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

    testing_support::TTempFolder folder{"videokeys"};
    TMemIniFile ini;
    std::shared_ptr<TFakeCamera> camera;
    int Stored = 0;
    uint32_t MappedBits = 0;
    std::vector<uint32_t> PendingBits;
    std::vector<int32_t> HelpContexts;
    std::vector<uint8_t> ButtonKinds;
    int32_t HoldOff = 0;
    TGrabberButtonPlaces Places;
};

}  // namespace orbenta::videotest
