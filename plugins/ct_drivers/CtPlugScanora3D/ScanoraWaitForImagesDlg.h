// The dialog shown while the Scanora program takes new images: it watches the vendor database,
// lists the patient's new 2D images ticked and, on Import, hands the ticked ones to the host.
// GUI thread only.
#pragma once

#include <QDialog>

#include <cstdint>

#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraDatabase.h"

class QCheckBox;
class QListWidget;
class QPushButton;
class QTimer;

namespace orbenta::CtPlugin {

class TScanora3DDriver;

class TScanoraWaitForImagesDlg final : public QDialog {
public:
    TScanoraWaitForImagesDlg(TScanora3DDriver& Driver, QWidget* Parent);

    // Lists the images found now as known, shows the dialog and, on Import, hands the ticked images
    // that have a file to the host in list order. The two check boxes go back into the driver's
    // settings however it ends. False without Import or when the first scan fails (then the dialog
    // is not shown). A failing hand-over raises its error.
    bool Execute();

    QCheckBox* AutoCheckImagesCk;
    QCheckBox* OnlyNewImagesCk;
    QPushButton* ScanImagesBtn;
    QListWidget* ImagesList;
    QPushButton* ImportBtn;
    QPushButton* CancelBtn;
    QTimer* CheckImagesTimer;

    // The timer's tick: rescans unless a check runs or the last ended within a second; a failure
    // cancels the dialog.
    void CheckImagesTimerTimer();

protected:
    bool event(QEvent* Event) override;

private:
    // Rescans unless a check runs; a failing scan cancels the dialog.
    void CheckNow();
    // The patient's images again, the list refreshed; false (reported) when the scan failed.
    bool Rescan();
    void RefreshList();
    void HandOverTicked();

    TScanora3DDriver& driver_;
    TScanoraImages knownImages_;
    TScanoraImages latestImages_;
    // The listed images, row by row.
    TScanoraImages shownImages_;
    bool checking_ = false;
    // When the last check ended, in milliseconds of a steady clock; 0 for none.
    int64_t lastCheck_ = 0;
};

}  // namespace orbenta::CtPlugin
