// The video window's tests on the real main window: the fake camera in the place of the program's
// video devices, the camera chosen in the program ini as the device settings store it (one test
// chooses it through the window's Driver menu and source dialog), and a driver of the modal video
// window a command opens.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "capture/video/V4l2Device.h"
#include "capture/video/VideoForm.h"
#include "capture/video/fake/FakeV4l2Device.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "platform/rtl/IniFiles.h"
#include "platform/ui/tests/QtTestApp.h"

namespace orbenta::window_flow_test {

// The fake camera as every video device of the program while the object lives.
class TScopedFakeCamera {
public:
    explicit TScopedFakeCamera(fakecam::TFakeCameraConfig Config = {})
        : camera_(fakecam::TFakeCamera::Create(std::move(Config))), previous_(VideoDeviceOpener())
    {
        SetVideoDeviceOpener(camera_->Opener());
    }
    ~TScopedFakeCamera() { SetVideoDeviceOpener(previous_); }
    TScopedFakeCamera(const TScopedFakeCamera&) = delete;
    TScopedFakeCamera& operator=(const TScopedFakeCamera&) = delete;
    fakecam::TFakeCamera& Camera() const { return *camera_; }

private:
    std::shared_ptr<fakecam::TFakeCamera> camera_;
    TV4l2Opener previous_;
};

// The computer's video settings of the program ini.
inline std::unique_ptr<TCustomIniFile> VideoIni() { return ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER); }

// The source Code with the camera at Device, as the video settings store them.
inline void ChooseVideoSource(int32_t Code, const std::string& Device)
{
    const std::unique_ptr<TCustomIniFile> ini = VideoIni();
    ini->WriteInteger("Video", "DriverIndex", Code);
    ini->WriteString("Video", "DVDeviceName", Device);
    ini->UpdateFile();
}

// Runs Command and, once the video window it opened shows, Body on it; then closes the window
// unless Body did. False when no video window showed.
inline bool WithVideoForm(const std::function<void()>& Command, const std::function<void(TVideoForm&)>& Body)
{
    bool ran = false;
    int polls = 0;
    std::function<void()> poll = [&] {
        TVideoForm* form = TVideoForm::Instance();
        if ((form == nullptr || !form->isVisible()) && ++polls < 1000) {
            QTimer::singleShot(10, poll);
            return;
        }
        if (form == nullptr) return;
        ran = true;
        Body(*form);
        if (TVideoForm* open = TVideoForm::Instance()) open->reject();
    };
    QTimer::singleShot(0, poll);
    Command();
    // A command that only posts the opening returns before the window has come and gone.
    orbenta::testing::ProcessEventsUntil([&] { return ran && TVideoForm::Instance() == nullptr; }, std::chrono::seconds(20));
    return ran;
}

}  // namespace orbenta::window_flow_test
