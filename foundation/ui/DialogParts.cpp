#include "foundation/ui/DialogParts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

#include "foundation/lang/HvxLang.h"
#include "foundation/ui/BrowseFolder.h"

namespace orbenta {

QString LangText(int Id, const char* Suffix) { return QString::fromStdString(GetLangStr(Id) + Suffix); }

QPushButton* DialogButton(const char* Icon, const QString& Caption, const char* Name, QWidget* Parent)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), Caption, Parent);
    button->setObjectName(Name);
    button->setAutoDefault(false);
    return button;
}

QDialogButtonBox* OkCancelButtons(QDialog& Dialog)
{
    auto* buttons = new QDialogButtonBox(&Dialog);
    buttons->addButton(QString::fromStdString(GetLangStr(118)), QDialogButtonBox::AcceptRole)->setObjectName("OKBtn");
    buttons->addButton(QString::fromStdString(GetLangStr(119)), QDialogButtonBox::RejectRole)->setObjectName("CancelBtn");
    QObject::connect(buttons, &QDialogButtonBox::accepted, &Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &Dialog, &QDialog::reject);
    return buttons;
}

void ShowWholeTabNames(QTabWidget& Pages)
{
    Pages.setElideMode(Qt::ElideNone);
    // The row's own width with the page frame around it.
    const int wanted = Pages.tabBar()->sizeHint().width() + 4 * Pages.style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QScreen* screen = Pages.screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : wanted;
    Pages.setUsesScrollButtons(wanted > room);
    Pages.setMinimumWidth(std::min(wanted, room));
}

void ShowWholeTitle(QWidget& Window)
{
    // The title bar's icon and its three buttons take about this much beside the title.
    constexpr int TitleBarRoom = 120;
    const int wanted = QFontMetrics(Window.font()).horizontalAdvance(Window.windowTitle()) + TitleBarRoom;
    const QScreen* screen = Window.screen();
    const int room = screen != nullptr ? screen->availableGeometry().width() * 9 / 10 : wanted;
    Window.setMinimumWidth(std::max(Window.minimumWidth(), std::min(wanted, room)));
}

void ShowWholeFieldTexts(QWidget& Form)
{
    const QScreen* screen = Form.screen();
    for (QLineEdit* field : Form.findChildren<QLineEdit*>()) {
        // The text with the margins, the frame and the two pixels a line edit keeps on each side.
        const QMargins text = field->textMargins();
        const QMargins contents = field->contentsMargins();
        const int frame = 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, field);
        const int wanted = field->fontMetrics().horizontalAdvance(field->text()) + text.left() + text.right() +
                           contents.left() + contents.right() + frame + 4;
        const int room = screen != nullptr ? screen->availableGeometry().width() * 2 / 3 : wanted;
        if (wanted > field->minimumWidth()) field->setMinimumWidth(std::min(wanted, room));
    }
}

QToolButton* FolderButton(QWidget* Parent, const char* Name)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme("folder-open"));
    button->setText("...");
    return button;
}

void SetToolVisible(QWidget& Widget, bool Visible)
{
    if (auto* bar = qobject_cast<QToolBar*>(Widget.parentWidget()))
        for (QAction* action : bar->actions())
            if (bar->widgetForAction(action) == &Widget) {
                action->setVisible(Visible);
                return;
            }
    Widget.setVisible(Visible);
}

QHBoxLayout* FieldWithButton(QWidget* Field, QWidget* Button)
{
    auto* row = new QHBoxLayout;
    row->addWidget(Field, 1);
    row->addWidget(Button);
    return row;
}

std::string ChooseFolder(QWidget* Owner, const std::string& Title, const std::string& Start)
{
    TBrowseFolder browser;
    browser.Title = Title;
    if (!Start.empty())
        browser.OnInitialized = [Start](QFileDialog* Browser, int32_t) { TBrowseFolder::SetSelectionPath(Browser, Start); };
    return browser.Execute(Owner) ? browser.Path : std::string();
}

}  // namespace orbenta
