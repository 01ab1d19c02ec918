// The language choice of the settings dialog.
#pragma once

#include <string>

class QComboBox;

namespace orbenta {

// Fills the combo box with the nine languages of the settings, sorted by name, each item's data
// being the language's position in LanguageCodes (foundation/lang/HvxLang.h), shows up to 28 items at
// once, and selects the item of Code; nothing is selected when Code is not in the list.
void FillLanguageCombo(QComboBox* ComboBox, const std::string& Code);

}  // namespace orbenta
