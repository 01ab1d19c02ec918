// The application's message dialog: the main window's own dialog while it exists (through
// MessageDlgHook), else the standard message dialog.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/win/MessageDialog.h"

namespace orbenta {

// Same arguments as the standard message dialog; returns the modal result. Empty at start-up;
// the main window sets it when it is created and clears it when it is destroyed (main thread
// only).
using TMessageDlgHook =
    std::function<TModalResult(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx)>;
extern TMessageDlgHook MessageDlgHook;

// The hook's result when MessageDlgHook is set; otherwise the standard message dialog.
TModalResult AppMessageDlg(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx);
// The standard message dialog with the given default button, at the default screen position.
TModalResult AppMessageDlgEx(const std::string& Text, TMsgDlgType DlgType, TMsgDlgButtons Buttons, int32_t HelpCtx,
                             TMsgDlgBtn DefaultButton);

}  // namespace orbenta
