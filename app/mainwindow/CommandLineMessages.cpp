/*
 * Turns input from outside the window into calls on small host interfaces. Command lines are split
 * into switches and file names and run one argument after the other; copied data is checked and
 * becomes a link text. Lines and texts that come too early wait in two separate queues, one
 * emptied by THandedOverCommandLines::Open and the other by TLinkTextInbox::FlushPending at the
 * end of the deferred start-up. The rest maps remote item IDs to commands, passes a text to the
 * main thread, and carries out the return to the previous program.
 */
#include "app/mainwindow/CommandLineMessages.h"

#include <cstdio>
#include <cstring>
#include <iterator>

#include "app/core/CoreStages.h"
#include "app/core/ProgramEntry.h"
#include "foundation/util/LogCategories.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/MainThreadDispatcher.h"

namespace orbenta {

namespace {

// Characters of a UTF-8 text: its bytes that do not continue a character.
size_t CharacterCount(const std::string& Text)
{
    size_t count = 0;
    // Continuation bytes have the top bits 10, so they add 0. "Zoé" has four bytes, the last two
    // being C3 A9, and counts as 3.
    for (const unsigned char c : Text) count += (c & 0xC0) != 0x80;
    return count;
}

// The link switch's text, handed on as written: link texts name patients and files, which the
// switch word's case says nothing about.
bool RunLinkSwitch(const std::string& Text, ICommandLineHost& Host)
{
    // The limit counts characters, not bytes: 256 two-byte letters pass with 512 bytes. A longer
    // text never reaches the host, since a shortened one could name something else.
    if (CharacterCount(Text) > MaxCommandLineLinkText) {
        LogLink("Command line link text refused: longer than " + std::to_string(MaxCommandLineLinkText) +
                    " characters",
                llWarning);
        return false;
    }
    return Host.HandleCommandLineLinkInfo(Text);
}

void RunFileArgument(const std::string& FileName, ICommandLineHost& Host)
{
    // All three conditions must hold; otherwise the argument is dropped silently. The form takes
    // folder and file name apart, hence the split.
    if (Host.IsImportableImageFile(FileName) && Host.IsPatientOpen() && !Host.IsImportFormShowing())
        Host.RunImportForm(ExtractFilePath(FileName), ExtractFileName(FileName));
}

bool IsSwitchWord(const std::string& Word)
{
    // Expects the word in lower case and without its sign. Only the beginning is compared, so
    // further characters may follow each word.
    return Word.starts_with("link:") || Word.starts_with("nntimport") || Word.starts_with("vdds");
}

// "-" always starts a switch. "/" starts one only before a switch word handled here: on Linux it
// also starts every absolute file name, which must reach the file branch.
bool IsSwitch(const std::string& Argument)
{
    if (Argument.empty()) return false;
    if (Argument[0] == '-') return true;
    // "/Link:abc" is a switch, while "/home/a.png" is not and goes on as a file name.
    return Argument[0] == '/' && IsSwitchWord(LowerCase(std::string_view(Argument).substr(1)));
}

}  // namespace

bool ProcessCommandLine(const std::vector<std::string>& Arguments, ICommandLineHost& Host)
{
    // Only a link switch changes this later, so file names and other switches leave it true.
    bool result = !Arguments.empty();
    for (size_t i = 0; i < Arguments.size(); ++i) {
        const std::string& argument = Arguments[i];
        if (!IsSwitch(argument)) {
            // Packages are picked out first; unlike image files they need no open patient here.
            if (LowerCase(ExtractFileExt(argument)) == ".obd")
                Host.ImportTransportPackage(argument);
            else
                RunFileArgument(argument, Host);
            continue;
        }
        const std::string word = LowerCase(std::string_view(argument).substr(1));
        if (word.starts_with("link:")) {
            // Cuts six characters, the sign and "link:", from the argument as written and not from
            // the lower-cased word: "-LINK:Ann" passes on "Ann".
            result = RunLinkSwitch(argument.substr(6), Host);
        } else if (word.starts_with("nntimport")) {
            if (!Host.IsPatientOpen()) {
                Host.ShowError("Please open a patient in Orbenta and try again");
                continue;
            }
            std::string location;
            // Moving i on consumes the location, so the loop does not run it again as a file name.
            if (i + 1 < Arguments.size()) location = Arguments[++i];
            Host.RunNntImport(location);
        } else if (word.starts_with("vdds")) {
            if (i + 1 >= Arguments.size()) {
                Host.ShowError("Vdds command needs parameter");
                continue;
            }
            // Taken from the list even without a link, so that the parameter is not mistaken for a
            // file name.
            const std::string& parameter = Arguments[++i];
            if (Host.HasVddsLink()) Host.HandleVddsParameter(parameter);
        }
    }
    return result;
}

void THandedOverCommandLines::Arrived(std::vector<std::string> Arguments)
{
    LogGeneral("wm_checksetimport received: \"" + HandOverCommandLine(Arguments) + "\"", llInfo);
    if (open_)
        ProcessCommandLine(Arguments, host_);
    else
        waiting_.push_back(std::move(Arguments));
}

void THandedOverCommandLines::Open()
{
    // Set before the waiting lines run, so a line that arrives meanwhile is not left in a queue
    // nobody empties again.
    open_ = true;
    // Lines that arrive while these run (in a modal loop of one of them) run at once.
    std::vector<std::vector<std::string>> waiting = std::move(waiting_);
    // A moved-from vector has no promised content; clearing it makes it surely empty.
    waiting_.clear();
    for (const auto& arguments : waiting) ProcessCommandLine(arguments, host_);
}

std::optional<std::string> CopyDataLinkText(uint64_t Kind, const char* Data, size_t Size)
{
    // Both limits are exclusive: sizes from 11 to 999,999 bytes pass.
    if (Kind != CopyDataLinkKind || Data == nullptr || Size <= 10 || Size >= 1000000) return std::nullopt;
    // The search stops at Size, so data without a closing zero is not read beyond its end.
    const void* zero = std::memchr(Data, 0, Size);
    return std::string(Data, zero != nullptr ? static_cast<const char*>(zero) - Data : Size);
}

std::optional<TRemoteCommand> RemoteCommandOf(uint16_t ItemId)
{
    // The position in this table is the ID less 9000, so the order is fixed: 9003 gives VideoSave.
    // A new command can only go at the end.
    static const TRemoteCommand commands[] = {
        {TRemoteAction::OpenVideo, "Open Video"},
        {TRemoteAction::CloseVideo, "Close Video"},
        {TRemoteAction::VideoLiveFreeze, "Video Live/Freeze"},
        {TRemoteAction::VideoSave, "Video Save"},
        {TRemoteAction::VideoLive, "Video Live"},
        {TRemoteAction::VideoFreeze, "Video Freeze"},
        {TRemoteAction::XrayAcquisition, "X-ray acquisition"},
    };
    constexpr uint16_t first = 9000;
    if (ItemId < first || ItemId >= first + std::size(commands)) return std::nullopt;
    return commands[ItemId - first];
}

std::string RemoteCommandLogLine(uint16_t ItemId, const TRemoteCommand& Command)
{
    return "WM_COMMAND, ItemID=" + std::to_string(ItemId) + " received (" + Command.LogName + ")";
}

TLinkTextInbox::TLinkTextInbox(THandler ClipboardLinkHandler) : handler_(std::move(ClipboardLinkHandler)) {}

bool TLinkTextInbox::CopyData(uint64_t Kind, const char* Data, size_t Size)
{
    std::optional<std::string> text = CopyDataLinkText(Kind, Data, Size);
    if (!text) return false;
    // Queued or handled, the text counts as accepted, and the sender gets true either way.
    if (ready_)
        handler_(*text);
    else
        pending_.push_back(std::move(*text));
    return true;
}

void TLinkTextInbox::PostedLinkText(const std::string& Text, bool AutomationClientAttached)
{
    // Does not look at ready_ and never queues; with a client attached the text is dropped.
    if (!AutomationClientAttached) handler_(Text);
}

void TLinkTextInbox::FlushPending()
{
    // The handler may let more texts arrive; they queue behind these.
    std::vector<std::string> texts = std::move(pending_);
    pending_.clear();
    for (const std::string& text : texts) handler_(text);
}

void RunWithTextOnMainThread(std::function<void(const std::string&)> Routine, std::string Text)
{
    // The closure owns routine and text, so the caller's own may be gone by the time it runs.
    QueueToMainThread([Routine = std::move(Routine), Text = std::move(Text)] { Routine(Text); });
}

void RunDeferredStartUp(IDeferredStartUpHost& Host, TLinkTextInbox& Inbox)
{
    Host.Repaint();
    Host.SuspendToolBarLayout();
    Host.RequestStage(StageDbAccepted);
    // The stage is read back because a request may not be reached; then only the database buttons
    // are set, and the links and timer below still start.
    if (Host.Stage() < StageDbAccepted) {
        Host.SetDentDbButtons();
    } else {
        if (!Host.IsMinimized() && !Host.HasProgramParameters()) Host.ShowAboutBoxSplash();
        Host.RequestStage(StageDbOpen);
        if (Host.Stage() >= StageDbOpen) Host.FinishInterruptedMerge();
    }
    Host.BindPedalSignal();
    Host.StartDdeServer();
    Host.EnableSysTimer();
    Host.SetLinkReady();
    // From here new texts go straight to the handler, while those that came earlier wait until the
    // parameters have been processed.
    Inbox.SetReady(true);
    // Opening the patient list and running the parameters exclude each other.
    if (!Host.IsLinkedMode() && Host.AutoOpenPatientList() && Host.IsSelectPatItemEnabled())
        Host.PostSelectPatient();
    else
        Host.ProcessProgramParameters();
    Inbox.FlushPending();
    Host.ResumeToolBarLayout();
}

TPreviousTask RestorePreviousTask(uint64_t Window, const std::function<uint64_t()>& TopWindow,
                                  const std::function<std::optional<int32_t>(uint64_t)>& ShowCmdOf)
{
    TPreviousTask task;
    task.Window = Window != 0 ? Window : TopWindow();
    // An unreadable command becomes 3, maximised.
    task.ShowCmd = ShowCmdOf(task.Window).value_or(ShowCmdMaximized);
    char line[64];
    // Only the low 32 bits are printed, which keeps the number at eight digits and the line well
    // within the buffer.
    std::snprintf(line, sizeof line, "PrevTaskWnd=%08llX, ShowCmd=%d",
                  static_cast<unsigned long long>(task.Window & 0xFFFFFFFFu), task.ShowCmd);
    LogLink(line, llInfo);
    return task;
}

void BackItemClick(TBackButtonBehaviour Behaviour, bool CloseAlsoPatient, bool FullAccessConfigured,
                   IBackItemHost& Host)
{
    if (Behaviour == TBackButtonBehaviour::bbbCloseApplication) {
        Host.CloseMainWindow();
        return;
    }
    // The patient is closed before the window leaves the screen, for minimising and sending back
    // alike.
    if (CloseAlsoPatient || FullAccessConfigured) Host.ClosePatient(true);
    if (Behaviour == TBackButtonBehaviour::bbbMinimize) {
        Host.Minimize();
        return;
    }
    LogLink("Going to Back", llInfo);
    Host.SendToBack();
}

}  // namespace orbenta
