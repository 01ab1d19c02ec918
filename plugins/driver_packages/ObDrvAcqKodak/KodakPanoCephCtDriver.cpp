/*
 * Runs the panoramic, cephalometric and CT unit as a state machine: Start climbs from closed
 * through opened to waiting and launches the grab, and Stop closes the unit. A finished image
 * comes as an SDK message and passes through HandleMessage and ImageGrabbed to OnImage. CT volumes
 * instead appear as entries in CtRootFolder, which a modal window watches until they are complete,
 * and go to OnVolumesReady. A stop asked for inside a message handler is put off to a posted
 * message. Mode, patient names, filters, folder and handlers must be set before Start, because the
 * launch and the image handling read them.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakPanoCephCtDriver.h"

#include <QDateTime>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>

#include "platform/rtl/Format.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipRecords.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakTrace.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

// Compares without regard to case, so "vol_temp_3" begins with "VOL_TEMP_"; a name shorter than
// the prefix never matches.
bool StartsWithText(const std::string& Name, const char* Prefix)
{
    const size_t length = std::char_traits<char>::length(Prefix);
    return Name.size() >= length && SameText(std::string_view(Name).substr(0, length), Prefix);
}

// Keeps the low 32 bits only, so -1 is written as ffffffff on a 64-bit build too.
std::string Hex8(intptr_t Value) { return Format("%.8x", static_cast<uint64_t>(Value) & 0xFFFFFFFFULL); }

}  // namespace

// The position in the table is the state's number. Start and Stop compare states by that number,
// so the order here, from pcClosed up to pcImageGrabbed, has to follow the enumeration. A number
// outside the table is returned as digits.
std::string KodakPanoCephStateName(int32_t State)
{
    static constexpr std::array<const char*, 6> Names = {"pcClosed", "pcClosing", "pcOpening",
                                                         "pcOpened", "pcWaitingForImages", "pcImageGrabbed"};
    if (State >= 0 && static_cast<size_t>(State) < Names.size()) return Names[static_cast<size_t>(State)];
    return std::to_string(State);
}

// The flag beside each text says whether opening failed: 8 counts as open, while 6 makes
// OpenDriver close the unit again. A value not in the table comes back as neither known nor
// failed.
TGipCodeText PanoOpenResult(int32_t Value)
{
    static const std::map<int32_t, std::pair<bool, const char*>> results = {
        {0, {true, "Error on Trophy code"}},
        {1, {true, "version Problem with the digipan firmware, Pano.dll, and PanoPci.sys"}},
        {2, {true, "Configuration parameters are invalid"}},
        {3, {true, "Communication problem with the driver (PanoPci.sys)"}},
        {4, {true, "Not enough memory"}},
        {5, {true, "Mask file for the panoramic cassette not found"}},
        {6, {true, "Acquisition board not found or not responding"}},
        {7, {true, "DMA address is 0"}},
        {8, {false, "Only the panoramic cassette is found"}},
        {9, {false, "Only the cephalometric cassette is found"}},
        {10, {false, "Both panoramic and cephalometric cassette are found"}},
        {11, {false, "No Cassette were detected (No digipan neither cephalo)"}},
        {12, {false, "Unknown problem"}},
        {13, {false, "The PCI board has not been found"}},
        {14, {false, "Operation succeed"}},
        {15, {true, "Error during Ethernet initialisation"}},
        {16, {true, "Imposssible to establish the TCP connection or connection lost"}},
        {17, {false, "Pano, Ceph and 3D cassette found"}},
        {18, {false, "Only 3D cassette is found (no pano no ceph)"}},
        {19, {false, "Ceph & 3D cassette found (no pano)"}},
        {20, {false, "Only 3D cassette is found (no pano no ceph)"}},
        {21, {false, "3D Cassette + model scanning possibility"}},
        {22, {false, "Pano & 3D Cassette + model scanning possibility"}},
        {23, {false, "Ceph & 3D Cassette + model scanning possibility"}},
        {24, {false, "Pano, Ceph and 3D Cassette + model scanning possibility"}},
    };
    if (const auto found = results.find(Value); found != results.end())
        return {found->second.first, found->second.second, true};
    return {false, Format("Unknown POD value %d", Value), false};
}

// Here the flag decides the fate of the image that came with the code: on a failure it is freed
// unseen, otherwise it is processed. An unknown code is no failure, so its image is still
// processed.
TGipCodeText PanoCephStatus(int32_t Code)
{
    static const std::map<int32_t, std::pair<bool, const char*>> statuses = {
        {0, {true, "Unable to allocate the image"}},
        {1, {true, "Unable to open the communication with the PanoDlg"}},
        {2, {true, "Unable to read the exposure parameters"}},
        {3, {true, "Unknown program number"}},
        {4, {false, "User abort the acquisition"}},
        {5, {true, "Panoramic cassette not detected"}},
        {6, {true, "Cephalometric cassette not detected"}},
        {7, {true, "The panoramic device does not respond"}},
        {8, {true, "Communication error"}},
        {9, {true, "Acquisition timed out"}},
        {10, {true, "DMA problem"}},
        {11, {true, "DMA problem"}},
        {12, {true, "Old driver unable to make Cephalometric image"}},
        {13, {true, "The mask file does not exist or is invalid"}},
        {14, {false, "Status ok"}},
        {15, {true, "Fatal error"}},
        {16, {false, "The acquisition device returns an unrecoverable error"}},
        {17, {false, "3D sensor not detected"}},
    };
    if (const auto found = statuses.find(Code); found != statuses.end())
        return {found->second.first, found->second.second, true};
    return {false, Format("Unknown PANO/CEPH code: %d", Code), false};
}

// Starts afresh on each call. Finished volumes are listed by name and returned as a count,
// unfinished ones are only counted in TempCount. A folder that cannot be read gives zero for both,
// just like an empty one.
int32_t TKodakImagesFolders::Scan(const std::string& Root, int32_t& TempCount)
{
    names_.clear();
    root_ = Root;
    TempCount = 0;
    std::error_code error;
    for (fs::directory_iterator it(Root, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        // The longer prefix has to be tested first, because a "VOL_TEMP_" name also begins with
        // "VOL_" and would be listed as finished.
        if (StartsWithText(name, "VOL_TEMP_")) ++TempCount;
        else if (StartsWithText(name, "VOL_")) names_.push_back(name);
    }
    // Directory order is unspecified; sorting makes the indices, and so the choice in
    // FindBestVolume, repeatable.
    std::sort(names_.begin(), names_.end());
    return Count();
}

// Takes the first stitched volume, else the first of all, else -1 for an empty list. With "VOL_A"
// and "VOL_STITCH_B" the answer is 1.
int32_t TKodakImagesFolders::FindBestVolume() const
{
    for (int32_t i = 0; i < Count(); ++i)
        if (IsStitched(i)) return i;
    return Count() > 0 ? 0 : -1;
}

bool TKodakImagesFolders::IsStitched(int32_t Index) const { return StartsWithText(Name(Index), "VOL_STITCH_"); }

TKodakWaitForCtForm::TKodakWaitForCtForm(QWidget* Parent) : QDialog(Parent)
{
    setWindowTitle(QStringLiteral("Waiting for volume CT"));
    auto* layout = new QVBoxLayout(this);
    auto* cancel = new QPushButton(QString::fromStdString(GetLangStr(119)), this);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(cancel, 0, Qt::AlignCenter);
    timer_ = new QTimer(this);
    timer_->setInterval(1000);
    connect(timer_, &QTimer::timeout, this, [this] { Tick(); });
}

// Blocks in a modal loop while the timer calls Tick once a second. Folders is borrowed for that
// time only. The result is the count from the last look, however the window was closed, so after a
// cancel it can still be above zero.
int32_t TKodakWaitForCtForm::WaitForVolume(const std::string& Root, TKodakImagesFolders& Folders)
{
    root_ = IncludeTrailingPathDelimiter(Root);
    folders_ = &Folders;
    phase_ = 0;
    timer_->start();
    setWindowTitle(QStringLiteral("Waiting for volume CT"));
    exec();
    timer_->stop();
    folders_ = nullptr;
    return Folders.Count();
}

void TKodakWaitForCtForm::Tick()
{
    if (folders_ == nullptr) return;
    int32_t temporary = 0;
    const int32_t volumes = folders_->Scan(root_, temporary);
    // Neither finished nor unfinished entries means that no acquisition wrote anything, so the
    // wait ends at once instead of lasting until the user cancels.
    if (volumes == 0 && temporary == 0) {
        timer_->stop();
        reject();
        return;
    }
    // Nothing unfinished left: the volumes are complete, even when the SDK finished them before
    // the first look ever saw a temporary entry.
    if (temporary == 0) {
        timer_->stop();
        accept();
        return;
    }
    if (phase_ == 0) {
        // Settled once, by the first look that finds unfinished entries: two or more mean parts to
        // be stitched, and the title says so. Later changes in their number leave the title alone.
        phase_ = temporary > 1 ? 2 : 1;
        if (phase_ == 2) setWindowTitle(QStringLiteral("Waiting for volume stitching"));
    }
}

void TKodakPanoCephCtDriver::SetState(TKodakPanoCephState State)
{
    if (State == state_) return;
    KodakTrace(Format("Kodak Pano/Ceph driver state changed from '%s' to '%s'", KodakPanoCephStateName(state_),
                      KodakPanoCephStateName(State)));
    state_ = State;
}

// Records the target and climbs towards it at once; a target at or below the present state changes
// nothing.
void TKodakPanoCephCtDriver::Start(TKodakPanoCephState Target)
{
    startTarget_ = Target;
    KodakTrace(Format("TKodakPanoCephCtDriver.Start(%s))", KodakPanoCephStateName(Target)));
    HandleStartEvent();
}

void TKodakPanoCephCtDriver::Stop(TKodakPanoCephState Target)
{
    stopTarget_ = Target;
    KodakTrace(Format("TKodakPanoCephCtDriver.Stop(%s))", KodakPanoCephStateName(Target)));
    HandleStopEvent();
}

bool TKodakPanoCephCtDriver::OpenDriver()
{
    try {
        KodakTrace("GIP_PANOOpenDriver");
        const TGipCodeText result = PanoOpenResult(owner_.Sdk().PANOOpenDriver());
        // A code missing from the table only warns, and the unit counts as open.
        if (!result.Known) {
            ShowWarningMsg(result.Text);
            return true;
        }
        KodakTrace(result.Text);
        if (!result.Failure) return true;
        ShowErrorMsg("Error initializing PANO/CEPH: " + result.Text);
        // The SDK's open call did run, so it is paired with a close before the failure is reported
        // to the caller.
        CloseDriver();
        return false;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakPanoCephDriver.OpenDriver: ") + e.what());
        return false;
    }
}

void TKodakPanoCephCtDriver::CloseDriver()
{
    try {
        KodakTrace("GIP_PANOCloseDriver");
        owner_.Sdk().PANOCloseDriver();
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakPanoCephDriver.CloseDriver: ") + e.what());
    }
}

// Goes one step per turn. From closed, a target of pcWaitingForImages passes through pcOpening and
// pcOpened, then launches the grab and returns. Any state other than closed or opened is already
// under way and is left alone.
void TKodakPanoCephCtDriver::HandleStartEvent()
{
    while (state_ < startTarget_) {
        if (state_ == pcClosed) {
            SetState(pcOpening);
            owner_.StartUntil(kdsInitialized);
            // The owner must have got beyond merely loading the SDK before the unit can be opened.
            // If it has not, or opening fails, the state goes back to closed so that a later Start
            // can try again.
            if (owner_.State() <= kdsLoaded || !OpenDriver()) {
                SetState(pcClosed);
                return;
            }
            SetState(pcOpened);
        } else if (state_ == pcOpened) {
            // Set before the launch, so that an image arriving during the blocking call can move
            // the state on.
            SetState(pcWaitingForImages);
            LaunchImageGrab();
            // Still waiting means that no image changed the state during the launch. The return to
            // pcOpened goes through the message queue, and its handler checks the state again, so
            // an image handled first is not disturbed.
            if (state_ == pcWaitingForImages) {
                KodakTrace("TKodakPanoCephCtDriver: sending WM_PANOCEPHDRIVERSTOPWAITINGFORIMAGES message");
                owner_.PostMessage(WM_PANOCEPHDRIVERSTOPWAITINGFORIMAGES);
            }
            return;
        } else {
            return;
        }
    }
    KodakTrace("TKodakPanoCephCtDriver: exiting HandleStartEvent");
}

void TKodakPanoCephCtDriver::HandleStopEvent()
{
    while (stopTarget_ < state_) {
        // Inside a message handler the SDK is still in the middle of a call to this object. The
        // state is marked as closing and the real close waits for the posted message, after the
        // handler has returned.
        if (inHandler_ && state_ != pcClosing) {
            SetState(pcClosing);
            KodakTrace("TKodakPanoCephCtDriver: posting WM_CLOSEPANOCEPHDRIVER message");
            owner_.PostMessage(WM_CLOSEPANOCEPHDRIVER);
            return;
        }
        // HandleStartEvent is still opening the unit further up the call stack and will set the
        // state itself.
        if (state_ == pcOpening) return;
        // There is no way down to a middle state: stopping from pcWaitingForImages with pcOpened
        // as target also closes the unit completely.
        CloseDriver();
        SetState(pcClosed);
    }
    KodakTrace("TKodakPanoCephCtDriver: exiting HandleStopEvent");
}

bool TKodakPanoCephCtDriver::LaunchImageGrab()
{
    try {
        const std::string caption = FormatPersonName("", PatientFirstName, PatientLastName, {});
        const TGipSdk& sdk = owner_.Sdk();
        const bool withCaption = owner_.FileVersion() >= GipCaptionVersion;
        // The caption goes along only when the version is new enough and the entry point was
        // really found; otherwise the plain call is used. True says that the call returned, not
        // that there is an image, which comes by message.
        auto launch = [&](const char* Name, TGipCaptionArgument WithCaption, TGipNoArguments Plain) {
            if (withCaption && WithCaption != nullptr) {
                KodakTrace(Format("%s2(%s)", Name, caption));
                // The lambda borrows caption by reference, so the call has to be finished before
                // this method returns.
                RunBlockingCall([&] { WithCaption(caption.c_str()); });
                KodakTrace(Format("%s2 finished", Name));
            } else {
                if (withCaption) KodakTrace(Format("%s2 is not in the SDK: launching without the caption", Name));
                KodakTrace(Name);
                RunBlockingCall([&] { Plain(); });
            }
            return true;
        };
        switch (Mode) {
        case pcmPanoramic:
            return launch("GIP_PANOLaunchImageGrab", sdk.PANOLaunchImageGrab2, sdk.PANOLaunchImageGrab);
        case pcmCephalometric:
            return launch("GIP_CEPHLaunchImageGrab", sdk.CEPHLaunchImageGrab2, sdk.CEPHLaunchImageGrab);
        case pcmCt:
            return LaunchCtGrab(caption);
        }
        return false;
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error in KodakPanoCephDriver.LaunchImageGrab: ") + e.what());
        return false;
    }
}

bool TKodakPanoCephCtDriver::LaunchCtGrab(const std::string& Caption)
{
    // Checked before the first scan, as everything below reads, moves or writes entries under this
    // folder.
    if (CtRootFolder.empty()) {
        ShowErrorMsg("CT root folder is not set");
        return false;
    }
    TKodakImagesFolders earlier;
    int32_t temporary = 0;
    if (earlier.Scan(CtRootFolder, temporary) > 0) {
        // Volumes of an earlier acquisition need not be the open patient's; those not imported
        // for it are set aside, so that the wait below sees only what this acquisition writes.
        if (AskImportEarlierVolumes && AskImportEarlierVolumes(earlier)) DeliverVolumes(earlier);
        // Scanned again because the delivery above deletes what was imported; only the remainder
        // is moved.
        if (earlier.Scan(CtRootFolder, temporary) > 0) SetAsideVolumes(earlier);
    }
    KodakTrace(Format("GIP_3DLaunchImageGrab(%s,%s)", Caption, CtRootFolder));
    bool launched = false;
    if (owner_.Sdk().LaunchImageGrab3D != nullptr) {
        try {
            int32_t result = 0;
            RunBlockingCall([&] { result = owner_.Sdk().LaunchImageGrab3D(Caption.c_str(), CtRootFolder.c_str()); });
            // The SDK answers zero for failure.
            launched = result != 0;
            KodakTrace(launched ? "GIP_3DLaunchImageGrab success" : "GIP_3DLaunchImageGrab failed");
        } catch (const std::exception& e) {
            ShowErrorMsg(std::string("Error in 3D acquisition (GIP_3DLaunchImageGrab): ") + e.what());
        }
    } else {
        ShowErrorMsg("Installed GIP version is too old for using 3D acquisition");
    }
    // The wait runs even after a failed launch: with nothing in the folder, the window's first
    // look closes it again. True needs both a successful launch and at least one volume.
    const bool volumes = WaitForCtVolumes();
    return launched && volumes;
}

bool TKodakPanoCephCtDriver::WaitForCtVolumes()
{
    TKodakWaitForCtForm form(owner_.ParentWindow());
    TKodakImagesFolders folders;
    if (form.WaitForVolume(CtRootFolder, folders) <= 0) return false;
    DeliverVolumes(folders);
    return true;
}

// The handler returns the names it imported, and only those are deleted. Without a handler, or
// with an empty answer, all volumes stay on disk.
void TKodakPanoCephCtDriver::DeliverVolumes(const TKodakImagesFolders& Folders)
{
    if (!OnVolumesReady) return;
    const std::vector<std::string> imported = OnVolumesReady(Folders);
    for (int32_t i = 0; i < Folders.Count(); ++i) {
        const std::string& name = Folders.Name(i);
        // The loop goes over the scanned names, so a name the handler returns that was not in the
        // scan is never used as a path to delete.
        if (std::find(imported.begin(), imported.end(), name) == imported.end()) continue;
        // remove_all takes a link itself away, never what it points to.
        std::error_code error;
        fs::remove_all(fs::path(Folders.Root()) / name, error);
        if (error) KodakTrace(Format("Could not delete '%s': %s", name, error.message()));
    }
}

void TKodakPanoCephCtDriver::SetAsideVolumes(const TKodakImagesFolders& Folders)
{
    // The folder name does not begin with "VOL_", so later scans of the root pass over it. The
    // time in the path keeps volumes set aside in different seconds apart.
    const fs::path aside = fs::path(Folders.Root()) / "KodakCT-unassigned" /
                           QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss")).toStdString();
    std::error_code error;
    fs::create_directories(aside, error);
    for (int32_t i = 0; i < Folders.Count(); ++i) {
        // Each rename sets error anew, so every log line speaks of its own volume and one failure
        // does not stop the rest.
        fs::rename(fs::path(Folders.Root()) / Folders.Name(i), aside / Folders.Name(i), error);
        KodakTrace(error ? Format("Could not move '%s' aside: %s", Folders.Name(i), error.message())
                    : Format("Volume '%s' moved to '%s'", Folders.Name(i), aside.string()));
    }
}

bool TKodakPanoCephCtDriver::HandleMessage(uint32_t Message, intptr_t First, intptr_t Second)
{
    // Marks for the length of this call that a handler is running, which is what makes
    // HandleStopEvent put off a close.
    const TInHandlerScope inHandler(inHandler_);
    switch (Message) {
    case WM_CLOSEPANOCEPHDRIVER:
        KodakTrace("TKodakPanoCephCtDriver: WM_CLOSEPANOCEPHDRIVER message received");
        // The mark set above is taken back so that Stop closes now; with it set, any state but
        // pcClosing would make HandleStopEvent post this same message again.
        inHandler_ = false;
        Stop(pcClosed);
        return true;
    case WM_PANOCEPHDRIVERSTOPWAITINGFORIMAGES:
        KodakTrace("TKodakPanoCephCtDriver: WM_PANOCEPHDRIVERSTOPWAITINGFORIMAGES message received");
        // By now an image or a stop may have changed the state, and then this message must not
        // touch it.
        if (state_ == pcWaitingForImages) SetState(pcOpened);
        return true;
    case MSG_GIP_PANO_CEPH_IMAGE_GRABBED: {
        KodakTrace(Format("MSG_GIP_PANO_CEPH_IMAGE_GRABBED: %s,%s", Hex8(First), Hex8(Second)));
        const TGipCodeText status = PanoCephStatus(static_cast<int32_t>(Second));
        if (status.Failure) ShowErrorMsg("PANO/CEPH error: " + status.Text);
        void* image = reinterpret_cast<void*>(First);
        // A message can carry a status without an image, for instance when the user aborts; there
        // is nothing to process or free then.
        if (image == nullptr) return true;
        if (!status.Failure) {
            ImageGrabbed(image);
        } else {
            ShowWarningMsg("The recieved image is not valid: skipping");
            owner_.Sdk().FreeSGIPImage(image, 1);
        }
        return true;
    }
    case MSG_GIP_PANO_CEPH_PREPARE_PREVIEW:
        KodakTrace("MSG_GIP_PANO_CEPH_PREPARE_PREVIEW");
        return true;
    case MSG_GIP_PANO_CEPH_PREVIEW:
        KodakTrace("MSG_GIP_PANO_CEPH_PREVIEW");
        return true;
    case MSG_GIP_PANO_DEVICE_TYPE:
        KodakTrace(Format("MSG_GIP_PANO_DEVICE_TYPE: %d", First));
        return true;
    default:
        return false;
    }
}

// Filters or converts the image and hands the bitmap on. The SDK image is freed at the end on
// every path, also without a handler or after an exception, unless delivery cleared freeImage.
void TKodakPanoCephCtDriver::ImageGrabbed(void* Image)
{
    SetState(pcImageGrabbed);
    bool freeImage = true;
    const TGipSdk& sdk = owner_.Sdk();
    try {
        DumpGipImage(Image);
        KodakTrace("-------------------");
        if (!OnImage) {
            KodakTrace("Image received, but eventhandler not set: skipping");
        } else {
            // The SDK works on the address of this copy, so Image still holds the pointer for
            // delivery and for freeing.
            void* reference = Image;
            void* dib = nullptr;
            const int32_t type = GipImageType(Image);
            // The image's own type picks the filter, not Mode; an image of another type, or one
            // whose filter is off, is converted without filtering.
            if (type == gipImagePano && PanoFilterEnabled) {
                KodakTrace(Format("GIP_FilterPANOImage2(contrastmode=%d,sharpness=%d,filterstrength=%d)",
                                  PanoContrastMode, PanoSharpness ? 1 : 0, PanoFilterStrength));
                dib = sdk.FilterPANOImage2(&reference, PanoContrastMode, SdkBoolean(PanoSharpness), 0,
                                           PanoFilterStrength, 0);
            } else if (type == gipImageCeph && CephFilterEnabled && sdk.FilterCEPHImage2 != nullptr) {
                KodakTrace(Format("GIP_FilterCephImage2(filter=%d)", CephFilter));
                dib = sdk.FilterCEPHImage2(&reference, CephFilter, 0);
            } else {
                // With the filter on, a cephalometric image gets here only when the SDK lacks the
                // filter function; it is delivered unfiltered and the log says so.
                if (type == gipImageCeph && CephFilterEnabled)
                    KodakTrace("GIP_FilterCEPHImage2 is not in the SDK: the image is not filtered");
                KodakTrace("GIP_ConvertToHGlobal");
                dib = sdk.ConvertToHGlobal(&reference, 0);
            }
            DeliverSdkBitmap(dib, Image, OnImage, freeImage);
        }
    } catch (const std::exception& e) {
        ShowErrorMsg(std::string("Error processing image: ") + e.what());
    }
    if (freeImage) {
        KodakTrace("GIP_FreeSGIPImage");
        sdk.FreeSGIPImage(Image, 1);
    }
    // A stop during delivery has already set pcClosing, which must stay for the posted close
    // message to finish.
    if (state_ == pcImageGrabbed) SetState(pcOpened);
}

}  // namespace orbenta::ObDrvAcqKodak
