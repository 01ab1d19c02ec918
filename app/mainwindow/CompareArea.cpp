/*
 * Grows or shrinks a row of image windows to match a layout number and places them in a grid.
 * SetLayout settles the window count first, then the current index, and Arrange positions what is
 * left. Window() range-checks its index, so CurrentWindow() gives null while current_ is -1. Each
 * window's mouse presses pass through eventFilter, which moves the current mark.
 */
#include "app/mainwindow/CompareArea.h"

#include <QEvent>
#include <QGridLayout>

#include "app/mainwindow/CompareLayout.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

// Columns of a layout's grid; the windows fill it row by row.
int32_t ColumnsOf(int32_t Layout)
{
    // The default of 1 stacks the windows: layout 3 puts its two windows one above the other,
    // layout 2 side by side.
    switch (Layout) {
    case 2: case 4: case 6: case 9: case 10: return 2;
    case 7: case 11: return 3;
    case 8: case 12: case 13: case 14: case 15: return 4;
    default: return 1;
    }
}

}  // namespace

TCompareArea::TCompareArea(QWidget* Parent) : QWidget(Parent), grid_(new QGridLayout(this))
{
    setObjectName("CompImgArea");
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(2);
}

TO3BitmapWindow* TCompareArea::Window(int32_t Index) const
{
    return Index >= 0 && Index < WindowCount() ? windows_[static_cast<size_t>(Index)] : nullptr;
}

void TCompareArea::SetLayout(int32_t Layout)
{
    const int32_t count = LayoutWindowCount(Layout);
    layout_ = Layout >= 0 && Layout < 16 ? Layout : 0;
    // Windows go from the back, so those that stay keep their index and image.
    while (WindowCount() > count) {
        TO3BitmapWindow* window = windows_.back();
        windows_.pop_back();
        window->CloseDib();
        delete window;
    }
    while (WindowCount() < count) {
        auto* window = new TO3BitmapWindow(this);
        // The count is read before the push, so names start at ImgAreaBw1.
        window->setObjectName(QString("ImgAreaBw%1").arg(WindowCount() + 1));
        window->installEventFilter(this);
        windows_.push_back(window);
    }
    // Going from six windows with current 4 to three windows gives current 0; an index that still
    // fits is kept.
    if (current_ >= count) current_ = count > 0 ? 0 : -1;
    if (current_ < 0 && count > 0) current_ = 0;
    Arrange();
}

void TCompareArea::Arrange()
{
    const int32_t columns = ColumnsOf(layout_);
    for (int32_t i = 0; i < WindowCount(); ++i) {
        // Each window is taken out first because a new column count can move it: with three
        // columns index 4 sits at row 1, column 1, with two at row 2, column 0.
        grid_->removeWidget(windows_[static_cast<size_t>(i)]);
        grid_->addWidget(windows_[static_cast<size_t>(i)], i / columns, i % columns);
        // Qt keeps a child added to an already visible parent hidden until it is shown.
        windows_[static_cast<size_t>(i)]->show();
    }
}

void TCompareArea::SetCurrentIndex(int32_t Index)
{
    current_ = Index >= 0 && Index < WindowCount() ? Index : (WindowCount() > 0 ? 0 : -1);
    for (int32_t i = 0; i < WindowCount(); ++i) windows_[static_cast<size_t>(i)]->UpdateInfoCaption(i == current_);
}

int32_t TCompareArea::IndexOfPhoto(const TPhotoData* Photo) const
{
    // A null record ends the search at once, so it can't match a window whose PhotoData() is null.
    for (int32_t i = 0; i < WindowCount() && Photo != nullptr; ++i)
        if (windows_[static_cast<size_t>(i)]->PhotoData() == Photo) return i;
    return -1;
}

void TCompareArea::CloseImage(const TPhotoData* Photo)
{
    for (TO3BitmapWindow* window : windows_)
        if (Photo != nullptr && window->PhotoData() == Photo) window->CloseDib();
}

void TCompareArea::CloseAll()
{
    for (TO3BitmapWindow* window : windows_) window->CloseDib();
}

bool TCompareArea::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::MouseButtonPress)
        for (int32_t i = 0; i < WindowCount(); ++i)
            if (windows_[static_cast<size_t>(i)] == Watched) SetCurrentIndex(i);
    // The base filter returns false, so the press still reaches the window.
    return QWidget::eventFilter(Watched, Event);
}

}  // namespace orbenta
