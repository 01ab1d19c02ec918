// The dialog that hands a raw Kodak acquisition to the vendor's reconstruction task queue and
// follows the task once a second until it is done, fails or the user cancels it (the task then
// stays in the queue).
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QPushButton;
class QTimer;

namespace orbenta::ObDrvAcqKodak {
class TTrophyTaskQueueDriver;
}

namespace orbenta::CtPlugin {

class TKodakReconstructForm : public QDialog {
public:
    explicit TKodakReconstructForm(QWidget* Parent = nullptr);

    // Queues the reconstruction of SourceFolder into WorkFolder and shows its progress. True when
    // the task finished; ResultFolders is then the output path it reported (maybe empty).
    bool Execute(const std::string& SourceFolder, const std::string& WorkFolder, std::string& ResultFolders);

    QLabel* StatusLabel;
    QPushButton* CancelBtn;
    QTimer* Timer;

private:
    void TimerTick();
    // The task queue, loaded; nullptr (after the error box) when it is not there or not available.
    ObDrvAcqKodak::TTrophyTaskQueueDriver* AvailableQueue();

    ObDrvAcqKodak::TTrophyTaskQueueDriver* queue_ = nullptr;
    std::string taskId_;
    std::string result_;
    int shownPercent_ = 0;
};

}  // namespace orbenta::CtPlugin
