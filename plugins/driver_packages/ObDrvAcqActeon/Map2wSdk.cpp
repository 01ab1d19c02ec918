#include "plugins/driver_packages/ObDrvAcqActeon/Map2wSdk.h"

#include <filesystem>
#include <stdexcept>

#include "foundation/system/Processes.h"
#include "platform/rtl/Format.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

std::string General15(double Value) { return Format("%.15g", Value); }

}  // namespace

TMap2wSdk::TMap2wSdk(TMap2wHooks Hooks, std::string DataFolder)
    : hooks_(std::move(Hooks)), dataFolder_(std::move(DataFolder))
{
}

TMap2wSdk::~TMap2wSdk()
{
    Stop();
    hooks_.SetTimer(false);
}

void TMap2wSdk::SetState(TMap2wState New)
{
    if (New == state_) return;
    const TMap2wState old = state_;
    state_ = New;
    stateTick_ = hooks_.NowMs();
    Log(Map2wStateChangeText(old, New));
    if (OnStateChanged) OnStateChanged(old, New);
}

void TMap2wSdk::Start()
{
    switch (state_) {
    case TMap2wState::msNone:
        if (LocateSdk()) {
            SetState(TMap2wState::msInitialized);
            Start();
        }
        break;
    case TMap2wState::msInitialized:
        ClearImageFolder();
        if (const pid_t running = FindRunningMap2w(program_)) {
            Log(Format("MAP2W is already running ProcessID=%d", static_cast<int>(running)));
            SetState(TMap2wState::msStarted);
            Start();
        } else {
            SetState(TMap2wState::msStarting);
            if (Launch()) {
                SetState(TMap2wState::msStarted);
                Start();
            } else {
                SetState(TMap2wState::msInitialized);
            }
        }
        break;
    case TMap2wState::msStarted:
        finalStop_ = false;
        hooks_.SetTimer(true);
        SetState(TMap2wState::msMonitoringFolder);
        break;
    default:
        // A MAP2W of an earlier acquisition is simply used on.
        break;
    }
}

void TMap2wSdk::Stop()
{
    finalStop_ = true;
    DoStop();
}

bool TMap2wSdk::LocateSdk()
{
    std::string error;
    program_ = LocateMap2w(SdkPath, error);
    if (program_.empty()) {
        hooks_.Error(error);
        return false;
    }
    Log("SDK path: " + std::filesystem::path(program_).parent_path().string() + "/");
    int folderError = 0;
    folder_ = TMap2wImageFolder::Open(dataFolder_, Map2wImageFolderName, folderError);
    if (!folder_) {
        hooks_.Error("Error creating PsPix2 images folder: " + dataFolder_ + "/" + Map2wImageFolderName + "/");
        return false;
    }
    Log("Image path: " + folder_->Path());
    return true;
}

void TMap2wSdk::ClearImageFolder()
{
    Log("Deleting all files in image folder: " + folder_->Path());
    folder_->Clear();
    detected_.Clear();
}

bool TMap2wSdk::Launch()
{
    Log("Launching MAP2W");
    if (Language != 0) Log("Language: " + Map2wLanguageName(Language));
    const std::vector<std::string> arguments =
        Map2wArguments({folder_->Path(), Language, Doctor, Patient, OutputMode});
    Log("Launching MAP2W: " + TProcessCommand{program_, arguments}.DisplayText());
    pid_t pid = 0;
    const std::string error = LaunchMap2w(program_, arguments, pid);
    if (!error.empty()) {
        hooks_.Error(error);
        return false;
    }
    return true;
}

void TMap2wSdk::OnTimer()
{
    hooks_.SetTimer(false);
    switch (state_) {
    case TMap2wState::msMonitoringFolder:
        ScanImageFolder();
        if (FindRunningMap2w(program_) == 0) DoStop();
        hooks_.SetTimer(true);
        break;
    case TMap2wState::msTransferringImage:
    case TMap2wState::msStoppingAcquisition:
        hooks_.SetTimer(true);
        break;
    case TMap2wState::msStoppingMonitoring:
        if (hooks_.NowMs() - stateTick_ >= StopGraceMs) {
            SetState(TMap2wState::msInitialized);
            DoStop();
        } else {
            ScanImageFolder();
            hooks_.SetTimer(true);
        }
        break;
    default:
        break;
    }
}

void TMap2wSdk::ScanImageFolder()
{
    if (!OnImage || !folder_) return;
    TMap2wImageFolder::TScanResult result = folder_->Scan(detected_);
    for (const std::string& problem : result.Problems) Log(problem);
    const TMap2wState before = state_;
    for (const std::string& name : result.ChangedTimes) {
        SetState(TMap2wState::msTransferringImage);
        Log("Found image " + folder_->Path() + name);
        Log("Image file changed time: " + folder_->Path() + name);
        SetState(before);
    }
    for (const auto& info : result.NewImages) {
        SetState(TMap2wState::msTransferringImage);
        Log("Found image " + folder_->Path() + info->FileName);
        ReportImage(*info);
        SetState(before);
    }
}

void TMap2wSdk::ReportImage(const TImageInfo& Info)
{
    Log(Format("ImgW/ImgH: %d/%d", Info.Width, Info.Height));
    Log("PixW/PixH: " + General15(Info.PixelWidth) + "/" + General15(Info.PixelHeight));
    Log("Type: " + Info.SensorType);
    Log("Serial: " + Info.SensorSerial);
    Log(Format("Size: %d", Info.SensorSize));
    Log("Resolution: " + Info.Resolution);
    Log("Inside: " + Info.SensorInside);
    try {
        if (OnImage) OnImage(Info);
    } catch (const std::exception& e) {
        Log(std::string("Error handling image: ") + e.what());
    }
}

void TMap2wSdk::DoStop()
{
    for (;;) {
        switch (state_) {
        case TMap2wState::msInitialized:
            program_.clear();
            SetState(TMap2wState::msNone);
            continue;
        case TMap2wState::msStarted:
        case TMap2wState::msMonitoringFolder:
            SetState(TMap2wState::msStoppingAcquisition);
            continue;
        case TMap2wState::msStoppingAcquisition:
            CloseMap2w(program_, hooks_.Log);
            if (finalStop_) {
                SetState(TMap2wState::msInitialized);
                continue;
            }
            SetState(TMap2wState::msStoppingMonitoring);
            return;
        default:
            return;
        }
    }
}

}  // namespace orbenta::ObDrvAcqActeon
