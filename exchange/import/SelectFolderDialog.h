// The one folder chooser of the program: every place that asks the user for a folder (the CT
// export, the direct import, the image import) fills a TObSelectFolderDialog, runs it and stores
// the result itself; neither class reads or writes settings.
//
// The browser is Qt's own folder dialog (never the platform's), so that a root folder really
// confines it: the user cannot browse above the root, nor type, click or link their way out of it.
// It opens in the folder to preselect, which OK hands back unless another is chosen. Main thread.
#pragma once

#include <cstdint>
#include <string>

class QWidget;

namespace orbenta {

// Browse flags of THvxBrowseFolder.
inline constexpr uint32_t BIF_RETURNONLYFSDIRS = 0x01;
inline constexpr uint32_t BIF_EDITBOX = 0x10;
// The resizable browser that may make new folders; without it the browser only chooses.
inline constexpr uint32_t BIF_NEWDIALOGSTYLE = 0x40;

// Option bits of TObSelectFolderDialog.
inline constexpr uint8_t SelectFolderClassic = 0x01;
inline constexpr uint8_t SelectFolderShowPath = 0x02;

class THvxBrowseFolder {
public:
    // Empty: the browser starts on the desktop and is not confined.
    void SetRootFolder(const std::string& Path);
    const std::string& RootFolder() const { return rootFolder_; }

    // On entry the folder to open in (dropped when it is not an existing folder inside the root);
    // after Execute returned true the chosen folder.
    std::string Folder;
    // The instruction shown as the browser's title.
    std::string Title;
    uint32_t BrowseFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    // Shows the selection, shortened to 35 characters, in a status line under the tree.
    bool ShowPath = false;

    // Modal over Owner (centred on it); true when a folder was chosen. Folder is unchanged on
    // cancel.
    bool Execute(QWidget* Owner);

private:
    std::string rootFolder_;
};

class TObSelectFolderDialog {
public:
    // Sets the root folder, trimmed (the name is the one callers know).
    void SetFolder(const std::string& Root);
    const std::string& RootFolder() const { return rootFolder_; }

    // The folder to preselect; the chosen one after Execute returned true.
    std::string Folder;
    std::string Title;
    // Bits SelectFolderClassic and SelectFolderShowPath.
    uint8_t Options = 0;

    // True when the user chose a folder; false on cancel, Folder unchanged.
    bool Execute(QWidget* Owner);
    // The same over the modal window that is active, else the program's main window.
    bool Execute();

private:
    std::string rootFolder_;
};

}  // namespace orbenta
