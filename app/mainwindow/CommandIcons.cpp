/*
 * Gives the window's actions their pictures and keeps tool bar captions and the X-ray buttons in
 * step with the settings. A static table pairs command names with theme icon names; one function
 * looks a name up, another first prepares Qt's theme settings and search paths and then sets the
 * icon on each action with a listed name. The caption style and the X-ray buttons are handled
 * separately, by finding bars and actions under the window by type or object name. Nothing is kept
 * between calls, so each function can run again when a setting changes.
 */
#include "app/mainwindow/CommandIcons.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QStandardPaths>
#include <QToolBar>

#include <cstring>

#include "app/mainwindow/NamedActions.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/log/LogFile.h"
#include "foundation/util/LogCategories.h"

namespace orbenta {

namespace {

// Both members point to string literals, so a pointer handed out by CommandIconName stays valid
// for the whole run.
struct TCommandIcon {
    const char* Command;
    const char* Icon;
};

// Names must match the actions' object names exactly, including case, as in svNotificationsBtn. A
// button and its menu item need a row each, since nothing derives one from the other. If a name
// were listed twice, CommandIconName would answer the first row while ApplyCommandIcons would
// leave the last row's icon in place.
const TCommandIcon CommandIcons[] = {
    // View pages.
    {"SvCompareBtn", "video-display"},
    {"SvCompareItem", "video-display"},
    {"SvXraysBtn", "insert-image"},
    {"SvXraysItem", "insert-image"},
    {"SvColorBtn", "emblem-photos"},
    {"SvColorItem", "emblem-photos"},
    {"SvImplantBtn", "applications-science"},
    {"SvImplantItem", "applications-science"},
    {"SvCephBtn", "image-x-generic"},
    {"SvCephItem", "image-x-generic"},
    {"SvDocumentsBtn", "folder-documents"},
    {"SvDocumentsItem", "folder-documents"},
    {"SvFileDatabaseBtn", "drive-harddisk"},
    {"SvFileDatabaseItem", "drive-harddisk"},
    {"SvCtViewBtn", "media-optical"},
    {"SvCtViewItem", "media-optical"},
    {"SvAcquisitionBtn", "camera-photo"},
    {"SvVeruredevIzuBtn", "x-office-calendar"},
    {"svNotificationsBtn", "mail-unread"},
    // Patient actions.
    {"ReplicateBtn", "emblem-synchronizing"},
    {"BitewingStatusBtn", "x-office-presentation"},
    {"BitewingStatusItem", "x-office-presentation"},
    {"SearchImagesBtn", "edit-find"},
    {"SearchImagesItem", "edit-find"},
    {"PrintBtn", "document-print"},
    {"MainPrintMenu", "document-print"},
    {"PrintProfBtn", "document-print-preview"},
    {"PrinterSetupMenu", "printer"},
    {"EmailBtn", "mail-send"},
    {"PaintBtn", "applications-graphics"},
    {"SmileBtn", "face-smile"},
    {"ToothWhitenerItem", "face-smile"},
    {"DeleteBtn", "edit-delete"},
    {"DeleteItem", "edit-delete"},
    {"DeletePatientItem", "edit-delete"},
    // Acquisition.
    {"AutoImportBtn", "folder-download"},
    {"AutoImportItem", "folder-download"},
    {"VideoBtn", "camera-video"},
    {"VideoItem", "camera-video"},
    {"DirectImportBtn", "document-open"},
    {"ImportItem", "document-open"},
    {"ScannerBtn", "scanner"},
    {"ScanItem", "scanner"},
    {"NewPhoto1Btn", "camera-photo"},
    {"NewPhoto2Btn", "camera-photo"},
    {"NewPhoto3Btn", "camera-photo"},
    {"NewPhoto4Btn", "camera-photo"},
    {"Acquire1Item", "camera-photo"},
    // Image tools.
    {"OpenMeasurementsBtn", "accessories-calculator"},
    {"OpenMeasurementsItem", "accessories-calculator"},
    {"OpenSecondOpinionBtn", "system-users"},
    {"ZoomOutBtn", "zoom-out"},
    {"ZoomInBtn", "zoom-in"},
    {"AutoContrastBtn", "zoom-fit-best"},
    {"AdjustContrastBtn", "preferences-desktop-display"},
    {"InteractiveContrastItem", "preferences-desktop-display"},
    {"SmoothenBtn", "format-justify-fill"},
    {"SmoothenItem", "format-justify-fill"},
    {"SharpenBtn", "edit-select-all"},
    {"SharpenItem", "edit-select-all"},
    {"NegativeBtn", "preferences-desktop-wallpaper"},
    // The compare page's level buttons.
    {"CompResetContrastBtn", "document-revert"},
    {"CompHeContrastBtn", "format-justify-center"},
    {"CompHsContrastBtn", "zoom-fit-best"},
    {"NegativeItem", "preferences-desktop-wallpaper"},
    {"LoupeBtn", "system-search"},
    // A quarter turn (code 3) turns the shown image anticlockwise, three quarters clockwise.
    {"Rotate90Item", "object-rotate-left"},
    {"Rotate270Item", "object-rotate-right"},
    {"MirrorXItem", "object-flip-horizontal"},
    {"MirrorYItem", "object-flip-vertical"},
    {"ZoomToFullScreenItem", "view-fullscreen"},
    {"CopyItem", "edit-copy"},
    {"ExportOriginalItem", "document-save-as"},
    {"PhotoPropItem", "document-properties"},
    // Frame and menus.
    {"ShowWsToolBarBtn", "network-workgroup"},
    {"BackBtn", "go-previous"},
    {"BackItem", "go-previous"},
    {"ExitItem", "application-exit"},
    {"SelectPatItem", "avatar-default"},
    {"NewPatientItem", "contact-new"},
    {"PatientPropItem", "document-properties"},
    {"RefreshPatItem", "view-refresh"},
    {"CfgAppSettingsItem", "preferences-system"},
    {"OrbentaManualOnTheWebItem", "help-contents"},
    {"OrbentaOnTheWebItem", "web-browser"},
    {"AboutItem", "help-about"},
};

}  // namespace

// Walks the table from the top and compares with case. Command must not be null, because strcmp
// reads it at once.
const char* CommandIconName(const char* Command)
{
    for (const TCommandIcon& entry : CommandIcons)
        if (std::strcmp(entry.Command, Command) == 0) return entry.Icon;
    // An unknown command gives an empty string and not null, so the result can be used as text
    // without a check.
    return "";
}

// The order matters: fallback theme, theme name and search paths are settled before the first
// QIcon::fromTheme call, so that the lookups below already see them. Commands without a row keep
// whatever icon they have.
void ApplyCommandIcons(QMainWindow& Window)
{
    // The desktop's theme comes first; what it lacks comes from the theme installed with us.
    if (QIcon::fallbackThemeName() != FallbackIconTheme) QIcon::setFallbackThemeName(FallbackIconTheme);
    // An empty name means Qt found no desktop theme; a theme the desktop did set is left alone.
    if (QIcon::themeName().isEmpty()) QIcon::setThemeName(FallbackIconTheme);
    // Platforms without a desktop theme (offscreen, minimal) look only into the resources: the
    // icon folders of the XDG data directories are where the installed themes live.
    QStringList paths = QIcon::themeSearchPaths();
    // Collects the icons folder of every data directory that has one, not just the first, since
    // themes may be spread over several.
    const QStringList folders =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, "icons", QStandardPaths::LocateDirectory);
    // New folders go behind the existing ones, so paths Qt already knew keep their precedence, and
    // a second call adds nothing twice.
    for (const QString& folder : folders)
        if (!paths.contains(folder)) paths.append(folder);
    // Writes the paths back only if a folder was added.
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
    // Answers by name with all actions that carry it, so several actions sharing one name each get
    // the icon.
    const TNamedActions actions(Window);
    for (const TCommandIcon& entry : CommandIcons)
        for (QAction* action : actions.All(entry.Command)) action->setIcon(QIcon::fromTheme(entry.Icon));
}

void SetTextOnIcons(QMainWindow& Window, bool On)
{
    // The search also reaches bars nested deeper in the window, so all tool bars below it change
    // together.
    for (QToolBar* bar : Window.findChildren<QToolBar*>())
        bar->setToolButtonStyle(On ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
    if (QAction* item = Window.findChild<QAction*>("TextOnIconsItem")) {
        // Only a checkable action shows a mark, so this comes before the mark itself is set to
        // match the bars.
        item->setCheckable(true);
        item->setChecked(On);
    }
}

void UpdateXrayButtons(QMainWindow& Window, const std::array<std::optional<std::string>, 4>& Captions)
{
    LogDevice("Updating X-ray buttons and menus: visibility, captions, hints", llInfo);
    bool any = false;
    // Entry i belongs to the objects numbered i + 1: Captions[0] drives NewPhoto1Btn and
    // Acquire1Item. Either object may be missing, and the other is still updated.
    for (int i = 0; i < 4; ++i) {
        const QString number = QString::number(i + 1);
        QAction* button = Window.findChild<QAction*>("NewPhoto" + number + "Btn");
        QAction* item = Window.findChild<QAction*>("Acquire" + number + "Item");
        const bool available = Captions[i].has_value();
        any = any || available;
        const QString caption = available ? QString::fromStdString(*Captions[i]) : QString();
        if (item != nullptr) {
            item->setVisible(available);
            // A hidden item keeps its old text, which is replaced when a caption is present again.
            if (available) item->setText(caption);
        }
        if (button != nullptr) {
            button->setVisible(available);
            if (available) {
                // The tool tip quotes the menu item's shortcut: a caption "Bitewing" with the item
                // on F5 gives "Bitewing (F5)".
                const QString keys = item ? item->shortcut().toString(QKeySequence::NativeText) : QString();
                button->setText(caption);
                button->setToolTip(caption + " (" + keys + ")");
            }
        }
    }
    // One configured caption is enough to skip the fallback below.
    if (any) return;
    // Without any configuration the first button still offers to add images.
    const QString hint = QString::fromStdString(GetLangStr(206));
    // The text may hold two parts divided by a bar: "Add|Adds images" gives the tool tip "Add" and
    // the status tip "Adds images". Without a bar both tips get the whole text.
    const qsizetype bar = hint.indexOf('|');
    if (QAction* button = Window.findChild<QAction*>("NewPhoto1Btn")) {
        // The loop above has just hidden this button, so it must be shown again here, after the
        // loop.
        button->setVisible(true);
        button->setText(QString::fromStdString(GetLangStr(693)));
        button->setToolTip(bar < 0 ? hint : hint.left(bar));
        button->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
    }
    if (QAction* item = Window.findChild<QAction*>("Acquire1Item")) {
        item->setVisible(true);
        item->setText(QString::fromStdString(GetLangStr(15)) + "...");
    }
}

}  // namespace orbenta
