/*
 * Fills an editable combo box with source names just before its list opens, and restores the typed
 * text after a close without a pick.
 */
#include "capture/scan/TwainSourceBox.h"

#include <QSignalBlocker>

#include <utility>
#include <vector>

#include "capture/scan/HvxTwainManager.h"
#include "foundation/util/CursorStack.h"

namespace orbenta {

TTwainSourceBox::TTwainSourceBox(QWidget* Parent, std::function<THvxTwainManager&()> Manager)
    : QComboBox(Parent), manager_(std::move(Manager))
{
    setEditable(true);
    connect(this, &QComboBox::activated, this, [this] { chosen_ = true; });
}

void TTwainSourceBox::showPopup()
{
    FillSources();
    dropped_ = true;
    QComboBox::showPopup();
}

void TTwainSourceBox::hidePopup()
{
    QComboBox::hidePopup();
    // Qt also hides a list that never showed (the box hiding with its window): no close-up then.
    if (!std::exchange(dropped_, false)) return;
    if (!chosen_) setEditText(QString::fromStdString(remembered_));
}

void TTwainSourceBox::FillSources()
{
    chosen_ = false;
    remembered_ = currentText().toStdString();
    std::vector<std::string> names;
    PushHourGlass();
    try {
        // winId() makes Qt create the native window if there is none yet. A throw leaves the old
        // list in place, as clear() comes later.
        manager_().GetSourceNames(reinterpret_cast<void*>(winId()), names);
    } catch (...) {
        PopCursor();
        throw;
    }
    PopCursor();
    // Keeps listeners from seeing the texts that pass through the box during the rebuild.
    const QSignalBlocker quiet(this);
    clear();
    for (const std::string& name : names) addItem(QString::fromStdString(name));
    setCurrentIndex(findText(QString::fromStdString(remembered_), Qt::MatchExactly));
    // Needed after setCurrentIndex, which empties the edit field when the name is not listed (-1).
    setEditText(QString::fromStdString(remembered_));
}

}  // namespace orbenta
