#include "app/mainwindow/NamedActions.h"

#include <QAction>
#include <QObject>

namespace orbenta {

TNamedActions::TNamedActions(const QObject& Root) : root_(Root)
{
    // findChildren walks depth first, so each name's list keeps its order.
    for (QAction* action : Root.findChildren<QAction*>()) actions_[action->objectName()].append(action);
}

QAction* TNamedActions::First(const QString& Name) const
{
    const auto found = actions_.constFind(Name);
    if (found == actions_.constEnd()) return nullptr;
    // findChild looks at a level's children before it goes deeper, which is not the walk's order:
    // a name shared by several actions is left to it.
    return found->size() == 1 ? found->front() : root_.findChild<QAction*>(Name);
}

}  // namespace orbenta
