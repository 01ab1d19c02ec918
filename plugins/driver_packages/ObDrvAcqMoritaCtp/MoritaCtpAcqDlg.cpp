/*
 * Runs one modal acquisition on the shared daemon link. Execute stores the host and driver, hooks
 * ImageReceived to the link, connects and enters the dialog's event loop, where the daemon's image
 * event arrives. ImageReceived loads the picture, passes it to the host and accepts the dialog,
 * which lets Execute unlink and return. The handler must be set before connecting and cleared
 * before the dialog goes away, because the link outlives it.
 */
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpAcqDlg.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <memory>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaCtpDriver.h"
#include "plugins/driver_packages/ObDrvAcqMoritaCtp/MoritaImageInfo.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqMoritaCtp {

using namespace ObDrvAcqBase;

TMoritaCtpAcqDlg::TMoritaCtpAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("MoritaCtpAcqDlg");
    setWindowTitle("Morita CTP");
    // The fixed heights of 99, 25 and 25 add up to 149 of the 165, which leaves 16 for the two
    // gaps of the layout.
    setFixedSize(327, 165);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(99);
    auto* panel = new QVBoxLayout(Panel1);
    ImageSequenceControl = new TImageSequenceControl(Panel1);
    panel->addWidget(ImageSequenceControl, 0, Qt::AlignCenter);
    layout->addWidget(Panel1);
    AbortBtn = new QPushButton(QString::fromStdString(GetLangStr(1371)), this);
    AbortBtn->setObjectName("AbortBtn");
    AbortBtn->setFixedSize(75, 25);
    // Keeps Enter from pressing Abort; Qt makes buttons in a dialog auto-default otherwise.
    AbortBtn->setAutoDefault(false);
    layout->addWidget(AbortBtn, 0, Qt::AlignCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    pnStatusText->setFixedHeight(25);
    layout->addWidget(pnStatusText);
    connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TMoritaCtpAcqDlg::~TMoritaCtpAcqDlg() = default;

bool TMoritaCtpAcqDlg::Execute(IAcquisitionMgr& AcqMgr, TImageAcquireDriver& Driver)
{
    manager_ = &AcqMgr;
    driver_ = &Driver;
    RestoreFormPlacement(*this);
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    ImageSequenceControl->SetAcquisitionMgr(&AcqMgr);
    TMoritaCtpDriver& link = TMoritaCtpDriver::Shared();
    link.OnImage = [this](TMoritaCtpDriver& Sender, const std::string& ImageName, const std::string& ImageInfo) {
        ImageReceived(Sender, ImageName, ImageInfo);
    };
    int result = QDialog::Rejected;
    try {
        ShowStatusInitializing(*pnStatusText);
        // When Connect returns false it has already told the user why; the dialog still opens,
        // idle, and stays until it is closed.
        if (link.Connect())
            ShowStatusExposeNow(*pnStatusText);
        else
            ShowStatusIdle(*pnStatusText);
        result = exec();
    } catch (...) {
        // The handler captures this dialog, which is about to be destroyed, so it must not stay in
        // the shared link.
        link.OnImage = nullptr;
        StoreFormPlacement(*this);
        throw;
    }
    link.Disconnect();
    ShowStatusIdle(*pnStatusText);
    link.OnImage = nullptr;
    StoreFormPlacement(*this);
    return result == QDialog::Accepted;
}

void TMoritaCtpAcqDlg::ImageReceived(TMoritaCtpDriver& Link, const std::string& ImageName,
                                     const std::string& ImageInfo)
{
    for (const std::string& line : MoritaInfoLines(ImageInfo)) LogDevice(line, llInfo);
    const double pixelSize = MoritaPixelSize(ImageInfo);
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // Throws for a file it does not accept. The link then reports the error and keeps the image,
    // and since accept is not reached the dialog stays open.
    Link.LoadImageFile(*image, ImageName);
    // Set after loading, so that the daemon's pixel size is what the host receives.
    image->GetCore().SetImageRes(pixelSize, pixelSize);
    if (image->HasData()) manager_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    ImageSequenceControl->Refresh();
    // Only ends the event loop: exec returns after the link has finished this event, so its
    // discard call still runs while connected.
    accept();
}

}  // namespace orbenta::ObDrvAcqMoritaCtp
