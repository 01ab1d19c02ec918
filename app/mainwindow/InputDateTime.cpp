/*
 * Loops over a text prompt until the answer parses as a date or the user gives up, and writes
 * Value only on success.
 */
#include "app/mainwindow/InputDateTime.h"

#include "app/mainwindow/MainMessageBoxes.h"
#include "foundation/lang/HvxLang.h"
#include "model/ui/ImagePropertiesSqlDlg.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/GetStrDg.h"

namespace orbenta {

bool InputDateTime(QWidget* Owner, const std::string& Caption, TDateTime& Value)
{
    std::string text = TImagePropertiesController::DateTimeText(Value);
    const std::string prompt = GetLangStr(1154) + ":";
    for (;;) {
        // The text is both start value and answer, so a rejected entry comes back for correction.
        // An answer of blanks alone counts as giving up.
        if (!InputStringDialog(Owner, Caption, prompt, false, text) || Trim(text).empty()) return false;
        try {
            Value = TImagePropertiesController::ParseDateTimeText(text);
            return true;
        } catch (const EConvertError&) {
            ShowAppErrorBox(GetLangStr(196) + ": " + text);
        }
    }
}

}  // namespace orbenta
