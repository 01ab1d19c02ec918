// The actions under a window by object name, found in one walk of the window's objects instead of
// one walk per name: the main window holds close to a thousand objects and looks up hundreds of
// names while it is made. A snapshot: while one is used, no action under its root may be made,
// deleted or renamed.
#pragma once

#include <QHash>
#include <QList>
#include <QString>

class QAction;
class QObject;

namespace orbenta {

class TNamedActions {
public:
    explicit TNamedActions(const QObject& Root);

    // The actions of that name, in the order findChildren gives them.
    QList<QAction*> All(const QString& Name) const { return actions_.value(Name); }
    // The action findChild gives for that name; none without one.
    QAction* First(const QString& Name) const;

private:
    const QObject& root_;
    QHash<QString, QList<QAction*>> actions_;
};

}  // namespace orbenta
