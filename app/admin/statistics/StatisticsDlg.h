// The database statistics dialog: how many patients and images the current clinic holds, in
// total and per image class. It only reads.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace orbenta {

class TDbConnection;

class TStatisticsForm : public QDialog {
public:
    // Storage is the storage facade (none, or closed: nothing is counted); it outlives the dialog.
    TStatisticsForm(QWidget* Parent, TDbConnection* Storage, int32_t ClinicID);

    // The image classes, in the order they are counted: X-ray, colour, panoramic, cephalometric,
    // document; each a range of pocket indexes, both ends included.
    struct TImageClass {
        int32_t First;
        int32_t Last;
    };
    static const std::array<TImageClass, 5>& ImageClasses();

    // Fills the fields from the storage; raises "Database does not support
    // IO3DbStatisticsConnection interface" when the storage cannot count images.
    void CountAll();

    QLineEdit* TotalPatEdit;
    QLineEdit* TotalPhotoEdit;
    std::array<QLineEdit*, 5> PhotoEdits{};  // PhotoXrEdit, PhotoIoEdit, PhotoImpEdit, PhotoCephEdit, PhotoDocEdit
    std::array<QLineEdit*, 5> PatEdits{};    // PatXrEdit, PatIoEdit, PatImpEdit, PatCephEdit, PatDocEdit
    QPushButton* CloseBtn;
    QPushButton* HelpBtn;

    // The help viewer with a help context.
    std::function<void(int32_t HelpContext)> OnHelp;

protected:
    void showEvent(QShowEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    TDbConnection* storage_;
    int32_t clinicId_;
    bool counted_ = false;
};

// Shows the dialog modally over the main window for the clinic.
void ShowStatisticsDialog(QWidget* MainWindow, TDbConnection* Storage, int32_t ClinicID,
                          std::function<void(int32_t HelpContext)> Help);

}  // namespace orbenta
