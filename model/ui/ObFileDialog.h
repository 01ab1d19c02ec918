// The program's open and save dialogs for image files, import and export. They are Qt's own
// (non-native) file dialogs, so that a root folder can really confine the user: a file or folder
// outside it is refused whether it is clicked, typed, reached through ".." or through a symbolic
// link. The classic form (ForceClassic) has no confinement. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class QFileDialog;

namespace orbenta {

class THvxLangIntf;

// Folder: an open dialog that picks a folder (shown without files) instead of a file.
enum class TObFileDialogOption : uint8_t {
    NoChangeDir = 1,
    OverwritePrompt = 2,
    PathMustExist = 4,
    FileMustExist = 8,
    Folder = 16
};

class TObFileDialog {
public:
    // An open dialog.
    static std::unique_ptr<TObFileDialog> Create(bool ForceClassic);
    // A save dialog.
    static std::unique_ptr<TObFileDialog> CreateSave(bool ForceClassic);
    virtual ~TObFileDialog();

    // Stored trimmed; empty: no confinement.
    void SetRootFolder(const std::string& Folder);
    const std::string& GetRootFolder() const { return rootFolder_; }
    bool IsClassic() const { return classic_; }
    bool IsSave() const { return save_; }

    // Bits of TObFileDialogOption.
    uint8_t Options = 0;

    std::string GetFileName() const;
    void SetDialogFileName(const std::string& Name);
    std::string GetDefaultExt() const;
    void SetDefaultExt(const std::string& Ext);
    // 1-based.
    int32_t GetFilterIndex() const;
    void SetFilterIndex(int32_t Index);
    // Display names and masks alternating, separated by "|" ("Bitmaps|*.bmp|All|*.*"); masks of one
    // type are separated by ";". Only complete pairs become file types.
    void SetFilter(const std::string& Filter);
    const std::string& GetFilter() const { return filter_; }
    void SetInitialDir(const std::string& Folder);
    void SetTitle(const std::string& Title);

    // Runs the dialog modally over the active window; true when the user confirmed a file. Lang
    // gives the text of the outside-the-root message (the global language manager when none).
    bool Execute(THvxLangIntf* Lang);

    // Whether a path lies inside the root folder, after ".." and symbolic links are resolved
    // (true without a root folder or in the classic dialog).
    bool IsInsideRoot(const std::string& Path) const;

    // The Qt dialog, for callers that place it and for tests that drive it.
    QFileDialog& Dialog() { return *dialog_; }

protected:
    TObFileDialog(bool Save, bool ForceClassic);

private:
    class TConfinedDialog;
    bool save_;
    bool classic_;
    std::string rootFolder_;
    std::string filter_;
    std::string initialDir_;
    int32_t filterIndex_ = 1;
    THvxLangIntf* lang_ = nullptr;
    std::unique_ptr<QFileDialog> dialog_;
};

// The open and save dialogs add nothing to TObFileDialog.
class TObOpenDialog : public TObFileDialog {
public:
    explicit TObOpenDialog(bool ForceClassic = false) : TObFileDialog(false, ForceClassic) {}
};
class TObSaveDialog : public TObFileDialog {
public:
    explicit TObSaveDialog(bool ForceClassic = false) : TObFileDialog(true, ForceClassic) {}
};

// The Qt name filters of a filter text: one "Name (mask mask)" per complete pair.
std::vector<std::string> FileDialogNameFilters(const std::string& Filter);

}  // namespace orbenta
