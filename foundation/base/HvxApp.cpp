#include "foundation/base/HvxApp.h"

#include <atomic>

#include "foundation/base/AppMessageDlg.h"
#include "platform/rtl/Exceptions.h"

namespace orbenta {

TApplicationBaseCore* ApplicationBaseCore = nullptr;

namespace {
std::atomic<bool> terminating{false};
}  // namespace

void SetApplicationTerminating(bool Value)
{
    terminating = Value;
}

bool ApplicationTerminating()
{
    return terminating;
}

TApplicationBaseCore::~TApplicationBaseCore()
{
    HintIndicator.reset();
    ApplicationLog.reset();
    ProgressIndicator.reset();
    DbQueryIndicator.reset();
    if (OwnsLangManager && langDeleter_ && LangManager) langDeleter_(LangManager);
    LangManager = nullptr;
}

void TApplicationBaseCore::ShowError(const std::string& Text)
{
    if (ApplicationLog)
        ApplicationLog->LogMessage(Text, 0, 3, true);
    else
        AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void TApplicationBaseCore::ShowWarning(const std::string& Text)
{
    if (ApplicationLog)
        ApplicationLog->LogMessage(Text, 0, 2, true);
    else
        AppMessageDlg(Text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
}

bool CoreLogMessage(const std::string& Text, int32_t Category, int32_t Level)
{
    TApplicationBaseCore* core = ApplicationBaseCore;
    if (!core || !core->ApplicationLog) return false;
    core->ApplicationLog->LogMessage(Text, Category, Level, true);
    return true;
}

void ShowErrorMsg(const std::string& Text)
{
    if (!CoreLogMessage(Text, 0, 3)) MessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
}

void ShowWarningMsg(const std::string& Text)
{
    if (!CoreLogMessage(Text, 0, 2)) MessageDlg(Text, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, 0);
}

void ShowInfoMsg(const std::string& Text)
{
    if (!CoreLogMessage(Text, 0, 1)) MessageDlg(Text, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, 0);
}

void CoreNotifyConfigLink()
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->ApplicationLog)
        core->ApplicationLog->NotifyConfigLink();
}

void CoreNotifySettingsChanged()
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->ApplicationLog)
        core->ApplicationLog->NotifySettingsChanged();
}

void CoreBeginTransferProgress(TObject* Sender, const std::string& Text, int32_t Total)
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->ProgressIndicator)
        core->ProgressIndicator->BeginProgress(Sender, Text, Total);
}

void CoreUpdateTransferProgress(TObject* Sender, int32_t Position)
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->ProgressIndicator)
        core->ProgressIndicator->SetProgress(Sender, Position);
}

void CoreEndTransferProgress(TObject* Sender)
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->ProgressIndicator)
        core->ProgressIndicator->EndProgress(Sender);
}

void CoreSetStatusText(const std::string& Text)
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->HintIndicator)
        core->HintIndicator->ShowHint(Text);
}

void CoreClearStatusText()
{
    if (TApplicationBaseCore* core = ApplicationBaseCore; core && core->HintIndicator)
        core->HintIndicator->ClearHint();
}

void ReportErrorMsg(const std::string& Text, int32_t Mode)
{
    if (Mode == ErrorModeBox)
        MessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    else if (Mode == ErrorModeRaise)
        throw Exception(Text);
}

}  // namespace orbenta
