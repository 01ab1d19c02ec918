#include "model/ui/ObFileDialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>

#include <filesystem>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace fs = std::filesystem;

namespace {

constexpr int32_t TextOutsideRoot = 2059;

// The path with "." and ".." removed and every existing part's links followed; what does not
// exist yet (a new file's name) is kept as written.
fs::path Resolved(const fs::path& Path)
{
    std::error_code ec;
    fs::path resolved = fs::weakly_canonical(Path, ec);
    return ec ? Path.lexically_normal() : resolved;
}

}  // namespace

// Checks every confirmed name and every folder entered against the root folder.
class TObFileDialog::TConfinedDialog : public QFileDialog {
public:
    explicit TConfinedDialog(TObFileDialog& Owner) : owner_(Owner)
    {
        // Qt's own widgets: a platform dialog would not let the root folder be enforced.
        setOption(QFileDialog::DontUseNativeDialog, true);
        // Every way of changing the folder (a double click, the path box, the parent and history
        // buttons, a typed folder) ends in the model's new root path. Queued, so that the folder
        // is put back after the dialog has finished its own change.
        if (auto* model = findChild<QFileSystemModel*>())
            connect(model, &QFileSystemModel::rootPathChanged, this, [this](const QString& Folder) { FolderEntered(Folder); },
                    Qt::QueuedConnection);
    }

    void accept() override
    {
        if (Confined()) {
            for (const QString& name : selectedFiles()) {
                if (owner_.IsInsideRoot(name.toStdString())) continue;
                const std::string text = owner_.lang_ ? owner_.lang_->GetStr(TextOutsideRoot) : GetLangStr(TextOutsideRoot);
                AppMessageDlg(name.toStdString() + "\r\n\r\n" + text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
                return;  // the dialog stays open
            }
        }
        QFileDialog::accept();
    }

    // The folder the dialog last showed inside the root.
    QString AllowedFolder;

private:
    bool Confined() const { return !owner_.classic_ && !owner_.rootFolder_.empty(); }

    void FolderEntered(const QString& Folder)
    {
        if (!Confined() || owner_.IsInsideRoot(Folder.toStdString())) {
            AllowedFolder = Folder;
            return;
        }
        setDirectory(AllowedFolder.isEmpty() ? Q(owner_.rootFolder_) : AllowedFolder);
    }

    TObFileDialog& owner_;
};

TObFileDialog::TObFileDialog(bool Save, bool ForceClassic)
    : save_(Save), classic_(ForceClassic), dialog_(std::make_unique<TConfinedDialog>(*this))
{
    dialog_->setAcceptMode(Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
}

TObFileDialog::~TObFileDialog() = default;

std::unique_ptr<TObFileDialog> TObFileDialog::Create(bool ForceClassic)
{
    return std::make_unique<TObOpenDialog>(ForceClassic);
}

std::unique_ptr<TObFileDialog> TObFileDialog::CreateSave(bool ForceClassic)
{
    return std::make_unique<TObSaveDialog>(ForceClassic);
}

void TObFileDialog::SetRootFolder(const std::string& Folder) { rootFolder_ = Trim(Folder); }

std::string TObFileDialog::GetFileName() const
{
    const QStringList files = dialog_->selectedFiles();
    return files.isEmpty() ? std::string() : files.first().toStdString();
}

void TObFileDialog::SetDialogFileName(const std::string& Name) { dialog_->selectFile(Q(Name)); }

std::string TObFileDialog::GetDefaultExt() const { return dialog_->defaultSuffix().toStdString(); }

void TObFileDialog::SetDefaultExt(const std::string& Ext)
{
    dialog_->setDefaultSuffix(Q(Ext.starts_with('.') ? Ext.substr(1) : Ext));
}

int32_t TObFileDialog::GetFilterIndex() const
{
    const int index = dialog_->nameFilters().indexOf(dialog_->selectedNameFilter());
    return index < 0 ? filterIndex_ : index + 1;
}

void TObFileDialog::SetFilterIndex(int32_t Index)
{
    filterIndex_ = Index;
    const QStringList filters = dialog_->nameFilters();
    if (Index >= 1 && Index <= filters.size()) dialog_->selectNameFilter(filters[Index - 1]);
}

std::vector<std::string> FileDialogNameFilters(const std::string& Filter)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (!Filter.empty()) {
        const size_t bar = Filter.find('|', start);
        parts.push_back(Filter.substr(start, bar == std::string::npos ? std::string::npos : bar - start));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
    std::vector<std::string> filters;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string masks = parts[i + 1];
        for (char& c : masks)
            if (c == ';') c = ' ';
        filters.push_back(parts[i] + " (" + Trim(masks) + ")");
    }
    return filters;
}

void TObFileDialog::SetFilter(const std::string& Filter)
{
    filter_ = Filter;
    QStringList filters;
    for (const std::string& filter : FileDialogNameFilters(Filter)) filters << Q(filter);
    dialog_->setNameFilters(filters);
    SetFilterIndex(filterIndex_);
}

void TObFileDialog::SetInitialDir(const std::string& Folder)
{
    initialDir_ = Folder;
    dialog_->setDirectory(Q(Folder));
}

void TObFileDialog::SetTitle(const std::string& Title) { dialog_->setWindowTitle(Q(Title)); }

bool TObFileDialog::IsInsideRoot(const std::string& Path) const
{
    if (classic_ || rootFolder_.empty()) return true;
    const std::string root = Resolved(fs::absolute(rootFolder_)).string();
    fs::path path(Path);
    if (path.is_relative()) path = fs::path(dialog_->directory().absolutePath().toStdString()) / path;
    const std::string resolved = Resolved(path).string();
    if (resolved == root) return true;
    const std::string prefix = root.ends_with('/') ? root : root + "/";
    // Compared with regard to case: on Linux two names that differ in case are two folders.
    return resolved.starts_with(prefix);
}

bool TObFileDialog::Execute(THvxLangIntf* Lang)
{
    lang_ = Lang;
    dialog_->setOption(QFileDialog::DontConfirmOverwrite, (Options & uint8_t(TObFileDialogOption::OverwritePrompt)) == 0);
    const bool folder = !save_ && (Options & uint8_t(TObFileDialogOption::Folder)) != 0;
    if (folder)
        dialog_->setFileMode(QFileDialog::Directory);
    else if (!save_)
        dialog_->setFileMode((Options & uint8_t(TObFileDialogOption::FileMustExist)) ? QFileDialog::ExistingFile
                                                                                      : QFileDialog::AnyFile);
    dialog_->setOption(QFileDialog::ShowDirsOnly, folder);
    // Qt's dialog never changes the process's working folder, so NoChangeDir holds always.
    if (!classic_ && !rootFolder_.empty()) {
        if (initialDir_.empty() || !IsInsideRoot(initialDir_)) dialog_->setDirectory(Q(rootFolder_));
        dialog_->setSidebarUrls({QUrl::fromLocalFile(Q(rootFolder_))});
        static_cast<TConfinedDialog&>(*dialog_).AllowedFolder = dialog_->directory().absolutePath();
    }
    const bool confirmed = dialog_->exec() == QDialog::Accepted;
    lang_ = nullptr;
    return confirmed;
}

}  // namespace orbenta
