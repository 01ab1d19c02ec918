// The creation dialogs of the database installer, one per database kind. Each edits the window's
// parameter object of its kind and creates the database when "Create" is pressed: on success it
// says where the database is and closes with OK; a failure's message is shown and the dialog stays
// open for another try. GUI thread only.
#pragma once

#include <string>

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orbenta {

class TDbFirebirdParams;
class TDbMsSqlParams;
class TDbParadoxParams;

// True when Folder lies on a network file system (NFS, SMB/CIFS) or is written as a network path.
bool IsNetworkFolder(const std::string& Folder);

// A Firebird server text with a port: "host" becomes "host/3050", the engine's standard port.
std::string FbServerWithPort(const std::string& Server);

class TCreateDbFirebirdForm : public QDialog {
public:
    // Params must outlive the dialog.
    TCreateDbFirebirdForm(QWidget* Owner, TDbFirebirdParams& Params);

    // Creates the database with the typed values; the credentials typed are used for this
    // creation only, the parameter object's own come back afterwards.
    void CreateBtnClick();
    // Puts Folder + "Orbenta.fdb" into the database field; a network folder is refused.
    void DatabaseFolderChosen(const std::string& Folder);

    // The application user and the passwords the new database's users got, for the storage
    // configuration (set after a creation that succeeded).
    struct TCreatedUsers {
        std::string AppUser;
        std::string AppPassword;
        std::string BackupPassword;
    };
    const TCreatedUsers& CreatedUsers() const { return created_; }

    QLineEdit* ServerEdit;
    QLineEdit* AdminUserEdit;
    QLineEdit* AdminPasswordEdit;
    QLineEdit* AppUserEdit;
    QLineEdit* AppPasswordEdit;
    QLineEdit* DatabaseFileEdit;
    QToolButton* SelectDatabaseFileBtn;
    QPushButton* CreateBtn;
    QPushButton* CancelBtn;

private:
    TDbFirebirdParams& params_;
    TCreatedUsers created_;
};

class TCreateDbMsSqlForm : public QDialog {
public:
    TCreateDbMsSqlForm(QWidget* Owner, TDbMsSqlParams& Params);

    // Reads the fields (empty number fields take their defaults), asks before creating on an
    // Express edition, then creates.
    void CreateBtnClick();

    QLineEdit* ServerEdit;
    QCheckBox* WindowsAuthenticationCk;
    QLineEdit* LoginEdit;
    QLineEdit* PasswordEdit;
    QLineEdit* DatabaseNameEdit;
    QLineEdit* DatabaseFolderEdit;
    QLineEdit* DataSizeEdit;
    QLineEdit* DataGrowthEdit;
    QLineEdit* DataMaxEdit;
    QLineEdit* LogMaxEdit;
    QLineEdit* LogSizeEdit;
    QLineEdit* LogGrowthEdit;
    QLineEdit* NumberOfFilesEdit;
    QPushButton* CreateBtn;
    QPushButton* CancelBtn;

private:
    TDbMsSqlParams& params_;
};

class TCreateDbParadoxForm : public QDialog {
public:
    // DemoFolder: the demo tables; the demo option is enabled only when it exists.
    TCreateDbParadoxForm(QWidget* Owner, TDbParadoxParams& Params, std::string DemoFolder);

    void CreateBtnClick();

    QLineEdit* DatabaseFolderEdit;
    QToolButton* SelectDatabaseFolderBtn;
    QLineEdit* PhotoTablesEdit;
    QCheckBox* DemoDataCk;
    QPushButton* CreateBtn;
    QPushButton* CancelBtn;

private:
    TDbParadoxParams& params_;
    std::string demoFolder_;
};

}  // namespace orbenta
