// The video driver package's drivers. Three families: TOrbentaVideo runs the program's video
// window for one source code, with the window's settings kept in the driver's settings record and
// each stored frame handed to the host's video acquisition manager; TOrbentaTwainVideo acquires
// from a camera's scan source through the package's one scan engine over the system's sources,
// each image to the host; TWinus100D takes the DICOM files of the Winus 100D camera's program.
// Main thread only.
#pragma once

#include <QPointer>

#include <cstdint>
#include <memory>
#include <string>

#include "capture/scan/HvxTwainManager.h"
#include "capture/video/VideoForm.h"
#include "plugins/driver_packages/ObDrvAcqVideo/MedigateDriver.h"
#include "plugins/driver_packages/common/DriverPackage.h"

class QEventLoop;

namespace orbenta::ObDrvAcqVideo {

class TPackageVideoFormHost;

// The source codes of the package's own video window.
inline constexpr int32_t IpVideoSource = -7;
inline constexpr int32_t DvVideoSource = -11;
// The driver setting naming the TWAIN source of a TWAIN camera.
inline constexpr const char* TwainSourceKey = "TwainSource";

// The package's button picture of every driver.
QImage VideoButtonImage();

// The package's one scan engine of the TWAIN drivers, over the system's scan sources: made on
// first use, kept until the library unloads.
THvxTwainManager& PackageTwainManager();
THvxTwainManager* FindPackageTwainManager();

class TOrbentaVideo : public ObDrvAcqBase::TVideoDriver {
public:
    ~TOrbentaVideo() override;

    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    void InitInfo(bool IsFirst) override;

    // False while the window is open (it stays as it is).
    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    bool StopVideo() override;
    void ToggleLiveFreeze() override;
    void DoGrab() override;
    void ToggleRecord() override;
    void PatientChanged() override;
    bool IsInUse() override { return !form_.isNull(); }

    int32_t SourceCode() const { return code_; }
    // The open window, none while idle.
    TVideoForm* Form() const { return form_.data(); }

protected:
    TOrbentaVideo(ObDrvAcqBase::TDriverPackage* Package, int32_t SourceCode);

private:
    // The window closed itself: the host stores the settings, the driver is idle again.
    void VideoFormClose();
    // The host stores the driver settings at once (the window's crash marks before a device
    // opens).
    void PersistDriverSettings();
    // The host stores the driver settings when they changed (the window closed).
    void StoreDriverSettings();
    // Closes the window as its Close button does and frees it.
    void CloseForm();
    // Drops the window: freed at once when Now, else once its events are over.
    void ReleaseForm(bool Now);

    int32_t code_;
    IntfPtr<IVideoAcquisitionMgr> mgr_;
    std::unique_ptr<TPackageVideoFormHost> host_;
    QPointer<TVideoForm> form_;
    // The window that closed and waits to be freed, and its part of the program.
    QPointer<TVideoForm> closing_;
    std::unique_ptr<TPackageVideoFormHost> closingHost_;
};

class TIpVideo : public TOrbentaVideo {
public:
    explicit TIpVideo(ObDrvAcqBase::TDriverPackage* Package) : TOrbentaVideo(Package, IpVideoSource) {}
    std::string GetDescription() override { return "IP Video"; }
    std::string GetDriverId() override { return "IpVideo"; }
};

// The package's driver of the system's video capture devices (not the capture class of the same
// name in the video window).
class TDvVideo : public TOrbentaVideo {
public:
    explicit TDvVideo(ObDrvAcqBase::TDriverPackage* Package) : TOrbentaVideo(Package, DvVideoSource) {}
    std::string GetDescription() override { return "DV Video"; }
    std::string GetDriverId() override { return "DvVideo"; }
};

// The Winus 100D camera through its acquisition program Medigate: StartVideo starts the link (the
// driver's one watcher, made on the first start), every DICOM file Medigate leaves goes to the
// host; the link ends with StopVideo or with the program.
class TWinus100D : public ObDrvAcqBase::TVideoDriver {
public:
    explicit TWinus100D(ObDrvAcqBase::TDriverPackage* Package);
    ~TWinus100D() override;

    std::string GetDescription() override { return "Winus 100D"; }
    std::string GetDriverId() override { return "Winus100D"; }
    bool CanConfigure() override { return false; }
    bool Configure(TObHandle, TObHandle) override { return false; }
    void InitInfo(bool IsFirst) override;

    // The watcher's start: false after it told the user what is missing.
    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    bool StopVideo() override;
    void ToggleLiveFreeze() override {}
    void DoGrab() override {}
    void ToggleRecord() override {}
    void PatientChanged() override {}
    bool IsInUse() override;

    // None before the first StartVideo.
    TMedigateDriver* Watcher() const { return watcher_.get(); }

private:
    void ImageFileArrived(const std::string& FileName);

    IntfPtr<IVideoAcquisitionMgr> mgr_;
    std::unique_ptr<TMedigateDriver> watcher_;
};

class TOrbentaTwainVideo : public ObDrvAcqBase::TVideoDriver {
public:
    // The engine down to its loaded source manager when it still serves this driver.
    ~TOrbentaTwainVideo() override;

    bool CanConfigure() override { return true; }
    // The settings dialog at the mouse position; true on OK.
    bool Configure(TObHandle AppHandle, TObHandle ParentWnd) override;
    void InitInfo(bool IsFirst) override;

    // Enables the driver's source (no dialog of its own, memory transfer) and runs the program's
    // events until the source is let go again, after its image or on StopVideo; every image goes
    // to Mgr. True also when the source could not be enabled (the engine told the user).
    bool StartVideo(TObHandle AppHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr) override;
    // The engine down to its loaded source manager, which ends a running acquisition.
    bool StopVideo() override;
    void ToggleLiveFreeze() override {}
    void DoGrab() override {}
    void ToggleRecord() override {}
    void PatientChanged() override {}
    // The engine is beyond its opened source manager.
    bool IsInUse() override;

    // The driver setting TwainSource, the built-in source name without one.
    std::string GetTwainSource();
    void SetTwainSource(const std::string& Name);

protected:
    TOrbentaTwainVideo(ObDrvAcqBase::TDriverPackage* Package, std::string BuiltInSource)
        : TVideoDriver(Package), builtInSource_(std::move(BuiltInSource))
    {
    }

private:
    void ImageAcquired(HGLOBAL Dib);
    void StateChanged(TTwainState New);
    // The engine down to its loaded source manager, its events no longer this driver's.
    void ReleaseEngine();

    std::string builtInSource_;
    IntfPtr<IVideoAcquisitionMgr> mgr_;
    // The events run while the source is enabled; none otherwise.
    QEventLoop* wait_ = nullptr;
    // The engine's events are this driver's.
    bool bound_ = false;
};

class TMyRayCu2Camera : public TOrbentaTwainVideo {
public:
    explicit TMyRayCu2Camera(ObDrvAcqBase::TDriverPackage* Package)
        : TOrbentaTwainVideo(Package, "C-U2 VIDEO Twain Interface")
    {
    }
    std::string GetDescription() override { return "MyRay C-U2 camera"; }
    std::string GetDriverId() override { return "MyRay_C-U2_Camera"; }
};

class TDuerrVistaCamIxCamera : public TOrbentaTwainVideo {
public:
    explicit TDuerrVistaCamIxCamera(ObDrvAcqBase::TDriverPackage* Package) : TOrbentaTwainVideo(Package, "VistaCam iX") {}
    std::string GetDescription() override { return "Duerr VistaCam iX camera"; }
    std::string GetDriverId() override { return "Duerr_VistaCamIx"; }
};

class TDuerrVistaCamClIxCamera : public TOrbentaTwainVideo {
public:
    explicit TDuerrVistaCamClIxCamera(ObDrvAcqBase::TDriverPackage* Package)
        : TOrbentaTwainVideo(Package, "Duerr VistaCam CL.iX USB")
    {
    }
    std::string GetDescription() override { return "Duerr VistaCam CL iX camera"; }
    std::string GetDriverId() override { return "Duerr_VistaCamClIx"; }
};

}  // namespace orbenta::ObDrvAcqVideo
