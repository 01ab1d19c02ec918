// The users with private settings: section "[Users]" of the program ini maps a user name to the
// file name of that user's private program ini beside it, which the settings manager takes at the
// next start (ObSettingsMgr.h). TConfigIniFilesForm edits the map and writes it on OK only,
// making each listed file that is missing as a copy of the program ini; TEditIniFileForm edits one
// entry. Main thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace orbenta {

class TEditIniFileForm : public QDialog {
public:
    explicit TEditIniFileForm(QWidget* Parent);

    QLineEdit* edUserName;
    QLineEdit* edIniFile;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    std::function<void()> OnHelp;
};

struct TIniFilesContext {
    std::string MainIniFileName;       // the program ini, with its folder
    std::string WorkplaceIniFileName;  // the program ini this session uses
    std::string UserName;              // the session's user
    std::string ClientName;            // the remote client, empty outside a remote session
};

class TConfigIniFilesForm : public QDialog {
public:
    TConfigIniFilesForm(QWidget* Parent, TIniFilesContext Context);
    ~TConfigIniFilesForm() override;

    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();

    QTreeWidget* ListView;  // user name, file name
    QLineEdit* lbUserName;
    QLineEdit* lbClientName;
    QLineEdit* lbIniFile;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;
    std::function<void()> OnHelp;

    // Writes the map on OK; a failure is shown and the dialog stays open.
    void accept() override;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    // The file name part of Typed, after the error box when it is no file name or the program
    // ini's own; empty then.
    std::string CheckedFileName(const std::string& Typed) const;
    // The edit dialog with the entry dialog's help; true on OK.
    bool RunEntryDialog(TEditIniFileForm& Entry);
    void WriteUsers() const;

    TIniFilesContext context_;
};

}  // namespace orbenta
