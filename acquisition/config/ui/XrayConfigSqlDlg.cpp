/*
 * Builds the dialog with its four pages and keeps them in step. Changes run one way: Connections
 * reports to Combinations, Combinations to ButtonSets and ButtonSets to Assignments. Load sets the
 * pages up in that order, because a later page gets its records from the one before it, and
 * ClearFrames empties them in reverse. Changing the page and closing both go through SaveChanges,
 * which can refuse and so keep the user where the edits are.
 */
#include "acquisition/config/ui/XrayConfigSqlDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/config/StoredBinding.h"
#include "acquisition/config/ui/DeviceButtonSetsFrame.h"
#include "acquisition/config/ui/DeviceCombinationsFrame.h"
#include "acquisition/config/ui/DeviceConnectionsFrame.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/system/SessionData.h"
#include "foundation/system/SessionMgrIntf.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// The help has no page of its own for this dialog: its default topic.
constexpr int32_t kHelpContext = 0;

// The values are tab indexes. They have to match both the order of the addTab calls and the order
// in Frames(), since PageChanged compares them with the indexes the tab widget reports.
enum TPage { pgConnections = 0, pgCombinations, pgButtonSets, pgAssignments };

}  // namespace

// Builds the widgets first, then the links between the pages, and loads the records last, when the
// handlers are in place. PageChanged is connected after the tabs were added, because adding the
// first tab already emits currentChanged.
TXrayConfigSqlDlg::TXrayConfigSqlDlg(TXrayConfigSqlSources Sources, QWidget* Parent)
    : QDialog(Parent), sources_(std::move(Sources))
{
    // Tests the member, as the parameter has been moved from. A throw here leaves no widgets
    // behind, and the destructor of this class does not run for the unfinished object.
    if (!sources_.Storage) throw Exception("Cannot load/store settings: database is not opened");
    setObjectName("XrayConfigSqlDlg");
    setWindowTitle(LangText(1480));
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    Connections = new TDeviceConnectionsFrame(sources_.Cache, sources_.Manager, Pages);
    Combinations = new TDeviceCombinationsFrame(sources_.Cache, sources_.ShowSettingsForm, sources_.Settings, Pages);
    ButtonSets = new TDeviceButtonSetsFrame(Pages);
    Assignments = new TAssignmentsFrame(Pages);
    Pages->addTab(Connections, LangText(1841));
    Pages->addTab(Combinations, LangText(1821));
    Pages->addTab(ButtonSets, LangText(1844));
    Pages->addTab(Assignments, LangText(1823));

    auto* filter = new QGroupBox(LangText(500), this);
    LocationCheckBox = new QCheckBox(QString::fromStdString(GetLangStr(1819) + ":"), filter);
    LocationCheckBox->setObjectName("LocationCheckBox");
    LocationCombo = new QComboBox(filter);
    LocationCombo->setObjectName("LocationCombo");
    auto* filterRow = new QHBoxLayout(filter);
    filterRow->addWidget(LocationCheckBox);
    filterRow->addWidget(LocationCombo, 1);
    auto* buttons = new QDialogButtonBox(this);
    CloseBtn = buttons->addButton(LangText(371), QDialogButtonBox::RejectRole);
    CloseBtn->setObjectName("CloseBtn");
    HelpBtn = buttons->addButton(LangText(29), QDialogButtonBox::HelpRole);
    HelpBtn->setObjectName("HelpBtn");
    HelpBtn->setIcon(QIcon::fromTheme("help-contents"));
    HelpBtn->setEnabled(static_cast<bool>(sources_.ShowHelp));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(filter);
    layout->addWidget(Pages, 1);
    layout->addWidget(buttons);

    // The cast relies on a page reporting records of its own kind; the same holds for the two
    // handlers below.
    Connections->OnChange = [this](TConfigListFrame&, TObject* Record, TConfigChange Kind) {
        Combinations->ConnectionChanged(static_cast<TCfgDeviceConnection*>(Record), Kind);
    };
    Combinations->OnChange = [this](TConfigListFrame&, TObject* Record, TConfigChange Kind) {
        ButtonSets->CombinationChanged(static_cast<TCfgDeviceCombination*>(Record), Kind);
    };
    ButtonSets->OnChange = [this](TConfigListFrame&, TObject* Record, TConfigChange Kind) {
        // Assignments hears of the new set before OfferBinding may ask it to bind that set.
        Assignments->ButtonSetChanged(static_cast<TCfgButtonSet*>(Record), Kind);
        if (Kind == ccAdded) OfferBinding(static_cast<TCfgButtonSet*>(Record));
    };
    connect(buttons, &QDialogButtonBox::helpRequested, this, [this] {
        if (sources_.ShowHelp) sources_.ShowHelp(kHelpContext);
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &TXrayConfigSqlDlg::reject);
    // clicked and activated come from the user only. Neither the setChecked call below nor the
    // filling of the combo in Load runs the filter by itself.
    connect(LocationCheckBox, &QCheckBox::clicked, this, &TXrayConfigSqlDlg::FilterChanged);
    connect(LocationCombo, &QComboBox::activated, this, [this] {
        // Choosing a location implies that the user wants to filter by it, so the box is ticked
        // first; FilterChanged reads its state.
        LocationCheckBox->setChecked(true);
        FilterChanged();
    });
    connect(Pages, &QTabWidget::currentChanged, this, &TXrayConfigSqlDlg::PageChanged);
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
    Pages->setCurrentIndex(0);
    Load();
}

// Runs for added sets only. It ends without a question when there is no record, no session or no
// storage, or when an assignment already reaches this workstation.
void TXrayConfigSqlDlg::OfferBinding(TCfgButtonSet* Added)
{
    if (Added == nullptr || sources_.Session == nullptr || !sources_.Storage) return;
    // Without a binding the new toolbar would reach no workstation, and the input form no device.
    std::vector<std::unique_ptr<TDbAssignment>> fitting;
    LoadWorkstationAssignments(*sources_.Session, *sources_.Storage, fitting);
    if (!fitting.empty()) return;
    const std::string computer = sources_.Session->GetEffectiveComputerName();
    if (AppMessageDlg(Format("The workstation %s has no X-ray toolbar yet. Bind the new toolbar to it?", computer),
                      TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    ShowingErrors([&] { Assignments->BindToComputer(*Added, computer); });
}

// The pages are child widgets, so the base class deletes them after scopes_ and sources_ are gone.
// They are emptied here, while what Setup gave them still exists.
TXrayConfigSqlDlg::~TXrayConfigSqlDlg()
{
    // The handlers go first, so that emptying one page cannot call into its neighbour.
    for (TConfigListFrame* frame : Frames()) frame->OnChange = nullptr;
    ClearFrames();
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
}

// Empties the pages before scopes_ is read again, then fills the location list, and sets up the
// pages from the first to the last.
void TXrayConfigSqlDlg::Load()
{
    const auto hourGlass = AutoHourGlass();  // while the pages load
    ClearFrames();
    scopes_.LoadFromFolder(sources_.ScopeFolder);
    if (sources_.DirectoryLocations) scopes_.LoadFromDirectory(sources_.DirectoryLocations);
    TStringList locations;
    scopes_.FillLocationList(locations);
    LocationCombo->clear();
    // The address of the location is kept as a number in the item data. FilterChanged casts it
    // back later, so the object has to outlive the local list.
    for (int i = 0; i < locations.Count(); ++i)
        LocationCombo->addItem(QString::fromStdString(locations[i]),
                               QVariant::fromValue(reinterpret_cast<quintptr>(locations.Objects(i))));
    // Sorting moves the rows, so a row no longer tells the index in locations; the item data moves
    // along with its text. The first row is chosen after the sort, as the current row would
    // otherwise follow its old entry.
    LocationCombo->model()->sort(0);
    LocationCombo->setCurrentIndex(0);
    Connections->Setup(scopes_, sources_.Storage);
    // Passed as a function, so that Combinations gets the list as it is at the time of asking.
    // ButtonSets below does the same with the combinations.
    Combinations->Setup(sources_.Storage, [this] { return Connections->AllConnections(); });
    ButtonSets->Setup(sources_.Storage, [this] { return Combinations->AllCombinations(); });
    // ButtonSets() is evaluated here and not later, so the page must have been set up by now.
    Assignments->Setup(sources_.Directory, sources_.Storage, scopes_, ButtonSets->ButtonSets());
}

std::array<TConfigListFrame*, 4> TXrayConfigSqlDlg::Frames() const
{
    return {Connections, Combinations, ButtonSets, Assignments};
}

// The later pages hold references into the earlier ones: they go first.
void TXrayConfigSqlDlg::ClearFrames()
{
    const std::array<TConfigListFrame*, 4> frames = Frames();
    for (auto frame = frames.rbegin(); frame != frames.rend(); ++frame) (*frame)->ClearAll();
}

// Sends the same filter to the four pages. When the box is ticked but the combo has no current
// location, they get true with an empty ID.
void TXrayConfigSqlDlg::FilterChanged()
{
    const bool enabled = LocationCheckBox->isChecked();
    const auto* location = reinterpret_cast<const TCfgLocation*>(LocationCombo->currentData().value<quintptr>());
    const std::string id = enabled && location != nullptr ? location->ID : std::string();
    for (TConfigListFrame* frame : Frames()) frame->SetLocationFilter(enabled, id);
}

// Gives nullptr for an index outside the pages, such as the -1 a tab widget reports when it has no
// current page.
TConfigListFrame* TXrayConfigSqlDlg::FrameOf(int Index) const
{
    return Index >= 0 && Index < static_cast<int>(Frames().size()) ? Frames()[static_cast<size_t>(Index)] : nullptr;
}

// The tab widget has already switched when this runs, so a refusal has to switch back. Leaving
// page 0 for page 2 with edits the user keeps: SaveChanges gives false, index 0 is set again and
// currentPage_ is still 0.
void TXrayConfigSqlDlg::PageChanged(int Index)
{
    if (reverting_) return;
    const int left = currentPage_;
    if (TConfigListFrame* frame = FrameOf(left); frame != nullptr && !frame->SaveChanges(true)) {
        // The page that was left keeps its unsaved edits: it stays.
        reverting_ = true;
        Pages->setCurrentIndex(left);
        reverting_ = false;
        return;
    }
    currentPage_ = Index;
    // The selection is carried towards the later pages: from a connection to its first combination
    // or button set, and below from a combination to its first button set.
    if (left == pgConnections && Connections->Selected() != nullptr) {
        const auto* connection = static_cast<const TCfgDeviceConnection*>(Connections->Selected());
        if (Index == pgCombinations) Combinations->SelectFirstUsingConnection(connection);
        if (Index == pgButtonSets) ButtonSets->SelectFirstUsingConnection(connection);
    }
    if (left == pgCombinations && Index == pgButtonSets && Combinations->Selected() != nullptr)
        ButtonSets->SelectFirstHoldingCombination(static_cast<const TCfgDeviceCombination*>(Combinations->Selected()));
}

// Hidden pages are asked too. The first refusal ends the closing and leaves the dialog open with
// its records, which is why the pages are cleared only after the loop.
void TXrayConfigSqlDlg::reject()
{
    for (TConfigListFrame* frame : Frames())
        if (!frame->SaveChanges(true)) return;
    ClearFrames();
    QDialog::reject();
}

}  // namespace orbenta
