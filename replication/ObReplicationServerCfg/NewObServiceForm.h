// The dialog that creates a replication service instance: its name (empty for the default
// instance), description, port and shared folder. OK checks the entries and hands them to the
// install handler of its caller; the dialog closes only when that succeeds. The service always
// runs under the service's own system user that its unit names, so no account is asked for.
#pragma once

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orbenta {

struct TNewInstanceEntry {
    std::string InstanceName;
    std::string Description;
    int32_t Port = 0;
    std::string SharedFolder;
};

// Raises with the message to show when the instance cannot be installed.
using TInstallHandler = std::function<void(const TNewInstanceEntry& Entry)>;

class TNewObServiceForm : public QDialog {
public:
    TNewObServiceForm(QWidget* Owner, const TNewInstanceEntry& Proposal, TInstallHandler Install);

    // Checks the entries ("Shared folder not set", "Port must be a valid integer value"), then
    // installs; a failure is shown and the dialog stays open.
    void OkBtnClick();
    // The folder chosen in the folder dialog replaces the field's text; empty changes nothing.
    void SharedFolderChosen(const std::string& Folder);

    QLineEdit* InstanceNameEdit;
    QLineEdit* DescriptionEdit;
    QLineEdit* PortEdit;
    QLineEdit* SharedFolderEdit;
    QToolButton* SelectServerFolderBtn;
    QPushButton* OkBtn;
    QPushButton* CancelBtn;

protected:
    void showEvent(QShowEvent* Event) override;

private:
    void SelectServerFolderBtnClick();

    TInstallHandler install_;
};

}  // namespace orbenta
