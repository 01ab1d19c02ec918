#include "app/mainwindow/ObAppCoreLinked.h"

#include <cassert>

#include "exchange/logwindow/LogForm.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/base/AppMessageDlg.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "viewer/ui/MainStatusBarManager.h"

namespace orbenta {

TObAppCoreLinked::TObAppCoreLinked(TObAppCoreOptions Options, TLogWindowLine LogWindowLine)
    : TObAppCore(std::move(Options)), logWindowLine_(std::move(LogWindowLine))
{
    // Its maker owns it (the program entry); references handed out must not free it.
    SetRefCounting(false);
}

void TObAppCoreLinked::LogMessage(const std::string& Text, int32_t Kind, bool Flag, int32_t Severity)
{
    // A worker's report (a failed download, a reply that cannot be read) reaches the boxes and
    // the log window on the main thread, in the order it was made, while the core lives.
    if (!IsMainThread()) {
        QueueToMainThread([this, alive = std::weak_ptr(alive_), Text, Kind, Flag, Severity] {
            if (alive.lock()) LogMessage(Text, Kind, Flag, Severity);
        });
        return;
    }
    logFile_.Write(Text, Kind, Severity);
    if (Severity == 2)
        AppMessageDlg(Text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
    else if (Severity == 3)
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    if (window_ == nullptr) {
        if (!pending_) pending_ = std::make_unique<std::vector<std::pair<std::string, int32_t>>>();
        pending_->emplace_back(Text, Severity);
        return;
    }
    if (pending_) {
        // Queued lines were meant for the user or the trace alike; they show as general lines.
        auto pending = std::move(pending_);
        for (const auto& line : *pending) ToLogWindow(line.first, 0);
    }
    ToLogWindow(Text, Kind);
}

void TObAppCoreLinked::ToLogWindow(const std::string& Text, int32_t Kind)
{
    assert(IsMainThread() && "the log window's widgets belong to the main thread");
    if (TLogForm* form = LogForm()) form->AddTyped(Text, Kind);
    if (logWindowLine_) logWindowLine_(Text, Kind);
}

void TObAppCoreLinked::StageChanged(uint8_t OldStage)
{
    if (window_ != nullptr) window_->OnStageChanged(OldStage, static_cast<uint8_t>(GetStage() & 0x7F));
}

void TObAppCoreLinked::BeginProgress(TObject*, const std::string&, int32_t Total)
{
    if (window_ != nullptr) window_->StatusBarManager().StartProgress(0, Total, 0);
}

void TObAppCoreLinked::SetProgress(TObject*, int32_t Position)
{
    if (window_ != nullptr) window_->StatusBarManager().SetProgress(Position);
}

void TObAppCoreLinked::EndProgress(TObject*)
{
    if (window_ != nullptr) window_->StatusBarManager().SetProgress(0);
}

void TObAppCoreLinked::ClearHint()
{
    if (window_ != nullptr) window_->StatusBarManager().SetStatusText("");
}

void TObAppCoreLinked::ShowHint(const std::string& Text)
{
    if (window_ != nullptr) window_->StatusBarManager().SetStatusText(Text);
}

void TObAppCoreLinked::RoleChanged(bool Flag)
{
    TObAppCore::RoleChanged(Flag);
    if (window_ != nullptr) window_->OnRoleChanged();
}

}  // namespace orbenta
