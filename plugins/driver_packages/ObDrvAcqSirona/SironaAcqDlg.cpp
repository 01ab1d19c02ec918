/*
 * Runs one modal acquisition over the link the settings select and turns its deliveries into
 * images for the host. Showing the dialog queues StartLink, which branches to one of three Acquire
 * methods. JW SDX returns a bitmap from a single call and SIDIIN reports files through a callback;
 * both pass a delivery to HandOver or NoImage. SLIDA is armed once and then delivers orders, so
 * its path adds images to the manager itself. The links outlive the dialog, so Run must detach the
 * callbacks after exec returns.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcqDlg.h"

#include <QLabel>
#include <QMetaObject>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <cstdlib>
#include <cstring>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "imaging/dib/DibHelpers.h"
#include "model/records/ObImageData.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dib.h"
#include "platform/win/GlobalMemory.h"
#include "links/programs/SlidaOrders.h"
#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidexisLink.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaLinks.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqSirona {
namespace {

using namespace ObDrvAcqBase;

void LogAcquisition(const std::string& Text) { LogDevice(Text, llInfo); }

bool Is(const std::string& Modality, const char* Name) { return SameText(Modality, Name); }

// The component's 8-bit image as a gray DIB; nullptr (told) for another depth or a header that
// describes no image.
HGLOBAL GrayDibOf(const TBitmapInfoHeader& Header, const uint8_t* Bits)
{
    // A negative height marks a top-down bitmap in the DIB format; it is refused with the empty
    // ones, which also keeps the byte count below positive.
    if (Header.biBitCount != 8 || Header.biWidth <= 0 || Header.biHeight <= 0) {
        ShowErrorMsg(Format("JW SDX delivered an image of %d x %d pixels and %d bits; 8-bit images are supported",
                            Header.biWidth, Header.biHeight, Header.biBitCount));
        return nullptr;
    }
    size_t size = 0;
    HGLOBAL dib = DibCreateGrayHandle(Header.biWidth, Header.biHeight, 8, size);
    if (dib == nullptr) throw Exception("Out of memory for an image of JW SDX");
    TLockedBlock block(dib);
    auto* target = reinterpret_cast<TBitmapInfoHeader*>(block.Data());
    target->biXPelsPerMeter = Header.biXPelsPerMeter;
    target->biYPelsPerMeter = Header.biYPelsPerMeter;
    LogAcquisition("Copying image to dib");
    // DIB rows are padded to four bytes, so an image 1001 pixels wide and 500 high takes 1004 *
    // 500 = 502000 bytes. One block copy is enough because both bitmaps share width, height and
    // depth, and so the row length.
    const int64_t bytes = DibRowBytes(&Header) * Header.biHeight;
    std::memcpy(DibGetBits(block.Data()), Bits, static_cast<size_t>(bytes));
    return dib;
}

}  // namespace

// Modalities without a type of their own, such as the Tomo and Occl of the Orthophos driver, fall
// through to intra-oral.
int32_t JwSdxImageTypeOf(const std::string& Modality)
{
    if (Is(Modality, "Pan")) return jwImgPanoramic;
    if (Is(Modality, "Ceph")) return jwImgCephalometric;
    return jwImgIntraOral;
}

std::string SidiinImageTypeOf(const std::string& Modality)
{
    if (Is(Modality, "Pan")) return "XP";
    if (Is(Modality, "Ceph")) return "XC";
    return "XI";
}

std::string SlidaImageTypeOf(const std::string& Modality)
{
    return Is(Modality, "Tomo") ? "XV" : SidiinImageTypeOf(Modality);
}

std::string ModalityOfSlidaImageType(const std::string& ImageType, const std::string& Current)
{
    // A received type has four letters with the X at index 2, unlike the two-letter types that are
    // sent. One ending in "XP" gives "Pan"; a bare "XP" fails the length test, and one ending in
    // "XV" reaches the default, so a tomography keeps the current modality.
    if (ImageType.size() != 4 || ImageType[2] != 'X') return Current;
    switch (ImageType[3]) {
    case 'C': return "Ceph";
    case 'I': return "Intra";
    case 'P': return "Pan";
    default: return Current;
    }
}

std::string SlidaGenderOf(const std::string& Gender)
{
    if (Is(Gender, "M")) return "M";
    if (Is(Gender, "V") || Is(Gender, "F")) return "F";
    return "O";
}

TSironaAcqDlg::TSironaAcqDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("SironaAcqDlg");
    setWindowTitle("Sirona Acquisition");
    auto* layout = new QVBoxLayout(this);
    Sequence = new TImageSequenceControl(this);
    layout->addWidget(Sequence, 1, Qt::AlignCenter);
    pnStatus = new QLabel(this);
    pnStatus->setObjectName("pnStatus");
    pnStatus->setFixedHeight(25);
    layout->addWidget(pnStatus);
    AbortBtn = new QPushButton(QString::fromStdString(GetLangStr(1371)), this);
    AbortBtn->setObjectName("AbortBtn");
    // Qt makes push buttons in a dialog auto-default, so without this Enter could press Abort.
    AbortBtn->setAutoDefault(false);
    layout->addWidget(AbortBtn, 0, Qt::AlignRight);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    connect(AbortBtn, &QPushButton::clicked, this, &QDialog::reject);
}

TSironaAcqDlg::~TSironaAcqDlg() = default;

// Driver and Mgr are borrowed and must outlive the call. settings_ works on the raw pointer of
// values_, which is therefore kept as a member.
bool TSironaAcqDlg::Run(TImageAcquireDriverSirona& Driver, IAcquisitionMgr& Mgr)
{
    driver_ = &Driver;
    manager_ = &Mgr;
    RestoreFormPlacement(*this);
    values_ = Driver.GetDriverSettings();
    settings_ = std::make_unique<TSironaSettings>(values_.get());
    Sequence->SetAcquisitionMgr(&Mgr);
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    const int result = exec();
    // The callbacks capture this dialog while the links stay with the package, so they are taken
    // off before the dialog dies. The Library functions would create a link just to clear it; the
    // Existing ones do not.
    if (TSidexisLink* link = ExistingSidexisLink()) {
        link->SetActive(false);
        link->ClearCallbacks();
    }
    if (TSironaSidiinDriver* sidiin = ExistingSidiinDriver()) {
        sidiin->OnImage = nullptr;
        sidiin->OnStateChanged = nullptr;
    }
    // From here on, a StartLink still waiting in the event queue finds no settings and returns.
    settings_.reset();
    StoreFormPlacement(*this);
    return result == QDialog::Accepted;
}

void TSironaAcqDlg::showEvent(QShowEvent* Event)
{
    QDialog::showEvent(Event);
    // Spontaneous show events come from the window system, for example on restoring a minimised
    // window, and must not start another acquisition.
    if (!Event->spontaneous()) Rearm();
}

// Queuing lets the current link call or show event unwind first, so repeated exposures do not
// nest. With the dialog as context, Qt drops the call if the dialog is destroyed before delivery.
void TSironaAcqDlg::Rearm()
{
    QMetaObject::invokeMethod(this, [this] { StartLink(); }, Qt::QueuedConnection);
}

void TSironaAcqDlg::StartLink()
{
    if (!isVisible() || settings_ == nullptr) return;
    // Paints at once, because the link call that follows can hold the thread before the event loop
    // gets to it.
    repaint();
    try {
        switch (settings_->SdkUsed()) {
        case sdkJwSdx: AcquireJwSdx(); break;
        case sdkSidiin: AcquireSidiin(); break;
        case sdkSlida: AcquireSlida(); break;
        default: break;
        }
    } catch (const std::exception& e) {
        // An image that cannot be taken ends the acquisition as a failed one does.
        ShowErrorMsg(e.what());
        reject();
    }
}

// Takes one image in a single call. The component's header and pixels are heap blocks released
// here with free, and the DIB handle made from them is owned here too. Both conversions free their
// input whether they succeed or throw.
void TSironaAcqDlg::AcquireJwSdx()
{
    LogAcquisition("Using JwSdx");
    TSironaJwSdxDriver& jwSdx = LibraryJwSdxDriver();
    void* header = nullptr;
    void* bits = nullptr;
    if (!jwSdx.Acquire(static_cast<uintptr_t>(winId()), "Orbenta", JwSdxImageTypeOf(manager_->GetModality()), header,
                       bits)) {
        reject();
        return;
    }
    LogAcquisition("Acquisition succeeded");
    HGLOBAL dib = nullptr;
    try {
        dib = GrayDibOf(*static_cast<const TBitmapInfoHeader*>(header), static_cast<const uint8_t*>(bits));
    } catch (...) {
        std::free(header);
        std::free(bits);
        throw;
    }
    std::free(header);
    std::free(bits);
    if (dib == nullptr) {
        reject();
        return;
    }
    LogAcquisition("Loading image from dib");
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    try {
        image->LoadFromDibHandle(dib);
    } catch (...) {
        GlobalFree(dib);
        throw;
    }
    GlobalFree(dib);
    if (image->HasData()) {
        LogAcquisition("Transferring image to Orbenta");
        HandOver(image->Values().get());
    } else {
        NoImage();
    }
}

void TSironaAcqDlg::NoImage()
{
    if (manager_->IsAcquisitionDone())
        accept();
    else
        Rearm();
}

void TSironaAcqDlg::AcquireSidiin()
{
    LogAcquisition("Using Sidiin");
    // This comes before the assignments because a change of demo mode replaces the driver object.
    // The package's drivers share that object, so the options are set again on each run.
    TSironaSidiinDriver& sidiin = LibrarySidiinDriver(settings_->DemoMode());
    sidiin.OnImage = [this](TSironaSidiinDriver&, const std::string& File, const std::string&) { SidiinImage(File); };
    sidiin.OnStateChanged = [this](TSironaSidiinDriver&, int32_t, int32_t State) { SidiinState(State); };
    sidiin.SidiinFolder = settings_->SidiinFolder();
    sidiin.DataPath = settings_->DataPath();
    sidiin.ImagePath = settings_->ImagePath();
    sidiin.DoAutoPostProc = settings_->DoAutoPostProc();
    sidiin.Utf8 = settings_->SidiinUsesUtf8();
    sidiin.CanRestartServer = settings_->SidiinCanRestartServer();
    sidiin.Assure8Bit = settings_->Assure8Bit();
    sidiin.FileFormat = settings_->FileFormat();
    sidiin.PassParentWnd = settings_->PassParentWnd();
    sidiin.WaitTimeBetween = settings_->WaitTimeBetween();
    sidiin.ParentWnd = static_cast<uint32_t>(winId());
    sidiin.ImageType = SidiinImageTypeOf(manager_->GetModality());
    const IntfPtr<IPersistentValues> patient = manager_->GetPatient();
    // Without a patient the fields are emptied rather than left alone, because the driver may
    // still hold those of an earlier patient.
    sidiin.PatientId = patient ? patient->GetString("PAT_PATIENTLINK", "") : "";
    sidiin.LastName = patient ? patient->GetString("PAT_LASTNAME", "") : "";
    sidiin.FirstName = patient ? patient->GetString("PAT_FIRSTNAME", "") : "";
    const TDateTime birth = patient ? patient->GetDateTime("PAT_DATEOFBIRTH", 0) : 0;
    // Zero stands for no date; 7 March 1980 becomes "19800307".
    sidiin.BirthDate = birth != 0 ? FormatDateTime("yyyymmdd", birth) : "";
    // The image callback hands the image over and re-arms the dialog for the next one.
    if (!sidiin.Acquire()) reject();
}

void TSironaAcqDlg::SidiinImage(const std::string& File)
{
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->LoadFromFile(File);
    if (image->HasData())
        HandOver(image->Values().get());
    else
        NoImage();
}

void TSironaAcqDlg::SidiinState(int32_t State)
{
    switch (State) {
    case sstPreparing: ShowStatusInitializing(*pnStatus); break;
    case sstAcquiring: ShowStatusExposeNow(*pnStatus); break;
    default: ShowStatusIdle(*pnStatus); break;
    }
}

// Returns once the link is armed; the images come later through OnOrder. The handlers are
// installed before SetActive, so polling does not begin without them.
void TSironaAcqDlg::AcquireSlida()
{
    LogAcquisition("Using Slida");
    TSidexisLink& link = LibrarySidexisLink();
    // The count covers one batch: two accepted images among three orders bring it to 2, and the
    // end of the batch then asks whether the sequence is done. Closing only there lets the
    // remaining orders be read first; a batch without an image leaves the dialog open.
    link.OnBeforeOrders = [this](TSidexisLink&, int) { slidaImages_ = 0; };
    link.OnAfterOrders = [this](TSidexisLink&, int) {
        if (slidaImages_ > 0 && manager_->IsAcquisitionDone()) accept();
    };
    link.OnOrder = [this](TSidexisLink& Link, TSlidaOrder& Order) { SlidaOrder(Link, Order); };
    link.OnOrderError = [](TSidexisLink&, TSlidaOrder&, const std::exception& Error) { ShowErrorMsg(Error.what()); };
    link.OnPollError = [this](TSidexisLink&, const std::exception& Error) {
        ShowStatusIdle(*pnStatus);
        ShowErrorMsg(Error.what());
    };
    link.SetSidexisExe(settings_->SidexisExeFn(), settings_->SidexisType());
    link.SetSidexisMailbox(settings_->SidexisMailslotFn());
    link.SetOwnMailbox(settings_->OrbentaMailslotFn());
    link.SetCodePage(settings_->SlidaCodePage());
    ShowStatusInitializing(*pnStatus);
    try {
        SendSlidaOrders(link);
        link.SetActive(true);
        ShowSlidaReady(link);
    } catch (const std::exception& e) {
        // The dialog stays open: the user sees why and may abort.
        if (!link.Active()) ShowStatusIdle(*pnStatus);
        ShowErrorMsg(e.what());
    }
}

void TSironaAcqDlg::SendSlidaOrders(TSidexisLink& Link)
{
    const IntfPtr<IPersistentValues> patient = manager_->GetPatient();
    const auto text = [&](const char* Key) { return patient ? patient->GetString(Key, "") : std::string(); };
    const TDateTime birth = patient ? patient->GetDateTime("PAT_DATEOFBIRTH", 0) : 0;
    const std::string gender = SlidaGenderOf(text("PAT_GENDER"));
    // The open-patient order carries no image type, so the modality is not passed on in that mode.
    // The two calls take the first name at different positions, and the compiler would not notice
    // swapped strings.
    if (settings_->ChangeTakeXrayToOpenPatient())
        Link.SendOpenPatientOrders(text("PAT_LASTNAME"), text("PAT_FIRSTNAME"), birth, gender, text("PAT_PATIENTLINK"));
    else
        Link.SendTakeXrayOrders(SlidaImageTypeOf(manager_->GetModality()), text("PAT_LASTNAME"), birth, gender,
                                text("PAT_PATIENTLINK"), text("PAT_FIRSTNAME"));
}

void TSironaAcqDlg::ShowSlidaReady(TSidexisLink& Link)
{
    if (Link.Active())
        ShowStatusExposeNow(*pnStatus);
    else
        ShowStatusIdle(*pnStatus);
}

void TSironaAcqDlg::SlidaOrder(TSidexisLink& Link, TSlidaOrder& Order)
{
    if (Order.Kind() != 'M') return;
    const auto& message = static_cast<const TSlidaMOrder&>(Order);
    if (message.ImageFilename().empty()) return;
    const IntfPtr<IPersistentValues> patient = manager_->GetPatient();
    // With no patient open the expected id is empty, so only an image without a patient id passes.
    if (!SameText(message.PatientId(), patient ? patient->GetString("PAT_PATIENTLINK", "") : "")) {
        LogAcquisition(Format("Ignoring SLIDA image of different patient: %s", message.ImageFilename()));
        return;
    }
    const std::string file = Link.ImageFileOf(message);
    if (file.empty()) return;
    ++slidaImages_;
    ShowStatusRetrieving(*pnStatus);
    const std::string modality = ModalityOfSlidaImageType(message.ImageType(), manager_->GetModality());
    const std::unique_ptr<TObImageData> image = TObImageData::Create();
    image->LoadFromFile(file);
    if (image->HasData()) {
        image->GetMeta().SetImageTime(message.ImageDateTime());
        image->GetImageMeta().SetModality(modality);
        manager_->AddImage(static_cast<IImageAcquireDriver*>(driver_), image->Values().get());
    }
    // These images bypass HandOver, so the sequence display is refreshed directly. Nothing is
    // re-armed, as the link goes on delivering by itself.
    Sequence->Refresh();
    ShowSlidaReady(Link);
}

// Common exit for JW SDX and SIDIIN images. Rearm goes along for a further exposure; it only
// queues, so it may be called while the link's own call is still on the stack.
void TSironaAcqDlg::HandOver(IPersistentValues* Image)
{
    HandOverImage(*manager_, static_cast<IImageAcquireDriver*>(driver_), Image, Sequence, *this, [this] { Rearm(); });
}

}  // namespace orbenta::ObDrvAcqSirona
