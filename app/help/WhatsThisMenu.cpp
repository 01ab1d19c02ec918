/*
 * Builds one pop-up menu that many controls share, and sends their help requests to the help
 * viewer it was given. PopupFor remembers the control and sets the edit commands by its state; an
 * item triggered later acts on that remembered control, so PopupFor comes before each showing.
 * Help numbers travel as a dynamic property on the widget or action itself, and 0 stands for no
 * help.
 */
#include "app/help/WhatsThisMenu.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QStackedWidget>
#include <QTabWidget>

#include "app/help/HtmlHelpViewer.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

const char* const HelpContextProperty = "helpContext";

// A page of a tab control: the help of a page is a full topic, like that of a window.
bool IsTabPage(const QWidget* Control)
{
    // QTabWidget keeps its pages in a QStackedWidget of its own, so a page's parent is the stack
    // and its grandparent the tab control. A page of a stack used alone fails the second cast.
    const QWidget* stack = Control->parentWidget();
    return stack && qobject_cast<const QStackedWidget*>(stack) && qobject_cast<const QTabWidget*>(stack->parentWidget());
}

}  // namespace

void SetHelpContext(QObject* Target, int32_t Context) { Target->setProperty(HelpContextProperty, Context); }

int32_t HelpContextOf(const QObject* Target)
{
    // A property that was never set reads as an invalid QVariant, whose toInt() is 0, so an
    // unmarked object and a null one give the same answer.
    return Target ? Target->property(HelpContextProperty).toInt() : 0;
}

TCompModule::TCompModule(IHelpViewer& Help, QObject* Parent) : QObject(Parent), help_(Help)
{
    // QMenu accepts only a widget as parent and this module is a plain QObject, so the destructor
    // deletes the menu, and its actions with it.
    WhatsThisPopupMenu = new QMenu;
    WhatsThisPopupMenu->setObjectName("WhatsThisPopupMenu");
    const auto item = [this](const char* Name, int32_t Text, const char* Icon) {
        QAction* action = WhatsThisPopupMenu->addAction(QIcon::fromTheme(Icon), QString::fromStdString(GetLangStr(Text)));
        action->setObjectName(Name);
        return action;
    };
    UndoItem = item("UndoItem", 1256, "edit-undo");
    WhatsThisPopupMenu->addSeparator();
    CutItem = item("CutItem", 1257, "edit-cut");
    CopyItem = item("CopyItem", 18, "edit-copy");
    PasteItem = item("PasteItem", 1255, "edit-paste");
    DeleteItem = item("DeleteItem", 492, "edit-delete");
    WhatsThisPopupMenu->addSeparator();
    SelectAllItem = item("SelectAllItem", 600, "edit-select-all");
    WhatsThisPopupMenu->addSeparator();
    WhatsThisItem = item("WhatsThisItem", 1232, "help-faq");

    // Edit() is asked when the item is triggered, not when it is connected; it gives null if the
    // remembered control is no line edit, and the command then does nothing.
    connect(UndoItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->undo(); });
    connect(CutItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->cut(); });
    connect(CopyItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->copy(); });
    connect(PasteItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->paste(); });
    connect(DeleteItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->del(); });
    connect(SelectAllItem, &QAction::triggered, this, [this] { if (QLineEdit* e = Edit()) e->selectAll(); });
    connect(WhatsThisItem, &QAction::triggered, this, &TCompModule::WhatsThis);
}

TCompModule::~TCompModule() { delete WhatsThisPopupMenu; }

void TCompModule::ShowContextHelp(const QAction* Item)
{
    const int32_t context = HelpContextOf(Item);
    if (context != 0) help_.ShowContextPopup(context);
}

QLineEdit* TCompModule::Edit() const { return qobject_cast<QLineEdit*>(control_); }

QMenu* TCompModule::PopupFor(QWidget* Control)
{
    control_ = Control;
    QLineEdit* edit = Edit();
    for (QAction* action : {UndoItem, CutItem, CopyItem, PasteItem, DeleteItem, SelectAllItem}) action->setVisible(edit);
    if (edit) {
        const bool selected = edit->hasSelectedText();
        CopyItem->setEnabled(selected);
        CutItem->setEnabled(selected && !edit->isReadOnly());
        DeleteItem->setEnabled(selected && !edit->isReadOnly());
        UndoItem->setEnabled(edit->isModified() && edit->isUndoAvailable());
        // With "Anna" wholly selected the two texts are equal and the item is off; with "An"
        // selected it stays on.
        SelectAllItem->setEnabled(!edit->text().isEmpty() && edit->selectedText() != edit->text());
        const QMimeData* clip = QApplication::clipboard()->mimeData();
        PasteItem->setEnabled(!edit->isReadOnly() && clip && clip->hasText());
    }
    return WhatsThisPopupMenu;
}

void TCompModule::WhatsThis()
{
    QWidget* control = control_;
    // A label without a buddy turns control into null, so the label's own context is not
    // consulted.
    if (auto* label = qobject_cast<QLabel*>(control)) control = label->buddy();
    if (!control) return;
    const int32_t context = HelpContextOf(control);
    if (context == 0) return;
    if (control->isWindow() || IsTabPage(control)) help_.ShowContext(context);
    else help_.ShowContextPopup(context);
}

}  // namespace orbenta
