// The role dialogs come back where the user left them (program ini, through the settings
// manager); nothing happens while no settings manager is installed.
#pragma once

class QWidget;

namespace orbenta {

void RestorePlacement(QWidget* Form);
void StorePlacement(QWidget* Form);

}  // namespace orbenta
