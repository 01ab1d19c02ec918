// The external programs settings: the practice-management (admin) link, the paint program, the
// user's own programs of the Tools menu ("extensions"), the switches of the built-in links with
// their own settings dialogs, the start with the desktop session and the gender codes.
//
// The dialog edits a copy of the user's programs and of the switches; OK puts them into the
// program's list, saves them, has the caller apply them (the built-in entries and the menus are
// rebuilt, the cloud links started or stopped) and saves the options; Cancel leaves the program's
// list and switches as they were. The gender codes are the exception the program has always
// made: once confirmed in their own small dialog they are in effect at once, and saved with OK.
// GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTabWidget;

namespace orbenta {

class TExtensionsList;
class TGdCommonSettings;
struct TExternalLinkSwitches;
struct TProgramSettings;

// The hooks of the program the dialog works with.
struct TConfigExtHost {
    // Opens the help at a keyword.
    std::function<void(const std::string& Keyword)> ShowHelp;
    // Rebuilds the built-in entries and the menus from the switches and starts or stops the cloud
    // links accordingly.
    std::function<void()> ApplyExternalLinkSettings;
};

class TConfigExtForm : public QDialog {
public:
    // Settings and Common are the program's records, written on OK.
    TConfigExtForm(QWidget* Owner, TProgramSettings& Settings, TGdCommonSettings& Common, TConfigExtHost Host);
    ~TConfigExtForm() override;

    // ---- the start with the desktop session ----
    // The entry "Orbenta autostart.desktop" in the user's (Common false) or all users' autostart
    // folder.
    static std::string GetAutostartShortcutPath(bool Common);
    // True when either entry exists.
    static bool IsAutostartEnabled();
    // On: the user's entry is made unless it exists. Off: the user's entry is removed when it
    // exists, else the all users' one, which only the administrator may remove. Failures are
    // shown as error boxes.
    static void SetAutostart(bool On);

    // ---- handlers ----
    void OKBtnClick();
    void HelpBtnClick();
    void SetAdminLinkCfgFileBtnClick();
    void ConfigAdminLinkBtnClick();
    void paintappbrowsebtnClick();
    void ExtAddBtnClick();
    void ExtEditBtnClick();
    void ExtDelBtnClick();
    void ConfigureGenderCodesBtnClick();

    QTabWidget* OptionsNb;
    // Admin link
    QCheckBox* StartupLinkedModeCk;
    QCheckBox* AutoStartOrbentaCk;
    QCheckBox* AutoUpdModPatDataCk;
    QCheckBox* Use2WayLinkCk;
    QCheckBox* UseOrbeGb16Ck;
    QCheckBox* OpenPatOnSearchTStatCk;
    QCheckBox* toothlinkopenlargemodeck;
    QCheckBox* centercursoronopenpatck;
    QCheckBox* centercursoronopenphotock;
    QCheckBox* centercursoronreturnck;
    QCheckBox* cdremulationck;
    QCheckBox* CloseBtnAlsoClosePatientCk;
    QCheckBox* CloseBtnNoWarningCk;
    QCheckBox* ClipboardLinkCk;
    QCheckBox* LinkMergePatCk;
    QComboBox* BackButtonBehaviourCb;
    QLineEdit* AdminLinkCfgFileEdit;
    QPushButton* SetAdminLinkCfgFileBtn;
    QPushButton* ConfigAdminLinkBtn;
    // Paint application
    QLineEdit* painttemppathedit;
    QLineEdit* paintappfilepathedit;
    QLineEdit* paintappswitchesedit;
    QButtonGroup* paintlinkmodegrp;
    QPushButton* paintappbrowsebtn;
    // Extensions
    QListWidget* ExtensionsLb;
    QPushButton* ExtAddBtn;
    QPushButton* ExtDelBtn;
    QPushButton* ExtEditBtn;
    // Special programs: the check boxes and Configure buttons are named as the switches say
    // ("ExtTasqLinkCk", "ExtTasqCfgBtn"); ConfigureGenderCodesBtn opens the gender codes.
    QCheckBox* LinkCheck(const char* Name) const;
    QPushButton* ConfigureGenderCodesBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

protected:
    void keyPressEvent(QKeyEvent* Event) override;

private:
    // The settings record with the pages' values.
    TProgramSettings SettingsOfControls() const;
    // The stored values into the program's records and the running links.
    void ApplyStored(const TProgramSettings& Settings);
    void BuildAdminLinkPage(QWidget* Page);
    void BuildPaintPage(QWidget* Page);
    void BuildExtensionsPage(QWidget* Page);
    void BuildSpecialProgramsPage(QWidget* Page);
    void FillControls();
    void FillBackButtonList();
    void FillExtensionsList(int Selected);
    void RunLinkDialog(int Row);

    TProgramSettings& settings_;
    TGdCommonSettings& common_;
    TConfigExtHost host_;
    std::unique_ptr<TExtensionsList> extensions_;
    std::unique_ptr<TExternalLinkSwitches> switches_;
};

class TConfigGenderCodesForm : public QDialog {
public:
    explicit TConfigGenderCodesForm(QWidget* Owner);
    ~TConfigGenderCodesForm() override;

    // Shows the two lists; after OK writes them back and returns true, else leaves them.
    bool Execute(std::string& MaleCodes, std::string& FemaleCodes);

    QLineEdit* MaleCodesEdit;
    QLineEdit* FemaleCodesEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
};

}  // namespace orbenta
