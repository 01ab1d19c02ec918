// The main window's menus and the language texts of its components: the main menu with its
// sub-menus, the drop-down menus of tool buttons, and the text number of each component's caption
// or hint (applied once at creation). Components are found by object name.
#pragma once

class QMainWindow;

namespace orbenta {

// Builds the main menu and the tool buttons' drop-down menus; every menu and item carries its
// component name as object name. The tool bars must exist.
void CreateMainMenus(QMainWindow& Window);

// Gives every component its language text. Hints "short|long" give the tool tip and the status
// tip.
void ApplyMainWindowTexts(QMainWindow& Window);

}  // namespace orbenta
