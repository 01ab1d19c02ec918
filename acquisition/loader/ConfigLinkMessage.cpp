/*
 * Shows the message a link asks for: the type number picks the dialog type, the bit set becomes a
 * set of buttons, and the dialog's result goes back unchanged.
 */
#include "acquisition/loader/ConfigLinkMessage.h"

#include "foundation/base/AppMessageDlg.h"

namespace orbenta {

namespace {

// The buttons a link's bit set can name: mbYes .. mbClose.
constexpr int ConfigLinkButtonCount = 11;

TMsgDlgType DlgTypeOf(int32_t Type)
{
    switch (Type) {
    case 0: return TMsgDlgType::mtWarning;
    case 1: return TMsgDlgType::mtError;
    case 2: return TMsgDlgType::mtInformation;
    case 3: return TMsgDlgType::mtConfirmation;
    // Numbers outside 0 to 3, negative ones too, end here.
    default: return TMsgDlgType::mtCustom;
    }
}

}  // namespace

int32_t ShowConfigLinkMessage(const std::string& Text, int32_t DlgType, int32_t HelpContext, TConfigLinkButtons Buttons)
{
    TMsgDlgButtons buttons;
    TMsgDlgBtn first = TMsgDlgBtn::mbOK;
    bool any = false;
    for (int i = 0; i < ConfigLinkButtonCount; ++i)
        if (Buttons & (1u << i)) {
            // The bit's position is the button's enumeration value, so the two orders must match.
            const auto button = static_cast<TMsgDlgBtn>(i);
            buttons = buttons + TMsgDlgButtons{button};
            // Keeps the lowest set bit: 0b110 gives buttons 1 and 2, and 1 is passed as first.
            if (!any) first = button;
            any = true;
        }
    // Also reached when only bits from 11 up are set; first is still OK then.
    if (!any) buttons = TMsgDlgButtons{TMsgDlgBtn::mbOK};
    return AppMessageDlgEx(Text, DlgTypeOf(DlgType), buttons, HelpContext, first);
}

}  // namespace orbenta
