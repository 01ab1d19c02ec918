// The SIDIIN settings form: the SIDIIN, exchange and image folders, the file format, the pause
// between acquisitions and the switches SIDIIN is given. It edits a working copy; the owner
// decides what reaches the driver's settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace orbenta::ObDrvAcqSirona {

class TSironaSettings;

class TSidiinCfgForm : public QDialog {
public:
    explicit TSidiinCfgForm(QWidget* Owner);

    void LoadFrom(const TSironaSettings& Values);
    void StoreTo(TSironaSettings& Values) const;

    QLineEdit* SidiinFolderEdit;
    QPushButton* SelectSidiinFolderBtn;
    QLineEdit* DatapathEdit;
    QPushButton* SelectDataPathBtn;
    QLineEdit* ImagePathEdit;
    QPushButton* SelectImagePathBtn;
    QLineEdit* FileFormatEdit;
    QLineEdit* WaitTimeEdit;
    QCheckBox* AutoPostProcessCk;
    QCheckBox* Assure8BitCk;
    QCheckBox* PassParentWndCk;
    QCheckBox* DemoModeCk;
    QCheckBox* Utf8Ck;
    QCheckBox* CanRestartSidiinServerCk;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    // OK only with a wait time that is a whole number; otherwise the form says so and stays.
    void Confirm();
};

}  // namespace orbenta::ObDrvAcqSirona
