// The SLIDA settings form: the Sidexis program and kind, the two mailbox files, the code page and
// whether open-patient orders replace the take-X-ray orders, and the check that makes Sidexis
// accept this program as its partner. It edits a working copy; the owner decides what reaches the
// driver's settings.
#pragma once

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace orbenta::ObDrvAcqSirona {

class TSironaSettings;

class TSlidaCfgForm : public QDialog {
public:
    explicit TSlidaCfgForm(QWidget* Owner);

    void LoadFrom(const TSironaSettings& Values);
    void StoreTo(TSironaSettings& Values) const;

    QLineEdit* SidexisExeFnEdit;
    QPushButton* SelectExeFnBtn;
    QComboBox* SidexisTypeCombo;
    QLineEdit* SidexisMailslotFnEdit;
    QPushButton* SelectMailslotBtn;
    QLineEdit* OrbentaMailslotFnEdit;
    QPushButton* SelectOrbentaMailslotBtn;
    QLineEdit* CodePageEdit;
    QCheckBox* OpenPatientCk;
    QPushButton* CheckSlidaCfgBtn;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;

private:
    // Edits Sidexis's configuration; a Sidexis that runs must be restarted to see a change.
    void CheckConfiguration();
    // OK only with an empty code page or a whole number; otherwise the form says so and stays.
    void Confirm();
};

}  // namespace orbenta::ObDrvAcqSirona
