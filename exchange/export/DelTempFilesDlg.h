// "Delete temporary files:": the files lying in the paint folder after a hand-over to a paint
// program, but for those handed over for another patient. The user deletes the selected ones
// ("Erase"), or imports an edited file back into the open patient first. "&Close" leaves every file in place, so an edited picture not imported yet
// is never lost. Modal.
#pragma once

#include <QDialog>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QPushButton;

namespace orbenta {

class Tdeltempfilesdlg : public QDialog {
public:
    // Folder ends in "/". Import runs the image import started in the folder. Offered tells
    // whether a file (full path) is listed: one handed over for another patient is not.
    Tdeltempfilesdlg(QWidget* Parent, const std::string& Folder, std::function<void(const std::string&)> Import,
                     std::function<bool(const std::string&)> Offered);
    ~Tdeltempfilesdlg() override;

    // Full paths to select when the dialog shows (those listed).
    void SetPreselectedFiles(std::vector<std::string> Files) { preselected_ = std::move(Files); }

    // The dialog's results: Erase and Close; closing the window otherwise gives neither.
    static constexpr int ResultErase = 8;  // "all"
    static constexpr int ResultClose = 7;  // "no"

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void FillList();
    void EraseSelected();

    std::string folder_;
    std::function<void(const std::string&)> import_;
    std::function<bool(const std::string&)> offered_;
    std::vector<std::string> preselected_;
    QListWidget* tempfileslb_ = nullptr;
};

}  // namespace orbenta
