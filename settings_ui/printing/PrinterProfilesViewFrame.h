// The stored printer profiles as a list with Add, Edit and Delete: each change is stored at once
// (not when the dialog holding the list is confirmed). The program's list of profile names is
// reloaded after every change and ProfilesChanged told, so that the main window's print menu
// follows. Without a printer-profiles connection the buttons are disabled. GUI thread only.
#pragma once

#include <QWidget>

#include <cstdint>
#include <functional>

class QPushButton;
class QTreeWidget;

namespace orbenta {

struct IO3DbPrinterProfilesConnection;

class TPrinterProfilesViewFrame : public QWidget {
public:
    TPrinterProfilesViewFrame(QWidget* Owner, IO3DbPrinterProfilesConnection* Profiles,
                              std::function<void()> ProfilesChanged = {});

    // Lists the stored profiles anew.
    void Fill();

    QTreeWidget* VtPrinterProfiles;
    QPushButton* AddBtn;
    QPushButton* EditBtn;
    QPushButton* DelBtn;

private:
    void AddBtnClick();
    void EditBtnClick();
    void DelBtnClick();
    // The profile in the editor; true when the user left it with OK.
    bool RunEditor(class TPrinterProfile& Profile);
    void ProfilesChangedNow();

    IO3DbPrinterProfilesConnection* profiles_;
    std::function<void()> profilesChanged_;
};

}  // namespace orbenta
