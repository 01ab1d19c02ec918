/*
 * Builds the Help button the dialogs share and ties its click to the caller's help function.
 */
#include "acquisition/config/filedlg/HelpButton.h"

#include <QIcon>
#include <QPushButton>

namespace orbenta {

namespace {

constexpr int32_t kHelpContext = 0;  // the help's default topic

}  // namespace

QPushButton* MakeHelpButton(const QString& Caption, TShowHelp ShowHelp, QWidget* Parent)
{
    auto* button = new QPushButton(QIcon::fromTheme("help-contents"), Caption, Parent);
    button->setObjectName("HelpBtn");
    // Buttons in a QDialog are auto-default otherwise, and Enter would open the help while this
    // one has the focus.
    button->setAutoDefault(false);
    button->setEnabled(static_cast<bool>(ShowHelp));
    if (ShowHelp)
        QObject::connect(button, &QPushButton::clicked, button, [ShowHelp = std::move(ShowHelp)] { ShowHelp(kHelpContext); });
    return button;
}

}  // namespace orbenta
