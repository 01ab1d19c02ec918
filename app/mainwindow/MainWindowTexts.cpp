/*
 * Builds the main window's menu bar and two tool button menus from tables, then gives actions
 * their texts by language number. The object name ties the steps together: CreateMainMenus names
 * each action and menu it makes, and ApplyMainWindowTexts finds them by that name. Creation
 * therefore comes first, and it needs the tool bars and their button actions to exist already.
 * Texts that are more than one language string with a fixed ending are put together last, in
 * ApplyComposedTexts, partly on top of what the table has set.
 */
#include "app/mainwindow/MainWindowTexts.h"

#include <QAction>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/mainwindow/NamedActions.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"

namespace orbenta {

namespace {

// One line of the main menu: the component, its depth (0 for the six menus of the bar) and
// whether it opens a sub-menu.
struct TMenuLine {
    const char* Name;
    int Depth;
    bool IsMenu;
};

// The order of the lines is the tree: a line belongs to the nearest menu line above it that is one
// level shallower. StatisticsItem (2) thus goes into DatabaseMenu (1), which goes into FileMenu
// (0). Depth may grow by one at most, and only directly after a menu line; a line that is no menu
// needs depth 1 or more. ScanMenu, OpenRecentPatientMenu and LogWindowsMenu get no entries here,
// since the line after each has the same depth.
const TMenuLine MainMenuLines[] = {
    {"FileMenu", 0, true},
    {"ImportObdItem", 1, false},
    {"DentistsItem", 1, false},
    {"FromDisketteItem", 1, false},
    {"FromInternetItem", 1, false},
    {"ReceivedItem", 1, false},
    {"DatabaseMenu", 1, true},
    {"StatisticsItem", 2, false},
    {"StatisticsExItem", 2, false},
    {"ReindexDatabaseItem", 2, false},
    {"DatabaseHealthCheckitem", 2, false},
    {"FixObInfoDatabaseItem", 2, false},
    {"FixImageLinkStatusItem", 2, false},
    {"ResortPatientNamesItem", 2, false},
    {"ImportXDbItem", 2, false},
    {"MainPrintMenu", 1, true},
    {"MainPrintOpenThePrintWindowItem", 2, false},
    {"MainPrintCurrentImageItem", 2, false},
    {"MainPrintCurrentOnPhotoPrinterItem", 2, false},
    {"MainPrintMarkedPhotosItem", 2, false},
    {"MainPrintEntireStatusItem", 2, false},
    {"MainPrintFrontTeethStatusItem", 2, false},
    {"MainPrintMolarTeethStatusItem", 2, false},
    {"MainPrintBitewingStatusItem", 2, false},
    {"MainPrintBitewingsSeparatedItem", 2, false},
    {"MainPrintBitewingsTallItem", 2, false},
    {"PrinterSetupMenu", 1, true},
    {"NormalPrinterSetupItem", 2, false},
    {"PhotoPrinterSetupItem", 2, false},
    {"PhotoPrinterTestPageItem", 2, false},
    {"BackItem", 1, false},
    {"ExitItem", 1, false},
    {"PatientMenu", 0, true},
    {"SelectPatItem", 1, false},
    {"OpenRecentPatientMenu", 1, true},
    {"ClosePatientItem", 1, false},
    {"NewPatientItem", 1, false},
    {"DeletePatientItem", 1, false},
    {"PatientStatusItem", 1, false},
    {"PatientDentitionMenu", 1, true},
    {"PatientDentitionPrimaryItem", 2, false},
    {"PatientDentitionPermanentItem", 2, false},
    {"PatExportItem", 1, false},
    {"ImportFilesSetPathItem", 1, false},
    {"BitewingStatusItem", 1, false},
    {"SearchImagesItem", 1, false},
    {"SynchronizeItem", 1, false},
    {"RefreshPatItem", 1, false},
    {"WaitingRoomItem", 1, false},
    {"PatientPropItem", 1, false},
    {"ViewMenu", 0, true},
    {"StatusViewMenu", 1, true},
    {"SvCompareItem", 2, false},
    {"SvXraysItem", 2, false},
    {"SvColorItem", 2, false},
    {"SvImplantItem", 2, false},
    {"SvCephItem", 2, false},
    {"SvDocumentsItem", 2, false},
    {"SvFileDatabaseItem", 2, false},
    {"SvCtViewItem", 2, false},
    {"SimpleStatusModeItem", 1, false},
    {"ViewImageAreaProfilesItem", 1, false},
    {"SplitMenu", 1, true},
    {"ViewSingleItem", 2, false},
    {"View2HorizontalItem", 2, false},
    {"View4HorizontalItem", 2, false},
    {"View2VerticalItem", 2, false},
    {"View12HorizontalItem", 2, false},
    {"View14HorizontalItem", 2, false},
    {"View12VerticalItem", 2, false},
    {"View2x2SplitItem", 2, false},
    {"View3x2HorizontalItem", 2, false},
    {"View4x2HorizontalItem", 2, false},
    {"View2x3VerticalItem", 2, false},
    {"View2x4VerticalItem", 2, false},
    {"View3x3SplitItem", 2, false},
    {"View4x4SplitItem", 2, false},
    {"View4x3SplitItem", 2, false},
    {"SwitchMonitorItem", 1, false},
    {"ZoomToFullViewAreaItem", 1, false},
    {"ZoomToFullScreenItem", 1, false},
    {"OpenMeasurementsItem", 1, false},
    {"ViewMeasurementsItem", 1, false},
    {"ViewSoAnnotationsItem", 1, false},
    {"ViewMarkersItem", 1, false},
    {"BlinkMarkersItem", 1, false},
    {"AiAnnotationsItem", 1, false},
    {"TextOnIconsItem", 1, false},
    {"ImageMenu", 0, true},
    {"Acquire1Item", 1, false},
    {"Acquire2Item", 1, false},
    {"Acquire3Item", 1, false},
    {"Acquire4Item", 1, false},
    {"VideoItem", 1, false},
    {"ScanItem", 1, false},
    {"ScanMenu", 1, true},
    {"AutoImportItem", 1, false},
    {"ImportItem", 1, false},
    {"ExportOriginalItem", 1, false},
    {"ExportDisplayedItem", 1, false},
    {"CopyItem", 1, false},
    {"DuplicateItem", 1, false},
    {"DeleteItem", 1, false},
    {"ToothWhitenerItem", 1, false},
    {"ResetImgItem", 1, false},
    {"RotateMirrorMenu", 1, true},
    {"Rotate90Item", 2, false},
    {"Rotate180Item", 2, false},
    {"Rotate270Item", 2, false},
    {"MirrorXItem", 2, false},
    {"MirrorYItem", 2, false},
    {"EffectsMenu", 1, true},
    {"NegativeItem", 2, false},
    {"PseudoColorItem", 2, false},
    {"SharpenItem", 2, false},
    {"SmoothenItem", 2, false},
    {"MedianFilterItem", 2, false},
    {"EmbossFilterItem", 2, false},
    {"SoftTissueFilterItem", 2, false},
    {"SetImageStatusMenu", 1, true},
    {"ImgStatUndefinedItem", 2, false},
    {"ImgStatTreatedItem", 2, false},
    {"ImgStatDiagnosedItem", 2, false},
    {"ImgStatUntreatedItem", 2, false},
    {"ImgStatUndiagnosedItem", 2, false},
    {"ImgStatAttentionItem", 2, false},
    {"ImgStatCasusItem", 2, false},
    {"InteractiveContrastItem", 1, false},
    {"SetContrastItem", 1, false},
    {"HistogramItem", 1, false},
    {"PhotoPropItem", 1, false},
    {"ToolsMenu", 0, true},
    {"CfgAppSettingsItem", 1, false},
    {"CfgDbSettingsItem", 1, false},
    {"CfgExtSettingsItem", 1, false},
    {"CfgComSettingsItem", 1, false},
    {"CfgDevSettingsItem", 1, false},
    {"CfgXraySettingsItem", 1, false},
    {"CtLocalsettingsItem", 1, false},
    {"CtPlugConfigurationItem", 1, false},
    {"IniFileSettingsItem", 1, false},
    {"UserSecuritySettingsItem", 1, false},
    {"SelectUserRoleItem", 1, false},
    {"SelectDefaultRoleItem", 1, false},
    {"SelectScopeParametersItem", 1, false},
    {"SendNotesToAdminItem", 1, false},
    {"MoveToPatientItem", 1, false},
    {"MoveFromPatientItem", 1, false},
    {"MonitorTestItem", 1, false},
    {"ImportFilesManualItem", 1, false},
    {"ImportFilesAutomaticItem", 1, false},
    {"LogWindowsMenu", 1, true},
    {"WindowsExplorerItem", 1, false},
    {"HelpMenu", 0, true},
    {"OpenVideoHelpItem", 1, false},
    {"OrbentaManualOnTheWebItem", 1, false},
    {"OrbentaOnTheWebItem", 1, false},
    {"AboutItem", 1, false},
};

// A tool button's drop-down menu.
struct TDropDownMenu {
    const char* Name;
    // Object name of the button's action, not of the tool button widget that a tool bar makes for
    // it.
    const char* Button;
    // The list does not own its strings' array. The array lives as long as the table because the
    // table's own initializer creates it; a list assigned later from a temporary would dangle.
    std::initializer_list<const char*> Items;
};

// The print entries repeat those of the main menu under names of their own (PrintCurrentImageItem
// beside MainPrintCurrentImageItem), so each can be found separately. A new entry needs a line in
// ComponentTexts too, as both copies have for text 707.
const TDropDownMenu DropDownMenus[] = {
    {"PrintPopupMenu", "PrintBtn", {"PrintOpenThePrintWindowItem", "PrintCurrentImageItem", "PrintCurrentOnPhotoPrinterItem", "PrintMarkedPhotosItem", "PrintEntireStatusItem", "PrintFrontTeethStatusItem", "PrintMolarTeethStatusItem", "PrintBitewingStatusItem", "PrintBitewingsSeparatedItem", "PrintBitewingsTallItem"}},
    {"LoupeCfgPopupMenu", "LoupeBtn", {"LoupeSmallItem", "LoupeMediumItem", "LoupeLargeItem", "LoupeZoom125Item", "LoupeZoom15Item", "LoupeZoom2Item", "LoupeZoom3Item", "LoupeZoom4Item", "LoupeWhatsThisItem"}},
};

// Says what becomes of the language string: tmHint sends it to the tool tip and status tip, the
// others make it the action's text, as it is or with an ending.
enum TTextMark { tmPlain, tmDots, tmColon, tmBlank, tmHint };

// One text for one component. A component can have several lines, one for its label and one for
// its hint.
struct TComponentText {
    const char* Name;
    // Number of the string as GetLangStr takes it, without the ending that Mark adds.
    int32_t Text;
    TTextMark Mark;
};

// Lines are applied from top to bottom, so of two labels for the same name the later would win.
// Label and hint do not clash: PrintBtn takes 687 as its label and 59 as its hint. A button with
// no hint line still shows a tool tip, because Qt falls back to the action's text. A menu entry
// with no line here and none in ApplyComposedTexts keeps its component name as the visible label
// unless other code sets it.
const TComponentText ComponentTexts[] = {
    {"FileMenu", 4, tmPlain},
    {"ImportObdItem", 2036, tmPlain},
    {"DentistsItem", 258, tmDots},
    {"FromDisketteItem", 252, tmDots},
    {"FromInternetItem", 253, tmDots},
    {"ReceivedItem", 443, tmDots},
    {"DatabaseMenu", 499, tmPlain},
    {"StatisticsItem", 514, tmDots},
    {"ReindexDatabaseItem", 530, tmDots},
    {"DatabaseHealthCheckitem", 46, tmPlain},
    {"FixObInfoDatabaseItem", 986, tmDots},
    {"FixImageLinkStatusItem", 1304, tmDots},
    {"ResortPatientNamesItem", 1311, tmDots},
    {"ImportXDbItem", 484, tmDots},
    {"MainPrintMenu", 19, tmPlain},
    {"MainPrintOpenThePrintWindowItem", 706, tmDots},
    {"MainPrintCurrentImageItem", 707, tmDots},
    {"MainPrintCurrentOnPhotoPrinterItem", 708, tmDots},
    {"MainPrintMarkedPhotosItem", 709, tmDots},
    {"MainPrintEntireStatusItem", 710, tmDots},
    {"MainPrintFrontTeethStatusItem", 711, tmDots},
    {"MainPrintMolarTeethStatusItem", 712, tmDots},
    {"MainPrintBitewingStatusItem", 713, tmDots},
    {"MainPrintBitewingsSeparatedItem", 719, tmPlain},
    {"MainPrintBitewingsTallItem", 721, tmPlain},
    {"PrinterSetupMenu", 20, tmPlain},
    {"NormalPrinterSetupItem", 486, tmDots},
    {"PhotoPrinterSetupItem", 487, tmDots},
    {"PhotoPrinterTestPageItem", 488, tmDots},
    {"ExitItem", 9, tmPlain},
    {"PatientMenu", 10, tmPlain},
    {"SelectPatItem", 5, tmDots},
    {"OpenRecentPatientMenu", 1440, tmPlain},
    {"ClosePatientItem", 68, tmPlain},
    {"NewPatientItem", 11, tmDots},
    {"DeletePatientItem", 12, tmDots},
    {"PatientStatusItem", 1215, tmPlain},
    {"PatientDentitionMenu", 2088, tmPlain},
    {"PatientDentitionPrimaryItem", 2086, tmPlain},
    {"PatientDentitionPermanentItem", 2087, tmPlain},
    {"PatExportItem", 907, tmDots},
    {"ImportFilesSetPathItem", 654, tmDots},
    {"BitewingStatusItem", 597, tmPlain},
    {"SearchImagesItem", 320, tmDots},
    {"SynchronizeItem", 550, tmPlain},
    {"RefreshPatItem", 411, tmPlain},
    {"PatientPropItem", 13, tmDots},
    {"ViewMenu", 33, tmPlain},
    {"StatusViewMenu", 351, tmPlain},
    {"SvCompareItem", 403, tmPlain},
    {"SvXraysItem", 404, tmPlain},
    {"SvColorItem", 405, tmPlain},
    {"SvImplantItem", 587, tmPlain},
    {"SvCephItem", 588, tmPlain},
    {"SvDocumentsItem", 406, tmPlain},
    {"SvFileDatabaseItem", 969, tmPlain},
    {"SimpleStatusModeItem", 985, tmPlain},
    {"SvCtViewItem", 2030, tmPlain},
    {"ViewImageAreaProfilesItem", 1456, tmPlain},
    {"SplitMenu", 150, tmPlain},
    {"ViewSingleItem", 34, tmPlain},
    {"View2HorizontalItem", 113, tmPlain},
    {"View4HorizontalItem", 1145, tmPlain},
    {"View2VerticalItem", 114, tmPlain},
    {"View12HorizontalItem", 129, tmPlain},
    {"View14HorizontalItem", 1144, tmPlain},
    {"View12VerticalItem", 130, tmPlain},
    {"View2x2SplitItem", 149, tmPlain},
    {"View3x2HorizontalItem", 89, tmPlain},
    {"View4x2HorizontalItem", 99, tmPlain},
    {"View2x3VerticalItem", 120, tmPlain},
    {"View2x4VerticalItem", 121, tmPlain},
    {"View3x3SplitItem", 122, tmPlain},
    {"View4x4SplitItem", 1521, tmPlain},
    {"View4x3SplitItem", 2062, tmPlain},
    {"SwitchMonitorItem", 1303, tmPlain},
    {"ViewMeasurementsItem", 73, tmPlain},
    {"ViewSoAnnotationsItem", 2134, tmPlain},
    {"ViewMarkersItem", 972, tmPlain},
    {"BlinkMarkersItem", 350, tmPlain},
    {"AiAnnotationsItem", 2151, tmPlain},
    {"TextOnIconsItem", 670, tmPlain},
    {"ImageMenu", 14, tmPlain},
    {"Acquire1Item", 15, tmDots},
    {"VideoItem", 3506, tmPlain},
    {"ScanItem", 74, tmDots},
    {"ScanMenu", 888, tmPlain},
    {"AutoImportItem", 1429, tmDots},
    {"ImportItem", 16, tmDots},
    {"ExportOriginalItem", 17, tmDots},
    {"ExportDisplayedItem", 1388, tmDots},
    {"CopyItem", 18, tmPlain},
    {"DuplicateItem", 410, tmPlain},
    {"ToothWhitenerItem", 480, tmPlain},
    {"ResetImgItem", 460, tmPlain},
    {"RotateMirrorMenu", 569, tmPlain},
    {"Rotate90Item", 23, tmPlain},
    {"Rotate180Item", 570, tmPlain},
    {"Rotate270Item", 876, tmPlain},
    {"MirrorXItem", 209, tmPlain},
    {"MirrorYItem", 210, tmPlain},
    {"EffectsMenu", 875, tmPlain},
    {"NegativeItem", 24, tmPlain},
    {"PseudoColorItem", 25, tmPlain},
    {"SharpenItem", 338, tmPlain},
    {"SmoothenItem", 497, tmPlain},
    {"MedianFilterItem", 1184, tmPlain},
    {"EmbossFilterItem", 1292, tmPlain},
    {"SoftTissueFilterItem", 1534, tmDots},
    {"SetContrastItem", 26, tmDots},
    {"HistogramItem", 1581, tmDots},
    {"ToolsMenu", 27, tmPlain},
    {"CfgAppSettingsItem", 1038, tmPlain},
    {"CfgDbSettingsItem", 1040, tmPlain},
    {"ReplicateBtn", 3127, tmPlain},
    {"ReplicateBtn", 3127, tmHint},
    {"SendNotesToAdminItem", 981, tmDots},
    {"MoveToPatientItem", 625, tmDots},
    {"MoveFromPatientItem", 1723, tmDots},
    {"MonitorTestItem", 1352, tmDots},
    {"ImportFilesManualItem", 1359, tmPlain},
    {"ImportFilesAutomaticItem", 1358, tmPlain},
    {"LogWindowsMenu", 989, tmPlain},
    {"WindowsExplorerItem", 952, tmDots},
    {"HelpMenu", 495, tmPlain},
    {"OpenVideoHelpItem", 1539, tmDots},
    {"OrbentaManualOnTheWebItem", 459, tmDots},
    {"PrintOpenThePrintWindowItem", 706, tmDots},
    {"PrintCurrentImageItem", 707, tmDots},
    {"PrintCurrentOnPhotoPrinterItem", 708, tmDots},
    {"PrintMarkedPhotosItem", 709, tmDots},
    {"PrintEntireStatusItem", 710, tmDots},
    {"PrintFrontTeethStatusItem", 711, tmDots},
    {"PrintMolarTeethStatusItem", 712, tmDots},
    {"PrintBitewingStatusItem", 713, tmDots},
    {"PrintBitewingsSeparatedItem", 719, tmPlain},
    {"PrintBitewingsTallItem", 721, tmPlain},
    {"SetImageStatusMenu", 1443, tmPlain},
    {"ImgStatUndefinedItem", 1221, tmPlain},
    {"ImgStatTreatedItem", 1223, tmPlain},
    {"ImgStatDiagnosedItem", 1225, tmPlain},
    {"ImgStatUntreatedItem", 1444, tmPlain},
    {"ImgStatUndiagnosedItem", 1224, tmPlain},
    {"ImgStatAttentionItem", 1222, tmPlain},
    {"ImgStatCasusItem", 1504, tmPlain},
    {"SvCompareBtn", 680, tmPlain},
    {"SvCompareBtn", 395, tmHint},
    {"SvXraysBtn", 681, tmPlain},
    {"SvXraysBtn", 396, tmHint},
    {"SvColorBtn", 310, tmPlain},
    {"SvColorBtn", 407, tmHint},
    {"SvImplantBtn", 622, tmPlain},
    {"SvImplantBtn", 574, tmHint},
    {"SvCephBtn", 623, tmPlain},
    {"SvCephBtn", 589, tmHint},
    {"SvDocumentsBtn", 685, tmPlain},
    {"SvDocumentsBtn", 408, tmHint},
    {"SvFileDatabaseBtn", 969, tmPlain},
    {"SvFileDatabaseBtn", 970, tmHint},
    {"SvCtViewBtn", 2089, tmPlain},
    {"SvCtViewBtn", 1670, tmHint},
    {"BitewingStatusBtn", 686, tmPlain},
    {"BitewingStatusBtn", 598, tmHint},
    {"SearchImagesBtn", 320, tmPlain},
    {"PrintBtn", 687, tmPlain},
    {"PrintBtn", 59, tmHint},
    {"PrintProfBtn", 1025, tmPlain},
    {"EmailBtn", 688, tmPlain},
    {"EmailBtn", 435, tmHint},
    {"PaintBtn", 689, tmPlain},
    {"PaintBtn", 551, tmHint},
    {"SmileBtn", 480, tmPlain},
    {"SmileBtn", 480, tmHint},
    {"DeleteBtn", 690, tmPlain},
    {"DeleteBtn", 60, tmHint},
    {"AutoImportBtn", 1429, tmPlain},
    {"AutoImportBtn", 1730, tmHint},
    {"VideoBtn", 691, tmPlain},
    {"VideoBtn", 273, tmHint},
    {"DirectImportBtn", 2038, tmPlain},
    {"ScannerBtn", 692, tmPlain},
    {"ScannerBtn", 55, tmHint},
    {"NewPhoto1Btn", 693, tmPlain},
    {"NewPhoto1Btn", 206, tmHint},
    {"NegativeBtn", 694, tmPlain},
    {"NegativeBtn", 64, tmHint},
    {"SharpenBtn", 695, tmPlain},
    {"SharpenBtn", 339, tmHint},
    {"SmoothenBtn", 696, tmPlain},
    {"SmoothenBtn", 63, tmHint},
    {"AdjustContrastBtn", 697, tmPlain},
    {"AdjustContrastBtn", 62, tmHint},
    {"AutoContrastBtn", 698, tmPlain},
    {"AutoContrastBtn", 22, tmHint},
    {"ZoomInBtn", 699, tmPlain},
    {"ZoomInBtn", 67, tmHint},
    {"ZoomOutBtn", 700, tmPlain},
    {"ZoomOutBtn", 56, tmHint},
    {"OpenMeasurementsBtn", 702, tmPlain},
    {"OpenMeasurementsBtn", 70, tmHint},
    {"OpenSecondOpinionBtn", 2135, tmPlain},
    {"OpenSecondOpinionBtn", 2136, tmHint},
    {"ShowWsToolBarBtn", 1164, tmPlain},
    {"BackItem", 704, tmPlain},
    {"BackBtn", 704, tmPlain},
    {"BackBtn", 216, tmHint},
    {"CfgExtSettingsItem", 1082, tmDots},
    {"CfgComSettingsItem", 1083, tmDots},
    {"CfgDevSettingsItem", 1084, tmDots},
    {"CfgXraySettingsItem", 1469, tmDots},
    {"CtLocalsettingsItem", 2029, tmPlain},
    {"CtPlugConfigurationItem", 296, tmDots},
    {"UserSecuritySettingsItem", 1923, tmDots},
    {"SelectUserRoleItem", 1927, tmDots},
    {"SelectDefaultRoleItem", 1928, tmPlain},
    {"IniFileSettingsItem", 1590, tmDots},
    {"LoupeBtn", 255, tmPlain},
    {"LoupeSmallItem", 2041, tmPlain},
    {"LoupeMediumItem", 2040, tmPlain},
    {"LoupeLargeItem", 2039, tmPlain},
    {"LoupeWhatsThisItem", 1232, tmPlain},
};

// Looks the string up at each call and keeps nothing, so applying the texts again picks up
// whatever GetLangStr returns by then. The bytes are read as UTF-8.
QString MenuText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Splits a hint at its first bar into a short tool tip and a longer status tip: "Print|Prints the
// image" gives "Print" and "Prints the image". Further bars stay in the status tip. Without a bar
// both get the whole hint.
void SetHint(QAction& Action, const QString& Hint)
{
    const qsizetype bar = Hint.indexOf('|');
    Action.setToolTip(bar < 0 ? Hint : Hint.left(bar));
    Action.setStatusTip(bar < 0 ? Hint : Hint.mid(bar + 1));
}

// A name that First does not find is skipped, so a window that lacks a component can still be
// given its texts.
void SetText(const TNamedActions& Actions, const char* Name, const QString& Text)
{
    if (auto* action = Actions.First(Name)) action->setText(Text);
}

// Texts made of several parts or of a format.
void ApplyComposedTexts(const TNamedActions& Actions)
{
    const QString dots = "...";
    // Native text gives the key the name the platform uses for it. In a menu, Qt shows what
    // follows a tab in the shortcut column; this is display only and assigns no shortcut to the
    // action.
    const QString deleteKey = QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText);
    const QString enterKey = QKeySequence(Qt::Key_Return).toString(QKeySequence::NativeText);
    SetText(Actions, "ZoomToFullViewAreaItem", MenuText(412) + "\tZ");
    // The key shown is the first letter of text 414, so it follows the language: a text "Full"
    // would show F. An empty text leaves the column blank.
    SetText(Actions, "ZoomToFullScreenItem", MenuText(413) + "\t" + MenuText(414).left(1));
    SetText(Actions, "InteractiveContrastItem", MenuText(415) + "\tC");
    SetText(Actions, "DeleteItem", MenuText(12) + dots + "\t" + deleteKey);
    SetText(Actions, "PhotoPropItem", MenuText(21) + dots + "\t" + enterKey);
    SetText(Actions, "WaitingRoomItem", MenuText(927) + dots + "\tW");
    SetText(Actions, "OpenMeasurementsItem", MenuText(416) + dots + "\tM");
    // The dots are added before formatting and so end up after the whole text, wherever the string
    // places the name.
    SetText(Actions, "OrbentaOnTheWebItem", QString::fromStdString(Format(GetLangStr(438) + "...", "Orbenta")));
    SetText(Actions, "AboutItem", QString::fromStdString(Format(GetLangStr(3) + "...", "Orbenta")));
    // Adds to the text the table has just set (480), so it relies on running after the table.
    // Since the table sets the plain text anew each time, a repeated call does not pile up dots;
    // running this function alone twice would.
    if (auto* item = Actions.First("ToothWhitenerItem")) item->setText(item->text() + dots);
    if (auto* button = Actions.First("SearchImagesBtn")) {
        const auto* item = Actions.First("SearchImagesItem");
        // The key is read from the menu item at this moment, so the item's shortcut must be set
        // before the texts are applied, and a later change needs them applied again.
        SetHint(*button, MenuText(320) + " (" + (item ? item->shortcut().toString(QKeySequence::NativeText) : "") + ")");
    }
    // Here the key is written out instead of being read from an action, so a change of the
    // shortcut made elsewhere does not reach this hint.
    if (auto* button = Actions.First("PrintProfBtn"))
        SetHint(*button, MenuText(1025) + " (" + QKeySequence("Ctrl+I").toString(QKeySequence::NativeText) + ")");
    // Paired by index with zoomFormats, and the loop counts to five, so a new zoom step changes
    // both arrays and the limit. With "Loupe" as text 255, index 1 gives LoupeZoom15Item the label
    // "Loupe 1.5x".
    const char* const zoomItems[] = {"LoupeZoom125Item", "LoupeZoom15Item", "LoupeZoom2Item", "LoupeZoom3Item",
                                     "LoupeZoom4Item"};
    const char* const zoomFormats[] = {"%s 1.25x", "%s 1.5x", "%s 2x", "%s 3x", "%s 4x"};
    for (int i = 0; i < 5; ++i)
        SetText(Actions, zoomItems[i], QString::fromStdString(Format(zoomFormats[i], GetLangStr(255))));
}

}  // namespace

// Meant to run once for a window: a second call would append every menu again and leave two
// actions under each name. Labels are the component names for now, until ApplyMainWindowTexts
// replaces them.
void CreateMainMenus(QMainWindow& Window)
{
    Window.menuBar()->setObjectName("MainMenu");
    std::vector<QMenu*> parents;
    for (const TMenuLine& line : MainMenuLines) {
        // Cuts the path of open menus back to the ancestors of this line. After DatabaseMenu the
        // path is FileMenu, DatabaseMenu; MainPrintMenu at depth 1 shortens it to FileMenu, is
        // added there and becomes the new end. A depth beyond the current path would pad it with
        // null pointers, which the next lines would then use; this is why the table may not skip a
        // level.
        parents.resize(line.Depth);
        if (line.IsMenu) {
            QMenu* menu = line.Depth == 0 ? Window.menuBar()->addMenu(line.Name) : parents.back()->addMenu(line.Name);
            menu->setObjectName(line.Name);
            // The menu's title is the text of its action, and the text step works on actions.
            // Without this second name the menu itself would be found by name but its title would
            // not be translated.
            menu->menuAction()->setObjectName(line.Name);
            parents.push_back(menu);
        } else {
            parents.back()->addAction(line.Name)->setObjectName(line.Name);
        }
    }
    for (const TDropDownMenu& def : DropDownMenus) {
        // The window owns the menu, because QAction::setMenu does not take ownership. The menu is
        // made even when its button is missing, so its entries exist and get texts in any case.
        auto* menu = new QMenu(&Window);
        menu->setObjectName(def.Name);
        for (const char* item : def.Items) menu->addAction(item)->setObjectName(item);
        // Searches all descendants of the window, so the button's action has to be a child of the
        // window or of something within it.
        if (auto* button = Window.findChild<QAction*>(def.Button)) {
            button->setMenu(menu);
            // The popup mode belongs to the widget, not to the action, and each tool bar makes its
            // own widget for an action. A bar without the button returns null, which the cast
            // passes on. With this mode a click still triggers the button, and only the arrow
            // beside it opens the menu. Bars that receive the action later are not covered, so
            // they must be filled before this runs.
            for (QToolBar* bar : Window.findChildren<QToolBar*>())
                if (auto* widget = qobject_cast<QToolButton*>(bar->widgetForAction(button)))
                    widget->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
}

// Sets full texts rather than changing old ones, so it can be called again, for instance when the
// language strings have changed.
void ApplyMainWindowTexts(QMainWindow& Window)
{
    const TNamedActions actions(Window);
    for (const TComponentText& entry : ComponentTexts) {
        // A name may stand for a menu, whose action carries the same name.
        for (QAction* action : actions.All(entry.Name)) {
            const QString text = MenuText(entry.Text);
            // The endings are added here and not kept in the strings, so one number can serve in
            // several places: 320 is "..."-ended on SearchImagesItem and plain on SearchImagesBtn.
            switch (entry.Mark) {
            case tmPlain: action->setText(text); break;
            case tmDots: action->setText(text + "..."); break;
            case tmColon: action->setText(text + ":"); break;
            case tmBlank: action->setText(text + " "); break;
            case tmHint: SetHint(*action, text); break;
            }
        }
    }
    // Has to come after the loop, because it extends a label that the loop sets.
    ApplyComposedTexts(actions);
}

}  // namespace orbenta
