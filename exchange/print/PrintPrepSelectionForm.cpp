#include "exchange/print/PrintPrepSelectionForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <string>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "model/records/PhotoData.h"
#include "viewer/lists/O3PhotoLb.h"

namespace orbenta {

namespace {

// The two parts of a "short|long" hint text.
std::pair<QString, QString> PrintHintParts(const std::string& Hint)
{
    const auto bar = Hint.find('|');
    if (bar == std::string::npos) return {QString::fromStdString(Hint), QString::fromStdString(Hint)};
    return {QString::fromStdString(Hint.substr(0, bar)), QString::fromStdString(Hint.substr(bar + 1))};
}

}  // namespace

TPrintPrepSelectionForm::TPrintPrepSelectionForm(QWidget* Parent, int ThumbWidth, THooks Hooks)
    : QWidget(Parent, Qt::Tool), hooks_(std::move(Hooks))
{
    setObjectName("PrintPrepSelectionForm");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QString::fromStdString(GetLangStr(522)));
    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    printBtn_ = new QToolButton(bar);
    printBtn_->setObjectName("DoPrintBtn");
    const auto [shortHint, longHint] = PrintHintParts(GetLangStr(607));
    printBtn_->setText(shortHint);
    printBtn_->setToolTip(shortHint);
    printBtn_->setStatusTip(longHint);
    printBtn_->setIcon(QIcon::fromTheme("document-print"));
    printBtn_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(printBtn_);
    auto* help = new QToolButton(bar);
    help->setObjectName("HelpBtn");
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
    list_->viewport()->installEventFilter(this);
    layout->addWidget(list_);

    connect(printBtn_, &QToolButton::clicked, this, [this] {
        if (hooks_.Print) hooks_.Print();
        close();
    });
    connect(help, &QToolButton::clicked, this, [this] {
        if (hooks_.Help) hooks_.Help();
    });
    if (ObSettingsMgr != nullptr) ObSettingsMgr->LoadFormPlacement(this, 0, 0);
}

TPrintPrepSelectionForm::~TPrintPrepSelectionForm() = default;

void TPrintPrepSelectionForm::AddPhotoToPrintList(TPhotoData& Photo)
{
    for (const TPhotoData* listed : Photos())
        if (listed->ImageId == Photo.ImageId) {
            QApplication::beep();
            return;
        }
    list_->SetItemIndex(list_->AddItem(&Photo));
}

std::vector<TPhotoData*> TPrintPrepSelectionForm::Photos() const
{
    std::vector<TPhotoData*> photos;
    for (int i = 0; i < list_->Count(); ++i) photos.push_back(list_->GetItem(i));
    return photos;
}

void TPrintPrepSelectionForm::closeEvent(QCloseEvent* Event)
{
    if (ObSettingsMgr != nullptr) ObSettingsMgr->SaveFormPlacement(this);
    if (hooks_.Closed) hooks_.Closed();
    QWidget::closeEvent(Event);
}

void TPrintPrepSelectionForm::keyPressEvent(QKeyEvent* Event)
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

bool TPrintPrepSelectionForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != list_->viewport() || !hooks_.PhotoOfDrag) return QWidget::eventFilter(Watched, Event);
    switch (Event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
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
                AddPhotoToPrintList(*photo);
                drop->acceptProposedAction();
            }
        return true;
    }
    default: return QWidget::eventFilter(Watched, Event);
    }
}

}  // namespace orbenta
