// The dialog that edits a list of pre-filter sets, one page per set. It works on its own copy:
// the caller's list changes only when the user confirms.
#pragma once

#include <QDialog>

#include "acquisition/prefilters/PreFiltersCfgList.h"

class QPushButton;
class QTabWidget;

namespace orbenta {

class TPreFiltersCfgView;

class TPreFiltersDlg : public QDialog {
public:
    explicit TPreFiltersDlg(QWidget* Owner);

    // Edits List in the dialog, centred over Owner; true and List replaced by the edited sets on
    // OK, false and List unchanged on Cancel. WithoutIllumination disables the illumination
    // controls of every page.
    static bool Execute(QWidget* Owner, TPreFiltersCfgList& List, bool WithoutIllumination);

    void accept() override;

    QTabWidget* Pages;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

private:
    void Load(const TPreFiltersCfgList& List, bool WithoutIllumination);
    TPreFiltersCfgView* ViewAt(int Index) const;
    // The current page's values into its set; false (after showing why) when they cannot be taken.
    bool TakeCurrentPage();
    void PageChanged(int Index);

    TPreFiltersCfgList list_;
    int currentPage_ = -1;
    bool reverting_ = false;
};

}  // namespace orbenta
