// The dialog in which a user picks the storage backend ("database type") among the registered
// backends and edits its connection settings on the backend's own page. It knows no backend: each
// is a factory of the list it is given, with a caption, a settings class and a page class. Every
// page reads and writes the storage the caller passes in, so values typed on one backend's page
// are still there after a switch to another backend and back; the page that is left has written
// its values to that storage already, also when the dialog is then cancelled, so the storage is
// the caller's to keep or discard. GUI thread only.
#pragma once

#include <QDialog>

#include "foundation/settings/HvxSettingsStorageIntf.h"
#include "foundation/settings/ObjectSettings.h"

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;

namespace orbenta {

class TSqlStorageCfgForm : public QDialog {
public:
    explicit TSqlStorageCfgForm(QWidget* Owner);

    // Lists the factories in list order, selects SelectedFactory (none allowed) and shows its page
    // with the values of Storage, then runs the dialog. True when the user confirmed: the shown
    // page has saved its values to Storage and SelectedFactory is the chosen factory. False leaves
    // SelectedFactory as it was.
    bool Execute(TSettingsObjectFactoryList& Factories, TSettingsObjectFactory*& SelectedFactory,
                 const IntfPtr<ISettingsStorage>& Storage);

    // The chosen item's factory becomes the selected one (none without an item); the page follows.
    void DatabaseTypeComboBoxSelect();
    // Confirms; without a selected database type it warns and the dialog stays open.
    void OkBtnClick();

    // The page shown; none before a selection or for a factory without a page.
    TObjectSettingsFrame* Frame() const { return frame_; }

    QLabel* DatabaseTypeLabel;
    QComboBox* DatabaseTypeComboBox;
    QWidget* DbParametersPanel;
    QFrame* Bevel1;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    // Enter confirms as OK does, wherever the focus is; Escape cancels.
    void keyPressEvent(QKeyEvent* Event) override;

private:
    void UpdateFrame();

    TSettingsObjectFactoryList* factories_ = nullptr;
    IntfPtr<ISettingsStorage> storage_;
    TSettingsObjectFactory* selected_ = nullptr;
    TSettingsObjectFactory* shown_ = nullptr;
    TObjectSettingsFrame* frame_ = nullptr;
};

}  // namespace orbenta
