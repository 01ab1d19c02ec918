#include "plugins/driver_packages/ObDrvAcqVideo/VideoDrivers.h"

#include <QIcon>
#include <QPainter>

#include "capture/video/VideoForm.h"
#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqVideo/PackageVideoFormHost.h"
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

// ---- the drivers without their device ----

void TUnavailableVideoDriver::InitInfo(bool IsFirst)
{
    if (IsFirst) AddDefButton(VideoButtonImage());
}

bool TUnavailableVideoDriver::StartVideo(TObHandle, TObHandle, IVideoAcquisitionMgr*)
{
    const std::string text = MissingText();
    LogVideo(GetDescription() + ": " + text, llWarning);
    ShowErrorMsg(text);
    return false;
}

std::string TWinus100D::MissingText() { return "The Winus 100D program is not installed on this computer"; }

std::string TOrbentaTwainVideo::GetTwainSource()
{
    return GetDriverSettings()->GetString(TwainSourceKey, builtInSource_);
}

void TOrbentaTwainVideo::SetTwainSource(const std::string& Name) { GetDriverSettings()->SetString(TwainSourceKey, Name); }

std::string TOrbentaTwainVideo::MissingText()
{
    return Format("The TWAIN source \"%s\" of the %s is not available on this computer", GetTwainSource(),
                  GetDescription());
}

}  // namespace orbenta::ObDrvAcqVideo
