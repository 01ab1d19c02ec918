#include "foundation/ui/WrappingTabs.h"

#include <QButtonGroup>
#include <QKeyEvent>
#include <QLayout>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace orbenta {

namespace {

// Lays its items out left to right and starts a new row where the next one would not fit.
class TFlowLayout : public QLayout {
public:
    explicit TFlowLayout(QWidget* Parent) : QLayout(Parent) { setContentsMargins(0, 0, 0, 0); }
    ~TFlowLayout() override
    {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }
    void addItem(QLayoutItem* Item) override { items_.push_back(Item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int Index) const override
    {
        return Index >= 0 && Index < count() ? items_[static_cast<size_t>(Index)] : nullptr;
    }
    QLayoutItem* takeAt(int Index) override
    {
        if (Index < 0 || Index >= count()) return nullptr;
        QLayoutItem* item = items_[static_cast<size_t>(Index)];
        items_.erase(items_.begin() + Index);
        return item;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int Width) const override { return Arrange(QRect(0, 0, Width, 0), false); }
    void setGeometry(const QRect& Rect) override
    {
        QLayout::setGeometry(Rect);
        Arrange(Rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    // As narrow as the widest tab: the others go onto more rows.
    QSize minimumSize() const override
    {
        QSize size;
        for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int Arrange(const QRect& Rect, bool Place) const
    {
        int x = Rect.x();
        int y = Rect.y();
        int rowHeight = 0;
        for (QLayoutItem* item : items_) {
            const QSize hint = item->sizeHint();
            if (x > Rect.x() && x + hint.width() > Rect.right() + 1) {
                x = Rect.x();
                y += rowHeight;
                rowHeight = 0;
            }
            if (Place) item->setGeometry(QRect(QPoint(x, y), hint));
            x += hint.width();
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - Rect.y();
    }

    std::vector<QLayoutItem*> items_;
};

}  // namespace

TWrappingTabs::TWrappingTabs(QWidget* Parent) : QWidget(Parent)
{
    group_ = new QButtonGroup(this);
    group_->setExclusive(true);
    bar_ = new QWidget(this);
    bar_->setObjectName("TabRow");
    new TFlowLayout(bar_);
    pages_ = new QStackedWidget(this);
    pages_->setObjectName("Pages");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(style()->pixelMetric(QStyle::PM_LayoutVerticalSpacing));
    layout->addWidget(bar_);
    layout->addWidget(pages_, 1);
    connect(group_, &QButtonGroup::idClicked, this, [this](int Index) { setCurrentIndex(Index); });
    connect(pages_, &QStackedWidget::currentChanged, this, [this](int Index) {
        if (QAbstractButton* button = group_->button(Index)) button->setChecked(true);
        if (OnCurrentChanged) OnCurrentChanged(Index);
    });
}

int TWrappingTabs::addTab(QWidget* Page, const QString& Text)
{
    auto* tab = new QToolButton(bar_);
    tab->setObjectName(Page->objectName() + "Tab");
    tab->setText(Text);
    tab->setCheckable(true);
    tab->setAutoRaise(false);
    tab->setFocusPolicy(Qt::StrongFocus);
    const int index = pages_->addWidget(Page);
    group_->addButton(tab, index);
    tab->installEventFilter(this);
    bar_->layout()->addWidget(tab);
    if (index == pages_->currentIndex()) tab->setChecked(true);
    return index;
}

int TWrappingTabs::count() const { return pages_->count(); }

QWidget* TWrappingTabs::widget(int Index) const { return pages_->widget(Index); }

int TWrappingTabs::indexOf(const QWidget* Page) const { return pages_->indexOf(Page); }

QString TWrappingTabs::tabText(int Index) const
{
    const QToolButton* tab = tabButton(Index);
    return tab != nullptr ? tab->text() : QString();
}

QToolButton* TWrappingTabs::tabButton(int Index) const { return static_cast<QToolButton*>(group_->button(Index)); }

int TWrappingTabs::currentIndex() const { return pages_->currentIndex(); }

QWidget* TWrappingTabs::currentWidget() const { return pages_->currentWidget(); }

void TWrappingTabs::setCurrentIndex(int Index)
{
    if (Index < 0 || Index >= count()) return;
    pages_->setCurrentIndex(Index);
    if (QAbstractButton* button = group_->button(Index)) button->setChecked(true);
}

void TWrappingTabs::setCurrentWidget(QWidget* Page) { setCurrentIndex(indexOf(Page)); }

// The arrow keys go to the tab before or after in the order of the pages, not to the one the
// button would find beside it on the screen, which on wrapped rows is another.
bool TWrappingTabs::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() != QEvent::KeyPress) return QWidget::eventFilter(Watched, Event);
    const int key = static_cast<QKeyEvent*>(Event)->key();
    const int step = key == Qt::Key_Left || key == Qt::Key_Up ? -1 : key == Qt::Key_Right || key == Qt::Key_Down ? 1 : 0;
    if (step == 0) return QWidget::eventFilter(Watched, Event);
    const int next = std::clamp(currentIndex() + step, 0, count() - 1);
    setCurrentIndex(next);
    if (QToolButton* tab = tabButton(next)) tab->setFocus(Qt::TabFocusReason);
    return true;
}

}  // namespace orbenta
