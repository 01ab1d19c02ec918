// The find dialog: all images of the current clinic by creation date and category, in the
// clinic-wide image list on its right. Its choices are kept for the next use in the same clinic.
// Opening a found image hands its patient and number to the host.
#pragma once

#include <QDialog>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/rtl/DateTime.h"
#include "viewer/lists/ImageListFilter.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTimer;

namespace orbenta {

class TDbConnection;
class TClinicImagesListViewFrame;

class TFindImagesForm : public QDialog {
public:
    // Database outlives the dialog.
    TFindImagesForm(QWidget* Parent, TDbConnection& Database);
    ~TFindImagesForm() override;

    // Restores the choices (the defaults when the clinic differs from the last one), shows the
    // dialog modally and keeps the choices.
    int Execute(int32_t ClinicID);
    // Reads the database again (Forced) or filters the records read before when they cover the
    // chosen span.
    void Search(bool Forced);
    // Hands the selected row to OnOpenImage; nothing without one.
    void OpenSelected();

    std::function<void(TFindImagesForm& Dialog, int32_t ClinicID, int32_t VNumber, const std::string& PatientID)>
        OnOpenImage;
    std::function<void()> OnHelp;

    // The choices between two uses; reset when the clinic changes.
    struct TState {
        int32_t ClinicID = -1;
        TDateTime Day = 0;
        TDateTime CustomFrom = 0;
        TDateTime CustomTo = 0;
        int32_t RangeType = rtOneDay;
        int32_t Selection = ismAllImages;
        uint8_t CategoryBits = 0;
    };
    static TState& LastState();

    // Controls, by their form names.
    std::array<QRadioButton*, 5> RangeRbs{};  // by range type
    QLabel* DayLabel;
    QLabel* RangeLabel;
    QRadioButton* AllImagesRb;
    QRadioButton* SpecificImagesRb;
    std::array<QCheckBox*, 7> CategoryCbs{};  // bit 1 << index
    QPushButton* HelpBtn;
    TClinicImagesListViewFrame* ImageList;

    // Clicks on the date labels.
    void ChooseDay();
    void ChooseRange();

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void reject() override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void StateToControls();
    void ControlsToState();
    // A control changed: search now, or once the list has finished loading.
    void Trigger(bool Forced);
    void ListLoaded();
    void UpdateCaption();

    TDbConnection& database_;
    TState state_;
    bool filling_ = false;
    bool pendingSearch_ = false;
    bool pendingForced_ = false;
    bool destroying_ = false;
    QTimer* startTimer_;
};

}  // namespace orbenta
