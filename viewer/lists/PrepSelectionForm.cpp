/*
 * Runs a tool window around a thumbnail list that images are dragged onto or added to from code,
 * and tells its owner what happens through hooks. Drags over the list's viewport pass through the
 * event filter, which asks the PhotoOfDrag hook for a record and gives a dropped one to AddPhoto.
 * The list holds pointers to records owned elsewhere, so ForgetPhoto has to run before such a
 * record is freed. Every close goes through closeEvent, where CanClose can still refuse it.
 */
#include "viewer/lists/PrepSelectionForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QShowEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/records/PhotoData.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

// The two parts of a "short|long" hint text.
std::pair<QString, QString> PrepHintParts(const std::string& Hint)
{
    // Splits at the first bar only: "Print|Print the list" gives "Print" and "Print the list",
    // while a hint without a bar serves as both parts.
    const auto bar = Hint.find('|');
    if (bar == std::string::npos) return {QString::fromStdString(Hint), QString::fromStdString(Hint)};
    return {QString::fromStdString(Hint.substr(0, bar)), QString::fromStdString(Hint.substr(bar + 1))};
}

}  // namespace

// Only the help button is connected here; a click on the action button does nothing until someone
// connects it through ActionButton().
TPrepSelectionForm::TPrepSelectionForm(QWidget* Parent, const char* Name, const std::string& Caption,
                                       const char* ActionName, const std::string& ActionHint, const char* ActionIcon,
                                       int ThumbWidth, THooks Hooks)
    : QWidget(Parent, Qt::Tool), hooks_(std::move(Hooks))
{
    setObjectName(Name);
    // A close also frees the window, so a pointer kept by the owner is void afterwards; the Closed
    // hook is the notice to drop it.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(Caption));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    actionBtn_ = new QToolButton(bar);
    actionBtn_->setObjectName(ActionName);
    const auto [shortHint, longHint] = PrepHintParts(ActionHint);
    actionBtn_->setText(shortHint);
    actionBtn_->setToolTip(shortHint);
    actionBtn_->setStatusTip(longHint);
    actionBtn_->setIcon(QIcon::fromTheme(ActionIcon));
    actionBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(actionBtn_);
    auto* help = new QToolButton(bar);
    help->setObjectName("HelpBtn");
    // The text comes from Qt's own translations of its dialog buttons and stays "&Help" when none
    // is installed.
    help->setText(QApplication::translate("QDialogButtonBox", "&Help"));
    help->setIcon(QIcon::fromTheme("help-browser"));
    bar->addWidget(help);
    layout->addWidget(bar);
    list_ = new TO3PhotoListBox(this);
    list_->setObjectName("PhotoListbox");
    list_->SetSorted(false);
    list_->SetThumbWidth(ThumbWidth);
    list_->setAcceptDrops(true);
    list_->viewport()->setAcceptDrops(true);
    // Drag events arrive at the viewport, not at the list widget around it, so the filter has to
    // sit there.
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_);

    connect(help, &QToolButton::clicked, this, [this] {
        if (hooks_.Help) hooks_.Help();
    });
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

TPrepSelectionForm::~TPrepSelectionForm() = default;

void TPrepSelectionForm::FitToContents() { fitOnShow_ = true; }

void TPrepSelectionForm::showEvent(QShowEvent* Event)
{
    QWidget::showEvent(Event);
    // The fitting happens once; a later show keeps the size the user has given the window.
    if (!fitOnShow_) return;
    // Only a shown tool bar counts all its buttons in its size.
    fitOnShow_ = false;
    // Applies the pending layout at once, so that adjustSize measures the parts as they are now
    // shown. The placement is loaded after that, so a stored one wins over the fitted size.
    layout()->activate();
    adjustSize();
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

void TPrepSelectionForm::AddPhoto(TPhotoData& Photo)
{
    // Ids are compared here, not addresses, so a second record of a listed image is refused too.
    for (const TPhotoData* listed : Photos())
        if (listed->ImageId == Photo.ImageId) {
            QApplication::beep();
            return;
        }
    list_->SetItemIndex(list_->AddItem(&Photo));
}

std::vector<TPhotoData*> TPrepSelectionForm::Photos() const
{
    std::vector<TPhotoData*> photos;
    for (int i = 0; i < list_->Count(); ++i) photos.push_back(list_->GetItem(i));
    return photos;
}

void TPrepSelectionForm::ForgetPhoto(const TPhotoData& Photo)
{
    // Goes by address and from the end: removing row 3 moves row 4 into its place, and an upward
    // walk would step over it.
    for (int i = list_->Count() - 1; i >= 0; --i)
        if (list_->GetItem(i) == &Photo) list_->RemoveItem(i);
}

bool TPrepSelectionForm::Lists(const TPhotoData* Photo) const
{
    int index = 0;
    return Photo != nullptr && list_->Find(Photo, index);
}

void TPrepSelectionForm::closeEvent(QCloseEvent* Event)
{
    // Asked before anything else, so a refused close saves no placement and does not tell the
    // owner that the window is going.
    if (!CanClose()) {
        Event->ignore();
        return;
    }
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
    if (hooks_.Closed) hooks_.Closed();
    QWidget::closeEvent(Event);
}

void TPrepSelectionForm::keyPressEvent(QKeyEvent* Event)
{
    if (Event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    if (Event->key() == Qt::Key_F1) {
        if (hooks_.Help) hooks_.Help();
        return;
    }
    QWidget::keyPressEvent(Event);
}

bool TPrepSelectionForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Without a PhotoOfDrag hook no drag can be matched to a record, so the events go the default
    // way.
    if (Watched != list_->viewport() || !hooks_.PhotoOfDrag) return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both events.
        auto* drag = static_cast<QDragMoveEvent*>(Event);
        if (drag->mimeData() != nullptr && hooks_.PhotoOfDrag(*drag->mimeData()) != nullptr)
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(Event);
        if (drop->mimeData() != nullptr)
            if (TPhotoData* photo = hooks_.PhotoOfDrag(*drop->mimeData())) {
                // A dropped image that is already listed only beeps, but the drop still counts as
                // accepted.
                AddPhoto(*photo);
                drop->acceptProposedAction();
            }
        return true;
    }
    default: return QWidget::eventFilter(Watched, Event);
    }
}

}  // namespace orbenta
