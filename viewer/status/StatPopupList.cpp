/*
 * Keeps a narrow dialog tied to the status box whose records it lists. The constructor enters the
 * list widget in a map shared by the forms, Fill attaches the box, and BoxOfList goes from a list
 * through that map back to the box. Keys arrive by two routes, the list's event filter and the
 * form's own handler, and both end in HandleKey.
 */
#include "viewer/status/StatPopupList.h"

#include <QKeyEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <map>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3StatView.h"

namespace orbenta {
namespace {

// The open lists and their forms, so a drop can tell which box a dragged list item belongs to.
std::map<const TO3PhotoListBox*, const TTStatPopupListForm*>& OpenLists()
{
    static std::map<const TO3PhotoListBox*, const TTStatPopupListForm*> lists;
    return lists;
}

}  // namespace

TTStatPopupListForm::TTStatPopupListForm(QWidget* Parent) : QDialog(Parent), list_(new TO3PhotoListBox(this))
{
    setObjectName("TStatPopupListForm");
    list_->setObjectName("SPhotoListBox");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(list_);
    setMinimumWidth(120);
    setMaximumWidth(120);
    resize(120, 300);
    setWindowTitle(QString::fromStdString(GetLangStr(372)));
    list_->OnOpen = [this](int) { accept(); };
    list_->installEventFilter(this);
    OpenLists()[list_] = this;
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

TTStatPopupListForm::~TTStatPopupListForm()
{
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    // The entry goes while list_ still exists: the list is a child that Qt deletes after this
    // body, and a stale address could later match another list.
    OpenLists().erase(list_);
    // The records are the box's: take them out before the list goes.
    while (list_->Count() > 0) list_->RemoveItem(list_->Count() - 1);
}

void TTStatPopupListForm::Fill(TO3StatViewBox& Box)
{
    box_ = &Box;
    while (list_->Count() > 0) list_->RemoveItem(list_->Count() - 1);
    // The box's order is kept as it stands.
    list_->SetSorted(false);
    for (TPhotoData* photo : Box.Photos()) list_->AddItem(photo);
    // The index is capped at the last record: with 3 records and a current index of 5, item 2 is
    // selected. An empty box skips the call.
    if (Box.Count() > 0) list_->SetItemIndex(std::min(Box.CurrentIndex(), Box.Count() - 1));
}

TO3StatViewBox* TTStatPopupListForm::BoxOfList(const TO3PhotoListBox& List)
{
    // Null has two causes: the list belongs to no living form, or its form has not been filled
    // yet.
    const auto found = OpenLists().find(&List);
    return found == OpenLists().end() ? nullptr : found->second->box_;
}

bool TTStatPopupListForm::HandleKey(QKeyEvent* Event)
{
    switch (Event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: accept(); return true;
    case Qt::Key_Escape: reject(); return true;
    case Qt::Key_Space: Event->accept(); return true;  // swallowed: the form stays open
    default: return false;
    }
}

bool TTStatPopupListForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // The type test must precede the cast, since only a KeyPress event is a QKeyEvent.
    if (Watched == list_ && Event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(Event)))
        return true;
    return QDialog::eventFilter(Watched, Event);
}

void TTStatPopupListForm::keyPressEvent(QKeyEvent* Event)
{
    if (!HandleKey(Event)) QDialog::keyPressEvent(Event);
}

}  // namespace orbenta
