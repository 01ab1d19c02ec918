// A plain progress window (title and bar) that long work drives while it runs: directly through
// the four operations, or as the program's progress indicator (TInstalledProgress), which the
// work reaches through CoreBeginTransferProgress and its kin (HvxApp.h). The window is freed by
// its creator: the indicator's reference counting does nothing. Main thread only.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

#include "foundation/base/HvxApp.h"
#include "foundation/base/HvxClasses.h"

class QLabel;
class QProgressBar;

namespace orbenta {

class TProgressDlg : public QDialog, public TUnknownObject, public IProgressIndicator {
public:
    explicit TProgressDlg(QWidget* Parent);

    // Shows the window (not modally) with Text and the bar at 0 of Minimum to Maximum.
    void Start(const std::string& Text, int32_t Minimum, int32_t Maximum);
    // Advances the bar by one step.
    void Step();
    // Sets the bar and repaints the window at once.
    void SetPosition(int32_t Value);
    void Close();

    // ---- IProgressIndicator: Begin starts at 0 of Total, Set sets the position, End closes ----
    HRESULT QueryInterface(const TGUID& iid, void** obj) override;
    void BeginProgress(TObject* Sender, const std::string& Text, int32_t Total) override;
    void EndProgress(TObject* Sender) override;
    void SetProgress(TObject* Sender, int32_t Position) override;

    QLabel* lbTitle;
    QProgressBar* ProgressBar;
};

// Makes Dialog the program's progress indicator for its lifetime, then restores the one before;
// does nothing without an application core.
class TInstalledProgress {
public:
    explicit TInstalledProgress(TProgressDlg& Dialog);
    ~TInstalledProgress();
    TInstalledProgress(const TInstalledProgress&) = delete;
    TInstalledProgress& operator=(const TInstalledProgress&) = delete;

private:
    TApplicationBaseCore* core_;
    IntfPtr<IProgressIndicator> previous_;
};

}  // namespace orbenta
