/*
 * Works out which commands of the main window are enabled, visible or checked, and applies the
 * result to the window. EvaluateFacts condenses the program's state into plain facts;
 * UpdateCommandStates reads them together with the kinds of change and returns a sparse set of
 * states by object name; ApplyCommandStates finds the objects and changes what differs. A command
 * or property no block touched is absent from the set and stays as it is on the screen. The
 * deciding functions touch no widget, so they can be run without a window. Width rules and patient
 * status marks are worked out separately.
 */
#include "app/mainwindow/CommandStates.h"

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QToolButton>
#include <QWidget>

#include <initializer_list>
#include <unordered_map>
#include <vector>

#include "app/core/CoreStages.h"

namespace orbenta {

namespace {

// Collects the states while the blocks run; Enabled answers what a command has just received, for
// the rules that copy it.
class TStateBuilder {
public:
    // Keeps a reference to the states, so they must outlive the builder.
    explicit TStateBuilder(TCommandStates& States) : states_(States) {}

    // Returns the value it stored, which lets one call feed another: an inner Enable sets the
    // button and the outer one gives the menu item the same value.
    bool Enable(const char* Name, bool Value)
    {
        // The first access creates the entry, and only this property of it is set. A later call
        // for the same name wins: with ckRoles LogWindowsMenu first gets R(5000) and further down
        // R(5000) && P.
        states_.States[Name].Enabled = Value;
        return Value;
    }
    void Enable(std::initializer_list<const char*> Names, bool Value)
    {
        for (const char* name : Names) Enable(name, Value);
    }
    void Show(const char* Name, bool Value) { states_.States[Name].Visible = Value; }
    void Check(const char* Name, bool Value) { states_.States[Name].Checked = Value; }

private:
    TCommandStates& states_;
};

// One kind in common is enough. Kinds is a set of bits, so several changes can be handled in one
// update.
bool Meets(TChangeKinds Kinds, std::initializer_list<TChangeKind> Members)
{
    for (TChangeKind member : Members)
        if (Kinds & member) return true;
    return false;
}

const char* YesNo(bool Value) { return Value ? "true" : "false"; }

}  // namespace

// On these pages H in UpdateCommandStates is false, which turns off the commands that work on a
// single shown image.
bool IsStatusPage(int32_t ViewMode) { return ViewMode == 1 || ViewMode == 2 || ViewMode == 7; }

// Later facts build on earlier ones, so the order of the assignments matters. Fields not assigned
// here, such as the role callbacks and the settings, keep what the caller put in.
void EvaluateFacts(const TFactSources& Sources, TCommandFacts& Facts)
{
    // A closing database counts as not open, whatever place its stage has in the order.
    Facts.DatabaseOpen = Sources.Stage >= StageDbOpen && Sources.Stage != StageDbClosing;
    // A missing clinic ID and any ID below 1 both mean that no clinic is chosen.
    Facts.ClinicCurrent = Facts.DatabaseOpen && Sources.ClinicID && *Sources.ClinicID >= 1;
    Facts.AccessAllowed = Sources.AccessAllowed;
    Facts.MayOpenPatients = Facts.ClinicCurrent && Sources.AccessAllowed;
    // Access is not part of this fact: a patient can count as open while AccessAllowed is false.
    // Rules that need both therefore test P or AccessAllowed beside Q.
    Facts.PatientOpen = Facts.ClinicCurrent && Sources.PatientID && !Sources.PatientID->empty();
    Facts.ImageWindowActive = Sources.ImageWindowActive;
    Facts.StatusPage = IsStatusPage(Sources.ViewMode);
}

// Null means that no block set anything for this name, which differs from a disabled command. The
// pointer leads into States and is good only while that entry exists.
const TCommandState* TCommandStates::Find(const std::string& Name) const
{
    const auto it = States.find(Name);
    return it == States.end() ? nullptr : &it->second;
}

// Each block runs when one of its kinds has changed, and must list every kind its rules depend on,
// or a command would keep an outdated state. The blocks run from general to specific, since a
// later one may overwrite an earlier value.
TCommandStates UpdateCommandStates(TChangeKinds Kinds, const TCommandFacts& Facts)
{
    TCommandStates result;
    TStateBuilder s(result);
    // Tells whether the current role may use a function. Without a callback every function is
    // allowed.
    const auto R = [&](int32_t Function) { return !Facts.Allowed || Facts.Allowed(Function); };
    const bool D = Facts.DatabaseOpen;
    const bool P = Facts.MayOpenPatients;
    const bool Q = Facts.PatientOpen;
    const bool W = Facts.ImageWindowActive;
    const bool M = Facts.StatusPage;
    // A patient is open and the page shows images rather than a status: the base condition of most
    // image commands below.
    const bool H = Q && !M;

    if (Meets(Kinds, {ckRoles})) {
        s.Enable("MonitorTestItem", R(5002));
        // The menu disappears when the function is not allowed, instead of staying greyed out.
        s.Show("LogWindowsMenu", s.Enable("LogWindowsMenu", R(5000)));
        // One right governs both explorer commands, in the menu and in the file list, each enabled
        // and shown together.
        const bool explorer = s.Enable("WindowsExplorerItem", R(5001));
        s.Show("WindowsExplorerItem", explorer);
        s.Enable("FDbLbOpenExplorerHereItem", explorer);
        s.Show("FDbLbOpenExplorerHereItem", explorer);
        s.Enable("OpenVideoHelpItem", R(6000));
        s.Enable("OrbentaManualOnTheWebItem", R(6001));
        s.Enable("OrbentaOnTheWebItem", R(6002));
        s.Enable("RemoteSupportSep", R(6003));
        s.Enable("AboutItem", R(6004));
        s.Enable("CfgDbSettingsItem", R(4001));
        s.Enable("ToothSelect", true);
    }

    if (Meets(Kinds, {ckDatabase})) {
        // The private copies of the program ini hold the workplace's own keys and window places on
        // every backend.
        s.Show("IniFileSettingsItem", D);
        s.Enable({"ImportObdItem", "ViewMenu", "ImageMenu", "ShowWsToolBarBtn"}, D);
    }

    if (Meets(Kinds, {ckDatabase, ckRoles})) {
        s.Enable("DatabaseMenu", D && R(1002));
        s.Enable("PrinterSetupMenu", D && R(4008));
        s.Enable("SimpleStatusModeItem", D && R(2501));
        // The compare page's split buttons follow the menu, so one value serves all five.
        const bool split = s.Enable("SplitMenu", D && R(2502));
        s.Enable({"CompSplit1Btn", "CompSplit2Btn", "CompSplit3Btn", "CompSplit4Btn"}, split);
        s.Enable("SwitchMonitorItem", D && R(2506));
        s.Enable({"ViewMeasurementsItem", "ViewSoAnnotationsItem"}, D && R(2507));
        s.Enable("ViewMarkersItem", D && R(2508));
        s.Enable("BlinkMarkersItem", D && R(2509));
        s.Enable("TextOnIconsItem", D && R(2510));
        s.Enable("FDbLbDeleteItem", D && R(3032));
        s.Enable({"FlbExportOriginalItem", "FlbExportDisplayedItem"}, D && R(3006));
        const bool setAll = s.Enable("FlbSetAllOnItem", D && R(3037));
        s.Enable({"FlbSetAllOffItem", "FlbBatchPrintItem", "FlbPrintWideItem"}, setAll && D);
        const bool printCurrent = s.Enable("FlbPrintCurrentItem", D && R(3027));
        s.Enable("FlbPrintToPhotoPrinterItem", printCurrent && D);
        s.Enable("FlbSendToItem", D && R(3026));
        s.Enable("FlbToolsMenu", D && R(3038));
        // Besides the right, the waiting room itself must be in use.
        s.Enable("WaitingRoomItem", D && R(4010) && Facts.WaitingRoom);
        s.Enable({"CfgAppSettingsItem", "ImportFilesManualItem", "ImportFilesAutomaticItem", "ImportFilesSetPathItem"},
                 D && R(4000));
        s.Enable("CfgExtSettingsItem", D && R(4002));
        s.Enable("CfgComSettingsItem", D && R(4003));
        s.Enable("CfgXraySettingsItem", D && R(4005));
        s.Enable("UserSecuritySettingsItem", D && R(4006));
        s.Enable({"CfgDevSettingsItem", "DocAskDateCk"}, D && R(4004));
        s.Enable("IniFileSettingsItem", D && R(4009));
        s.Enable("SelectUserRoleItem", D && R(4007));
        // Choosing a default role makes sense only while roles are checked at all.
        s.Enable("SelectDefaultRoleItem", D && R(4013) && Facts.RolesChecking);
        // Needs two rights at once; lacking either disables the item.
        s.Enable("ReceivedItem", D && R(1001) && R(2000));
        s.Enable({"StatisticsItem", "RecompressImagesItem", "DatabaseHealthCheckitem"}, D);
        // The right to the view menu is the precondition for each page below, so without it all
        // page buttons and items are off.
        const bool views = s.Enable("StatusViewMenu", D && R(2500));
        s.Enable({"SvCompareBtn", "SvAcquisitionBtn", "SvVeruredevIzuBtn", "svNotificationsBtn", "SvCompareItem"},
                 views);
        struct TViewButton {
            const char* Button;
            const char* Item;
            int32_t Function;
        };
        // Each page has a right of its own on top of the common one: with views true and 2513
        // refused, only SvColorBtn and SvColorItem are off.
        const TViewButton viewButtons[] = {
            {"SvXraysBtn", "SvXraysItem", 2512},         {"SvColorBtn", "SvColorItem", 2513},
            {"SvImplantBtn", "SvImplantItem", 2514},     {"SvCephBtn", "SvCephItem", 2515},
            {"SvDocumentsBtn", "SvDocumentsItem", 2516}, {"SvFileDatabaseBtn", "SvFileDatabaseItem", 2517},
            {"SvCtViewBtn", "SvCtViewItem", 2518},
        };
        for (const TViewButton& view : viewButtons) s.Enable(view.Item, s.Enable(view.Button, views && R(view.Function)));
        s.Enable("DirectImportBtn", D && R(3028));
    }

    if (Meets(Kinds, {ckDatabase, ckClinic, ckRoles})) {
        // Logged whenever this block runs, so the log shows why patients could or could not be
        // opened at that moment.
        result.LogLines.push_back(std::string("CanOpenPatients: ") + YesNo(P));
        result.LogLines.push_back(std::string("Full access: ") + YesNo(Facts.FullAccess));
        s.Enable("PatientMenu", P);
        // Shown by setting and access alone; the two commands below for selecting and creating a
        // patient also ask for a right.
        s.Show("OpenRecentPatientMenu", Facts.EnableRecentPatients && P);
        s.Show("SelectPatItem", P);
        // Without a clinic the clinic list is the one way to make one (a first start whose clinic
        // dialog was cancelled), so it stays at hand while the database is open.
        s.Show("DentistsItem", P || (D && !Facts.ClinicCurrent));
        // Visible for anyone who may open patients here, but greyed out without the right.
        s.Enable("SelectPatItem", R(2012) && P);
        s.Enable("NewPatientItem", R(2002) && P);
        // Bringing in a patient from outside takes three rights: 1001, 2002 and 3001.
        s.Enable({"FromDisketteItem", "FromInternetItem"}, R(1001) && R(2002) && R(3001) && P);
        s.Enable("ImportXDbItem", P);
    }

    // Stands outside the blocks because the next one and the image block both use it. Without this
    // right all commands that add or change images are off.
    const bool acquire = R(3001);
    if (Meets(Kinds, {ckDatabase, ckClinic, ckPatient, ckRoles})) {
        // Q alone would not do, as a patient can be open without access; P adds that condition.
        s.Enable("ClosePatientItem", R(2011) && P && Q);
        s.Enable("DeletePatientItem", R(2003) && Facts.EnableDeletePhotos && Q);
        // The two marks are set only with an open patient and always as opposites. Without one
        // they stay unset here, so the old marks remain in the disabled menu.
        if (s.Enable("PatientDentitionMenu", Q)) {
            s.Check("PatientDentitionPrimaryItem", Facts.PrimaryDentition);
            s.Check("PatientDentitionPermanentItem", !Facts.PrimaryDentition);
        }
        const bool print = s.Enable("PrintBtn", R(3027) && Q);
        s.Enable("MainPrintMenu", print);
        // Follows the print button, but is off while printing from a profile is already open.
        s.Enable("PrintProfBtn", print && !Facts.PrintFromProfileOpen);
        s.Enable("EmailBtn", R(3026) && Q);
        s.Enable("PaintBtn", R(3006) && R(3007) && acquire && Q);
        s.Enable("PatExportItem", R(3006) && Q);
        // The button gets the full rule, and the menu item the same value narrowed by the device
        // manager, so the item can be off while the button is on.
        s.Enable("AutoImportItem", s.Enable("AutoImportBtn", Facts.AutoImportEnabled && R(3014) && acquire && Q) &&
                                       Facts.HasImageDeviceManager);
        // Searching asks for P and not Q: it works before any patient is open.
        s.Enable("SearchImagesBtn", s.Enable("SearchImagesItem", R(2000) && R(3003) && P));
        s.Enable("LogWindowsMenu", R(5000) && P);
        s.Show("ReplicateBtn", R(2010) && Facts.PatReplicationClient && acquire && Facts.ReplicationBackend);
        // These buttons have no fixed names, so the value travels in a field of its own and
        // ApplyCommandStates passes it to EnableAcquisitionButtons.
        result.AcquisitionButtons = acquire && R(3012) && Q;
        const char* const photoButtons[] = {"NewPhoto1Btn", "NewPhoto2Btn", "NewPhoto3Btn", "NewPhoto4Btn"};
        const char* const acquireItems[] = {"Acquire1Item", "Acquire2Item", "Acquire3Item", "Acquire4Item"};
        // Button, item and right run in parallel: i = 2 joins NewPhoto3Btn, Acquire3Item and
        // function 3010.
        for (int i = 0; i < 4; ++i) s.Enable(acquireItems[i], s.Enable(photoButtons[i], acquire && Q && R(3008 + i)));
        s.Enable("VideoBtn", s.Enable("VideoItem", acquire && R(3012) && Q));
        s.Enable("ImportItem", R(3007) && acquire && Q);
        s.Enable("RefreshPatItem", R(2009) && Q);
        // Either right is enough to open the properties.
        s.Enable("PatientPropItem", (R(2007) || R(2013)) && Q);
        s.Enable({"PatientStatusItem", "PatientStatusItmPopup"}, R(2004) && Q);
        result.PatientStatusMarks = R(2004) && Q;
        // Moving images asks for access as well as an open patient, because Q does not include it.
        s.Enable("MoveFromPatientItem", R(3005) && Facts.AccessAllowed && Q);
        s.Enable("MoveToPatientItem", R(3004) && Facts.AccessAllowed && Q);
        s.Enable("BitewingStatusBtn", s.Enable("BitewingStatusItem", R(2008) && Q));
        s.Enable("SynchronizeItem", R(2006) && Q);
        s.Enable("ScanItem", R(3013) && acquire && Q);
        s.Enable("DocScanBtn", s.Enable("ScannerBtn", R(3013) && acquire && Q));
        s.Enable("SendNotesToAdminItem", R(4011) && Q);
        s.Enable("ViewImageAreaProfilesItem", R(2511));
        s.Show("CompLeftTopIVPanel", Facts.ImageAreaProfilesChecked);
        s.Enable({"CompLeftTopIVCb", "CompLeftTopSaveIVBtn", "CompLeftTopDelIVBtn"}, Q);
        s.Enable("FDbImportBtn", R(3029) && acquire && Q);
    }

    if (Meets(Kinds, {ckImage})) s.Enable({"ZoomInBtn", "ZoomOutBtn", "LoupeBtn"}, Q);
    if (Meets(Kinds, {ckDatabase, ckClinic, ckPatient, ckImage, ckRoles})) {
        // Each of these joins one right with the general right to acquire, so a role without 3001
        // loses the whole group, whatever its single rights are.
        const bool Rf = R(3020) && acquire;
        const bool Rm = R(3019) && acquire;
        const bool Rr = R(3018) && acquire;
        const bool Rz = R(3033) && acquire;
        const bool Rs = R(3034) && acquire;
        const bool Rh = R(3023) && acquire;
        const bool Rp = R(3025) && acquire;
        s.Enable("ZoomToFullViewAreaItem", R(2504) && Q);
        s.Enable("ZoomToFullScreenItem", R(2505) && Q);
        s.Enable({"InteractiveContrastItem", "SetContrastItem"}, s.Enable("AdjustContrastBtn", R(3021) && Q));
        s.Enable("AutoContrastBtn", R(3022) && Q);
        s.Enable("OpenMeasurementsItem", s.Enable("OpenMeasurementsBtn", R(4012) && Q));
        s.Enable("OpenSecondOpinionBtn", R(4012) && Q);
        s.Enable("SubtractModeItem", R(3024) && Q);
        // The rule also depends on the page, the selection and the image's date, so it has a
        // function of its own.
        s.Enable({"FlbDeleteItem", "DeleteBtn", "DeleteItem"}, DeleteCommandsEnabled(Facts));
        s.Enable("FlbCopyItem", R(3015));
        s.Enable("PhotoPropItem", Q && Rp);
        s.Enable("ResetImgItem", H && Rr);
        s.Enable("RotateMirrorMenu", H && Rm);
        s.Enable({"EffectsMenu", "NegativeBtn", "PseudoColorItem", "SharpenBtn", "SharpenItem", "SmoothenBtn",
                  "SmoothenItem", "MedianFilterItem", "EmbossFilterItem", "TestImgBetterXrayBtn"},
                 H && Rf);
        s.Enable("SoftTissueFilterItem", H && Rs);
        s.Enable("HistogramItem", H && Rh);
        s.Enable("StatPopupPhotoPropItem", s.Enable("FlbPropertiesItem", H && Rp));
        // The Bw commands act on one image window, so beside H they mostly ask for W, an active
        // one.
        s.Enable("BwCloseItem", R(3035) && H && W);
        // Closing all windows needs no active one, so only the right and the page count.
        s.Enable("BwCloseAllItem", R(3035) && !M);
        s.Enable("BwFullScreenModeItem", R(2505) && H && W);
        s.Enable({"BwResetAllItem", "BwResetContrastItem"}, H && Rr && W);
        s.Enable("BwResetZoomItem", H && Rz && W);
        s.Enable({"BwRotate90Item", "BwRotate180Item", "BwRotate270Item", "BwMirrorXItem", "BwMirrorYItem"},
                 H && Rm && W);
        s.Enable({"BwColorBandingItem", "BwColorDifferencingItem"}, H && Rf && W);
        s.Enable("BwSoftTissueFilterItem", H && Rs && W);
        s.Enable("BwHistogramItem", H && Rh && W);
        s.Enable("BwPropertiesItem", H && Rp && W);
        s.Enable({"ExportOriginalItem", "ExportDisplayedItem", "CopyItem"}, R(3006) && Q && W);
        s.Enable("DuplicateItem", acquire && Q && W);
        // Needs a colour image. When the colour is not known the command stays available, as
        // value_or(true) treats the image as coloured.
        s.Enable("SmileBtn",
                 s.Enable("ToothWhitenerItem", R(3017) && H && Facts.ActiveImageColour.value_or(true)));
        s.Enable("OpenMeasurementsItem", R(4012) && Q);
        s.Enable({"CompSf1Btn", "CompSf2Btn", "CompSf3Btn", "CompSf4Btn", "CompMfBtn", "CompEmbBtn", "ImpSf1Btn",
                  "ImpSf2Btn", "ImpSf3Btn", "ImpSf4Btn", "ImpMfBtn", "ImpEmbBtn", "CephSf1Btn", "CephSf2Btn",
                  "CephSf3Btn", "CephSf4Btn", "CephMfBtn", "CephEmbBtn"},
                 R(3020) && Q);
        s.Enable({"CompResetContrastBtn", "ImpResetContrastBtn", "CephResetContrastBtn"}, H && Rr);
        s.Enable({"CompHeContrastBtn", "ImpHeContrastBtn", "CephHeContrastBtn", "CompHsContrastBtn",
                  "ImpHsContrastBtn", "ImpAdjustCUd", "ImpAdjustBUd", "CephHsContrastBtn", "CephAdjustCUd",
                  "CephAdjustBUd"},
                 H && Rf);
    }

    // Sets no command by name; the flag records that a change concerning these states took place.
    if (Meets(Kinds, {ckDatabase, ckCt, ckRoles})) result.CtPageStates = true;
    return result;
}

// The tests run from cheap and general to specific. Function 3002 permits deleting images of any
// date; without it function 3000 is asked for the date of the selected image. A missing Allowed
// callback permits, but a missing AllowedForDate refuses.
bool DeleteCommandsEnabled(const TCommandFacts& Facts)
{
    if (!Facts.PatientOpen || !Facts.EnableDeletePhotos) return false;
    // This page goes by its selected file entry, so no image date is needed.
    if (Facts.ViewMode == 6) return Facts.FileEntrySelected;
    // Without a creation date no image can be deleted, and the dereference in the last line relies
    // on this test.
    if (!Facts.SelectedImageCreated) return false;
    if (!Facts.Allowed || Facts.Allowed(3002)) return true;
    return Facts.AllowedForDate && Facts.AllowedForDate(3000, *Facts.SelectedImageCreated);
}

bool IsWideWindow(bool Maximized, int32_t ScreenWidth, int32_t NormalPlacementWidth)
{
    constexpr int32_t NarrowLimit = 690;
    // A maximised window fills the screen, so its normal width says nothing. The limit itself
    // counts as narrow: 690 gives false, 691 gives true.
    return Maximized ? ScreenWidth > NarrowLimit : NormalPlacementWidth > NarrowLimit;
}

// Sets visibility only, so the enabled states from UpdateCommandStates remain untouched when this
// result is applied.
TCommandStates WidthRuleStates(bool Wide, bool AutoImportEnabled)
{
    TCommandStates result;
    TStateBuilder s(result);
    for (const char* name : {"PaintBtn", "DeleteBtn", "VideoBtn", "ScannerBtn"}) s.Show(name, Wide);
    // Needs a wide window and the setting; either one missing hides the button.
    s.Show("AutoImportBtn", Wide && AutoImportEnabled);
    return result;
}

// Each sub item has two neighbouring images, plain and marked. Item k from 1 to 6 stands for
// Codes[k - 1], and item 0 for any other status. Base 10 and status 400 give 10, 12, 14, 17, 18,
// 20, 22, where 17 marks item 3. An unknown status gives 11 for item 0 and plain images for the
// rest, so exactly one item is marked.
std::array<int32_t, 7> PatientStatusImageIndexes(int32_t Base, int32_t Status)
{
    static constexpr int32_t Codes[] = {300, 350, 400, 500, 600, 700};
    std::array<int32_t, 7> indexes{};
    bool known = false;
    for (int32_t k = 1; k <= 6; ++k) {
        const bool own = Status == Codes[k - 1];
        known = known || own;
        indexes[k] = Base + 2 * k + (own ? 1 : 0);
    }
    indexes[0] = Base + (known ? 0 : 1);
    return indexes;
}

// Turns the image indexes into check marks. This works only for an even Base, since an odd index
// then means the marked image; an odd Base would reverse all marks.
void SetPatientStatusImages(QAction& Item, int32_t Base, int32_t Status)
{
    if (Item.menu() == nullptr) return;
    const QList<QAction*> subItems = Item.menu()->actions();
    const std::array<int32_t, 7> indexes = PatientStatusImageIndexes(Base, Status);
    // Stops at the shorter of both lists, so a menu with fewer than seven entries is handled and
    // further entries are left alone.
    for (int32_t k = 0; k < static_cast<int32_t>(indexes.size()) && k < subItems.size(); ++k) {
        subItems[k]->setCheckable(true);
        subItems[k]->setChecked(indexes[k] % 2 == 1);
    }
}

namespace {

// The buttons the acquisition manager placed: from the bar's second entry up to VideoBtn or the
// first entry without a tool button.
void EnableAcquisitionButtons(QObject& Root, bool Enabled)
{
    auto* bar = Root.findChild<QToolBar*>("AcquisitionToolBar");
    // A window without this bar is accepted silently.
    if (bar == nullptr) return;
    const QList<QAction*> entries = bar->actions();
    for (qsizetype i = 1; i < entries.size(); ++i) {
        QAction* entry = entries[i];
        // The loop ends here instead of skipping the entry, so whatever follows the placed buttons
        // keeps its own state.
        if (entry->objectName() == "VideoBtn" || entry->isSeparator() ||
            qobject_cast<QToolButton*>(bar->widgetForAction(entry)) == nullptr)
            break;
        if (entry->isEnabled() != Enabled) entry->setEnabled(Enabled);
    }
}

}  // namespace

// Objects without a state keep theirs, and a name without an object is passed over. Because only
// differences are written, repeated updates leave matching objects alone.
void ApplyCommandStates(QObject& Root, const TCommandStates& States)
{
    // The named actions and widgets, found in one walk over the window's objects (a walk per name
    // made each update visit the thousands of objects once for every command), in the order a
    // search by name gives them; guarded, as a change applied may delete objects.
    struct TNamed {
        std::vector<QPointer<QAction>> Actions;
        std::vector<QPointer<QWidget>> Widgets;
    };
    std::unordered_map<QString, TNamed> named;
    // Every wanted name gets an entry up front, even if no object bears it, so the at() call below
    // cannot fail.
    for (const auto& entry : States.States) named.try_emplace(QString::fromStdString(entry.first));
    for (QObject* object : Root.findChildren<QObject*>()) {
        const auto found = named.find(object->objectName());
        // Skips the many objects no command refers to.
        if (found == named.end()) continue;
        if (auto* action = qobject_cast<QAction*>(object))
            found->second.Actions.emplace_back(action);
        else if (auto* widget = qobject_cast<QWidget*>(object))
            found->second.Widgets.emplace_back(widget);
    }
    for (const auto& [name, state] : States.States) {
        const TNamed& objects = named.at(QString::fromStdString(name));
        // The guarded pointer is read when its turn comes, so an object deleted by an earlier
        // change shows up as null and is skipped.
        for (QAction* action : objects.Actions) {
            if (action == nullptr) continue;
            if (state.Enabled && action->isEnabled() != *state.Enabled) action->setEnabled(*state.Enabled);
            if (state.Visible && action->isVisible() != *state.Visible) action->setVisible(*state.Visible);
            if (state.Checked) {
                // Comes before the mark, as only a checkable action can show one.
                action->setCheckable(true);
                if (action->isChecked() != *state.Checked) action->setChecked(*state.Checked);
            }
        }
        for (QWidget* widget : objects.Widgets) {
            // A menu's action stands for it; showing the menu itself would pop it up.
            if (widget == nullptr || qobject_cast<QMenu*>(widget) != nullptr) continue;
            if (state.Enabled && widget->isEnabled() != *state.Enabled) widget->setEnabled(*state.Enabled);
            // Tests isHidden and not isVisible, since a widget in a hidden parent is invisible
            // without being hidden itself. Equal values mean a difference: hidden true with
            // Visible true calls for showing it.
            if (state.Visible && widget->isHidden() == *state.Visible) widget->setVisible(*state.Visible);
        }
    }
    // Empty when the patient block did not run, and then the placed buttons are left as they are.
    if (States.AcquisitionButtons) EnableAcquisitionButtons(Root, *States.AcquisitionButtons);
}

}  // namespace orbenta
