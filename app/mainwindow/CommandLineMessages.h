// What reaches the main window from other programs, from a second start and from the program's
// own parts: the handed-over command line and its processor, link texts (copied data from other
// programs, posted texts of the clipboard reader) with the list of those that arrive before the
// program is ready for links, routines to run on the main thread, the deferred start-up, the
// previous task and the Return command.
//
// Everything here runs on the main thread. The window reaches it through small host interfaces,
// so that each flow can be driven on its own.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/settings/ProgramSettings.h"

namespace orbenta {

// What the command-line processor needs of the main window.
class ICommandLineHost {
public:
    virtual ~ICommandLineHost() = default;
    virtual bool IsPatientOpen() const = 0;
    // An error box with an OK button.
    virtual void ShowError(const std::string& Text) = 0;
    // The command-line link channel; true when the link text was handled.
    virtual bool HandleCommandLineLinkInfo(const std::string& Text) = 0;
    // The bridge import of the orthodontic program into the open patient: marks the X-ray manager
    // for it with Location (empty: none given), lets the open X-ray input form import or opens the
    // input form with configuration 0, and clears the location afterwards.
    virtual void RunNntImport(const std::string& Location) = 0;
    virtual bool HasVddsLink() const = 0;
    virtual void HandleVddsParameter(const std::string& Parameter) = 0;
    // Opens a transport package and, when it opens, runs the import wizard for its patients.
    virtual void ImportTransportPackage(const std::string& FileName) = 0;
    virtual bool IsImportableImageFile(const std::string& FileName) const = 0;
    virtual bool IsImportFormShowing() const = 0;
    // The modal image import form on Folder with FileName preselected.
    virtual void RunImportForm(const std::string& Folder, const std::string& FileName) = 0;
};

// The longest link text a "link:" switch may carry, in characters; a longer one is refused whole.
inline constexpr size_t MaxCommandLineLinkText = 256;

// Runs each argument in order: switches ("link:", "nntimport", "vdds" after "-" or "/"; other
// words after "-" are ignored; "/" before any other word starts a file name), file names of transport packages (".obd", any case) and of importable images. Only
// the switch word is lower-cased; what follows "link:" passes as written. True for a non-empty
// list unless the last "link:" switch failed.
bool ProcessCommandLine(const std::vector<std::string>& Arguments, ICommandLineHost& Host);

// Second starts' command lines. Each is logged as it arrives ("wm_checksetimport received: " with
// the arguments as the quoted line) and runs (ProcessCommandLine) at once while the window takes
// them; until then they wait, in arrival order.
class THandedOverCommandLines {
public:
    explicit THandedOverCommandLines(ICommandLineHost& Host) : host_(Host) {}

    void Arrived(std::vector<std::string> Arguments);
    // From now on command lines run at once; those that waited run first.
    void Open();

private:
    ICommandLineHost& host_;
    bool open_ = false;
    std::vector<std::vector<std::string>> waiting_;
};

// The kind of copied data that carries a link text.
inline constexpr uint64_t CopyDataLinkKind = 90000;

// The link text of a copied-data message, or nothing when it is none: the kind must be
// CopyDataLinkKind, the data present and its size over 10 and under 1,000,000 bytes. The text
// ends at the first zero byte or at the end of the data.
std::optional<std::string> CopyDataLinkText(uint64_t Kind, const char* Data, size_t Size);

// The remote-control commands other programs send the main window by item ID.
enum class TRemoteAction { OpenVideo, CloseVideo, VideoLiveFreeze, VideoSave, VideoLive, VideoFreeze, XrayAcquisition };
struct TRemoteCommand {
    TRemoteAction Action;
    const char* LogName;  // as the log line names the command
};
// The command of an item ID (9000 to 9006); nothing for any other ID.
std::optional<TRemoteCommand> RemoteCommandOf(uint16_t ItemId);
// The log line of a recognised command: "WM_COMMAND, ItemID=9006 received (X-ray acquisition)".
std::string RemoteCommandLogLine(uint16_t ItemId, const TRemoteCommand& Command);

// Link texts on their way to the clipboard link handler. Texts that arrive before the program is
// ready for links wait, in arrival order, until the deferred start-up hands them on.
class TLinkTextInbox {
public:
    using THandler = std::function<void(const std::string& Text)>;
    explicit TLinkTextInbox(THandler ClipboardLinkHandler);

    void SetReady(bool Ready) { ready_ = Ready; }
    bool IsReady() const { return ready_; }

    // Copied data from another program: handled at once when ready, else kept. Malformed data
    // is ignored. True when the data held a link text.
    bool CopyData(uint64_t Kind, const char* Data, size_t Size);
    // A text of the clipboard reader or a link channel: handled unless an automation client is
    // attached, which then owns the link.
    void PostedLinkText(const std::string& Text, bool AutomationClientAttached);
    // Hands every waiting text on in arrival order and empties the list.
    void FlushPending();
    const std::vector<std::string>& Pending() const { return pending_; }

private:
    THandler handler_;
    bool ready_ = false;
    std::vector<std::string> pending_;
};

// Runs Routine with Text on the main thread once the events queued there have run; returns at
// once. Any thread may call it.
void RunWithTextOnMainThread(std::function<void(const std::string&)> Routine, std::string Text);

// What the deferred start-up does with the window, step by step.
class IDeferredStartUpHost {
public:
    virtual ~IDeferredStartUpHost() = default;
    virtual void Repaint() = 0;
    virtual void SuspendToolBarLayout() = 0;
    virtual void ResumeToolBarLayout() = 0;
    virtual void RequestStage(uint8_t Stage) = 0;
    virtual uint8_t Stage() const = 0;
    virtual void SetDentDbButtons() = 0;
    virtual bool IsMinimized() const = 0;
    virtual bool HasProgramParameters() const = 0;
    // The about box as a splash that shows the progress of the rest of the start-up.
    virtual void ShowAboutBoxSplash() = 0;
    virtual void BindPedalSignal() = 0;
    virtual void StartDdeServer() = 0;
    virtual void EnableSysTimer() = 0;
    // Makes the program ready for link texts (the ready-for-link flag).
    virtual void SetLinkReady() = 0;
    // With the database open, before any link text runs: undoes or completes a merge of patients
    // that a run ended without finishing.
    virtual void FinishInterruptedMerge() {}
    virtual bool IsLinkedMode() const = 0;
    virtual bool AutoOpenPatientList() const = 0;
    virtual bool IsSelectPatItemEnabled() const = 0;
    // Posts the patient-selection command; it runs after the start-up.
    virtual void PostSelectPatient() = 0;
    virtual void ProcessProgramParameters() = 0;
};

// The second start-up phase, once the window exists: database configuration and opening, the
// link channels, the system timer, readiness for links, the patient list or the program's
// parameters, then the link texts that waited.
void RunDeferredStartUp(IDeferredStartUpHost& Host, TLinkTextInbox& Inbox);

// The window to return to, with its show command (3, maximised, when it cannot be read).
struct TPreviousTask {
    uint64_t Window = 0;
    int32_t ShowCmd = 0;
};

inline constexpr int32_t ShowCmdMaximized = 3;

// Window 0 means the top-level window at the top of the stacking order (TopWindow). ShowCmdOf
// reads a window's show command. Logs "PrevTaskWnd=%s, ShowCmd=%d" in the link category.
TPreviousTask RestorePreviousTask(uint64_t Window, const std::function<uint64_t()>& TopWindow,
                                  const std::function<std::optional<int32_t>(uint64_t)>& ShowCmdOf);

// What the Return command does with the window.
class IBackItemHost {
public:
    virtual ~IBackItemHost() = default;
    virtual void CloseMainWindow() = 0;
    virtual void ClosePatient(bool EndFullAccess) = 0;
    virtual void Minimize() = 0;
    virtual void SendToBack() = 0;
};

// The Return command by BackButtonBehaviour: close the program; else, after closing the patient
// when CloseBtnAlsoClosePatient is on or full-access mode is configured, minimise or send the
// window behind the others.
void BackItemClick(TBackButtonBehaviour Behaviour, bool CloseAlsoPatient, bool FullAccessConfigured,
                   IBackItemHost& Host);

}  // namespace orbenta
