// ObDrvAcqBaseProbe: a test package on the driver-package base, as a vendor package is built on
// it, with the fake vendor library of the tests behind it. Its one driver "BaseProbe" (still
// images) has a settings dialog (the sensor name) and an acquisition dialog that embeds the
// sequence frame: each trigger of the fake library gives one picture, which goes to the host
// through the shared hand-over; without the fake library the driver names the missing library and
// acquires nothing.
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QMetaObject>
#include <QVBoxLayout>

#include <memory>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "model/records/ObImageData.h"
#include "platform/win/PluginNote.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "tests/fakesdk/FakeImages.h"
#include "tests/fakesdk/FakeSdk.h"

OB_PLUGIN_NOTE("ObDrvAcqBaseProbe", "Test driver package on the package base", "1.101.0")

namespace orbenta::ObDrvAcqBaseProbe {
namespace {

using namespace ObDrvAcqBase;

// The entry points that Acquire has the vendor library fill in. They are valid only while that
// library stays loaded. Close is optional and may stay null, so it is checked before the call.
struct TFakeSdkEntries {
    TFakeSdkOpen Open = nullptr;
    TFakeSdkTrigger Trigger = nullptr;
    TFakeSdkFreeImage FreeImage = nullptr;
    TFakeSdkClose Close = nullptr;
};

// The picture as image data: a 16-bit core with its pixel size, modality "Intra".
IntfPtr<IPersistentValues> ImageValues(const TFakeSdkImage& Image)
{
    // Takes the pixels as Width times Height 16-bit values without row padding. The copy leaves
    // the result independent of the library's buffer, and widening Width first keeps the product
    // out of int arithmetic.
    const std::vector<uint16_t> pixels(Image.Pixels, Image.Pixels + static_cast<size_t>(Image.Width) * Image.Height);
    const std::vector<uint8_t> dib = fakesdk::FakeDib16(pixels, Image.Width, Image.Height, Image.PixelSizeUm);
    const std::unique_ptr<TObImageData> data = TObImageData::Create();
    TImageDataCore& core = data->GetCore();
    core.InitIpp();
    core.LoadDibFromBuf(dib.data(), dib.size());
    core.SetPrecision(16);
    core.SetOrgPrecision(16);
    core.SetImageResUniform(Image.PixelSizeUm);
    data->GetImageMeta().SetModality("Intra");
    // The returned reference keeps the values alive after data is destroyed at the end of this
    // function.
    return data->Values();
}

// Runs the acquisition as a loop over the event queue: the constructor queues the first Arm, each
// Arm takes one picture and hands it over, and the hand-over either closes the dialog or calls Arm
// again later. It keeps a reference to the manager and entry points into the library, so both must
// outlive it.
class TBaseProbeAcquireDlg : public QDialog {
public:
    TBaseProbeAcquireDlg(QWidget* Parent, IAcquisitionMgr& Mgr, IInterface* Sender, const TFakeSdkEntries& Sdk,
                         const std::string& Caption)
        : QDialog(Parent), mgr_(Mgr), sender_(Sender), sdk_(Sdk)
    {
        setObjectName("BaseProbeAcquireDlg");
        setWindowTitle(QString::fromStdString(Caption));
        auto* layout = new QVBoxLayout(this);
        Sequence = new TImageSequenceControl(this);
        layout->addWidget(Sequence);
        Status = new QLabel(this);
        Status->setObjectName("StatusPanel");
        layout->addWidget(Status);
        Sequence->SetAcquisitionMgr(&Mgr);
        ShowStatusInitializing(*Status);
        // Queued, so that Arm first runs inside exec. Called directly, it could reject the dialog
        // before exec had started, and exec would then open it with nothing left to end it.
        QMetaObject::invokeMethod(this, [this] { Arm(); }, Qt::QueuedConnection);
    }

    TImageSequenceControl* Sequence;
    QLabel* Status;

private:
    // One trigger of the vendor library: a picture goes to the host; no more pictures, or an
    // error, end the acquisition.
    void Arm()
    {
        ShowStatusExposeNow(*Status);
        TFakeSdkImage image{};
        const int32_t result = sdk_.Trigger(&image);
        // Zero means a picture was delivered. A positive result ends the acquisition quietly,
        // while a negative one such as -3 also turns the status to error and shows the message
        // with that code.
        if (result != 0) {
            if (result < 0) ShowStatusError(*Status);
            if (result < 0) ShowErrorMsg("Error: the probe sensor reports code " + std::to_string(result));
            reject();
            return;
        }
        ShowStatusRetrieving(*Status);
        const IntfPtr<IPersistentValues> values = ImageValues(image);
        // ImageValues has made its own copy by now, so the library can take its picture back
        // before the host sees the values. Freeing it any earlier would leave the conversion
        // reading released memory.
        sdk_.FreeImage(&image);
        // The rearm callback is called later from the event loop, not from within this call, so a
        // long series of pictures does not nest one Arm inside another.
        HandOverImage(mgr_, sender_, values.get(), Sequence, *this, [this] { Arm(); });
    }

    IAcquisitionMgr& mgr_;
    IInterface* sender_;
    TFakeSdkEntries sdk_;
};

class TBaseProbeDriver : public TImageAcquireDriver {
public:
    explicit TBaseProbeDriver(TDriverPackage* Package) : TImageAcquireDriver(Package) {}

    std::string GetDescription() override { return "Base probe X-ray sensor"; }
    std::string GetDriverId() override { return "BaseProbe"; }
    bool CanConfigure() override { return true; }

    // Returns true only when the dialog was accepted and the name stored. Cancel leaves the
    // settings as they were, and a standard exception becomes a message and false.
    bool Configure(TObHandle, TObHandle ParentWnd) override
    {
        try {
            QDialog dialog(static_cast<QWidget*>(ParentWnd));
            dialog.setObjectName("BaseProbeConfigDlg");
            auto* layout = new QVBoxLayout(&dialog);
            // The library the driver lives in, as a package's information shows it.
            auto* file = new QLabel(QString::fromStdString(GetPackageFileName()), &dialog);
            file->setObjectName("PackageFileLabel");
            layout->addWidget(file);
            auto* name = new QLineEdit(&dialog);
            name->setObjectName("SensorNameEdit");
            name->setText(QString::fromStdString(GetDriverSettings()->GetString("SensorName", "")));
            layout->addWidget(name);
            auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
            buttons->button(QDialogButtonBox::Ok)->setObjectName("OKBtn");
            buttons->button(QDialogButtonBox::Cancel)->setObjectName("CancelBtn");
            QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
            QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
            layout->addWidget(buttons);
            if (dialog.exec() != QDialog::Accepted) return false;
            GetDriverSettings()->SetString("SensorName", name->text().toStdString());
            return true;
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
            return false;
        }
    }

    bool Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Mgr) override
    {
        try {
            // Checked before anything is loaded, because the dialog takes the manager by
            // reference.
            if (Mgr == nullptr) return false;
            TFakeSdkEntries sdk;
            // Declared before the dialog and therefore destroyed after it, since the dialog calls
            // through entries of this library.
            TVendorLibrary library(FakeSdkFolderName, FakeSdkFileName);
            // The first three entries are required, and one missing makes Load fail. The false
            // marks FakeSdkClose as optional: without it Load succeeds and sdk.Close stays null.
            if (!library.Load({{"FakeSdkOpen", reinterpret_cast<void**>(&sdk.Open)},
                               {"FakeSdkTrigger", reinterpret_cast<void**>(&sdk.Trigger)},
                               {"FakeSdkFreeImage", reinterpret_cast<void**>(&sdk.FreeImage)},
                               {"FakeSdkClose", reinterpret_cast<void**>(&sdk.Close), false}})) {
                ShowErrorMsg(library.Problem());
                return false;
            }
            // The library must be open before the dialog runs, because the first queued Arm
            // triggers it at once.
            if (sdk.Open() != 0) {
                ShowErrorMsg("Error: the probe sensor's script cannot be read");
                return false;
            }
            // The cast settles which interface of the driver is passed on as the sender.
            TBaseProbeAcquireDlg dialog(static_cast<QWidget*>(ParentWnd), *Mgr, static_cast<IDriver*>(this), sdk,
                                        GetDisplayName());
            // Must follow the constructor, which sets the object name that the placement is kept
            // under.
            RestoreFormPlacement(dialog);
            dialog.exec();
            StoreFormPlacement(dialog);
            if (sdk.Close != nullptr) sdk.Close();
            // True says that the acquisition ran, whichever way the dialog was closed; the result
            // of exec is not used.
            return true;
        } catch (const std::exception& e) {
            ShowErrorMsg(e.what());
            return false;
        }
    }

    void InitInfo(bool IsFirst) override
    {
        // Only the first call adds anything, so the information keeps one button and one modality
        // however often it is initialised.
        if (!IsFirst) return;
        TAcquireButtonDef button;
        QImage picture(16, 16, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        AddDefButton(button, picture, "Intra", "", "", false);
        AddSupportedModality("Intra");
        TIntraAngles angles{};
        SetDefaultIntraRotation(angles, 3, 1);
    }
};

class TBaseProbePackage : public TDriverPackage {
public:
    TBaseProbePackage(IAppIntfForDriverPackages* AppIntf, IPersistentValues* Settings) : TDriverPackage(AppIntf, Settings)
    {
        // The first driver added is the one the host gets at index 0. It is given a plain pointer
        // back to this package.
        AddDriver(MakeIntf<TBaseProbeDriver>(this));
    }

    int32_t GetPackageOptions() override { return 0; }
    bool GetPackageFlag() override { return false; }
    std::string GetPackageName() override { return "Base probe driver package"; }
};

}  // namespace
}  // namespace orbenta::ObDrvAcqBaseProbe

// Stands outside the namespaces and so needs the class's full name. The class is in an unnamed
// namespace, so this line has to stay in the same source file.
OB_DRIVER_PACKAGE_EXPORTS(orbenta::ObDrvAcqBaseProbe::TBaseProbePackage)
