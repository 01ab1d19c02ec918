// The settings of the practice-management link program, kept in that program's own ini file (the
// file the external programs dialog names): where the main program lives, the monitor and delay of
// its start, and how the link program talks to it. GUI thread only.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace orbenta {

class TCustomIniFile;

class Tconfigadminlinkform : public QDialog {
public:
    Tconfigadminlinkform(QWidget* Owner, std::function<void(const std::string&)> ShowHelp);
    ~Tconfigadminlinkform() override;

    // Fills the controls from the file's keys, with the link program's defaults.
    void LoadFrom(const TCustomIniFile& Ini);
    // Writes every key; ForceDentistID only when it is not 0, the key removed when it is. Raises
    // EConvertError, writing nothing, when the Force Dentist-ID is not a whole number.
    void SaveTo(TCustomIniFile& Ini) const;

    void selectworkingdirbtnClick();
    void selectprogramfilebtnClick();

    QLineEdit* obworkingdiredit;
    QPushButton* selectworkingdirbtn;
    QLineEdit* obprogramfileedit;
    QPushButton* selectprogramfilebtn;
    QSpinBox* startupmonitorud;
    QSpinBox* debuglevelud;
    QSpinBox* startupdelayud;
    QCheckBox* usemutexck;
    QCheckBox* useclipboardck;
    QCheckBox* usepidck;
    QLineEdit* forcedentistidedit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    std::function<void(const std::string&)> showHelp_;
};

// Edits the link program's ini file FileName (its stored form, "\" read as "/"): the error box
// "File does not exists." when it is missing; else the form, and after OK the file written back in
// one go. A Force Dentist-ID that is not a whole number is shown and the form stays open. True
// after OK.
bool EditAdminLinkCfgFile(QWidget* Owner, const std::string& FileName,
                          std::function<void(const std::string&)> ShowHelp);

}  // namespace orbenta
