// The message box a plug-in asks for through its configuration link (IConfigLink::MessageDialog),
// shown by the program's own message box road, so the user sees it and a test's recorder does.
#pragma once

#include <cstdint>
#include <string>

#include "acquisition/interfaces/ConfigLinkIntf.h"

namespace orbenta {

// DlgType 0 warning, 1 error, 2 information, 3 confirmation, any other a plain box; bit i of
// Buttons is button i of TMsgDlgBtn (OK alone when none is set), the first one set the default.
// The modal result of the button chosen.
int32_t ShowConfigLinkMessage(const std::string& Text, int32_t DlgType, int32_t HelpContext, TConfigLinkButtons Buttons);

}  // namespace orbenta
