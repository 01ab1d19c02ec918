#include "foundation/ui/LanguageCombo.h"

#include <QComboBox>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

void FillLanguageCombo(QComboBox* ComboBox, const std::string& Code)
{
    ComboBox->clear();
    ComboBox->setMaxVisibleItems(28);
    for (size_t i = 0; i < LanguageNames.size(); ++i)
        ComboBox->addItem(QString::fromUtf8(LanguageNames[i]), static_cast<int>(i));
    ComboBox->model()->sort(0);
    // An empty combo box selects the first item it gets; the user's language or none.
    ComboBox->setCurrentIndex(ComboBox->findData(LanguageCodeIndex(Code)));
}

}  // namespace orbenta
