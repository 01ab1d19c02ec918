// The pictures of the main window's commands: one table maps each command to an icon name of the
// freedesktop icon theme, and the tool buttons show their captions under the icons or not, as the
// user's TextOnIcons setting says.
#pragma once

#include <array>
#include <optional>
#include <string>

class QMainWindow;

namespace orbenta {

// The icon theme installed with the program, used for every icon the desktop's own theme lacks.
inline constexpr const char* FallbackIconTheme = "Adwaita";

// The theme icon name of a command (component name); empty when the command has no picture.
const char* CommandIconName(const char* Command);

// Gives every action of the window that has an entry its theme icon.
void ApplyCommandIcons(QMainWindow& Window);

// Captions under the tool buttons' icons, or icons alone (the caption stays the tool tip).
void SetTextOnIcons(QMainWindow& Window, bool On);

// The four X-ray acquire buttons and their menu items from the captions of the X-ray input-form
// configurations (none: not available): a configured one shows with its caption, the others are
// hidden; with none at all, the first button stays with the text to add images.
void UpdateXrayButtons(QMainWindow& Window, const std::array<std::optional<std::string>, 4>& Captions);

}  // namespace orbenta
