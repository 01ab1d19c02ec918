// The compare page's image area as the main window's flows need it: a layout number (0 to 15)
// with that many image windows in a grid, one of them current. A click on a window makes it
// current. The windows are the area's; records shown in them are not.
#pragma once

#include <QWidget>

#include <cstdint>
#include <vector>

class QGridLayout;

namespace orbenta {

class TO3BitmapWindow;
class TPhotoData;

class TCompareArea : public QWidget {
public:
    explicit TCompareArea(QWidget* Parent);

    int32_t Layout() const { return layout_; }
    // Keeps the windows that stay (and their images); a window that goes drops its image.
    void SetLayout(int32_t Layout);
    int32_t WindowCount() const { return static_cast<int32_t>(windows_.size()); }
    TO3BitmapWindow* Window(int32_t Index) const;
    // -1 when none.
    int32_t CurrentIndex() const { return current_; }
    TO3BitmapWindow* CurrentWindow() const { return Window(current_); }
    void SetCurrentIndex(int32_t Index);
    // The first window that shows the record; -1 when none.
    int32_t IndexOfPhoto(const TPhotoData* Photo) const;
    // Empties every window that shows the record.
    void CloseImage(const TPhotoData* Photo);
    void CloseAll();

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Arrange();

    QGridLayout* grid_;
    std::vector<TO3BitmapWindow*> windows_;
    int32_t layout_ = 0;
    int32_t current_ = -1;
};

}  // namespace orbenta
