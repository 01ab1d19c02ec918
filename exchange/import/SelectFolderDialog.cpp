#include "exchange/import/SelectFolderDialog.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMainWindow>

#include "foundation/ui/BrowseFolder.h"
#include "model/ui/ObFileDialog.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

// The active modal window, else the active window, else the program's main window; none before
// any window exists.
QWidget* DefaultFolderDialogOwner()
{
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(widget) && widget->isVisible()) return widget;
    return nullptr;
}

}  // namespace

void THvxBrowseFolder::SetRootFolder(const std::string& Path) { rootFolder_ = Trim(Path); }

bool THvxBrowseFolder::Execute(QWidget* Owner)
{
    if (!Folder.empty() && !QFileInfo(QString::fromStdString(Folder)).isDir()) Folder.clear();

    // The confined dialog of the file dialogs: a root holds whichever way the user moves.
    const std::unique_ptr<TObFileDialog> dialog = TObFileDialog::Create(false);
    dialog->Options = uint8_t(TObFileDialogOption::Folder);
    dialog->SetTitle(Title);
    dialog->SetRootFolder(rootFolder_);
    std::string start = Folder;
    if (start.empty()) start = rootFolder_.empty() ? RootFolderPath(TSHFolders::foDesktop).toStdString() : rootFolder_;
    // A folder outside the root is replaced by the root when the dialog opens.
    dialog->SetInitialDir(start);

    QFileDialog& browser = dialog->Dialog();
    if (Owner) browser.setParent(Owner, browser.windowFlags());
    browser.setOption(QFileDialog::ReadOnly, (BrowseFlags & BIF_NEWDIALOGSTYLE) == 0);
    browser.setSizeGripEnabled((BrowseFlags & BIF_NEWDIALOGSTYLE) != 0);
    if (ShowPath) {
        // Until the user moves, the selection is the folder the browser opens in.
        const std::string shown = dialog->IsInsideRoot(start) ? start : rootFolder_;
        AddSelectionStatusLabel(browser)->setText(
            QString::fromStdString(ShortenPath(shown, TBrowseFolder::StatusPathLimit)));
    }

    if (!dialog->Execute(nullptr)) return false;
    const QFileInfo chosen(QString::fromStdString(dialog->GetFileName()));
    if (!chosen.isDir()) return false;
    Folder = QDir::cleanPath(chosen.absoluteFilePath()).toStdString();
    return true;
}

void TObSelectFolderDialog::SetFolder(const std::string& Root) { rootFolder_ = Trim(Root); }

bool TObSelectFolderDialog::Execute(QWidget* Owner)
{
    THvxBrowseFolder browser;
    browser.Folder = Folder;
    browser.Title = Title;
    browser.SetRootFolder(rootFolder_);
    // The classic browser keeps only the edit box.
    if (Options & SelectFolderClassic) browser.BrowseFlags &= BIF_EDITBOX;
    browser.ShowPath = (Options & SelectFolderShowPath) != 0;
    if (!browser.Execute(Owner)) return false;
    Folder = browser.Folder;
    return true;
}

bool TObSelectFolderDialog::Execute() { return Execute(DefaultFolderDialogOwner()); }

}  // namespace orbenta
