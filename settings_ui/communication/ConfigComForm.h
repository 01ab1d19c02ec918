// The communication settings: how images go out and come in by mail (the mail options of this
// workstation or of all workstations, as the user chooses), the address book of recipients with
// the form and patient data each one gets, the Exquise link and the proxy of the program's online
// services. The mail options, the Exquise switch, the proxy and the choice of place are written on
// OK only; address-book changes are stored as each recipient is committed (before a selection
// change, Add, a page change and OK), so Cancel keeps them. GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "foundation/settings/GdCommonSettings.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace orbenta {

class TEMailOptions;
class TEmailEntry;
class TExternalComProgramsCfg;
class TObDbController;
class TObEmailList;
struct TProgramSettings;

class TConfigComForm : public QDialog {
public:
    // Settings: the program settings, whose choice of place (UseCentralEmailCfg) the dialog reads
    // and writes. Storage: the open database, whose address book the dialog edits (none: no
    // address book). ShowHelp opens the help at a keyword.
    TConfigComForm(QWidget* Owner, TProgramSettings& Settings, TObDbController* Storage,
                   std::function<void(const std::string&)> ShowHelp);
    ~TConfigComForm() override;

    // What committing the recipient being edited came to.
    enum class TCommit { Nothing, Committed, Failed };

    // ---- handlers ----
    void OKBtnClick();
    // Whether the page may change (the proxy port is valid and the recipient committed).
    bool OptionsNbChanging();
    void temailcfgbtnClick();
    void remailcfgbtnClick();
    void ConfigurationLocationRadioGroupClick();
    void recipientslbClick();
    void addreceipientbtnClick();
    void delreceipientbtnClick();
    void addfromaddrbookbtnClick();
    void ExtExquiseMailCfgBtnClick();
    // Both re-apply which proxy controls are enabled.
    void rgpProxyModeClick();
    void chkUseBasicAuthenticationClick();
    void HelpBtnClick();

    // The proxy port is a whole number from 0 to 65535; otherwise the message box says so.
    bool ValidateProxyPort();
    // The same as a refused field.
    void CheckProxyPort() const;
    // Commits the recipient being edited; Position gets its list position when committed (-1 for
    // none).
    TCommit CommitRecipient(int32_t& Position);

    // The address book; none until it is loaded after the dialog showed, or when it cannot be.
    TObEmailList* AddressBook() const { return book_.get(); }
    bool AddressBookLoaded() const { return bookLoaded_; }

    QTabWidget* OptionsNb;
    // E-mail
    QGroupBox* temailprotocolgrp;
    QButtonGroup* temailprotocolButtons;
    QPushButton* temailcfgbtn;
    QGroupBox* remailprotocolgrp;
    QButtonGroup* remailprotocolButtons;
    QPushButton* remailcfgbtn;
    QGroupBox* SenderInfoGroupBox;
    QLineEdit* displaynameedit;
    QLineEdit* returnaddressedit;
    QCheckBox* showtransportnoteck;
    QCheckBox* openreclistontrck;
    QGroupBox* ConfigurationLocationRadioGroup;
    QRadioButton* LocationLocalRb;
    QRadioButton* LocationCentralRb;
    // Address book
    QListWidget* recipientslb;
    QLineEdit* rcdisplaynameedit;
    QLineEdit* rcemailaddressedit;
    QLineEdit* pgpuseridedit;
    QGroupBox* sendformatgrp;
    QButtonGroup* sendformatButtons;
    QGroupBox* sendpatdatagrp;
    QCheckBox* sendpatdataChecks[11];
    QPushButton* addreceipientbtn;
    QPushButton* delreceipientbtn;
    QPushButton* addfromaddrbookbtn;
    // Special programs
    QCheckBox* ExtExquiseMailCk;
    QPushButton* ExtExquiseMailCfgBtn;
    // Internet connection
    QGroupBox* rgpProxyMode;
    QButtonGroup* rgpProxyModeButtons;
    QGroupBox* CustomProxyGroup;
    QLineEdit* edtProxyServer;
    QLineEdit* edtProxyPort;
    QGroupBox* CredentialsGroup;
    QCheckBox* chkUseBasicAuthentication;
    QLineEdit* edtProxyUserName;
    QLineEdit* edtProxyPassword;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void BuildEmailPage(QWidget* Page);
    void BuildAddressBookPage(QWidget* Page);
    void BuildSpecialProgramsPage(QWidget* Page);
    void BuildInternetPage(QWidget* Page);
    void LoadOptions(bool Central);
    void FillEmailPage();
    void PutEmailPage(TEMailOptions& Options) const;
    bool EmailPageEdited() const;
    void FillProxyControls();
    // The online settings with the proxy controls' values.
    TOnlineSettings ProxyOfControls() const;
    void EditMethodOptions(int32_t Method);
    void LoadAddressBook();
    void FillRecipients();
    void SelectRecipient(int32_t Position);
    void ShowRecipient(int32_t Position);
    void PutRecipient(TEmailEntry& Entry) const;
    void RecipientModified();
    void OnPageChanged(int Index);
    bool Central() const;

    TProgramSettings& settings_;
    TObDbController* storage_;
    std::function<void(const std::string&)> showHelp_;
    std::unique_ptr<TEMailOptions> options_;
    // The method dialogs changed options_ since it was loaded.
    bool methodOptionsEdited_ = false;
    bool centralShown_ = false;
    std::unique_ptr<TExternalComProgramsCfg> exquise_;
    TOnlineSettings online_;
    std::unique_ptr<TObEmailList> book_;
    bool bookLoaded_ = false;
    // The recipient being edited: its list position (-1: none) and its entry (none: a new line).
    int32_t recipientPos_ = -1;
    TEmailEntry* recipient_ = nullptr;
    bool recipientModified_ = false;
    bool loading_ = false;
    int shownPage_ = 0;
    bool pageReverting_ = false;
};

}  // namespace orbenta
