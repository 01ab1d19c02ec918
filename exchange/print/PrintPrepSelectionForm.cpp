/*
 * Hands the base window its captions, button name and icon, and connects its action button so that
 * a click runs the print hook, if set, then closes the window.
 */
#include "exchange/print/PrintPrepSelectionForm.h"

#include <QToolButton>

#include <utility>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

TPrintPrepSelectionForm::TPrintPrepSelectionForm(QWidget* Parent, int ThumbWidth, THooks Hooks)
    : TPrepSelectionForm(Parent, "PrintPrepSelectionForm", GetLangStr(522), "DoPrintBtn", GetLangStr(607),
                         "document-print", ThumbWidth, Hooks)
{
    connect(DoPrintBtn(), &QToolButton::clicked, this, [this, print = std::move(Hooks.Print)] {
        if (print) print();
        close();
    });
}

}  // namespace orbenta
