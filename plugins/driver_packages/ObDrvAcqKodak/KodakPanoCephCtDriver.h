// The panoramic, cephalometric and CT units over the GIP SDK. For panoramic and cephalometric
// exposures the SDK runs its own dialog and reports each image by a message, which is filtered
// and handed to the image event; for CT the SDK writes volume folders ("VOL_*") into a root
// folder, which are awaited until complete, handed to the volume event and the imported ones
// deleted.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

#include "plugins/driver_packages/ObDrvAcqKodak/KodakDriver.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakGipImage.h"

class QLabel;
class QTimer;

namespace orbenta::ObDrvAcqKodak {

enum TKodakPanoCephState : int32_t {
    pcClosed = 0,
    pcClosing = 1,
    pcOpening = 2,
    pcOpened = 3,
    pcWaitingForImages = 4,
    pcImageGrabbed = 5,
};
std::string KodakPanoCephStateName(int32_t State);

enum TKodakPanoCephMode : uint8_t { pcmPanoramic = 0, pcmCephalometric = 1, pcmCt = 2 };

// From this version on the SDK takes the patient's caption with its launch.
inline constexpr uint64_t GipCaptionVersion = 0x0001000B00050000ULL;  // 1.11.5.0

struct TGipCodeText {
    bool Failure = false;
    std::string Text;
    bool Known = true;
};
TGipCodeText PanoOpenResult(int32_t Value);
TGipCodeText PanoCephStatus(int32_t Code);

// The volume entries ("VOL_*") of a CT root folder.
class TKodakImagesFolders {
public:
    // Lists the entries of Root matching "VOL_*" except the unfinished "VOL_TEMP_" ones, which
    // are only counted in TempCount; the number listed.
    int32_t Scan(const std::string& Root, int32_t& TempCount);
    int32_t Count() const { return static_cast<int32_t>(names_.size()); }
    const std::string& Name(int32_t Index) const { return names_.at(static_cast<size_t>(Index)); }
    const std::string& Root() const { return root_; }
    // The first stitched volume, else the first volume; -1 without one.
    int32_t FindBestVolume() const;
    bool IsStitched(int32_t Index) const;

private:
    std::string root_;
    std::vector<std::string> names_;
};

// "Waiting for volume CT": waits until the SDK has finished writing a volume into the root.
class TKodakWaitForCtForm : public QDialog {
public:
    explicit TKodakWaitForCtForm(QWidget* Parent = nullptr);
    // Shows the form until the volume is complete, the root holds nothing or the user cancels;
    // the number of volumes of the last scan (those found so far are delivered after a cancel).
    int32_t WaitForVolume(const std::string& Root, TKodakImagesFolders& Folders);
    // One look at the root, as the timer takes it each second.
    void Tick();

private:
    QTimer* timer_ = nullptr;
    std::string root_;
    TKodakImagesFolders* folders_ = nullptr;
    int32_t phase_ = 0;
};

class TKodakPanoCephCtDriver : public TKodakSubDriver {
public:
    explicit TKodakPanoCephCtDriver(TKodakDriver& Owner) : TKodakSubDriver(Owner) {}

    void Start(TKodakPanoCephState Target);
    void Stop(TKodakPanoCephState Target);
    TKodakPanoCephState State() const { return state_; }

    bool HandleMessage(uint32_t Message, intptr_t First, intptr_t Second) override;
    void StopUntilClosed() override { Stop(pcClosed); }
    bool IsClosed() const override { return state_ == pcClosed; }

    TKodakPanoCephMode Mode = pcmPanoramic;
    std::string PatientFirstName;
    std::string PatientLastName;
    std::string CtRootFolder;
    bool PanoFilterEnabled = true;
    uint8_t PanoContrastMode = 1;
    bool PanoSharpness = true;
    int32_t PanoFilterStrength = 3;
    bool CephFilterEnabled = true;
    uint8_t CephFilter = 3;

    TKodakImageEvent OnImage;
    // The names of the folders' entries that were imported; only those are deleted.
    std::function<std::vector<std::string>(const TKodakImagesFolders& Folders)> OnVolumesReady;
    // Asked when the root holds volumes before an acquisition: import them for the open patient?
    std::function<bool(const TKodakImagesFolders& Folders)> AskImportEarlierVolumes;

private:
    void SetState(TKodakPanoCephState State);
    void HandleStartEvent();
    void HandleStopEvent();
    bool OpenDriver();
    void CloseDriver();
    bool LaunchImageGrab();
    bool LaunchCtGrab(const std::string& Caption);
    bool WaitForCtVolumes();
    void DeliverVolumes(const TKodakImagesFolders& Folders);
    void SetAsideVolumes(const TKodakImagesFolders& Folders);
    void ImageGrabbed(void* Image);

    TKodakPanoCephState state_ = pcClosed;
    TKodakPanoCephState startTarget_ = pcClosed;
    TKodakPanoCephState stopTarget_ = pcClosed;
    bool inHandler_ = false;
};

}  // namespace orbenta::ObDrvAcqKodak
