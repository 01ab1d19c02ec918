// The video window's tests' host: the program's parts the window uses, with the fake camera, the
// stored frames kept for the test, and the ini on disk.
#pragma once

#include <QSerialPort>
#include <QTest>

#include <set>

#include "capture/cameras/VistaCamUsbDevice.h"
#include "capture/video/VideoForm.h"
#include "capture/video/tests/VideoTestSupport.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/PhotoData.h"
#include "platform/rtl/IniFiles.h"
#include "platform/tests/TestSupport.h"

namespace orbenta::videotest {

using fakecam::TFakeCamera;
using fakecam::TFakeCameraConfig;

struct TStored {
    TBitmapInfoHeader Header{};
    std::vector<uint8_t> Bits;
    std::string PatientId;
    TDateTime Created = 0;
    uint32_t Flags = 0;
    int32_t PocketIndex = 0;
    double PixelSizeX = 0;
};

inline TStored Take(HGLOBAL Dib, TPhotoData& Record)
{
    TStored stored;
    {
        const TLockedBlock block(Dib);
        stored.Header = *reinterpret_cast<const TBitmapInfoHeader*>(block.Data());
        const auto* bits = static_cast<const uint8_t*>(DibGetBits(block.Data()));
        stored.Bits.assign(bits, bits + DibImageSize(block.Data()));
    }
    GlobalFree(Dib);
    stored.PatientId = Record.GetPatientIdPChar();
    stored.Created = Record.GetCreatedTime();
    stored.Flags = Record.GetFlags();
    stored.PocketIndex = Record.GetPocketIndex();
    stored.PixelSizeX = Record.GetPixelSizeX();
    return stored;
}

class TFakeVideoHost : public IVideoFormHost {
public:
    explicit TFakeVideoHost(std::shared_ptr<TFakeCamera> Camera)
        : camera(std::move(Camera)), ini(folder.PathOf("Orbenta.ini"))
    {
    }
    TCustomIniFile& VideoSettings() override { return ini; }
    bool IsFunctionAllowed(int32_t Function, bool) override { return Denied.count(Function) == 0; }
    bool InputDateTime(const std::string& Caption, TDateTime& Value) override
    {
        DateCaption = Caption;
        if (!DateConfirmed) return false;
        Value = Date;
        return true;
    }
    std::unique_ptr<TPhotoData> NewImageTemplate() override { return TPhotoData::CreateFor("P-17", "", 0, nullptr); }
    bool StoreNewImage(std::unique_ptr<TPhotoData>& Record, HGLOBAL& Dib) override
    {
        Stored.push_back(Take(Dib, *Record));
        Dib = nullptr;
        Record.reset();
        return true;
    }
    TDvVideoServices CameraServices() override
    {
        TDvVideoServices services;
        services.Opener = Opener ? Opener : camera->Opener();
        return services;
    }
    std::string VideoDeviceFolder() override { return DeviceFolder; }
    TVistaCamUsbDevice& VistaCamUsbDevice() override { return usbCamera; }
    QSerialPort& VistaCamUsbPort() override { return usbPort; }
    // The ini as another reader finds it on disk.
    int32_t OnDisk(const char* Key) const { return TMemIniFile(folder.PathOf("Orbenta.ini")).ReadInteger("Video", Key, 12345); }

    std::shared_ptr<TFakeCamera> camera;
    testing_support::TTempFolder folder{"videoform"};
    TMemIniFile ini;
    std::set<int32_t> Denied;
    bool DateConfirmed = true;
    TDateTime Date = 0;
    std::string DateCaption;
    std::vector<TStored> Stored;
    // Opens the devices in place of the camera's own opener when set.
    TV4l2Opener Opener;
    // The system's capture devices: none unless a test puts nodes here.
    std::string DeviceFolder = folder.PathOf("dev");
    // The USB camera sees the machine's devices in the test's folder.
    TVistaCamUsbDevice usbCamera{"VistaCAM3HR", "", TVistaCamUsbSystem{folder.PathOf("sys/class"), folder.PathOf("dev")}};
    QSerialPort usbPort;
};

inline std::shared_ptr<TFakeCamera> ColourCamera()
{
    TFakeCameraConfig config;
    config.PixelFormats = {V4L2_PIX_FMT_BGR24};
    config.Sizes = {{640, 480}};
    config.FramesPerSecond = 60;
    return TFakeCamera::Create(config);
}

class VideoFormFixture : public VideoTest {
protected:
    void Settings(TFakeVideoHost& Host, int32_t Driver, int32_t Last)
    {
        Host.ini.WriteInteger("Video", "DriverIndex", Driver);
        Host.ini.WriteInteger("Video", "LastDriverIndex", Last);
        Host.ini.WriteString("Video", "DVDeviceName", "/dev/video-fake");
        Host.ini.UpdateFile();
    }
    // Shows the form and lets it open its source.
    static void ShowAndOpen(TVideoForm& Form)
    {
        Form.show();
        ASSERT_TRUE(testing::ProcessEventsUntil([&] { return Form.Camera() != nullptr && Form.Camera()->Live(); }));
    }
};

}  // namespace orbenta::videotest
