/*
 * Runs the waiting room's full-screen form as one link in the chain of later services.
 * RunWaitingRoom turns the program settings into a setup, with callbacks that fetch a picture and
 * store the user's choices, and then stays in the form's event loop until it is closed. Meanwhile
 * form_ points at that form on the stack, and the other two methods use it to tell whether the
 * room is open and to bring it forward.
 */
#include "app/mainwindow/WindowWaitingRoom.h"

#include <QPointer>
#include <utility>

#include "app/images/ImageFileImport.h"
#include "app/mainwindow/MainWindowServices.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/WindowCommands.h"
#include "capture/cameras/FullScreenForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "app/core/StartupGlobals.h"
#include "model/annotations/ui/AnnotPainter.h"
#include "platform/rtl/IniFiles.h"

namespace orbenta {

namespace {

class TWaitingRoomServices : public TForwardingServices {
public:
    TWaitingRoomServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
        : TForwardingServices(std::move(Others)), window_(Window)
    {
    }

    bool WaitingRoomOpen() const override { return form_ != nullptr; }

    void BringWaitingRoomForward() override
    {
        if (form_ == nullptr) return;
        // The main window is raised first so that the form ends up above it.
        window_.raise();
        form_->raise();
        form_->activateWindow();
        form_->StartCamera();
    }

    void RunWaitingRoom() override
    {
        const TProgramSettings& settings = MainSettings();
        TWaitingRoomSetup setup;
        setup.Interface = settings.WaitingRoomInterface;
        setup.Hosts = {settings.WaitingRoomAxisHost1, settings.WaitingRoomAxisHost2, settings.WaitingRoomAxisHost3,
                       settings.WaitingRoomAxisHost4};
        setup.Live = settings.WaitingRoomAxisLive;
        setup.Stretch = settings.WaitingRoomAxisStretch;
        setup.Background = AnnotColorToQColor(static_cast<uint32_t>(settings.OutsideColor));
        // The path is copied into the callback, so it stays the same while the form is open even
        // if the setting changes.
        setup.WaitForPicture = [file = settings.WaitingRoomImg]() -> HGLOBAL {
            // No file set, or a wait that does not succeed, gives a null handle.
            if (file.empty() || !WaitForSyncFile(file)) return nullptr;
            TDateTime created = 0;
            int32_t kind = 0;
            return LoadImageFile(file, "", ErrorModeSilent, true, true, created, kind);
        };
        setup.StoreChoices = [](bool Live, bool Stretch) {
            // Looked up when the choice is stored and not when the callback is built; without
            // settings the choice is dropped.
            if (!GdSettings) return;
            GdSettings->WaitingRoomAxisLive = Live;
            GdSettings->WaitingRoomAxisStretch = Stretch;
        };
        std::unique_ptr<TCustomIniFile> computer;
        if (ObSettingsMgr) computer = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFCOMPUTER);
        // A bare pointer, null without a settings manager. The owner is declared before the form
        // and therefore outlives it.
        setup.ComputerIni = computer.get();
        TFullScreenForm form(&window_, std::move(setup));
        form_ = &form;
        // Clears form_ on every way out, an exception included. Being declared after the form, it
        // is destroyed first, so form_ is already null when the form goes.
        struct TForget {
            QPointer<TFullScreenForm>& Form;
            ~TForget() { Form = nullptr; }
        } forget{form_};
        form.exec();
    }

private:
    TObWindow& window_;
    QPointer<TFullScreenForm> form_;
};

}  // namespace

std::unique_ptr<ILaterServices> MakeWaitingRoomServices(TObWindow& Window, std::unique_ptr<ILaterServices> Others)
{
    return std::make_unique<TWaitingRoomServices>(Window, std::move(Others));
}

}  // namespace orbenta
