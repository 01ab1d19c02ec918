/*
 * Builds the image pages and the notifications page as Qt widget trees and keeps, for each image
 * page, raw pointers to its thumbnail list and image window in pages_. Those pointers are null
 * until CreatePage has run for the mode, so List and ImageWindow can return null and ForgetPhoto
 * and Clear skip what is not built. Thumbnail clicks, up-down steps, close requests and context
 * menus are all passed to the main window, which does the work. The widgets belong to their Qt
 * parents, so nothing here deletes them.
 */
#include "app/mainwindow/ImagePages.h"

#include <QAction>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSplitter>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/mainwindow/CommandIcons.h"
#include "app/mainwindow/ObWindow.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/DateTime.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/window/O3BitWnd.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The view modes of the single-image pages and their component prefixes.
constexpr int32_t FirstImageMode = 3;
// PagePrefixes and pages_ are both indexed by mode minus FirstImageMode (mode 4 gives index 1), so
// a change to this range must change both arrays too.
constexpr int32_t LastImageMode = 5;
const char* const PagePrefixes[] = {"Imp", "Ceph", "Doc"};

// A tool button showing a new action of the name.
QAction* AddButton(QBoxLayout& Row, const QString& Name, const QString& Caption, QWidget* Parent)
{
    // The button takes its text, icon and hints from its default action and follows later changes,
    // so callers set these on the returned action and never touch the button.
    auto* action = new QAction(Caption, Parent);
    action->setObjectName(Name);
    auto* button = new QToolButton(Parent);
    button->setDefaultAction(action);
    button->setAutoRaise(true);
    Row.addWidget(button);
    return action;
}

// A "short|long" hint: the short part is the tool tip, the long one the status tip.
void SetHint(QAction& Action, int32_t Text)
{
    const QString hint = LangText(Text);
    // "Reset|Reset the contrast" has its bar at 5: left(5) gives "Reset" and mid(6) gives "Reset
    // the contrast". Without a bar, both tips get the whole text.
    const qsizetype bar = hint.indexOf('|');
    Action.setToolTip(bar < 0 ? hint : hint.left(bar));
    Action.setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

}  // namespace

QWidget* CreateEnhanceButtons(const QString& Page, QWidget* Parent)
{
    auto* buttons = new QWidget(Parent);
    buttons->setObjectName(Page + "ButtonsPanel");
    // Two rows, so that the list column stays narrow enough for a small window.
    auto* rows = new QVBoxLayout(buttons);
    rows->setContentsMargins(2, 2, 2, 2);
    rows->setSpacing(1);
    auto* levels = new QHBoxLayout;
    levels->setSpacing(1);
    rows->addLayout(levels);
    // The level buttons show theme icons; every page's twin has the compare page's picture.
    const std::pair<const char*, int32_t> levelButtons[] = {
        {"ResetContrastBtn", 455}, {"HeContrastBtn", 313}, {"HsContrastBtn", 1163}};
    for (const auto& [role, text] : levelButtons) {
        // The action starts without a caption because its text is the short part of the hint,
        // which is known only once SetHint has filled the tool tip.
        QAction* action = AddButton(*levels, Page + role, QString(), buttons);
        SetHint(*action, text);
        action->setText(action->toolTip());
        action->setIcon(QIcon::fromTheme(CommandIconName(("Comp" + std::string(role)).c_str())));
    }
    levels->addStretch();
    // For the page "Imp" the loop below makes ImpSf1Btn with the letter A and text 1159 up to
    // ImpSf4Btn with D and text 1162, each after the common text 1158.
    auto* filters = new QHBoxLayout;
    filters->setSpacing(1);
    rows->addLayout(filters);
    // The filter buttons show their letters, as the user knows them; their hints name the filter
    // and its strength.
    for (int i = 0; i < 4; ++i)
        AddButton(*filters, QString("%1Sf%2Btn").arg(Page).arg(i + 1), QString(QChar('A' + i)), buttons)
            ->setToolTip(LangText(1158) + " " + LangText(1159 + i));
    AddButton(*filters, Page + "MfBtn", "M", buttons)->setToolTip(LangText(1184) + " " + LangText(1185));
    AddButton(*filters, Page + "EmbBtn", "E", buttons)->setToolTip(LangText(1292) + " " + LangText(1293));
    filters->addStretch();
    return buttons;
}

// Read-only keeps the user from typing into the field, and a width equal to the height leaves
// little more than the arrows visible.
TStepUpDown::TStepUpDown(QWidget* Parent) : QAbstractSpinBox(Parent)
{
    setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    setReadOnly(true);
    setFixedWidth(sizeHint().height());
}

void TStepUpDown::stepBy(int Steps)
{
    // Steps holds direction and count: an arrow click gives 1 or -1, Page Up gives 10. An unset
    // OnStep is skipped, as calling an empty std::function throws.
    if (OnStep && Steps != 0) OnStep(Steps);
}

// The base class allows no steps for a read-only box, so without this override the arrows would be
// dead. Both directions stay open because there is no value that could reach a limit.
QAbstractSpinBox::StepEnabled TStepUpDown::stepEnabled() const { return StepUpEnabled | StepDownEnabled; }

TImagePages::TImagePages(TObWindow& Window) : window_(Window) {}

TImagePages::~TImagePages() = default;

// The document mode 5 gets an empty prefix like any unknown mode, since its page has no
// enhancement buttons.
QString TImagePages::ButtonPrefix(int32_t Mode)
{
    switch (Mode) {
    case 0: return "Comp";
    case 3: return "Imp";
    case 4: return "Ceph";
    default: return {};
    }
}

QWidget* TImagePages::CreatePage(int32_t Mode, QWidget* Parent)
{
    // Every mode but 10 goes to CreateImagePage, which indexes its arrays without a range check,
    // so the caller must pass only 3, 4, 5 or 10.
    return Mode == 10 ? CreateNotificationsPage(Parent) : CreateImagePage(Mode, Parent);
}

QWidget* TImagePages::CreateImagePage(int32_t Mode, QWidget* Parent)
{
    const QString prefix = PagePrefixes[Mode - FirstImageMode];
    auto* page = new QWidget(Parent);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(page);
    auto* left = new QWidget(splitter);
    left->setObjectName(prefix + "LeftPanel");
    auto* column = new QVBoxLayout(left);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    if (Mode == LastImageMode) {
        auto* bar = new QWidget(left);
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(2, 2, 2, 2);
        QAction* scan = AddButton(*barRow, "DocScanBtn", LangText(71), bar);
        scan->setIcon(QIcon::fromTheme(CommandIconName("ScannerBtn")));
        scan->setToolTip(LangText(71));
        // Item 0 is the scan button only because it was the first widget put into the row;
        // anything added before it would break this cast.
        qobject_cast<QToolButton*>(barRow->itemAt(0)->widget())->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        auto* askDate = new QCheckBox(LangText(1003), bar);
        askDate->setObjectName("DocAskDateCk");
        barRow->addWidget(askDate);
        barRow->addStretch();
        column->addWidget(bar);
    } else {
        column->addWidget(CreateEnhanceButtons(prefix, left));
        // The up-downs step the shown image's contrast and brightness; they keep no value.
        auto* steps = new QWidget(left);
        auto* stepRow = new QHBoxLayout(steps);
        stepRow->setContentsMargins(2, 0, 2, 2);
        // Up gives more contrast (a narrower window) or a brighter image, down the opposite.
        TObWindow* window = &window_;
        const std::pair<const char*, int32_t> upDowns[] = {{"AdjustCUd", 193}, {"AdjustBUd", 194}};
        for (const auto& [name, caption] : upDowns) {
            stepRow->addWidget(new QLabel(LangText(caption), steps));
            auto* upDown = new TStepUpDown(steps);
            upDown->setObjectName(prefix + name);
            // The caption number doubles as the selector: 193 is the contrast control, the other
            // one brightness.
            const bool contrast = caption == 193;
            // The sign is turned round: one step up on contrast calls StepWindowLevel(-1, 0), one
            // step up on brightness calls StepWindowLevel(0, -1). The lambda holds a plain pointer
            // to the main window, which must therefore outlive the page.
            upDown->OnStep = [window, contrast](int Steps) {
                window->StepWindowLevel(contrast ? -Steps : 0, contrast ? 0 : -Steps);
            };
            stepRow->addWidget(upDown);
        }
        stepRow->addStretch();
        column->addWidget(steps);
    }
    // A second page for the same mode would overwrite these pointers, and the first page's list
    // and window would then no longer be reached by ForgetPhoto or Clear.
    TPage& target = pages_[Mode - FirstImageMode];
    target.List = new TO3PhotoListBox(left);
    target.List->setObjectName(prefix + "PhotoListBox");
    column->addWidget(target.List, 1);
    target.Window = new TO3BitmapWindow(splitter);
    target.Window->setObjectName(prefix + "BitWindow");
    // The one window of the page is always the active one: its caption says so.
    target.Window->Options |= TO3BitmapWindow::OptActiveCaption;
    splitter->addWidget(left);
    splitter->addWidget(target.Window);
    // Index 0 is the list column and 1 the image window, in the order added above; extra width
    // goes to the image.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    row->addWidget(splitter);
    // Must come after both pointers are set, because ConnectPage uses them unchecked.
    ConnectPage(Mode);
    return page;
}

void TImagePages::ConnectPage(int32_t Mode)
{
    const TPage& page = pages_[Mode - FirstImageMode];
    TObWindow* window = &window_;
    // A thumbnail opens its image in the page's window; the implant and ceph pages keep the
    // patient's view as the compare page does.
    auto open = [window, Mode](const QModelIndex& Index) {
        window->OpenPhoto(Index.row(), false, false, false);
        if (Mode != LastImageMode) window->SavePatientRecord(false);
    };
    // Activated also covers opening by keyboard. The main window is the context object, so Qt
    // drops both connections when it is destroyed.
    QObject::connect(page.List, &QAbstractItemView::clicked, window, open);
    QObject::connect(page.List, &QAbstractItemView::activated, window, open);
    page.Window->OnRequestClose = [window](TO3BitmapWindow&) { window->CloseShownImages(false); };
    page.Window->OnContextPopup = [window](TO3BitmapWindow& Shown, const QPoint& Point) {
        window->ShowImageWindowPopup(Shown, Point);
    };
}

// The tree is not recorded in pages_, so List(10) stays null; the tree carries an object name by
// which it can be found.
QWidget* TImagePages::CreateNotificationsPage(QWidget* Parent)
{
    auto* page = new QWidget(Parent);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    auto* list = new QTreeWidget(page);
    list->setObjectName("NotificationsListView");
    column->addWidget(list);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    QString message = LangText(328);
    // The text also serves as a prompt with a colon; a column title drops it, so "Text:" becomes
    // "Text".
    if (message.endsWith(':')) message.chop(1);
    list->setHeaderLabels({LangText(1527), LangText(1204), message});
    list->header()->setStretchLastSection(true);
    return page;
}

// Mode 4 gives &pages_[1], mode 0 or 10 gives null. A non-null result says only that the mode has
// a slot; its members may still be null.
const TImagePages::TPage* TImagePages::PageOf(int32_t Mode) const
{
    return Mode >= FirstImageMode && Mode <= LastImageMode ? &pages_[Mode - FirstImageMode] : nullptr;
}

TO3PhotoListBox* TImagePages::List(int32_t Mode) const
{
    const TPage* page = PageOf(Mode);
    return page != nullptr ? page->List : nullptr;
}

TO3BitmapWindow* TImagePages::ImageWindow(int32_t Mode) const
{
    const TPage* page = PageOf(Mode);
    return page != nullptr ? page->Window : nullptr;
}

// Compares addresses only and never reads through Photo. The record must still be alive when this
// runs, since the lists and windows refer to it until then.
void TImagePages::ForgetPhoto(const TPhotoData* Photo)
{
    for (const TPage& page : pages_) {
        if (page.Window != nullptr && page.Window->PhotoData() == Photo) page.Window->CloseDib();
        if (page.List == nullptr) continue;
        // Runs from the last row down, because removing a row shifts those after it: with the
        // photo in rows 1 and 2, taking out 2 first leaves 1 in place.
        for (int row = page.List->Count() - 1; row >= 0; --row)
            if (page.List->GetItem(row) == Photo) page.List->RemoveItem(row);
    }
}

void TImagePages::Clear()
{
    for (const TPage& page : pages_) {
        if (page.Window != nullptr) page.Window->CloseDib();
        if (page.List != nullptr) page.List->Clear();
    }
}

}  // namespace orbenta
