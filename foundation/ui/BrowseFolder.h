// Lets the user choose a folder in a folder browser and hands back its path. The dialogs that
// need a folder preselect one from OnInitialized with SetSelectionPath. GUI thread only.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>

class QFileDialog;
class QLabel;
class QWidget;

namespace orbenta {

// The folder at the root of the browser. Folders without a place of their own on this system
// (printers, recycle bin, network...) start at the user's home folder.
enum class TSHFolders {
    foDesktop, foPrograms, foControls, foPrinters, foPersonal, foFavorites, foStartup, foRecent,
    foSendto, foRecycleBin, foStartMenu, foDesktopDirectory, foMyComputer, foNetwork,
    foNetworkNeighborhood, foFonts, foTemplates
};

enum class TBrowseInfoFlags {
    bfFileSysDirsOnly, bfDontGoBelowDomain, bfStatusText, bfFileSysAncestors, bfBrowseForComputer,
    bfBrowseForPrinter
};
using TBrowseInfoFlagSet = std::set<TBrowseInfoFlags>;

class EBrowseDialogAlreadyShowing : public std::runtime_error {
public:
    EBrowseDialogAlreadyShowing() : std::runtime_error("The browse dialog is already showing.") {}
};

// The browser window as the events see it: the dialog that is open.
using TBrowserInitializedEvent = std::function<void(QFileDialog* Browser, int32_t CallbackParam)>;
using TSelectionChangedEvent =
    std::function<void(QFileDialog* Browser, int32_t CallbackParam, const std::string& Selection)>;

// Shortens Path to at most Limit characters: the second part becomes Filler and, while the
// result is too long and has more than three parts, the third part is dropped. A path within
// the limit or of at most three parts stays as it is (the result may then stay longer).
std::string ShortenPath(const std::string& Path, std::size_t Limit, char Separator = '/',
                        const std::string& Filler = "...");
std::wstring ShortenPath(const std::wstring& Path, std::size_t Limit, wchar_t Separator = L'/',
                         const std::wstring& Filler = L"...");

class TBrowseFolder {
public:
    std::string Title;
    TSHFolders Folder = TSHFolders::foDesktop;
    TBrowseInfoFlagSet Flags;
    bool ShowFullPath = false;
    int32_t CallbackParam = 0;
    TBrowserInitializedEvent OnInitialized;
    TSelectionChangedEvent OnSelectionChanged;

    // The chosen folder after Execute returned true.
    std::string DisplayName;
    std::string Path;

    // Shows the browser, modal to the active window; true when the user chose a folder. Raises
    // EBrowseDialogAlreadyShowing when this component's browser is open already.
    bool Execute(QWidget* Owner = nullptr);
    bool Showing() const { return showing_; }

    // Selects Path in the open browser.
    static void SetSelectionPath(QFileDialog* Browser, const std::string& Path);

    // The length the status line shortens the current selection to.
    static constexpr std::size_t StatusPathLimit = 35;

private:
    bool showing_ = false;
};

// Adds a status line under the browser's controls that shows the current selection shortened to
// TBrowseFolder::StatusPathLimit characters as it changes, plain text; the label is Browser's.
QLabel* AddSelectionStatusLabel(QFileDialog& Browser);

// Where the browser of a root folder starts on this system.
QString RootFolderPath(TSHFolders Folder);

}  // namespace orbenta
