/*
 * Runs four buttons beside the image area, each standing for one compare layout that the user can
 * change. A press applies the button's layout and drops down a menu shared by the buttons;
 * choosing there reassigns the pressed button, saves the choice and applies it. The array layouts_
 * holds what each button stands for, and dropped_ remembers whose menu is open. The check marks
 * are taken from the compare area's layout, so they are refreshed after it has been set.
 */
#include "app/mainwindow/SplitButtons.h"

#include <QAction>
#include <QActionGroup>
#include <QBoxLayout>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWhatsThis>

#include <memory>
#include <string>

#include "app/core/StartupGlobals.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "platform/rtl/IniFiles.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// Sizes the loops over the buttons, their names and their setting keys, so a further button needs
// an entry in each array and a setting of its own in the constructor and in SaveSplitButtonTypes.
constexpr int32_t ButtonCount = 4;
constexpr int32_t LayoutCount = 15;
const char* const ButtonNames[ButtonCount] = {"CompSplit1Btn", "CompSplit2Btn", "CompSplit3Btn", "CompSplit4Btn"};
const char* const SettingKeys[ButtonCount] = {"SplitBtn1Type", "SplitBtn2Type", "SplitBtn3Type", "SplitBtn4Type"};

// The view menu's layout items carry their layout number.
int32_t LayoutOf(const QAction* Item) { return Item->data().toInt(); }

}  // namespace

// Draws a small picture of the layout by asking the image area's own layout functions for the
// cells, so the icon follows the arrangement used there.
QIcon SplitLayoutIcon(int32_t Layout)
{
    constexpr int Size = 24;
    QPixmap picture(Size, Size);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.setBrush(QColor(225, 232, 240));
    // A number outside 1 to 15 can come from the settings. It is not passed to the layout
    // functions but counts as no cells, which draws a single frame.
    const int32_t count = Layout >= 1 && Layout <= LayoutCount ? ImageAreaLayoutCount(Layout) : 0;
    if (count == 0) painter.drawRect(1, 1, Size - 3, Size - 3);
    for (int32_t i = 0; i < count; ++i) {
        const TRect cell = ImageAreaLayoutRect(Layout, i, Size - 2, Size - 2);
        // The cells are computed for 22 by 22 and moved by one, which leaves a transparent pixel
        // around the picture. A one-pixel pen draws one pixel beyond the given width: a cell from
        // 0 to 22 is drawn with width 21 from 1 and covers pixels 1 to 22.
        painter.drawRect(cell.Left + 1, cell.Top + 1, cell.Right - cell.Left - 1, cell.Bottom - cell.Top - 1);
    }
    return QIcon(picture);
}

TSplitButtons::TSplitButtons(TObWindow& Window) : window_(Window)
{
    // Supplies the button layouts when no program settings are loaded.
    const TProgramSettings defaults;
    const TProgramSettings& settings = GdSettings ? *GdSettings : defaults;
    layouts_ = {settings.SplitBtn1Type, settings.SplitBtn2Type, settings.SplitBtn3Type, settings.SplitBtn4Type};
    bar_ = new QWidget(window_.MainNotebook()->widget(0));
    bar_->setObjectName("CompSplitPanel");
    auto* column = new QVBoxLayout(bar_);
    column->setContentsMargins(1, 1, 1, 1);
    column->setSpacing(1);
    menu_ = new QMenu(bar_);
    menu_->setObjectName("SplitButtonsPopupMenu");
    for (int32_t i = 0; i < ButtonCount; ++i) {
        auto* button = new QToolButton(bar_);
        button->setObjectName(ButtonNames[i]);
        button->setCheckable(true);
        button->setAutoRaise(true);
        column->addWidget(button);
        // A press gives the area the button's layout, keeps the button down and drops the layouts
        // down below it, with the button's own marked.
        connect(button, &QToolButton::pressed, this, [this, i, button] {
            // The layout is applied first, because UpdateLayoutChecks reads the area's current
            // layout for the marks in the view menu.
            SplitButtonClick(i);
            UpdateLayoutChecks(button);
            // Set before the menu appears: popup returns at once, and SplitMenuItemClick later
            // learns from this index which button to change.
            dropped_ = i;
            for (QAction* item : menu_->actions())
                if (LayoutOf(item) > 0) item->setChecked(LayoutOf(item) == layouts_[static_cast<size_t>(i)]);
            menu_->popup(button->mapToGlobal(button->rect().bottomLeft()));
        });
        // The release would toggle the button up again.
        connect(button, &QToolButton::clicked, this, [this, button] { UpdateLayoutChecks(button); });
        buttons_[static_cast<size_t>(i)] = button;
    }
    column->addStretch();
    // The bar goes in front of the page's other widgets, provided that the page has a box layout.
    if (auto* row = qobject_cast<QBoxLayout*>(window_.MainNotebook()->widget(0)->layout())) row->insertWidget(0, bar_);
    // The order matters: the glyph step takes the hints from the items of this menu, and both
    // later steps need buttons_ filled by the loop above.
    BuildSplitButtonsMenu();
    LoadSplitButtonGlyphs();
    UpdateLayoutChecks();
}

void TSplitButtons::BuildSplitButtonsMenu()
{
    // An action group is exclusive by default, so checking one layout unchecks the one marked
    // before.
    auto* group = new QActionGroup(menu_);
    if (QMenu* layouts = window_.findChild<QMenu*>("SplitMenu"))
        for (const QAction* item : layouts->actions()) {
            const int32_t layout = LayoutOf(item);
            // Items without a layout number, such as separators, yield 0 and are not copied.
            if (layout <= 0) continue;
            // The texts are copied from the view menu as it stands now; a text changed there later
            // does not reach this menu.
            QAction* copy = menu_->addAction(SplitLayoutIcon(layout), item->text());
            copy->setData(layout);
            copy->setCheckable(true);
            group->addAction(copy);
            connect(copy, &QAction::triggered, this, [this, layout] { SplitMenuItemClick(layout); });
        }
    menu_->addSeparator();
    menu_->addSeparator();
    QAction* whatsThis = menu_->addAction(QString::fromStdString(GetLangStr(1232)));
    whatsThis->setObjectName("SplitWhatsThisItem");
    connect(whatsThis, &QAction::triggered, this, [] { QWhatsThis::enterWhatsThisMode(); });
}

void TSplitButtons::LoadSplitButtonGlyphs()
{
    for (int32_t i = 0; i < ButtonCount; ++i) {
        QToolButton* button = buttons_[static_cast<size_t>(i)];
        const int32_t layout = layouts_[static_cast<size_t>(i)];
        button->setIcon(SplitLayoutIcon(layout));
        // The layout's name from the view menu is the button's hint.
        for (const QAction* item : menu_->actions())
            if (LayoutOf(item) == layout) button->setToolTip(item->text());
    }
}

// Stores the layouts twice: in the settings held in memory, which a later TSplitButtons reads in
// its constructor, and in the user's section of the settings database.
void TSplitButtons::SaveSplitButtonTypes()
{
    if (GdSettings) {
        GdSettings->SplitBtn1Type = layouts_[0];
        GdSettings->SplitBtn2Type = layouts_[1];
        GdSettings->SplitBtn3Type = layouts_[2];
        GdSettings->SplitBtn4Type = layouts_[3];
    }
    // Without a settings manager the choice lasts only as long as the settings in memory.
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    for (int32_t i = 0; i < ButtonCount; ++i)
        user->WriteInteger("Settings", SettingKeys[i], layouts_[static_cast<size_t>(i)]);
    user->UpdateFile();
}

// A Button of 0 or more selects that button's layout and MenuLayout is ignored; a negative Button
// means that MenuLayout counts.
void TSplitButtons::SplitButtonClick(int32_t Button, int32_t MenuLayout)
{
    const int32_t mode = window_.MainNotebook()->currentIndex();
    // Nothing happens unless one of the notebook's first three pages is current.
    if (mode < 0 || mode > 2) return;
    const int32_t layout = Button >= 0 ? layouts_[static_cast<size_t>(Button)] : MenuLayout;
    // Button layouts come from the settings unchecked, so the range is tested here before the
    // image area sees the number.
    if (layout < 1 || layout > LayoutCount) return;
    window_.CompareArea()->SetViewLayout(layout, Button >= 0 ? buttons_[static_cast<size_t>(Button)] : nullptr);
}

void TSplitButtons::SplitMenuItemClick(int32_t Layout)
{
    // Without a button whose menu was dropped down there is nothing to reassign, and a negative
    // index must not reach the arrays below.
    if (Layout < 0 || dropped_ < 0) return;
    // Comes first because saving, the icons and the click below all read layouts_. If button 2
    // held layout 3 and the user picks 7, it is stored, drawn and applied as 7.
    layouts_[static_cast<size_t>(dropped_)] = Layout;
    SaveSplitButtonTypes();
    LoadSplitButtonGlyphs();
    SplitButtonClick(dropped_);
    // Names the button, so that another one holding the same layout does not go down as well.
    UpdateLayoutChecks(buttons_[static_cast<size_t>(dropped_)]);
}

// Marks the current layout in the view menu and sets which buttons are down. With Button given,
// that one alone is down; with null, every button whose layout equals the area's is, which can be
// several or none.
void TSplitButtons::UpdateLayoutChecks(const QObject* Button)
{
    const int32_t layout = window_.CompareArea()->ViewLayout();
    if (QMenu* layouts = window_.findChild<QMenu*>("SplitMenu"))
        for (QAction* item : layouts->actions()) {
            if (LayoutOf(item) <= 0) continue;
            // A mark needs a checkable item, so this is set before setChecked, which has no effect
            // otherwise.
            item->setCheckable(true);
            item->setChecked(LayoutOf(item) == layout);
        }
    for (int32_t i = 0; i < ButtonCount; ++i)
        buttons_[static_cast<size_t>(i)]->setChecked(Button != nullptr ? buttons_[static_cast<size_t>(i)] == Button
                                                                        : layouts_[static_cast<size_t>(i)] == layout);
}

}  // namespace orbenta
