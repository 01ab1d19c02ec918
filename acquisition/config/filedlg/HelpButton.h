// The Help button of the file-based X-ray configuration dialogs. Main thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>

class QPushButton;
class QWidget;

namespace orbenta {

// The program's help at a help context (the X-ray host's ShowHelp).
using TShowHelp = std::function<void(int32_t HelpContext)>;

// A button "HelpBtn" with Caption whose click opens the help's default topic through ShowHelp
// (the help has no pages of its own for these dialogs); disabled without ShowHelp.
QPushButton* MakeHelpButton(const QString& Caption, TShowHelp ShowHelp, QWidget* Parent);

}  // namespace orbenta
