#include "plugins/driver_packages/ObDrvAcqVideo/VideoDrivers.h"

#include <fcntl.h>

#include <QCursor>
#include <QEventLoop>
#include <QIcon>
#include <QPainter>

#include "capture/scan/SaneTwainSource.h"
#include "capture/video/VideoForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVideo/PackageVideoFormHost.h"
#include "plugins/driver_packages/ObDrvAcqVideo/VideoTwainCfgForm.h"
#include "plugins/driver_packages/common/AcquiredImageFile.h"
#include "plugins/driver_packages/common/PackageHost.h"

namespace orbenta::ObDrvAcqVideo {

namespace {

constexpr int kButtonSize = 20;

void LogDriver(const std::string& Operation) { LogLink("Orbenta video driver: " + Operation, llInfo); }

}  // namespace

QImage VideoButtonImage()
{
    QImage image = QIcon::fromTheme("camera-video").pixmap(kButtonSize, kButtonSize).toImage();
    if (!image.isNull()) return image.convertToFormat(QImage::Format_RGB32);
    // Without an icon theme: a plain camera outline.
    image = QImage(kButtonSize, kButtonSize, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::black);
    painter.drawRect(2, 6, 11, 8);
    painter.drawPolygon(QPolygon({QPoint(13, 10), QPoint(18, 6), QPoint(18, 14)}));
    return image;
}

// ---- TOrbentaVideo ----

TOrbentaVideo::TOrbentaVideo(ObDrvAcqBase::TDriverPackage* Package, int32_t SourceCode)
    : TVideoDriver(Package), code_(SourceCode)
{
}

TOrbentaVideo::~TOrbentaVideo()
{
    // The library may go right after its drivers: nothing of the window may wait for later.
    if (TVideoForm* form = form_.data()) QObject::disconnect(form, &QDialog::finished, form, nullptr);
    ReleaseForm(true);
}

void TOrbentaVideo::InitInfo(bool IsFirst)
{
    if (IsFirst) AddDefButton(VideoButtonImage());
}

bool TOrbentaVideo::StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr* Mgr)
{
    LogDriver("StartVideo");
    if (form_) return false;
    mgr_ = IntfPtr<IVideoAcquisitionMgr>(Mgr);
    const IntfPtr<IPersistentValues> settings = GetDriverSettings();
    // The window opens this driver's source, unless the last opening hung (the window asks).
    const int32_t current = settings->GetInteger("DriverIndex", VideoSourceNone);
    const int32_t last = settings->GetInteger("LastDriverIndex", VideoSourceNone);
    if (current != VideoSourceNone || last == VideoSourceNone) settings->SetInteger("DriverIndex", code_);
    host_ = std::make_unique<TPackageVideoFormHost>(settings, mgr_, static_cast<IVideoAcquireDriver*>(this),
                                                    [this] { PersistDriverSettings(); });
    auto* form = new TVideoForm(nullptr, *host_);
    form_ = form;
    QObject::connect(form, &QDialog::finished, form, [this] { VideoFormClose(); });
    form->show();
    return true;
}

bool TOrbentaVideo::StopVideo()
{
    LogDriver("StopVideo");
    CloseForm();
    return true;
}

void TOrbentaVideo::ToggleLiveFreeze()
{
    LogDriver("ToggleLiveFreeze");
    if (form_) form_->ToggleLiveFreeze();
}

void TOrbentaVideo::DoGrab()
{
    LogDriver("DoGrab");
    if (form_) form_->SaveFrames();
}

void TOrbentaVideo::ToggleRecord() { LogDriver("ToggleRecord"); }

void TOrbentaVideo::PatientChanged() { LogDriver("PatientChanged"); }

void TOrbentaVideo::PersistDriverSettings()
{
    const IntfPtr<IAppIntfForDriverPackagesEx> app =
        Supports<IAppIntfForDriverPackagesEx>(ObDrvAcqBase::PackageAppIntf());
    if (!app) return;
    try {
        app->UpdateCommonDriverSettings(GetDriverSettings().get());
    } catch (...) {
        // The window goes on; the marks are stored when it closes.
    }
}

void TOrbentaVideo::StoreDriverSettings()
{
    const IntfPtr<IVideoAcquisitionMgr2> mgr2 = Supports<IVideoAcquisitionMgr2>(mgr_);
    if (!mgr2) return;
    try {
        mgr2->DriverClosed(static_cast<IVideoAcquireDriver*>(this));
    } catch (...) {
        // The window goes on without the stored settings.
    }
}

void TOrbentaVideo::VideoFormClose()
{
    // Idle before the host hears of it: storing the settings may stop the driver.
    ReleaseForm(false);
    StoreDriverSettings();
}

void TOrbentaVideo::CloseForm()
{
    TVideoForm* form = form_.data();
    if (form == nullptr) return;
    QObject::disconnect(form, &QDialog::finished, form, nullptr);
    // The window's own close (its clean marks, its sources), then it goes once its events are over.
    form->reject();
    ReleaseForm(false);
}

void TOrbentaVideo::ReleaseForm(bool Now)
{
    TVideoForm* form = form_.data();
    form_.clear();
    if (Now) {
        delete form;
        host_.reset();
        delete closing_.data();
        closingHost_.reset();
        return;
    }
    if (form == nullptr) return;
    // An earlier window's events are long over.
    delete closing_.data();
    // The window goes once its events are over, with what it uses; the driver keeps both until
    // then, so that nothing of the library waits beyond its drivers.
    closing_ = form;
    closingHost_ = std::move(host_);
    form->deleteLater();
}

// ---- the Winus 100D camera ----

TWinus100D::TWinus100D(ObDrvAcqBase::TDriverPackage* Package) : TVideoDriver(Package) {}

TWinus100D::~TWinus100D() = default;

void TWinus100D::InitInfo(bool IsFirst)
{
    if (IsFirst) AddDefButton(VideoButtonImage());
}

bool TWinus100D::StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr* Mgr)
{
    mgr_ = IntfPtr<IVideoAcquisitionMgr>(Mgr);
    if (!watcher_) {
        watcher_ = std::make_unique<TMedigateDriver>();
        watcher_->OnFinished = [](TMedigateDriver&) {};
        watcher_->OnNewImage = [this](TMedigateDriver&, const std::string& FileName) { ImageFileArrived(FileName); };
    }
    return watcher_->Start();
}

bool TWinus100D::StopVideo()
{
    if (watcher_) watcher_->Stop();
    return true;
}

bool TWinus100D::IsInUse() { return watcher_ && watcher_->IsRunning(); }

void TWinus100D::ImageFileArrived(const std::string& FileName)
{
    try {
        const std::unique_ptr<TObImageData> image = TObImageData::Create();
        ObDrvAcqBase::LoadAcquiredImageFile(*image, AT_FDCWD, FileName);
        if (mgr_) mgr_->AddImage(static_cast<IVideoAcquireDriver*>(this), image->Values().get());
    } catch (const std::exception& e) {
        // The link goes on with Medigate's next file; the user hears why this one is missing.
        LogVideo(GetDescription() + ": " + e.what(), llError);
        ShowErrorMsg(e.what());
    }
}

// ---- the TWAIN cameras ----

namespace {

std::unique_ptr<THvxTwainManager>& TwainEngine()
{
    static std::unique_ptr<THvxTwainManager> engine;
    return engine;
}

}  // namespace

THvxTwainManager* FindPackageTwainManager() { return TwainEngine().get(); }

THvxTwainManager& PackageTwainManager()
{
    std::unique_ptr<THvxTwainManager>& engine = TwainEngine();
    if (!engine) {
        engine = std::make_unique<THvxTwainManager>(SaneTwainLibrary());
        // Inside a package library: the engine hooks into no event loop of the host's.
        engine->InsideLibrary = true;
    }
    return *engine;
}

TOrbentaTwainVideo::~TOrbentaTwainVideo() { ReleaseEngine(); }

void TOrbentaTwainVideo::InitInfo(bool IsFirst)
{
    if (IsFirst) AddDefButton(VideoButtonImage());
}

bool TOrbentaTwainVideo::Configure(TObHandle, TObHandle)
{
    TVideoTwainCfgForm form(nullptr);
    form.move(QCursor::pos());
    return form.Edit(*this);
}

bool TOrbentaTwainVideo::StartVideo(TObHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr)
{
    // An acquisition runs already: its events are being handled further up.
    if (wait_ != nullptr) return false;
    mgr_ = IntfPtr<IVideoAcquisitionMgr>(Mgr);
    THvxTwainManager& engine = PackageTwainManager();
    engine.RequestedTransferMechanism = TWSX_MEMORY;
    // The source shows no window that the user would close: it is let go after its image.
    engine.AfterImagesTransferredAction = TAfterImagesTransferredAction::aitUnloadSource;
    engine.OnImage = [this](THvxTwainManager&, HGLOBAL Dib) { ImageAcquired(Dib); };
    engine.OnLog = [](THvxTwainManager&, const std::string& Text) { LogVideo(Text, llInfo); };
    engine.OnStateChange = [this](THvxTwainManager&, TTwainState, TTwainState New) { StateChanged(New); };
    bound_ = true;
    engine.SourceName = GetTwainSource();
    engine.ShowUI = false;
    LogVideo(GetDescription() + ": acquiring from \"" + engine.SourceName + "\"", llInfo);
    engine.Acquire(ParentWnd);
    if (engine.State() > TTwainState::tsSourceOpen) {
        QEventLoop wait;
        wait_ = &wait;
        wait.exec();
        wait_ = nullptr;
    }
    return true;
}

bool TOrbentaTwainVideo::StopVideo()
{
    ReleaseEngine();
    return true;
}

bool TOrbentaTwainVideo::IsInUse()
{
    const THvxTwainManager* engine = FindPackageTwainManager();
    return engine != nullptr && engine->State() > TTwainState::tsSourceMgrOpened;
}

void TOrbentaTwainVideo::ImageAcquired(HGLOBAL Dib)
{
    try {
        HandDibToHost(mgr_.get(), static_cast<IVideoAcquireDriver*>(this), Dib);
    } catch (const std::exception& e) {
        // The engine goes on with the source; the user hears why this image is missing.
        ShowErrorMsg(e.what());
    }
}

void TOrbentaTwainVideo::StateChanged(TTwainState New)
{
    if (New <= TTwainState::tsSourceOpen && wait_ != nullptr) wait_->quit();
}

void TOrbentaTwainVideo::ReleaseEngine()
{
    if (wait_ != nullptr) wait_->quit();
    THvxTwainManager* engine = FindPackageTwainManager();
    if (engine == nullptr || !std::exchange(bound_, false)) return;
    engine->CloseToState(TTwainState::tsSourceMgrLoaded);
    engine->OnImage = nullptr;
    engine->OnLog = nullptr;
    engine->OnStateChange = nullptr;
}

std::string TOrbentaTwainVideo::GetTwainSource()
{
    return GetDriverSettings()->GetString(TwainSourceKey, builtInSource_);
}

void TOrbentaTwainVideo::SetTwainSource(const std::string& Name) { GetDriverSettings()->SetString(TwainSourceKey, Name); }

}  // namespace orbenta::ObDrvAcqVideo
