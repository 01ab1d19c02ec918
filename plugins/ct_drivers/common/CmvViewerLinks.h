// The links to OnDemand3D and Xelis Dental, two viewers of one maker that are driven alike: the
// viewer is started with a module identifier and a read script listing the recording's DICOM
// files and, when the caller wants its results, an output script that has it write captured JPEG
// images and saved projects into an output folder. A 300 ms timer watches the viewer's process;
// while the wait dialog is shown the link blocks (the host's messages still served). Afterwards
// the captured images become new images of the open patient and the projects are copied into the
// recording folder.
//
// The scripts and the output folder live in the user's private temporary folder. Only regular
// files directly in the output folder are taken, by their exact extension; anything else there is
// skipped and logged. A configured folder or executable starts only when the program allow-list
// names the executable; one found through the machine's registry is the administrator's. The
// viewer's notices by window message have no counterpart here: the output folder is looked at on
// every tick instead. Main thread only.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "plugins/ct_drivers/common/CtViewerLinks.h"

class QTimer;

namespace orbenta::CtPlugin {

// The known OnDemand3D modules.
struct TOnDemandModuleId {
    const char* Id;
    const char* Name;
};

class TOnDemandModuleIds {
public:
    static const std::vector<TOnDemandModuleId>& Items();
    // The index of Id (letter case ignored); -1 when absent.
    static int IndexOf(const std::string& Id);
    // The identifier of Index, else Default.
    static std::string IdOf(int Index, const std::string& Default);
};

enum TOnDemandState { odNone = 0, odLaunching = 1, odLaunched = 2 };
// "odNone" ..., another value as its number.
std::string OnDemandStateName(int State);

// What tells the two viewers' starters apart.
struct TCmvViewerTraits {
    std::string Name;             // in texts: "OnDemand3D", "XelisDental"
    std::string FilePrefix;       // of the scripts and the output folder
    std::vector<std::string> HomeKeys;  // registry keys whose "Home" is the installation folder
    std::vector<std::string> Executables;  // the executable in the bin folder, in the order tried
    std::vector<std::string> SystemProcesses;  // the viewer's own process when SysName is empty
    std::string OutputKinds;      // third line of the output script
    bool CollectsWhileRunning;    // the output folder is looked at while the viewer runs
};

// The starter of one viewer, one per library (made by the first link that needs it).
class TCmvViewerLinkSdk {
public:
    explicit TCmvViewerLinkSdk(TCmvViewerTraits Traits);
    virtual ~TCmvViewerLinkSdk();
    TCmvViewerLinkSdk(const TCmvViewerLinkSdk&) = delete;
    TCmvViewerLinkSdk& operator=(const TCmvViewerLinkSdk&) = delete;

    // Configured values; empty: detect.
    std::string BinDir;
    std::string ExeName;
    std::string SysName;
    std::string ModuleId;

    std::function<void(TCmvViewerLinkSdk& Sender, int OldState, int NewState)> OnStateChange;
    std::function<void(TCmvViewerLinkSdk& Sender, const std::string& FileName)> OnImageCaptured;
    std::function<void(TCmvViewerLinkSdk& Sender, const std::string& FileName)> OnProjectSaved;

    // Opens the DICOM files of Folder; raises Exception with the user's text.
    void LinkByDicomDir(const std::string& Folder, bool DoImport);
    // Starts the viewer with Arguments; with UseOutput the output script is added and the output
    // folder watched.
    void Start(std::vector<std::string> Arguments, bool UseOutput);

    int State() const { return state_; }
    const std::string& OutputFolder() const { return outputFolder_; }
    std::string ReadScriptPath() const;
    std::string OutputScriptPath() const;
    // Full paths, in the order they were found.
    const std::vector<std::string>& CapturedImages() const { return capturedImages_; }
    const std::vector<std::string>& SavedProjects() const { return savedProjects_; }
    const TCmvViewerTraits& Traits() const { return traits_; }

    // The installation's bin folder (from the registry), if there is one.
    std::optional<std::string> DetectBinDir() const;
    // The first existing executable of BinFolder.
    std::optional<std::string> DetectExecutable(const std::string& BinFolder) const;

protected:
    // The read script for Files (full paths).
    virtual std::string ReadScript(const std::vector<std::string>& Files, bool DoImport) const = 0;

private:
    std::string FindExecutable();
    void SetState(int State);
    void Tick();
    bool ViewerStillRuns(std::string& Problem);
    void Collect();
    void CollectFiles(const char* Extension, std::vector<std::string>& Found, const char* What,
                      const std::function<void(TCmvViewerLinkSdk&, const std::string&)>& Receiver);
    void CloseProcess();

    TCmvViewerTraits traits_;
    std::string outputFolder_;
    int state_ = odNone;
    bool useOutput_ = false;
    // The started program, while it is not reaped; the process watched (it or the viewer's own).
    pid_t child_ = 0;
    pid_t started_ = 0;
    pid_t watched_ = 0;
    std::unique_ptr<QTimer> timer_;
    std::vector<std::string> capturedImages_;
    std::vector<std::string> savedProjects_;
};

class TOnDemand3DLinkSdk final : public TCmvViewerLinkSdk {
public:
    TOnDemand3DLinkSdk();
    // Opens a recording by its series and study (the Scanora driver's starter).
    void LinkBySeries(const std::string& SeriesUid, const std::string& StudyUid);
    // Kept for the hosts that name them; nothing here listens to window messages.
    std::string CaptureMessageName = "Lucion.ImageCapture.Notification";
    std::string ProjectMessageName = "Lucion.ProjectSaved.Notification";

protected:
    std::string ReadScript(const std::vector<std::string>& Files, bool DoImport) const override;
};

class TXelisDentalLinkSdk final : public TCmvViewerLinkSdk {
public:
    TXelisDentalLinkSdk();

protected:
    std::string ReadScript(const std::vector<std::string>& Files, bool DoImport) const override;
};

// The library's starters.
TOnDemand3DLinkSdk& OnDemand3DLinkSdk();
TXelisDentalLinkSdk& XelisDentalLinkSdk();

// The output script for OutputFolder.
std::string CmvOutputScript(const std::string& Kinds, const std::string& OutputFolder);

struct TOnDemand3dValues {
    std::string BinDir;
    std::string ExeName;
    std::string SysName;
    std::string ModuleId;
    std::string CaptureMessageName;
    std::string ProjectMessageName;
    // 0 never, 1 always, 2 ask whether the viewer imports the recording.
    int OpenWithImport = 0;
};

class TOnDemand3dSettings final : public TCtViewerLinkSettingsBase, public TOnDemand3dValues {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "OnDemand3D"; }
};

class TXelisDentalSettings final : public TCtViewerLinkSettingsBase {
public:
    using TCtViewerLinkSettingsBase::TCtViewerLinkSettingsBase;
    void LoadFromStorage(ISettingsStorage& Storage) override;
    void SaveToStorage(ISettingsStorage& Storage) override;
    std::string GetDisplayText() override { return "XelisDental"; }

    std::string BinDir;
};

// What the two links share: the start, the wait dialog and taking over the results.
class TCmvViewerLink : public TCtViewerLinkBase {
public:
    using TCtViewerLinkBase::TCtViewerLinkBase;

protected:
    void RunViewer() final;
    // Copies the settings into the starter; false when the user cancelled the opening.
    virtual bool PrepareStart(TCmvViewerLinkSdk& Sdk, bool& DoImport) = 0;
    virtual TCmvViewerLinkSdk& Sdk() = 0;

private:
    void HandOverImages(const TCmvViewerLinkSdk& Sdk);
    void CopyProjects(const TCmvViewerLinkSdk& Sdk);
};

class TOnDemand3dViewerLink final : public TCmvViewerLink {
public:
    using TCmvViewerLink::TCmvViewerLink;
    void SettingsChanged() override;

protected:
    bool PrepareStart(TCmvViewerLinkSdk& Sdk, bool& DoImport) override;
    TCmvViewerLinkSdk& Sdk() override { return OnDemand3DLinkSdk(); }

private:
    TOnDemand3dValues values_;
};

class TXelisDentalViewerLink final : public TCmvViewerLink {
public:
    using TCmvViewerLink::TCmvViewerLink;
    void SettingsChanged() override;

protected:
    bool PrepareStart(TCmvViewerLinkSdk& Sdk, bool& DoImport) override;
    TCmvViewerLinkSdk& Sdk() override { return XelisDentalLinkSdk(); }

private:
    std::string binDir_;
};

}  // namespace orbenta::CtPlugin
