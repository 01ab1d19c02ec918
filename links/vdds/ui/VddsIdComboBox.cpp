/*
 * Refills the list on opening while preserving the typed text, which is saved first and put back
 * after filling and, if no program was picked, after closing.
 */
#include "links/vdds/ui/VddsIdComboBox.h"

#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "links/vdds/VddsController.h"
#include "platform/rtl/StringList.h"

namespace orbenta {

TVddsIdComboBox::TVddsIdComboBox(QWidget* Parent) : QComboBox(Parent) { setEditable(true); }

void TVddsIdComboBox::showPopup()
{
    // Must come before clear(), which also empties the edit field.
    shown_ = currentText();
    {
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        clear();
        addItem(QString());
        ShowingErrors([this] {
            TVddsController controller;
            controller.SetActive(true);
            TStringList programs;
            controller.GetImagingPrograms(programs);
            for (int i = 0; i < programs.Count(); ++i) addItem(QString::fromStdString(programs[i]));
        });
        // Adding to an empty box can select the first item, so the selection is dropped before the
        // text returns.
        setCurrentIndex(-1);
        setEditText(shown_);
    }
    QComboBox::showPopup();
}

void TVddsIdComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (currentIndex() <= 0) setEditText(shown_);
}

}  // namespace orbenta
