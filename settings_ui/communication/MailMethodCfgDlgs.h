// The small dialogs behind the communication settings' "Configure..." buttons: the options of
// sending through the mail program (Tmapicfgdlg, with a try of receiving and sending), the path of
// the outside e-mail program (Tiemailcfgdlg) and the Exquise data folder (TExquiseMailCfgForm).
// Each fills its controls from what it is given, changes it only on OK and keeps its placement.
// GUI thread only.
#pragma once

#include <QDialog>

#include <string>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TEMailOptions;

class Tmapicfgdlg : public QDialog {
public:
    explicit Tmapicfgdlg(QWidget* Owner);
    ~Tmapicfgdlg() override;

    // Fills the controls from Options, shows the dialog and on OK writes them back; true on OK.
    bool Execute(TEMailOptions& Options);

    // The logon box decides which of the two session boxes apply.
    void EnableMapiLogonCkClick();
    // The tries write their steps, each with the mail program's answer, into their own list.
    void TestReceive();
    void TestSend();

    QTabWidget* Pages;
    QLineEdit* mapiuseredit;
    QLineEdit* mapipasswordedit;
    QCheckBox* usecurmapisessionck;
    QCheckBox* deleteemailsck;
    QCheckBox* mapiforcedlaftersendck;
    QCheckBox* showsendwindowck;
    QCheckBox* EnableMapiLogonCk;
    QCheckBox* EnableMapiModelessCk;
    QPushButton* TestReceiveBtn;
    QListWidget* TestReceiveLb;
    QPushButton* TestSendBtn;
    QListWidget* TestSendLb;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    TEMailOptions* options_ = nullptr;
};

class Tiemailcfgdlg : public QDialog {
public:
    explicit Tiemailcfgdlg(QWidget* Owner);
    ~Tiemailcfgdlg() override;

    bool Execute(TEMailOptions& Options);
    // Asks for the program, starting in the folder of the path typed.
    void BrowseBtnClick();

    QLineEdit* iemailpathedit;
    QPushButton* BrowseBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

class TExquiseMailCfgForm : public QDialog {
public:
    explicit TExquiseMailCfgForm(QWidget* Owner);
    ~TExquiseMailCfgForm() override;

    // On OK the edit's text replaces Folder; true on OK.
    bool Execute(std::string& Folder);
    // Asks for the folder, starting in the one typed when it exists.
    void FolderBtnClick();

    QLineEdit* ExquiseDataPathEdit;
    QPushButton* FolderBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta
