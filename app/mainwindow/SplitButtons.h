// The four split buttons of the compare page: each gives the compare area the layout the user
// assigned to it (settings SplitBtn1Type to SplitBtn4Type), shows a picture of that layout, and
// drops down the layouts of the view menu to assign another one.
#pragma once

#include <QObject>

#include <array>
#include <cstdint>

class QAction;
class QIcon;
class QMenu;
class QWidget;
class QToolButton;

namespace orbenta {

class TObWindow;

// A picture of the layout's windows (layouts 1 to 15; others: an empty frame).
QIcon SplitLayoutIcon(int32_t Layout);

class TSplitButtons : public QObject {
public:
    // Creates CompSplit1Btn to CompSplit4Btn in a column at the left of the compare page, with the layouts
    // from the settings, and their drop-down menu from the view menu's layout items.
    explicit TSplitButtons(TObWindow& Window);
    QToolButton* Button(int32_t Index) const { return buttons_[static_cast<size_t>(Index)]; }
    QMenu* Menu() const { return menu_; }

    int32_t ButtonLayout(int32_t Button) const { return layouts_[static_cast<size_t>(Button)]; }
    // A click of a split button (0 to 3), or a layout chosen elsewhere (Button -1): in view modes
    // 0 to 2 the compare area takes the layout.
    void SplitButtonClick(int32_t Button, int32_t MenuLayout = 0);
    // A layout chosen in the drop-down menu becomes the layout of the button that dropped it down;
    // it is stored, pictured and given to the compare area.
    void SplitMenuItemClick(int32_t Layout);
    // The layout items check the compare area's layout; the split button of that layout is down
    // (or Button, when it is one of them), the others up.
    void UpdateLayoutChecks(const QObject* Button = nullptr);

private:
    void LoadSplitButtonGlyphs();
    void SaveSplitButtonTypes();
    void BuildSplitButtonsMenu();

    TObWindow& window_;
    QWidget* bar_ = nullptr;
    QMenu* menu_ = nullptr;
    std::array<QToolButton*, 4> buttons_{};
    std::array<int32_t, 4> layouts_{};
    // The button that dropped the menu down last.
    int32_t dropped_ = -1;
};

}  // namespace orbenta
