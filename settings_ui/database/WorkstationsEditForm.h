// The small dialog in which one workstation's name and description are entered. The row is
// written to the database from the dialog's OK, at once: a failure shows its message and the
// dialog stays open, so nothing typed is lost. GUI thread only.
#pragma once

#include <memory>

#include <QDialog>

#include "model/storage_api/DbServiceConnections.h"
#include "platform/rtl/Interface.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TDbWorkstation;
class TObDbController;

class TWorkstationsEditForm : public QDialog {
public:
    // The workstations interface comes from Controller (none without a connected database or
    // when the backend keeps no workstations).
    TWorkstationsEditForm(QWidget* Owner, TObDbController* Controller);
    ~TWorkstationsEditForm() override;

    // With empty fields; on OK the new row, with the ID the database gave it. None when cancelled
    // or without the interface (then nothing shows).
    std::unique_ptr<TDbWorkstation> Add();
    // The stored row's texts; on OK the row as updated. None when cancelled or without the
    // interface; an unknown ID raises the storage's error.
    std::unique_ptr<TDbWorkstation> Edit(int32_t WorkstationID);

    // Writes the row (insert or update); a failure is shown and the dialog stays open.
    void OKBtnClick();

    QLabel* WorkstationNameLabel;
    QLineEdit* WorkstationNameEdit;
    QLabel* WorkstationDescriptionLabel;
    QLineEdit* WorkstationDescriptionEdit;
    QPushButton* OKBtn;
    QPushButton* CancelBtn;
    QPushButton* HelpBtn;

private:
    std::unique_ptr<TDbWorkstation> Run(std::unique_ptr<TDbWorkstation> Workstation, bool Adding);

    IntfPtr<IO3DbWorkstationsConnection> workstations_;
    TDbWorkstation* workstation_ = nullptr;
    bool adding_ = false;
};

}  // namespace orbenta
