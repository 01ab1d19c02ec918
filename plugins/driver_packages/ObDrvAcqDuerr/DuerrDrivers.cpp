/*
 * Runs VistaScan Easy jobs for the image drivers and the video driver and passes the resulting
 * pictures to the host's acquisition manager. Both set up the job driver they get from
 * VistaScanEasy(), give it device, patient and callbacks, ask for the visible state and then block
 * in a wait form while pictures arrive through OnImage. The manager pointer is set only for that
 * time, and a picture that comes without it is dropped. The callbacks capture the driver, so they
 * have to be cleared before the call returns.
 */
#include "plugins/driver_packages/ObDrvAcqDuerr/DuerrDrivers.h"

#include <QPainter>
#include <QWidget>

#include "foundation/base/HvxApp.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/RecordKeys.h"
#include "imaging/core/ImageDataCore.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanCfgDlg.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanConvert.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanEasyDriver.h"
#include "plugins/driver_packages/ObDrvAcqDuerr/VistaScanWaitForm.h"

namespace orbenta::ObDrvAcqDuerr {
namespace {

using namespace ObDrvAcqBase;

// Idle time of the job driver after a finished job before it lets VistaScan Easy go.
constexpr int32_t ImageIdleMs = 4000;
constexpr int32_t VideoIdleMs = 1000;
constexpr double NoiseStrengthDefault = 0.5;

// The order of rows matters: the driver package adds all but the last, then the video driver, then
// the last. InitInfo compares the second column with fixed texts, so changing an id there also
// changes buttons, modalities or the device type.
const TVistaScanDriverKind Kinds[] = {
    {"Duerr VistaRay", "VistaRay", "VRAY"},
    {"Duerr VistaScan Intra", "VistaScanIntra", "VSCAN"},
    {"Duerr VistaScan Combi", "VistaScanCombi", "VSCAN"},
    {"Duerr VistaScan Mini", "VistaScanMini", "IMDA"},
    {"Duerr VistaScan Perio (USB)", "VistaScanPerio", "IMDA"},
    {"Duerr VistaScan Perio (NET)", "VistaScanPerioNet", "IMDA"},
    {"Duerr VistaPano", "VistaPano", "VPANO"},
};

// A plate (intra-oral), a wide strip (panoramic) or a tall one with a head (cephalometric).
QImage ButtonImage(int Index, int Width, int Height)
{
    // Indexes 0 and 1 share the default plate shape and differ only in colour. One is taken off
    // each side so that outlines stay inside the picture: at 20 x 20, w and h are 19 and the strip
    // of index 2 starts at (1, 4) and measures 17 x 9.
    QImage image(Width, Height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::darkGray);
    painter.setBrush(Index == 1 ? QColor(60, 140, 90) : QColor(70, 110, 170));
    const int w = Width - 1;
    const int h = Height - 1;
    switch (Index) {
    case 2: painter.drawRoundedRect(1, h / 4, w - 2, h / 2, 2, 2); break;
    case 3:
        painter.drawRect(w / 4, 1, w / 2, h - 2);
        painter.drawEllipse(QPoint(w / 2, h / 3), w / 6, w / 6);
        break;
    default: painter.drawRoundedRect(w / 4, 2, w / 2, h - 4, 3, 3); break;
    }
    painter.end();
    return image;
}

// Both handlers refer to the driver that set them, while the job driver lives on after the
// acquisition.
void ForgetCallbacks(TVistaScanEasyDriver& Job)
{
    Job.OnImage = nullptr;
    Job.OnStateChanged = nullptr;
}

}  // namespace

TDuerrImagesModule::TDuerrImagesModule()
{
    // The positions 0 to 3 are the image numbers InitInfo gives its buttons, and both lists must
    // keep the same order because one number is used for both.
    for (int index = 0; index < 4; ++index) {
        Images.push_back(ButtonImage(index, 20, 20));
        ImagesNew.push_back(ButtonImage(index, 32, 24));
    }
}

const TVistaScanDriverKind* DuerrImageDriverKinds(size_t& Count)
{
    Count = std::size(Kinds);
    return Kinds;
}

// Without a patient all fields become empty, which also removes the patient of an earlier job.
// FormatPatientCaption writes the caption straight into IdentifierString.
void SetJobPatient(TVistaScanEasyDriver& Job, IPersistentValues* Patient)
{
    const std::string id = Patient != nullptr ? Patient->GetString("PAT_PATIENTID", "") : "";
    const std::string first = Patient != nullptr ? Patient->GetString("PAT_FIRSTNAME", "") : "";
    const std::string last = Patient != nullptr ? Patient->GetString("PAT_LASTNAME", "") : "";
    FormatPatientCaption(id, first, last, Job.IdentifierString, PatientCaptionFlags(true, true, 0));
    Job.PatientId = id;
    Job.LastName = last;
    Job.FirstName = first;
}

TImageAcquireDriverVistaScan::TImageAcquireDriverVistaScan(TDriverPackage* Package, const TDuerrImagesModule& Images,
                                                           const TVistaScanDriverKind& Kind)
    : TImageAcquireDriver(Package), images_(Images), kind_(Kind), defaultDeviceType_(Kind.DefaultDeviceType)
{
}

// Everything after the base call is done only for the first initialisation. Each driver gets two
// intra-oral buttons; only the Combi adds panoramic and cephalometric ones and four more
// modalities.
void TImageAcquireDriverVistaScan::InitInfo(bool IsFirst)
{
    TImageAcquireDriver::InitInfo(IsFirst);
    if (!IsFirst) return;
    auto addButton = [this](int32_t Image, const char* Category) {
        TAcquireButtonDef def;
        AddDefButton(def, images_.Images, Image, Category, "", "", true);
        AddButtonImage(def, images_.ImagesNew, Image);
    };
    addButton(0, "Intra");
    addButton(1, "Intra");
    for (const char* modality : {"Intra", "Pan", "Ceph", "Tomo", "Occl"}) SetDefNoiseFilter(modality, NoiseStrengthDefault);
    const std::string id = kind_.DriverId;
    if (id == "VistaScanCombi") {
        addButton(2, "Pan");
        addButton(3, "Ceph");
        for (const char* modality : {"Pan", "Ceph", "Tomo", "Occl"}) AddSupportedModality(modality);
    } else if (id == "VistaScanPerio") {
        // Replaces the "IMDA" of the table. LoadCfg starts from this member, so the change takes
        // effect only for configurations loaded after InitInfo.
        defaultDeviceType_ = "VSCAN";
    }
}

// Starts from the defaults of the device type and lets stored settings override them; without a
// settings store the defaults stand.
TVistaScanCfg TImageAcquireDriverVistaScan::LoadCfg()
{
    TVistaScanCfg cfg(defaultDeviceType_);
    if (const IntfPtr<IPersistentValues> settings = GetDriverSettings()) cfg.Load(*settings);
    return cfg;
}

// Edits a copy, so a cancelled dialog stores nothing and returns false, as does an error after its
// message.
bool TImageAcquireDriverVistaScan::Configure(TObHandle, TObHandle ParentWnd)
{
    try {
        TVistaScanCfgDlg dialog(static_cast<QWidget*>(ParentWnd));
        TVistaScanCfg cfg = LoadCfg();
        if (!dialog.Execute(cfg)) return false;
        cfg.Save(*GetDriverSettings());
        return true;
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return false;
    }
}

// Returns true once the wait form has closed, whether or not a picture arrived; false means a
// missing manager or an exception. Where the host offers the second interface, closing by itself
// needs both its wish and at most one step, so a series of two steps keeps the program open.
bool TImageAcquireDriverVistaScan::Acquire(TObHandle, TObHandle ParentWnd, IAcquisitionMgr* Manager)
{
    if (Manager == nullptr) return false;
    TVistaScanEasyDriver& job = VistaScanEasy();
    auto* parent = static_cast<QWidget*>(ParentWnd);
    try {
        job.OnStateChanged = [](int32_t, int32_t) {};
        job.OnImage = [this](const TVistaScanEasyImageData& Image) { ImageArrived(Image); };
        const IntfPtr<IPersistentValues> patient = Manager->GetPatient();
        TVistaScanWaitForm wait(parent, job);
        manager_ = Manager;
        const TVistaScanCfg cfg = LoadCfg();
        job.ParentWindow = parent;
        job.SelectDevice(cfg.DeviceUid, cfg.VistaScanDeviceType);
        SetJobPatient(job, patient.get());
        const std::string modality = Manager->GetModality();
        LogDevice("Modalitycode: " + modality, llInfo);
        // FilterRecordOfModality may change this number; it goes to the job together with the
        // record's scan mode.
        int32_t code = 1;
        const TVsEasyFilterV4Cfg& record = FilterRecordOfModality(cfg, modality, code);
        job.SetScanMode(record.ScanMode, code);
        // A host without the second interface leaves the flag of the acquisition before.
        if (const IntfPtr<IAcquisitionMgr2> second = Supports<IAcquisitionMgr2>(Manager))
            job.AutoClose = Manager->GetStepCount() <= 1 && second->GetAutoClose();
        job.IdleTimeMs = ImageIdleMs;
        job.UnloadAfterIdle = true;
        // Comes after device, patient and scan mode, so that the job has them when it is asked to
        // start.
        job.SetTarget(vesStartedAndVisible);
        wait.exec();
    } catch (const std::exception& e) {
        // Cleared before the message is shown, so that a picture arriving while it is open no
        // longer reaches the manager.
        ForgetCallbacks(job);
        manager_ = nullptr;
        ShowErrorMsg(std::string("Exception acquiring images: \r\n\r\n") + e.what());
        return false;
    }
    ForgetCallbacks(job);
    manager_ = nullptr;
    return true;
}

// Loads the configuration again for each picture and picks the conversion options by the picture's
// own modality, which need not be the one Acquire asked for.
void TImageAcquireDriverVistaScan::ImageArrived(const TVistaScanEasyImageData& Image)
{
    if (manager_ == nullptr) return;
    const TVistaScanCfg cfg = LoadCfg();
    // This method owns the returned handle and frees it on both paths, also when loading throws. A
    // null handle means there is nothing to deliver.
    HGLOBAL dib = ConvertVistaScanImage(Image, ConvertOptionsOf(cfg, Image.Modality));
    if (dib == nullptr) return;
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    try {
        image->LoadFromDibHandle(dib);
    } catch (...) {
        GlobalFree(dib);
        throw;
    }
    GlobalFree(dib);
    image->GetCore().SetImageRes(Image.ResX, Image.ResY);
    image->GetMeta().SetImageTime(Image.Time);
    image->GetImageMeta().SetChangedTime(Image.Time);
    manager_->AddImage(static_cast<IImageAcquireDriver*>(this), image->Values().get());
}

// Needs no stored configuration: the device is chosen by the type "VIDEO" with an empty
// identifier. The job is released after one idle second, against four for still images.
bool TOrbentaVistaScanEasyVideo::StartVideo(TObHandle, TObHandle ParentWnd, IVideoAcquisitionMgr* Mgr)
{
    if (Mgr == nullptr) return false;
    TVistaScanEasyDriver& job = VistaScanEasy();
    job.OnStateChanged = [](int32_t, int32_t) {};
    job.OnImage = [this](const TVistaScanEasyImageData& Image) { ImageArrived(Image); };
    try {
        TVistaScanWaitForm wait(nullptr, job);
        manager_ = Mgr;
        const IntfPtr<IPersistentValues> patient = Mgr->GetPatient();
        job.ParentWindow = static_cast<QWidget*>(ParentWnd);
        job.SelectDevice("", "VIDEO");
        SetJobPatient(job, patient.get());
        job.IdleTimeMs = VideoIdleMs;
        job.UnloadAfterIdle = true;
        job.SetTarget(vesStartedAndVisible);
        wait.exec();
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
    }
    manager_ = nullptr;
    ForgetCallbacks(job);
    return true;
}

void TOrbentaVistaScanEasyVideo::ImageArrived(const TVistaScanEasyImageData& Image)
{
    if (manager_ == nullptr) return;
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    // The picture is read from the file that has the data file's name with the extension .png, so
    // "a.dat" leads to "a.png". It is decompressed before its values are handed to the manager.
    image->LoadFromFile(WithExtension(Image.DatFile, ".png"));
    image->GetCore().Decompress();
    manager_->AddImage(static_cast<IVideoAcquireDriver*>(this), image->Values().get());
}

}  // namespace orbenta::ObDrvAcqDuerr
