/*
 * Builds the X-ray, colour and file pages of the main notebook and ties them, the tooth selector,
 * the time range tabs and the mode commands to the main window. A mode number is also the index of
 * its notebook page, so a command selects a mode, the notebook turns the page, and the page change
 * writes the mode back to the member and the settings. Much of the rest answers calls from the
 * status views, the file page and the tooth selector by passing them on to the window, the patient
 * record or the photo lists. Patient data is reached through CurrentPatient(), which is null
 * without an open patient and while ForgetImages() runs, so callers test it. The constructor
 * creates the status view first, because the pages are assembled from its panels.
 */
#include "app/mainwindow/StatusPages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QProcess>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/core/StartupGlobals.h"
#include "app/help/HtmlHelpViewer.h"
#include "app/mainwindow/HelpCommands.h"
#include "app/mainwindow/ImagePages.h"
#include "app/images/ImageStoreHost.h"
#include "app/images/NewImageStore.h"
#include "app/mainwindow/CommandStates.h"
#include "app/mainwindow/NamedActions.h"
#include "app/mainwindow/ObAppCoreLinked.h"
#include "app/mainwindow/ObWindow.h"
#include "app/mainwindow/StatusViewTexts.h"
#include "app/mainwindow/TimeRangeEditForm.h"
#include "app/roles/UserRoleMgr.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/O3DbGlb.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "model/fields/PocketIndex.h"
#include "model/fields/ToothUtils.h"
#include "model/records/PatientData.h"
#include "model/records/PhotoData.h"
#include "model/records/TimeRangeList.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "viewer/lists/O3PhotoLb.h"
#include "viewer/status/O3StatView.h"
#include "viewer/status/O3ToothSelect.h"
#include "viewer/status/StatusView.h"
#include "viewer/ui/MainStatusBarManager.h"
#include "viewer/window/O3BitWnd.h"
#include "viewer/window/O3ImgArea.h"

namespace orbenta {

namespace {

// The commands of the modes: menu item and tool button (either may be missing).
struct TModeCommand {
    // Doubles as the page index: NamePendingPages() and ShowModePage() hand it straight to the
    // notebook.
    int32_t Mode;
    // Object name of the menu action. ConnectModeCommands() compares this pointer to tell a menu
    // item from a tool button.
    const char* Item;
    const char* Button;
};
// Mode 7 has no menu item, so code that walks the table tests Item for null. Each row does name a
// button, and NamePendingPages() looks it up without such a test.
const TModeCommand ModeCommands[] = {
    {0, "SvCompareItem", "SvCompareBtn"},           {1, "SvXraysItem", "SvXraysBtn"},
    {2, "SvColorItem", "SvColorBtn"},               {3, "SvImplantItem", "SvImplantBtn"},
    {4, "SvCephItem", "SvCephBtn"},                 {5, "SvDocumentsItem", "SvDocumentsBtn"},
    {6, "SvFileDatabaseItem", "SvFileDatabaseBtn"}, {7, nullptr, "SvVeruredevIzuBtn"},
    {8, "SvCtViewItem", "SvCtViewBtn"},             {9, "SvAcquisitionItem", "SvAcquisitionBtn"},
    {10, "SvNotificationsItem", "svNotificationsBtn"},
};

// The buttons that re-classify a dropped image, with their modes.
const std::pair<const char*, int32_t> ClassButtons[] = {
    {"SvXraysBtn", 1}, {"SvColorBtn", 2}, {"SvImplantBtn", 3}, {"SvCephBtn", 4}, {"SvDocumentsBtn", 5}};

const char* const NotInThisVersion = "This command is not part of this version yet.";

// Returns a reference that callers also write through. While GdSettings is null, reads and writes
// go to one static default object, so values set then last only as long as the program runs.
TProgramSettings& Settings()
{
    static TProgramSettings defaults;
    return GdSettings ? *GdSettings : defaults;
}

QString Text(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

int32_t ThisYear()
{
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Now(), year, month, day);
    return year;
}

QLabel* NewLabel(const char* Name, const QString& Caption, QWidget* Parent)
{
    auto* label = new QLabel(Caption, Parent);
    label->setObjectName(Name);
    return label;
}

// The icon comes from the current theme and may be empty there, so the hint has to explain the
// button. CreateXrayPage() also reuses the hint as the visible text of its two view buttons.
QToolButton* NewButton(const char* Name, const char* Icon, const QString& Hint, QWidget* Parent)
{
    auto* button = new QToolButton(Parent);
    button->setObjectName(Name);
    button->setIcon(QIcon::fromTheme(Icon));
    button->setToolTip(Hint);
    button->setAutoRaise(true);
    return button;
}

// A panel with its caption above it.
QWidget* Captioned(const char* LabelName, int32_t Caption, QWidget* Panel, QWidget* Parent)
{
    auto* box = new QWidget(Parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(NewLabel(LabelName, Text(Caption), box));
    // The stretch of 1 gives the panel the height that the label leaves over. Adding it to the
    // layout also makes box its parent widget.
    column->addWidget(Panel, 1);
    return box;
}

}  // namespace

// Modes 1 to 5 have a tooth class; the others give -1, which is no class. ModeButtonDrag() passes
// only modes from ClassButtons, so it gets a real class each time.
int32_t ToothClassOfMode(int32_t Mode)
{
    switch (Mode) {
    case 1: return PocketClassXray;
    case 2: return PocketClassColour;
    case 3: return PocketClassPanoramic;
    case 4: return PocketClassCeph;
    case 5: return PocketClassDocument;
    default: return -1;
    }
}

// Proposes the year before the one in which the last range of the list ends: if that range ends on
// 31 December 2021, the result is 2020. The last list entry counts, not the earliest date. An
// empty list gives Year unchanged.
int32_t NewTimeRangeYear(ITimeRangeList& Ranges, int32_t Year)
{
    if (Ranges.Count() == 0) return Year;
    uint16_t year = 0, month = 0, day = 0;
    DecodeDate(Ranges.GetItem(Ranges.Count() - 1)->GetRangeEnd(), year, month, day);
    return year - 1;
}

TStatusPages::TStatusPages(TObWindow& Window, TObAppCoreLinked& Core) : window_(Window), core_(Core)
{
    setObjectName("StatusPages");
    // The stored mode is limited to the modes in ModeCommands, so a settings value of 25 becomes
    // 10 and -1 becomes 0.
    mode_ = std::clamp(Settings().StatusViewModeCurrent, 0, 10);
    StatViewSettings().SimpleMode = Settings().StatSimpleMode;
    // Must come before the page builders, which put the panels of this object into their layouts.
    statusView_ = std::make_unique<TStatusView>(*this);
    CreateXrayPage();
    CreateColourPage();
    CreateFilePage();
    NamePendingPages();
    PlaceToothSelector();
    statusView_->BuildXrStatusViews();
    statusView_->BuildIoStatusViews();
    // The small areas follow the compare area's layout and selection, with bare windows.
    for (TO3ImageArea* mini : {xrMiniArea_, ioMiniArea_}) mini->CaptionsOn = false;
    // Both small areas exist only after CreateXrayPage() and CreateColourPage() have run.
    window_.CompareArea()->SetMiniAreas(xrMiniArea_, ioMiniArea_);
    for (TO3ImageArea* mini : {xrMiniArea_, ioMiniArea_}) mini->SetViewLayout(window_.CompareArea()->ViewLayout(), nullptr);
    ConnectModeCommands();
    AcceptDropsOnModeButtons();
    window_.MainNotebook()->installEventFilter(this);
    // Connected after the ReplacePage() calls above, so a page change they cause does not reach
    // this handler and overwrite the mode read from the settings.
    connect(window_.MainNotebook(), &QStackedWidget::currentChanged, this, [this](int Page) {
        // Whoever turned the page, the mode is the page shown.
        SetStatusViewMode(Page);
        ApplyDropAcceptance();
        LayoutPages();
        // On the X-ray and colour pages the thumbnail list is not shown: only a click on a box
        // chooses the image Delete takes there.
        if (Page == 1 || Page == 2) window_.CurrentPhotoList()->SetItemIndex(-1);
        // The delete commands act on the file list on one page and on the images elsewhere.
        window_.UpdateDeleteCommands();
    });
    // The window's own drag events pass through eventFilter(), which picks out dropped files
    // before the window handles them.
    window_.installEventFilter(this);
    UpdateTimeRangeTabs(TTimeRangeKind::Xray);
    UpdateTimeRangeTabs(TTimeRangeKind::IntraOral);
    // Run even if the mode is off, because it also sets the background colours of the four large
    // panels.
    ApplySimpleStatusMode(StatViewSettings().SimpleMode);
    ApplyDropAcceptance();
}

// Defined here because deleting the status view needs the complete TStatusView type, which
// StatusView.h supplies to this file.
TStatusPages::~TStatusPages() = default;

// ---- pages ----

QWidget* TStatusPages::CreateTimeRangeBar(TTimeRangeKind Kind, QWidget* Parent)
{
    const bool xray = Kind == TTimeRangeKind::Xray;
    auto* bar = new QWidget(Parent);
    // The names of the two bars differ only in the prefix Xr or Io. UpdateTimeRangeTabs() puts the
    // button names together from that prefix, so a renamed button would no longer be found and
    // enabled or disabled.
    bar->setObjectName(xray ? "XrTimeRangePanel" : "IoTimeRangePanel");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(2, 2, 2, 0);
    auto* tabs = new QTabBar(bar);
    tabs->setObjectName(xray ? "XrTimeRangeTabSet" : "IoTimeRangeTabSet");
    tabs->setExpanding(false);
    tabs->setDrawBase(false);
    (xray ? xrTabs_ : ioTabs_) = tabs;
    row->addWidget(tabs, 1);
    QToolButton* add = NewButton(xray ? "XrTimeRangeAddBtn" : "IoTimeRangeAddBtn", "list-add", Text(1461), bar);
    QToolButton* remove = NewButton(xray ? "XrTimeRangeDelBtn" : "IoTimeRangeDelBtn", "list-remove", Text(12), bar);
    QToolButton* edit = NewButton(xray ? "XrTimeRangeEditBtn" : "IoTimeRangeEditBtn", "document-properties", Text(1459), bar);
    for (QToolButton* button : {add, remove, edit}) row->addWidget(button);
    // Refilling the tabs also emits currentChanged. The flag keeps those signals from being taken
    // for a choice of the user, which would change the current range and save the patient record.
    connect(tabs, &QTabBar::currentChanged, this, [this, Kind](int Index) {
        if (!fillingTabs_) TimeRangeTabChanged(Kind, Index);
    });
    connect(add, &QToolButton::clicked, this, [this, Kind] { AddTimeRange(Kind); });
    connect(remove, &QToolButton::clicked, this, [this, Kind] { DeleteTimeRange(Kind); });
    connect(edit, &QToolButton::clicked, this, [this, Kind] { EditTimeRange(Kind); });
    return bar;
}

void TStatusPages::CreateXrayPage()
{
    using P = TStatPanelId;
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* top = new QHBoxLayout;
    xrTimeRangePanel_ = CreateTimeRangeBar(TTimeRangeKind::Xray, page);
    top->addWidget(xrTimeRangePanel_, 1);
    auto* modeBar = new QWidget(page);
    modeBar->setObjectName("XrStatusModeToolBar");
    auto* modeRow = new QHBoxLayout(modeBar);
    modeRow->setContentsMargins(0, 0, 0, 0);
    QToolButton* normal = NewButton("XrNormalStatusBtn", "view-grid-symbolic", Text(1463), modeBar);
    QToolButton* split = NewButton("XrSplitStatusBtn", "view-dual-symbolic", Text(1464), modeBar);
    for (QToolButton* button : {normal, split}) {
        button->setText(button->toolTip());
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setCheckable(true);
        // Auto-exclusive buttons with the same parent release each other, so checking one of the
        // pair is enough.
        button->setAutoExclusive(true);
        modeRow->addWidget(button);
    }
    normal->setChecked(true);
    // The clicked signal comes from the user and not from setChecked(), so SetXrNormalStatusView()
    // can check the button without calling itself again.
    connect(normal, &QToolButton::clicked, this, [this] { SetXrNormalStatusView(true); });
    connect(split, &QToolButton::clicked, this, [this] { SetXrNormalStatusView(false); });
    top->addWidget(modeBar);
    column->addLayout(top);

    xrNotebook_ = new QStackedWidget(page);
    xrNotebook_->setObjectName("XrStatusNotebook");
    auto* normalPage = new QWidget(xrNotebook_);
    normalPage->setObjectName("Normal");
    auto* normalColumn = new QVBoxLayout(normalPage);
    normalColumn->setContentsMargins(0, 0, 0, 0);
    normalColumn->addWidget(&statusView_->Panel(P::XrMain), 1);
    xrBottomPanel_ = new QWidget(normalPage);
    xrBottomPanel_->setObjectName("XrBottomPanel");
    auto* bottomRow = new QHBoxLayout(xrBottomPanel_);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    // Its width is set by LayoutPages() to the height of the bottom panel, which makes the area
    // square.
    xrMiniArea_ = new TO3ImageArea(xrBottomPanel_, TImageAreaKind::XrMini);
    xrMiniArea_->setObjectName("XrMiniImgArea");
    bottomRow->addWidget(xrMiniArea_);
    bottomRow->addStretch(1);
    auto* extra = new QWidget(xrBottomPanel_);
    extra->setObjectName("XrExtraPanel");
    auto* extraRow = new QHBoxLayout(extra);
    extraRow->setContentsMargins(0, 0, 0, 0);
    extraRow->addWidget(Captioned("XrOcclUStatusLabel", 1404, &statusView_->Panel(P::XrOcclU), extra));
    extraRow->addWidget(Captioned("XrOcclLStatusLabel", 1403, &statusView_->Panel(P::XrOcclL), extra));
    extraRow->addWidget(Captioned("xrOtherStatusLabel", 1401, &statusView_->Panel(P::XrOther), extra));
    extraRow->addWidget(Captioned("xrNewStatusLabel", 1402, &statusView_->Panel(P::XrNew), extra));
    bottomRow->addWidget(extra);
    normalColumn->addWidget(xrBottomPanel_);
    // Added first, so the normal view is page 0 and the split view page 1.
    // SetXrNormalStatusView(), PatientImagesLoaded() and the page change handler below rely on
    // these numbers.
    xrNotebook_->addWidget(normalPage);

    auto* splitPage = new QWidget(xrNotebook_);
    splitPage->setObjectName("Split");
    auto* splitColumn = new QVBoxLayout(splitPage);
    splitColumn->setContentsMargins(0, 0, 0, 0);
    // Builds the year row of one half and returns the row with its spin box. Only the top row gets
    // the synchronize check box, as the top year is the one that leads.
    auto yearPanel = [&](bool Top) {
        auto* panel = new QWidget(splitPage);
        panel->setObjectName(Top ? "XrSplitTopTimePanel" : "XrSplitBottomTimePanel");
        auto* row = new QHBoxLayout(panel);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(NewLabel(Top ? "XrSplitTopTimeLabel" : "XrSplitBottomTimeLabel", Text(1461) + ":", panel));
        auto* year = new QSpinBox(panel);
        year->setObjectName(Top ? "XrSplitTopTimeUd" : "XrSplitBottomTimeUd");
        year->setRange(1900, 9999);
        // The halves start one year apart: in 2024 the top shows 2024 and the bottom 2023. The
        // value is set before the signal is connected, since SplitYearChanged() reads both spin
        // box members and these are assigned only after both rows exist.
        year->setValue(ThisYear() - (Top ? 0 : 1));
        row->addWidget(year);
        if (Top) {
            splitSynchronize_ = new QCheckBox(Text(1462), panel);
            splitSynchronize_->setObjectName("XrSplitTopSynchronizeCk");
            row->addWidget(splitSynchronize_);
        }
        row->addStretch(1);
        connect(year, &QSpinBox::valueChanged, this, [this, Top](int Year) { SplitYearChanged(Top, Year); });
        return std::pair<QWidget*, QSpinBox*>(panel, year);
    };
    const auto [topPanel, topYear] = yearPanel(true);
    const auto [bottomPanel, bottomYear] = yearPanel(false);
    splitTopYear_ = topYear;
    splitBottomYear_ = bottomYear;
    // Remembers the top year last shown, because valueChanged reports only the new value and
    // SplitYearChanged() needs the direction of the change.
    splitTopShown_ = topYear->value();
    splitColumn->addWidget(&statusView_->Panel(P::XrSplitTop), 1);
    splitColumn->addWidget(topPanel);
    splitColumn->addWidget(&statusView_->Panel(P::XrSplitBottom), 1);
    splitColumn->addWidget(bottomPanel);
    xrNotebook_->addWidget(splitPage);
    // The split boxes are filled when their page comes up. PatientImagesLoaded() can therefore
    // leave them alone while the normal page is shown.
    connect(xrNotebook_, &QStackedWidget::currentChanged, this, [this](int Page) {
        if (Page == 1) statusView_->UpdateSplitStatusViews(false, splitTopYear_->value(), splitBottomYear_->value());
    });
    column->addWidget(xrNotebook_, 1);
    window_.ReplacePage(1, page);
}

void TStatusPages::CreateColourPage()
{
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The same bar as on the X-ray page, but working on the patient's intra-oral ranges and on
    // ioTabs_.
    column->addWidget(CreateTimeRangeBar(TTimeRangeKind::IntraOral, page));
    column->addWidget(&statusView_->Panel(TStatPanelId::IoMain), 1);
    ioBottomPanel_ = new QWidget(page);
    ioBottomPanel_->setObjectName("IoBottomPanel");
    auto* bottomRow = new QHBoxLayout(ioBottomPanel_);
    bottomRow->setContentsMargins(0, 0, 0, 0);
    ioMiniArea_ = new TO3ImageArea(ioBottomPanel_, TImageAreaKind::IoMini);
    ioMiniArea_->setObjectName("IoMiniImgArea");
    bottomRow->addWidget(ioMiniArea_);
    bottomRow->addStretch(1);
    bottomRow->addWidget(&statusView_->Panel(TStatPanelId::IoNew));
    column->addWidget(ioBottomPanel_);
    window_.ReplacePage(2, page);
}

void TStatusPages::CreateFilePage()
{
    filePage_ = new TFileDatabasePage(*this);
    window_.ReplacePage(6, filePage_);
}

void TStatusPages::NamePendingPages()
{
    // Runs after the X-ray, colour and file pages are in place. Pages that are still a plain label
    // get a text with the name of their button; for any other widget the cast gives null and the
    // page is left as it is.
    for (const TModeCommand& command : ModeCommands) {
        auto* pending = qobject_cast<QLabel*>(window_.MainNotebook()->widget(command.Mode));
        const QAction* button = window_.findChild<QAction*>(command.Button);
        if (pending == nullptr || button == nullptr || button->text().isEmpty()) continue;
        // The & that marks a keyboard shortcut in an action text is taken out, so "&Name" would
        // read "Name" in the label.
        pending->setText(QString(button->text()).remove('&') + ": this view is not part of this version yet.");
    }
}

// The tooth selector stands at the left of the compare page.
void TStatusPages::PlaceToothSelector()
{
    QWidget* compare = window_.MainNotebook()->widget(0);
    toothSelect_ = new TO3ToothSelect(*this, compare);
    toothSelect_->setObjectName("ToothSelect");
    toothSelect_->setToolTip(Text(304));
    toothSelect_->setMinimumWidth(150);
    // Index 0 puts the selector before the widgets already in the row. If the page has no box
    // layout, the selector stays its child without being placed by a layout.
    if (auto* row = qobject_cast<QBoxLayout*>(compare->layout())) row->insertWidget(0, toothSelect_);
}

void TStatusPages::ConnectModeCommands()
{
    // One name can belong to several actions, for instance in different menus, so each action
    // found under it is connected.
    const TNamedActions actions(window_);
    for (const TModeCommand& command : ModeCommands) {
        for (const char* name : {command.Item, command.Button}) {
            if (name == nullptr) continue;
            // Compares the pointers, not the characters, which works because name is a copy of one
            // of the two table entries. A menu item passes Focus as true to ChooseMode(), a tool
            // button as false.
            const bool focus = name == command.Item;
            for (QAction* action : actions.All(name))
                connect(action, &QAction::triggered, this, [this, mode = command.Mode, focus] { ChooseMode(mode, focus); });
        }
    }
    if (QAction* simple = actions.First("SimpleStatusModeItem")) {
        simple->setCheckable(true);
        // The settings check the item when they are loaded: the panels follow every check, the
        // user's settings only the user's choice.
        connect(simple, &QAction::toggled, this, [this](bool On) { ApplySimpleStatusMode(On); });
        // On a click toggled comes before triggered, so the panels already show the new mode when
        // the setting is written. A setChecked() from code emits only toggled and writes nothing
        // to the user's settings.
        connect(simple, &QAction::triggered, this, [this](bool On) { SetSimpleStatusMode(On); });
    }
}

void TStatusPages::AcceptDropsOnModeButtons()
{
    for (const auto& [name, mode] : ClassButtons) {
        QAction* action = window_.findChild<QAction*>(name);
        if (action == nullptr) continue;
        // An action cannot receive drops itself; only the widget that a tool bar made for it can.
        // An action shown in two tool bars has two such widgets, and both are prepared.
        for (QToolBar* bar : window_.findChildren<QToolBar*>()) {
            if (QWidget* button = bar->widgetForAction(action)) {
                button->setAcceptDrops(true);
                // This property is how eventFilter() recognises a mode button, and
                // ModeButtonDrag() reads the target mode from it.
                button->setProperty("StatusMode", mode);
                button->installEventFilter(this);
            }
        }
    }
}

// ---- modes ----

bool TStatusPages::ChooseMode(int32_t Mode, bool Focus)
{
    // Remembers the last mode other than the compare page, so going to mode 0 keeps the earlier
    // value.
    if (Mode != 0) Settings().LastStatusViewMode = Mode;
    const bool chosen = statusView_->SelectStatusView(Mode, true, true, true, true, Focus);
    // Tests mode_, which the page change has set, rather than the requested Mode. As mode 7 has no
    // menu item, this call unchecks the menu items of the table and presses only the button of
    // mode 7.
    if (chosen && mode_ == 7) ShowModePage(7, true, true);
    window_.UpdateCommandStates(ckImage | ckPatient);
    // The filter buttons and items show the image of the page now shown.
    window_.UpdateFilterChecks();
    return chosen;
}

void TStatusPages::ShowComparePage()
{
    statusView_->SelectStatusView(0, true, true, true, true, true);
    window_.UpdateCommandStates(ckImage | ckPatient);
}

void TStatusPages::SetStatusViewMode(int32_t Mode)
{
    // The member and the setting change together; the constructor reads the setting back at the
    // next start.
    mode_ = Mode;
    Settings().StatusViewModeCurrent = Mode;
}

void TStatusPages::ShowModePage(int32_t Mode, bool CheckMenu, bool PressButton)
{
    // If the page really changes, the handler connected in the constructor runs inside this call
    // and stores the mode. If the page is already shown, no signal comes, which is why
    // LayoutPages() is also called at the end.
    window_.MainNotebook()->setCurrentIndex(Mode);
    for (const TModeCommand& command : ModeCommands) {
        auto mark = [&](const char* Name) {
            if (Name == nullptr) return;
            for (QAction* action : window_.findChildren<QAction*>(Name)) {
                action->setCheckable(true);
                // setChecked() does not emit triggered, the signal ConnectModeCommands() listens
                // to, so marking the commands does not choose a mode again.
                action->setChecked(command.Mode == Mode);
            }
        };
        if (CheckMenu) mark(command.Item);
        if (PressButton) mark(command.Button);
    }
    LayoutPages();
}

void TStatusPages::SetSimpleStatusMode(bool On)
{
    // Checking the item already applies the mode through its toggled signal, but only if the state
    // changes. The direct call below covers an item that does not exist or already has this state.
    if (QAction* item = window_.findChild<QAction*>("SimpleStatusModeItem")) item->setChecked(On);
    ApplySimpleStatusMode(On);
    // Without a settings manager the mode applies to the running program, but this method writes
    // nothing to the user's ini file.
    if (ObSettingsMgr == nullptr) return;
    const std::unique_ptr<TCustomIniFile> user = ObSettingsMgr->OpenDbIni("obini", GROUP_OBINI_DEFUSER);
    user->WriteBool("Options", "StatSimpleMode", On);
    user->UpdateFile();
}

void TStatusPages::ApplySimpleStatusMode(bool On)
{
    // The flag is held in two places, the program settings and the settings of the status views;
    // both must change together or the two would disagree.
    Settings().StatSimpleMode = On;
    StatViewSettings().SimpleMode = On;
    using P = TStatPanelId;
    for (P id : {P::XrMain, P::IoMain, P::XrSplitTop, P::XrSplitBottom}) {
        TO3StatViewPanel& panel = statusView_->Panel(id);
        QPalette palette = panel.palette();
        palette.setColor(QPalette::Window, On ? QColor(0, 0, 128) : QApplication::palette().color(QPalette::Button));
        panel.setPalette(palette);
        // A child widget does not paint the Window colour of its palette by itself. Without this
        // the new background would not show.
        panel.setAutoFillBackground(true);
        panel.UpdateEmptyNote();
        panel.repaint();
    }
}

void TStatusPages::LayoutPages()
{
    QStackedWidget* notebook = window_.MainNotebook();
    const int page = notebook->currentIndex();
    // Only the X-ray and colour pages have sizes that depend on the notebook; on other pages this
    // does nothing. It runs on page changes, on resizes of the notebook and at the end of
    // ShowModePage().
    if (page == 1) {
        const TXrStatusSizes sizes =
            statusView_->LayoutXrStatusViews(notebook->size(), xrTimeRangePanel_->height(), window_.size());
        // In a small window the computed height can fall below zero, which is no valid widget
        // size, so 0 is the least used.
        xrBottomPanel_->setFixedHeight(std::max(sizes.BottomPanelHeight, 0));
        xrMiniArea_->setFixedWidth(std::max(sizes.BottomPanelHeight, 0));
        statusView_->Panel(TStatPanelId::XrOcclU).setFixedWidth(sizes.SingleBoxWidth);
    } else if (page == 2) {
        const TIoStatusSizes sizes = statusView_->LayoutIoStatusViews(notebook->size());
        ioBottomPanel_->setFixedHeight(sizes.BottomPanelHeight);
        ioMiniArea_->setFixedWidth(sizes.NewBoxWidth);
    }
}

// ---- the patient's images ----

void TStatusPages::PatientImagesLoaded()
{
    // Each call also refreshes the status views of its page, so the boxes need no separate update
    // here.
    UpdateTimeRangeTabs(TTimeRangeKind::Xray);
    UpdateTimeRangeTabs(TTimeRangeKind::IntraOral);
    // Only the visible split page is filled now; a hidden one is filled when the user turns to it.
    if (xrNotebook_->currentIndex() == 1)
        statusView_->UpdateSplitStatusViews(false, splitTopYear_->value(), splitBottomYear_->value());
    if (CurrentPatient() != nullptr) UpdatePatientStatusMask();
    else toothSelect_->RefreshTeeth();
    filePage_->ListFiles();
    ApplyDropAcceptance();
}

void TStatusPages::ForgetImages()
{
    // While forgetting, the pages see no patient: every box, tab and tooth item lets go.
    forgetting_ = true;
    // With no patient visible, the tab updates below leave just the tab for all images. They also
    // do not reach the patient's ranges, so the stored current range stays as it was.
    statusView_->ClearXrStatusViews();
    statusView_->ClearIoStatusViews();
    statusView_->Panel(TStatPanelId::XrSplitTop).ClearBoxes();
    statusView_->Panel(TStatPanelId::XrSplitBottom).ClearBoxes();
    toothSelect_->RefreshTeeth();
    UpdateTimeRangeTabs(TTimeRangeKind::Xray);
    UpdateTimeRangeTabs(TTimeRangeKind::IntraOral);
    filePage_->ListFiles();
    // Must be cleared before ApplyDropAcceptance(), which asks CurrentPatient() and would
    // otherwise decide as if no patient were open.
    forgetting_ = false;
    ApplyDropAcceptance();
}

// The boxes give up the image at once, while its record still exists; only the count of the teeth
// is put off to the event loop. The queued call is dropped if this object is destroyed first.
void TStatusPages::ForgetImage(const std::string& ImageId)
{
    statusView_->RemoveImageFromStatusViews(ImageId);
    // The record goes once the caller is done; the teeth are counted again after that.
    QMetaObject::invokeMethod(this, [this] { toothSelect_->RefreshTeeth(); }, Qt::QueuedConnection);
}

// ---- time ranges ----

ITimeRangeList* TStatusPages::RangesOf(TTimeRangeKind Kind)
{
    // The pointer leads into the open patient's record. Fetch it anew for each action and do not
    // keep it, since it ends with that record.
    TPatientData* patient = CurrentPatient();
    if (patient == nullptr) return nullptr;
    return Kind == TTimeRangeKind::Xray ? &patient->XrTimeRanges : &patient->IoTimeRanges;
}

QTabBar* TStatusPages::TabsOf(TTimeRangeKind Kind) const { return Kind == TTimeRangeKind::Xray ? xrTabs_ : ioTabs_; }

void TStatusPages::RefreshRangePage(TTimeRangeKind Kind)
{
    if (Kind == TTimeRangeKind::Xray)
        statusView_->RefreshXrStatusViews();
    else
        statusView_->RefreshIoStatusViews();
}

void TStatusPages::UpdateTimeRangeTabs(TTimeRangeKind Kind)
{
    // Tab 0 stands for all images and tab n for range n - 1. The current range index counts the
    // same way, so 0 means no restriction and 2 means the second range.
    QTabBar* tabs = TabsOf(Kind);
    TPatientData* patient = CurrentPatient();
    ITimeRangeList* ranges = RangesOf(Kind);
    const TFormatSettings format = ProgramFormatSettings();
    // Set while tabs are removed, added and selected, as each of these can emit currentChanged.
    // The page is refreshed once at the end instead.
    fillingTabs_ = true;
    while (tabs->count() > 0) tabs->removeTab(0);
    std::optional<std::pair<TDateTime, TDateTime>> oldestNewest;
    // X-ray images have pocket indexes 0 to 9999 and colour images 10000 to 19999. An index of
    // 10500 is thus skipped for the X-ray tabs and counted for the intra-oral ones.
    const int32_t low = Kind == TTimeRangeKind::Xray ? 0 : 10000;
    if (patient != nullptr) {
        for (int32_t i = 0; i < patient->Photos.Count(); ++i) {
            const TPhotoData* photo = patient->Photos.GetPhotoData(i);
            if (photo->PocketIndex < low || photo->PocketIndex > low + 9999) continue;
            // The first matching image sets both ends, and later ones only widen the span. Without
            // a matching image the value stays empty.
            if (!oldestNewest) oldestNewest = std::make_pair(photo->CreatedTime, photo->CreatedTime);
            oldestNewest->first = std::min(oldestNewest->first, photo->CreatedTime);
            oldestNewest->second = std::max(oldestNewest->second, photo->CreatedTime);
        }
    }
    tabs->addTab(QString::fromStdString(AllImagesTabText(patient != nullptr, oldestNewest, GetLangStr(317), format)));
    if (ranges != nullptr) {
        // The index advances only after a tab is added. When a range is removed, the next one
        // moves to the same index and would be skipped by a plain counting loop.
        for (int32_t i = 0; i < ranges->Count();) {
            ITimeRangeItem* range = ranges->GetItem(i);
            const std::optional<std::string> text = TimeRangeTabText(range->GetRangeBegin(), range->GetRangeEnd(), format);
            if (!text) {
                // A range that cannot be shown is dropped.
                ranges->Remove(range);
                continue;
            }
            tabs->addTab(QString::fromStdString(*text));
            ++i;
        }
        // Done after unusable ranges are gone. With three ranges and the third current, dropping
        // one leaves Count() at 2 and the index goes from 3 to 2. The upper limit is Count()
        // itself, because tab 0 is not a range.
        ranges->SetCurRangeIx(std::clamp(ranges->GetCurRangeIx(), 0, ranges->Count()));
        tabs->setCurrentIndex(ranges->GetCurRangeIx());
    }
    fillingTabs_ = false;
    const char* const names[] = {"TimeRangeAddBtn", "TimeRangeDelBtn", "TimeRangeEditBtn"};
    for (const char* name : names) {
        const QString full = QString(Kind == TTimeRangeKind::Xray ? "Xr" : "Io") + name;
        if (auto* button = tabs->parentWidget()->findChild<QToolButton*>(full)) button->setEnabled(patient != nullptr);
    }
    RefreshRangePage(Kind);
}

void TStatusPages::TimeRangeTabChanged(TTimeRangeKind Kind, int Index)
{
    ITimeRangeList* ranges = RangesOf(Kind);
    if (ranges == nullptr) return;
    // The tab number is stored as it is, as both count from the tab for all images. The choice
    // belongs to the patient record, hence the save.
    ranges->SetCurRangeIx(Index);
    window_.SavePatientRecord(true);
    RefreshRangePage(Kind);
}

void TStatusPages::AddTimeRange(TTimeRangeKind Kind)
{
    ITimeRangeList* ranges = RangesOf(Kind);
    if (ranges == nullptr) return;
    // Keeps the year within 1 to 9999, the years a date can be encoded for, before it is narrowed
    // to 16 bits. A last range ending in year 1 would give 0 and is raised to 1.
    const auto year = static_cast<uint16_t>(std::clamp(NewTimeRangeYear(*ranges, ThisYear()), 1, 9999));
    ITimeRangeItem* range = ranges->Add();
    range->SetRangeBegin(EncodeDate(year, 1, 1));
    // An encoded date means midnight at its start, so the time is added to take in the whole last
    // day. For 2020 the range runs from 1 January 0:00 to 31 December 23:59:59.999.
    range->SetRangeEnd(EncodeDate(year, 12, 31) + EncodeTime(23, 59, 59, 999));
    // The settings hold no name of their own for new ranges.
    range->SetRangeName("");
    // Count() is the number of the last tab, since the ranges start at tab 1. It has to be set
    // before the tabs are rebuilt, which select the current range.
    ranges->SetCurRangeIx(ranges->Count());
    UpdateTimeRangeTabs(Kind);
    window_.SavePatientRecord(true);
}

void TStatusPages::DeleteTimeRange(TTimeRangeKind Kind)
{
    ITimeRangeList* ranges = RangesOf(Kind);
    if (ranges == nullptr) return;
    const int tab = TabsOf(Kind)->currentIndex();
    // The tab for all images is no range and cannot be deleted; -1, when no tab is current, is
    // turned away as well.
    if (tab < 1 || tab > ranges->Count()) return;
    if (AppMessageDlg(GetLangStr(48), TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbOK, TMsgDlgBtn::mbCancel}, 0) != mrOk)
        return;
    ranges->Remove(ranges->GetItem(tab - 1));
    // The same tab number then shows the following range. After the last of three is deleted,
    // min(3, 2) selects tab 2; after the only one, min(1, 0) goes back to all images.
    ranges->SetCurRangeIx(std::min(tab, ranges->Count()));
    // Comes before the save because the rebuild can drop ranges and limit the current index, so
    // the record is stored as the tabs show it.
    UpdateTimeRangeTabs(Kind);
    window_.SavePatientRecord(true);
}

void TStatusPages::EditTimeRange(TTimeRangeKind Kind)
{
    ITimeRangeList* ranges = RangesOf(Kind);
    if (ranges == nullptr) return;
    const int tab = TabsOf(Kind)->currentIndex();
    if (tab < 1 || tab > ranges->Count()) return;
    ITimeRangeItem* range = ranges->GetItem(tab - 1);
    TTimeRangeEditForm form(&window_, [this] { ShowStatusViewHelp(); });
    form.SetRange(range->GetRangeBegin(), range->GetRangeEnd());
    // The range is written only after the dialog is accepted; a cancelled dialog changes and saves
    // nothing.
    if (form.exec() != QDialog::Accepted) return;
    range->SetRangeBegin(form.From());
    range->SetRangeEnd(form.To());
    // A new span for which TimeRangeTabText() gives no text is removed from the list by this call.
    UpdateTimeRangeTabs(Kind);
    window_.SavePatientRecord(true);
}

// ---- split X-ray status ----

void TStatusPages::SetXrNormalStatusView(bool Normal)
{
    // Turning to page 1 also fills the split views through the notebook's signal. The button is
    // checked afterwards, so it agrees with the page even when the call did not come from a click.
    xrNotebook_->setCurrentIndex(Normal ? 0 : 1);
    if (auto* button = window_.findChild<QToolButton*>(Normal ? "XrNormalStatusBtn" : "XrSplitStatusBtn"))
        button->setChecked(true);
}

void TStatusPages::SplitYearChanged(bool Top, int Year)
{
    if (Top) {
        const int step = Year - splitTopShown_;
        // Updated whether or not the years are synchronized, so a later step is measured from the
        // year shown last and not from an old one.
        splitTopShown_ = Year;
        if (splitSynchronize_->isChecked() && step != 0) {
            const QSignalBlocker blocker(splitBottomYear_);
            // The bottom year moves one year in the direction of the top year: if the top goes
            // from 2024 to 2025, the bottom goes from 2023 to 2024. The blocked signal avoids a
            // second update; the call below covers both years.
            splitBottomYear_->setValue(splitBottomYear_->value() + (step > 0 ? 1 : -1));
        }
    }
    statusView_->UpdateSplitStatusViews(!Top, splitTopYear_->value(), splitBottomYear_->value());
}

// ---- re-classifying ----

TPhotoData* TStatusPages::DraggedImage(const QMimeData* Data)
{
    // An image can be dragged from a status box, a photo list or an image window, each with its
    // own data type. Data of none of these kinds, such as files from another program, leads to
    // null.
    if (const auto* box = dynamic_cast<const TStatBoxDragData*>(Data)) return box->Box().CurrentPhoto();
    if (const auto* list = dynamic_cast<const TPhotoDragData*>(Data)) return &list->Photo();
    return ImageWindowDragPhoto(Data);
}

void TStatusPages::ChangeToothClass(TPhotoData& Photo, int32_t Class, bool AskCodes)
{
    if (AskCodes) {
        const int32_t system = ToothNumberingSystem();
        bool ok = false;
        // Offers the codes of the class itself, converted to the user's numbering system and to
        // lower case. What is typed is converted back to FDI codes before it is stored.
        const QString codes = QInputDialog::getText(
            &window_, Text(1540), Text(1541) + " ", QLineEdit::Normal,
            QString::fromStdString(LowerCase(fdi2externalLc(PocketIndexToPosition(Class), system))), &ok);
        if (!ok) return;
        Photo.SetToothCodesAndIndex(external2fdiLc(codes.toStdString(), system), nullptr);
    } else {
        // An image that already has the class is left untouched and nothing is saved.
        if (PocketIndexClass(Photo.PocketIndex) == Class) return;
        int quadrant = 0, position = 0;
        // Looks for the place in the new class that fits the image's present tooth codes, so a
        // change of class keeps the tooth where the class has one. The class number is itself a
        // pocket index and serves as the fallback.
        int32_t index = PocketIndexFromPositionLc(LowerCase(Photo.ToothCodes), Class, quadrant, position);
        // Codes that name a place of another class give the class itself.
        if (PocketIndexClass(index) != Class) index = Class;
        Photo.ApplyPocketIndex(index, true);
    }
    window_.SaveImageChanges(Photo);
    // The image may leave the page whose window shows it.
    window_.CloseSinglePageImage();
    // Selects the current mode again so that the page is rebuilt with the image in its new class.
    statusView_->SelectStatusView(mode_, true, true, false, false, true);
    window_.SavePatientRecord(true);
    if (mode_ == 0)
        if (TO3BitmapWindow* shown = window_.CompareArea()->FindWindowOfPhoto(&Photo)) shown->update();
}

// ---- drops ----

TDropAcceptance TStatusPages::CurrentDropAcceptance()
{
    // The answer depends on the patient and on the page, so ApplyDropAcceptance() has to run after
    // each change of either one.
    return DropAcceptance(CurrentPatient() != nullptr, window_.MainNotebook()->currentIndex());
}

void TStatusPages::ApplyDropAcceptance()
{
    const TDropAcceptance accept = CurrentDropAcceptance();
    window_.setAcceptDrops(accept.Files || accept.Bitmaps);
}

bool TStatusPages::FileDrop(QEvent* Event)
{
    if (!CurrentDropAcceptance().Files) return false;
    // Enter, move and drop events all derive from QDropEvent, so one cast serves the three types
    // that eventFilter() lets through.
    auto* drop = static_cast<QDropEvent*>(Event);
    const std::vector<std::string> files = DroppedLocalFiles(*drop->mimeData());
    if (files.empty()) return false;
    // Enter and move events only show that the files would be taken; they are added once, at the
    // drop. Returning false earlier leaves the event to the window's own handling.
    if (Event->type() == QEvent::Drop) filePage_->AddFiles(files);
    // The drop is finished whether or not the role let the files in.
    drop->acceptProposedAction();
    return true;
}

bool TStatusPages::ModeButtonDrag(QObject* Watched, QEvent* Event)
{
    const int32_t mode = Watched->property("StatusMode").toInt();
    auto* drag = static_cast<QDropEvent*>(Event);
    TPhotoData* photo = DraggedImage(drag->mimeData());
    if (photo == nullptr) return false;
    // Enter and move events must be accepted too, because Qt does not deliver a drop to a widget
    // that refused them.
    drag->acceptProposedAction();
    if (Event->type() == QEvent::Drop) {
        Settings().LastStatusViewMode = mode;
        // The button's mode decides the class: a drop on SvCephBtn carries mode 4 and gives
        // PocketClassCeph. The tooth codes are not asked for.
        ChangeToothClass(*photo, ToothClassOfMode(mode), false);
    }
    return true;
}

bool TStatusPages::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    const bool dragging = type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop;
    // A resize is only observed and goes on to the notebook. The drag branches return their own
    // result, where true ends the handling of the event here.
    if (Watched == window_.MainNotebook() && type == QEvent::Resize) LayoutPages();
    else if (dragging && Watched == &window_) return FileDrop(Event);
    else if (dragging && Watched->property("StatusMode").isValid()) return ModeButtonDrag(Watched, Event);
    return QObject::eventFilter(Watched, Event);
}

bool TStatusPages::DeleteSelectedMediaFile() { return filePage_->DeleteSelectedFile(); }

// ---- the hosts ----

TPatientData* TStatusPages::CurrentPatient()
{
    // The pointer is to the window's own record. Hiding it while forgetting_ is set lets
    // ForgetImages() empty the pages with the same methods that fill them.
    return !forgetting_ && window_.IsPatientOpen() ? &window_.CurrentPatient() : nullptr;
}

bool TStatusPages::IsFunctionAllowed(int32_t Function) { return core_.IsFunctionAllowed(Function, 1); }

bool TStatusPages::IsFunctionAllowedFor(int32_t Function, TDateTime Date)
{
    TRoleMgr* roles = core_.GetRoleMgr();
    // Without a role manager the answer is yes for any function and date.
    return roles == nullptr || roles->IsFunctionAllowedFor(Function, {Date}, false);
}

int32_t TStatusPages::MainWindowWidth() { return window_.width(); }

int32_t TStatusPages::ToothNumberingSystem() { return Settings().DefToothNumberMode; }

void TStatusPages::ShowStatusViewHelp() { ProgramHelp().ShowContextPopup(HelpContextStatusView); }

void TStatusPages::FitImageToArea(const TPhotoData& Photo, int32_t Width, int32_t Height, int32_t AreaWidth,
                                  int32_t AreaHeight, int32_t& OutWidth, int32_t& OutHeight)
{
    FitRectToCalibratedArea({Photo.Display.XMuPerD, Photo.Display.YMuPerD}, {0, 0, AreaWidth, AreaHeight}, Width, Height,
                            MonitorCalibrationOf(Settings()), OutWidth, OutHeight);
}

TO3PhotoListBox* TStatusPages::ListOfMode(int32_t Mode)
{
    TO3PhotoListBox* page = window_.ImagePages().List(Mode);
    // Modes without a list of their own share the window's main photo list, so the result can be
    // that list for several modes.
    return page != nullptr ? page : window_.PhotoList();
}

void TStatusPages::ReloadPhotoList(int32_t Mode, int32_t Low, int32_t High)
{
    TO3PhotoListBox* list = ListOfMode(Mode);
    // With nothing selected the list's index is -1; row 0 is passed in that case.
    window_.ReloadPhotoList(list, Low, std::max(list->ItemIndex(), 0), High);
}

void TStatusPages::ReloadShownPage()
{
    // Applies only to modes that have their own image list; for the others nothing is reloaded.
    if (window_.ImagePages().List(mode_) == nullptr) return;
    const TPocketRange range = StatusModePocketRange(mode_);
    ReloadPhotoList(mode_, range.Low, range.High);
    // The image is taken from the window that shows it and not from the list, so it can be found
    // again after the list has been refilled.
    SelectPhotoInList(ImageToReselect(mode_), false);
}

void TStatusPages::RepaintPhotoList(int32_t Mode) { ListOfMode(Mode)->viewport()->update(); }

TPhotoData* TStatusPages::ImageToReselect(int32_t Mode)
{
    // The image window of the mode's page comes first; only the compare page falls back on the
    // active image. A null result makes SelectPhotoInList() clear the selection.
    if (const TO3BitmapWindow* page = window_.ImagePages().ImageWindow(Mode)) return page->PhotoData();
    return Mode == 0 ? window_.ActiveImagePhoto() : nullptr;
}

void TStatusPages::SelectPhotoInList(const TPhotoData* Photo, bool Focus)
{
    TO3PhotoListBox* list = window_.CurrentPhotoList();
    // No image, or one the current list does not hold, leaves the list without a selection, so no
    // other image stays marked in its place.
    if (Photo == nullptr || window_.SelectPhotoInList(Photo, true) < 0) list->SetItemIndex(-1);
    // The selection is what Delete takes, also when a status box chose it.
    window_.UpdateDeleteCommands();
    // The list is hidden on some pages, and the focus is then left where it is.
    if (Focus && list->isVisible()) list->setFocus();
}

void TStatusPages::UpdateImageMenuStates() { window_.UpdateCommandStates(ckImage); }

void TStatusPages::UpdateFilterCheckMarks() { window_.UpdateFilterChecks(); }

void TStatusPages::RecomputeToothSelector()
{
    if (CurrentPatient() != nullptr) UpdatePatientStatusMask();
    else toothSelect_->RefreshTeeth();
}

void TStatusPages::ReloadSavedView() { window_.RestoreCompareView(); }

void TStatusPages::UpdateStatusViewButtons(bool Store)
{
    // The per-class counts of the mask follow the images; the buttons keep their theme icons.
    if (Store && CurrentPatient() != nullptr) UpdatePatientStatusMask();
}

bool TStatusPages::OpenPhoto(TPhotoData& Photo)
{
    const int32_t row = window_.SelectPhotoInList(&Photo, true);
    // An image that cannot be selected in the list has no row and is not opened; the result is
    // false.
    return row >= 0 && window_.OpenPhoto(row, false, false, false);
}

void TStatusPages::ResetCompareArea(int32_t Layout)
{
    window_.CloseShownImages(true);
    // Replaces the patient's stored view with an empty one. No save follows in this method.
    if (TPatientData* patient = CurrentPatient()) patient->LastView = TImgViewRecord{};
    window_.CompareArea()->SetViewLayout(Layout, nullptr);
}

bool TStatusPages::SaveImageChanges(TPhotoData& Photo) { return window_.SaveImageChanges(Photo); }

void TStatusPages::SavePatientRecord() { window_.SavePatientRecord(true); }

void TStatusPages::SavePatientRecord(bool ShowErrors) { window_.SavePatientRecord(ShowErrors); }

bool TStatusPages::UpdatePatientStatusMask()
{
    TPatientData* patient = CurrentPatient();
    if (patient == nullptr) return false;
    // The selector works on a copy, which is then compared with the stored mask. True means that
    // the record has changed and is not yet saved; without a patient the result is false.
    std::string mask = patient->ImgStatusMask;
    toothSelect_->UpdateToothSelection(mask);
    toothSelect_->update();
    if (mask == patient->ImgStatusMask) return false;
    patient->ImgStatusMask = mask;
    return true;
}

void TStatusPages::OpenImageProperties(TPhotoData& Photo)
{
    // The triggered action gets no image passed to it, so the image is selected first. If it is
    // not in the list, the properties are not opened.
    if (window_.SelectPhotoInList(&Photo, true) < 0) return;
    if (QAction* properties = window_.findChild<QAction*>("PhotoPropItem")) properties->trigger();
}

bool TStatusPages::InsertNewImage(std::unique_ptr<TPhotoData>& Photo, HGLOBAL& Dib, TStatImageStorage)
{
    // The compression depends on the image data, which can be read only while the memory block is
    // locked. The lock is released again before the image is inserted.
    std::optional<TCompressionSetting> compression;
    if (const void* dib = GlobalLock(Dib)) {
        compression = StorageCompressionForDib(window_.ImageHost().ImageSettings(), dib);
        GlobalUnlock(Dib);
    }
    // Reached without a value if the block could not be locked or no compression was found. Photo
    // and Dib have not been changed so far and stay with the caller.
    if (!compression) return false;
    return InsertNewPhoto(window_.ImageHost(), Photo, Dib, 0, 2, *compression, false, false, true, 0);
}

void TStatusPages::AcquireAtPosition(const std::string&) { ShowStatusText(NotInThisVersion); }

void TStatusPages::ImportImageAt(int32_t) { ShowStatusText(NotInThisVersion); }

TPhotoData* TStatusPages::ImageWindowDragPhoto(const QMimeData* Data)
{
    const TO3BitmapWindow* window = TO3BitmapWindow::WindowOfDragData(Data);
    // A window without a bitmap gives null even if drag data names it, so only an image actually
    // loaded there can be dropped.
    return window != nullptr && window->GetOrgDibHandle() != nullptr ? window->PhotoData() : nullptr;
}

void TStatusPages::Beep() { QApplication::beep(); }

void TStatusPages::ShowStatusText(const std::string& Text) { window_.StatusBarManager().SetStatusText(Text); }

bool TStatusPages::OpenListedPhoto(int32_t VNumber)
{
    TO3PhotoListBox* list = window_.PhotoList();
    for (int row = 0; row < list->Count(); ++row) {
        if (list->GetItem(row)->VNumber != VNumber) continue;
        // Images opened one after the other fill the empty windows in turn.
        const std::vector<TO3BitmapWindow*>& windows = window_.CompareArea()->Windows();
        const TO3BitmapWindow* current = window_.CompareArea()->CurrentWindow();
        // An empty current window takes the image itself. If it is occupied, the first empty
        // window becomes current: with images in windows 0 and 1 of four, that is window 2. If
        // none is empty, the current window stays selected.
        if (current != nullptr && current->PhotoData() != nullptr) {
            const auto empty = std::find_if(windows.begin(), windows.end(),
                                            [](const TO3BitmapWindow* Window) { return Window->PhotoData() == nullptr; });
            if (empty != windows.end()) window_.SelectCompareWindow(static_cast<int32_t>(empty - windows.begin()));
        }
        return window_.OpenPhoto(row, false, false, false);
    }
    return false;
}

int32_t TStatusPages::CompareWindowCount() { return static_cast<int32_t>(window_.CompareArea()->Windows().size()); }

std::string TStatusPages::PatientFolder()
{
    const TPatientData* patient = CurrentPatient();
    // Callers get an empty string without a patient and have to test for it before they build a
    // path.
    if (patient == nullptr) return {};
    return PatientFolderOf(window_.CurrentFilesFolder(), window_.CurrentClinic().ClinicID, patient->GetPatientIDText());
}

void TStatusPages::FilesChanged()
{
    UpdateStatusViewButtons(true);
    window_.UpdateCommandStates(ckImage);
}

void TStatusPages::SelectionChanged() { window_.UpdateCommandStates(ckImage); }

void TStatusPages::PlaySound(const std::string& FileName) { window_.ImageHost().PlaySoundFile(FileName); }

bool TStatusPages::StartProgram(const std::string& Program, const std::vector<std::string>& Arguments)
{
    // A Starter function, if one is set, takes the place of the real start and its result is
    // returned.
    if (Starter) return Starter(Program, Arguments);
    QStringList arguments;
    for (const std::string& argument : Arguments) arguments << QString::fromStdString(argument);
    // The arguments go over as a list and not through a shell, so spaces in a file name need no
    // quotes. The program runs on independently, and the result tells only whether it was started.
    return QProcess::startDetached(QString::fromStdString(Program), arguments);
}

std::optional<std::string> TStatusPages::ChooseImportFile(const std::string& Title)
{
    const std::optional<TImportFileChoice> choice =
        window_.ImageHost().SelectOpenFile(Title, "Any file (*.*)|*.*", 1,
                                           window_.ImageHost().ConfiguredRootFolder("importfiles"), "");
    // A cancelled dialog and an empty file name both come back as no choice, so a returned name is
    // never empty.
    if (!choice || choice->FileName.empty()) return std::nullopt;
    return choice->FileName;
}

// ---- the window's side ----

bool TObWindow::DeleteSelectedMediaFile() { return statusPages_ != nullptr && statusPages_->DeleteSelectedMediaFile(); }

}  // namespace orbenta
