#include "foundation/base/AppMessageDlg.h"

namespace orbenta {

TMessageDlgHook MessageDlgHook;

TModalResult AppMessageDlg(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx)
{
    if (MessageDlgHook) return MessageDlgHook(Text, DlgType, Buttons, HelpCtx);
    return MessageDlg(Text, DlgType, Buttons, HelpCtx);
}

TModalResult AppMessageDlgEx(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                             TMsgDlgBtn DefaultButton)
{
    return MessageDlgPos(Text, DlgType, Buttons, HelpCtx, -1, -1, DefaultButton);
}

}  // namespace orbenta
