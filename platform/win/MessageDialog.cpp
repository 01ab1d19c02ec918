#include "platform/win/MessageDialog.h"

#include <cstdio>
#include <map>
#include <mutex>
#include <new>
#include <utility>

namespace orbenta {
namespace {

constexpr TMsgDlgBtn AllButtons[] = {
    TMsgDlgBtn::mbYes,   TMsgDlgBtn::mbNo,     TMsgDlgBtn::mbOK,      TMsgDlgBtn::mbCancel,
    TMsgDlgBtn::mbAbort, TMsgDlgBtn::mbRetry,  TMsgDlgBtn::mbIgnore,  TMsgDlgBtn::mbAll,
    TMsgDlgBtn::mbNoToAll, TMsgDlgBtn::mbYesToAll, TMsgDlgBtn::mbHelp, TMsgDlgBtn::mbClose,
};

struct ProviderSlot {
    std::mutex mutex;
    TMessageDialogProvider provider;
};

ProviderSlot& Slot()
{
    // Never destroyed, so a message from another static destructor still has a slot. It lives in
    // static storage, not on the heap: the image codec library carries this code too, and a block
    // only its unloaded static pointed to would be lost each time the library is unloaded.
    alignas(ProviderSlot) static unsigned char storage[sizeof(ProviderSlot)];
    static ProviderSlot* slot = new (storage) ProviderSlot;
    return *slot;
}

TModalResult Show(TMessageDlgRequest request, std::optional<TMsgDlgBtn> preferred)
{
    request.DefaultButton = DefaultMsgDlgButton(request.Buttons, preferred);
    TMessageDialogProvider provider;
    {
        std::lock_guard lock(Slot().mutex);
        provider = Slot().provider;
    }
    // The provider runs unlocked: a modal dialog may take long, and may itself install another.
    if (provider) {
        return provider(request);
    }
    std::string line = request.Caption.empty() ? MsgDlgTypeCaption(request.DlgType) : request.Caption;
    line += ": ";
    line += request.Text;
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
    return request.DefaultButton ? ModalResultOf(*request.DefaultButton) : mrNone;
}

TMessageDlgRequest MakeRequest(std::string_view text, TMsgDlgType dlgType,
                               TMsgDlgButtons buttons, int32_t helpCtx, int x, int y)
{
    TMessageDlgRequest request;
    request.Text = std::string(text);
    request.DlgType = dlgType;
    request.Buttons = buttons;
    request.HelpCtx = helpCtx;
    request.X = x;
    request.Y = y;
    return request;
}

}  // namespace

TModalResult ModalResultOf(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes:
        return mrYes;
    case TMsgDlgBtn::mbNo:
        return mrNo;
    case TMsgDlgBtn::mbOK:
        return mrOk;
    case TMsgDlgBtn::mbCancel:
        return mrCancel;
    case TMsgDlgBtn::mbAbort:
        return mrAbort;
    case TMsgDlgBtn::mbRetry:
        return mrRetry;
    case TMsgDlgBtn::mbIgnore:
        return mrIgnore;
    case TMsgDlgBtn::mbAll:
        return mrAll;
    case TMsgDlgBtn::mbNoToAll:
        return mrNoToAll;
    case TMsgDlgBtn::mbYesToAll:
        return mrYesToAll;
    case TMsgDlgBtn::mbHelp:
        return mrNone;
    case TMsgDlgBtn::mbClose:
        return mrClose;
    }
    return mrNone;
}

namespace {

std::map<std::string, std::string>& MsgDlgTexts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}

std::string StandardTypeCaption(TMsgDlgType type)
{
    switch (type) {
    case TMsgDlgType::mtWarning:
        return "Warning";
    case TMsgDlgType::mtError:
        return "Error";
    case TMsgDlgType::mtInformation:
        return "Information";
    case TMsgDlgType::mtConfirmation:
        return "Confirm";
    case TMsgDlgType::mtCustom:
        break;
    }
    return "Message";
}

const char* StandardButtonCaption(TMsgDlgBtn button)
{
    switch (button) {
    case TMsgDlgBtn::mbYes: return "&Yes";
    case TMsgDlgBtn::mbNo: return "&No";
    case TMsgDlgBtn::mbOK: return "OK";
    case TMsgDlgBtn::mbCancel: return "Cancel";
    case TMsgDlgBtn::mbAbort: return "&Abort";
    case TMsgDlgBtn::mbRetry: return "&Retry";
    case TMsgDlgBtn::mbIgnore: return "&Ignore";
    case TMsgDlgBtn::mbAll: return "&All";
    case TMsgDlgBtn::mbNoToAll: return "N&o to All";
    case TMsgDlgBtn::mbYesToAll: return "Yes to &All";
    case TMsgDlgBtn::mbHelp: return "&Help";
    case TMsgDlgBtn::mbClose: return "Close";
    }
    return "";
}

}  // namespace

std::string MsgDlgTypeCaption(TMsgDlgType type) { return MsgDlgText(StandardTypeCaption(type)); }

std::string MsgDlgButtonCaption(TMsgDlgBtn button) { return MsgDlgText(StandardButtonCaption(button)); }

void SetMsgDlgText(const std::string& standard, const std::string& replacement)
{
    MsgDlgTexts()[standard] = replacement;
}

std::string MsgDlgText(const std::string& standard)
{
    const auto& texts = MsgDlgTexts();
    auto it = texts.find(standard);
    return it == texts.end() ? standard : it->second;
}

void ClearMsgDlgTexts() { MsgDlgTexts().clear(); }

std::optional<TMsgDlgBtn> DefaultMsgDlgButton(TMsgDlgButtons buttons,
                                              std::optional<TMsgDlgBtn> preferred)
{
    if (preferred && *preferred != TMsgDlgBtn::mbHelp && buttons.Contains(*preferred)) {
        return preferred;
    }
    if (buttons.Contains(TMsgDlgBtn::mbOK)) {
        return TMsgDlgBtn::mbOK;
    }
    if (buttons.Contains(TMsgDlgBtn::mbYes)) {
        return TMsgDlgBtn::mbYes;
    }
    for (const TMsgDlgBtn button : AllButtons) {
        if (button != TMsgDlgBtn::mbHelp && buttons.Contains(button)) {
            return button;
        }
    }
    return std::nullopt;
}

TMessageDialogProvider SetMessageDialogProvider(TMessageDialogProvider provider)
{
    std::lock_guard lock(Slot().mutex);
    std::swap(Slot().provider, provider);
    return provider;
}

TModalResult MessageDlg(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int32_t helpCtx)
{
    return Show(MakeRequest(text, dlgType, buttons, helpCtx, -1, -1), std::nullopt);
}

TModalResult MessageDlg(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                        int32_t helpCtx, TMsgDlgBtn defaultButton)
{
    return Show(MakeRequest(text, dlgType, buttons, helpCtx, -1, -1), defaultButton);
}

TModalResult MessageDlgPos(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int32_t helpCtx, int x, int y)
{
    return Show(MakeRequest(text, dlgType, buttons, helpCtx, x, y), std::nullopt);
}

TModalResult MessageDlgPos(std::string_view text, TMsgDlgType dlgType, TMsgDlgButtons buttons,
                           int32_t helpCtx, int x, int y, TMsgDlgBtn defaultButton)
{
    return Show(MakeRequest(text, dlgType, buttons, helpCtx, x, y), defaultButton);
}

TModalResult MessageBoxDlg(std::string_view text, std::string_view caption, TMsgDlgType dlgType,
                           TMsgDlgButtons buttons)
{
    TMessageDlgRequest request = MakeRequest(text, dlgType, buttons, 0, -1, -1);
    request.Caption = std::string(caption);
    return Show(std::move(request), std::nullopt);
}

}  // namespace orbenta
