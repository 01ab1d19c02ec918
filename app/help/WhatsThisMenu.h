// The shared "What's this?" pop-up menu: edit commands for the edit field under it, and the help
// of the control under it. Controls and menu items carry their help context as the property
// "helpContext" (SetHelpContext). GUI thread only.
#pragma once

#include <QObject>

#include <cstdint>

class QAction;
class QLineEdit;
class QMenu;
class QWidget;

namespace orbenta {

class IHelpViewer;

void SetHelpContext(QObject* Target, int32_t Context);
int32_t HelpContextOf(const QObject* Target);

class TCompModule : public QObject {
public:
    explicit TCompModule(IHelpViewer& Help, QObject* Parent = nullptr);
    ~TCompModule() override;

    // Shows a menu item's help context as a pop-up topic; nothing for context 0.
    void ShowContextHelp(const QAction* Item);

    // Readies the menu for Control (its edit commands shown and enabled by the field's state,
    // or hidden for other controls) and returns it; the caller pops it up.
    QMenu* PopupFor(QWidget* Control);

    // Shows the help of the control the menu was readied for: a tab page or a window as a full
    // topic, another control as a pop-up; a label stands for the control it labels.
    void WhatsThis();

    QMenu* WhatsThisPopupMenu;
    QAction* UndoItem;
    QAction* CutItem;
    QAction* CopyItem;
    QAction* PasteItem;
    QAction* DeleteItem;
    QAction* SelectAllItem;
    QAction* WhatsThisItem;

private:
    QLineEdit* Edit() const;

    IHelpViewer& help_;
    QWidget* control_ = nullptr;
};

}  // namespace orbenta
