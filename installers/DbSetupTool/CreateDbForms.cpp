/*
 * Three dialogs that collect the settings for a new Firebird, SQL Server or Paradox database and
 * then have it created. Each constructor fills its fields from a parameter object, and the Create
 * button copies them back and passes the creation to FinishCreation, which shows the outcome and
 * closes the dialog only on success. Numbers are checked before the parameters are touched, so a
 * typing error changes nothing. After a failed creation the entered settings stay in the parameter
 * object, apart from the Firebird credentials, which are put back in either case.
 */
#include "installers/DbSetupTool/CreateDbForms.h"

#include <sys/vfs.h>

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/DialogParts.h"
#include "installers/db_setup/DbFirebirdParams.h"
#include "installers/db_setup/DbMsSqlParams.h"
#include "installers/db_setup/DbParadoxParams.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "storage/firebird/Ob3FirebirdBaseConnection.h"

namespace orbenta {

namespace {

// Numbers of texts looked up with GetLangStr at the time of use, so captions and messages come out
// in the current language.
constexpr int32_t kCreatedText = 1871;
constexpr int32_t kServerText = 1999;
constexpr int32_t kPortNumberText = 3210;
constexpr int32_t kUserNameText = 1493;
constexpr int32_t kPasswordText = 764;
constexpr int32_t kAutoDetectHint = 1839;
constexpr int32_t kSelectDatabaseText = 1543;
// Firebird's standard port, not a text number like the constants above.
constexpr int32_t kFirebirdPort = 3050;

// Used for names, paths and numbers. The password fields are read without it, since a blank at
// either end may belong to a password.
std::string Trimmed(const QLineEdit* Edit) { return Trim(S(Edit->text())); }

// The owner becomes the Qt parent and deletes the field with the dialog. The object name allows
// the field to be found from outside by name.
QLineEdit* NewEdit(QWidget* Owner, const char* Name, const std::string& Text = {})
{
    auto* edit = new QLineEdit(Q(Text), Owner);
    edit->setObjectName(Name);
    return edit;
}

// "&Create" (the default button) and "Cancel" at the dialog's foot.
QHBoxLayout* CreateButtons(QDialog* Dialog, QPushButton*& Create, QPushButton*& Cancel)
{
    // Cancel is connected here because it does the same in each dialog, while Create is handed
    // back unconnected for the dialog's own handler. The row has no parent until the caller adds
    // it to a layout, which then takes it over.
    Create = new QPushButton("&Create", Dialog);
    Create->setObjectName("CreateBtn");
    Create->setDefault(true);
    Cancel = new QPushButton(Q(GetLangStr(119)), Dialog);
    Cancel->setObjectName("CancelBtn");
    QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(Create);
    row->addWidget(Cancel);
    return row;
}

// Reports the created database and closes; a failure's message is shown and the dialog stays.
void FinishCreation(QDialog* Dialog, const std::string& Folder, const std::function<void()>& Create)
{
    // Create reports failure by throwing. It runs to its end within this call, so a caller may
    // rely on its effects, or on the failure having been shown, as soon as this function returns.
    try {
        Create();
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
        return;
    }
    // Folder serves only this message. accept() comes after the message is dismissed and makes the
    // dialog's result Accepted, which tells a caller apart from Cancel.
    ShowInfoMsg(Format(GetLangStr(kCreatedText), Folder));
    Dialog->accept();
}

}  // namespace

// Decides by the spelling first and by the file system second: "//server/db" is a network folder
// without asking the system, while "/mnt/db" depends on what is mounted there.
bool IsNetworkFolder(const std::string& Folder)
{
    // rfind with position 0 can match only at the very start, so this is a "begins with" test.
    if (Folder.rfind("\\\\", 0) == 0 || Folder.rfind("//", 0) == 0) return true;
    struct statfs fs {};
    // A path that cannot be queried, for instance because it does not exist, counts as local.
    if (::statfs(Folder.c_str(), &fs) != 0) return false;
    // f_type is a signed type on common Linux platforms and two of the values need all 32 bits, so
    // it is converted to match the unsigned constants.
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
        return true;
    default:
        return false;
    }
}

// "dbhost" becomes "dbhost/3050"; "dbhost/30500" keeps its port and an empty name stays empty.
// Applying it twice changes nothing more, which matters because the Firebird dialog writes the
// result back into its field.
std::string FbServerWithPort(const std::string& Server)
{
    if (Server.empty() || Server.find('/') != std::string::npos) return Server;
    return Server + "/" + std::to_string(kFirebirdPort);
}

// ---- Firebird ----

TCreateDbFirebirdForm::TCreateDbFirebirdForm(QWidget* Owner, TDbFirebirdParams& Params)
    : QDialog(Owner), params_(Params)
{
    setObjectName("CreateDbFirebirdForm");
    setWindowTitle("Create Firebird database");
    ServerEdit = NewEdit(this, "ServerEdit", Params.Server);
    ServerEdit->setPlaceholderText(Q(Format("fe: server/%d", 30500)));
    AdminUserEdit = NewEdit(this, "AdminUserEdit", Params.AdminUser);
    AdminPasswordEdit = NewEdit(this, "AdminPasswordEdit", Params.AdminPassword);
    AppUserEdit = NewEdit(this, "AppUserEdit", Params.AppUser);
    AppPasswordEdit = NewEdit(this, "AppPasswordEdit", Params.AppPassword);
    for (QLineEdit* edit : {AdminUserEdit, AdminPasswordEdit, AppUserEdit, AppPasswordEdit})
        edit->setToolTip(Q(GetLangStr(kAutoDetectHint)));
    for (QLineEdit* edit : {AdminPasswordEdit, AppPasswordEdit}) edit->setEchoMode(QLineEdit::Password);
    DatabaseFileEdit = NewEdit(this, "DatabaseFileEdit", Params.DatabaseFile);
    SelectDatabaseFileBtn = FolderButton(this, "SelectDatabaseFileBtn");

    // The text is also the complete label of the application password. Here its last character
    // goes, so that a text such as "Password:" turns into "Password (admin):". pop_back on an
    // empty string is undefined, hence the check. It removes a single byte, so the text has to end
    // in an ASCII character.
    std::string password = GetLangStr(kPasswordText);
    if (!password.empty()) password.pop_back();
    auto* form = new QFormLayout;
    form->addRow(Q(GetLangStr(kServerText) + "/" + GetLangStr(kPortNumberText)), ServerEdit);
    form->addRow(Q(Format("%s (admin):", GetLangStr(kUserNameText))), AdminUserEdit);
    form->addRow(Q(Format("%s (admin):", password)), AdminPasswordEdit);
    form->addRow(Q(GetLangStr(kUserNameText)), AppUserEdit);
    form->addRow(Q(GetLangStr(kPasswordText)), AppPasswordEdit);
    form->addRow("Database file:", FieldWithButton(DatabaseFileEdit, SelectDatabaseFileBtn));
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(CreateButtons(this, CreateBtn, CancelBtn));

    connect(CreateBtn, &QPushButton::clicked, this, [this] { CreateBtnClick(); });
    connect(SelectDatabaseFileBtn, &QToolButton::clicked, this, [this] {
        // An empty answer means that no folder was chosen, and the file field keeps its content.
        const std::string folder = ChooseFolder(this, "Select local folder where database should be stored");
        if (!folder.empty()) DatabaseFolderChosen(folder);
    });
}

// Turns a chosen folder into the path of the database file. A refused folder leaves the field as
// it was.
void TCreateDbFirebirdForm::DatabaseFolderChosen(const std::string& Folder)
{
    if (IsNetworkFolder(Folder)) {
        ShowErrorMsg("The folder should be a local path on the database computer");
        return;
    }
    // The delimiter is added only where it is missing, so "/data" and "/data/" lead to the same
    // file.
    DatabaseFileEdit->setText(Q(IncludeTrailingPathDelimiter(Folder) + "Orbenta.fdb"));
}

void TCreateDbFirebirdForm::CreateBtnClick()
{
    const std::string server = FbServerWithPort(Trimmed(ServerEdit));
    // The completed name goes back into the field, so the user sees which port is used, also when
    // the creation fails and the dialog stays open.
    ServerEdit->setText(Q(server));
    params_.Server = server;
    params_.DatabaseFile = Trimmed(DatabaseFileEdit);
    struct TCredentials {
        std::string AdminUser, AdminPassword, AppUser, AppPassword;
    };
    // Copied before the fields overwrite them. The typed credentials apply to this creation alone,
    // while the server and file set above remain in the parameters. The initialiser follows the
    // member order of the struct, so the two must be changed together.
    const TCredentials earlier{params_.AdminUser, params_.AdminPassword, params_.AppUser, params_.AppPassword};
    params_.AdminUser = Trimmed(AdminUserEdit);
    params_.AdminPassword = S(AdminPasswordEdit->text());
    params_.AppUser = Trimmed(AppUserEdit);
    params_.AppPassword = S(AppPasswordEdit->text());
    // Needed just for the success message: "/data/x.fdb" gives "/data/".
    const std::string folder = ExtractFilePath(params_.DatabaseFile);
    FinishCreation(this, folder, [this] {
        // If this throws, the assignment after it is skipped and created_ keeps what it held
        // before.
        params_.CreateDatabase();
        // What the users got, before the parameter object's own credentials come back.
        created_ = {params_.AppUser.empty() ? std::string(FbDefaultDbUser) : params_.AppUser,
                    params_.ApplicationPassword(), params_.BackupUserPassword()};
    });
    // Reached after success and after a reported failure alike, since FinishCreation catches the
    // exception. It must not move before that call, because the creation and created_ both read
    // the typed values from params_.
    params_.AdminUser = earlier.AdminUser;
    params_.AdminPassword = earlier.AdminPassword;
    params_.AppUser = earlier.AppUser;
    params_.AppPassword = earlier.AppPassword;
}

// ---- SQL Server ----

TCreateDbMsSqlForm::TCreateDbMsSqlForm(QWidget* Owner, TDbMsSqlParams& Params) : QDialog(Owner), params_(Params)
{
    setObjectName("CreateDbMsSqlForm");
    setWindowTitle("Create MsSQL database");
    ServerEdit = NewEdit(this, "ServerEdit", Params.Server);
    WindowsAuthenticationCk = new QCheckBox("Use Windows Authentication", this);
    WindowsAuthenticationCk->setObjectName("WindowsAuthenticationCk");
    WindowsAuthenticationCk->setChecked(Params.WindowsAuthentication);
    LoginEdit = NewEdit(this, "LoginEdit", Params.LoginId);
    PasswordEdit = NewEdit(this, "PasswordEdit", Params.Password);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    DatabaseNameEdit = NewEdit(this, "DatabaseNameEdit", Params.DatabaseName);
    DatabaseFolderEdit = NewEdit(this, "DatabaseFolderEdit", Params.DatabaseFolder);
    // This field and the six after it start blank and do not show the values in Params. A blank
    // one takes its default from the table in CreateBtnClick, where the two maximum fields have
    // -1, the "unlimited" of the placeholder.
    DataSizeEdit = NewEdit(this, "DataSizeEdit");
    DataGrowthEdit = NewEdit(this, "DataGrowthEdit");
    DataMaxEdit = NewEdit(this, "DataMaxEdit");
    LogMaxEdit = NewEdit(this, "LogMaxEdit");
    LogSizeEdit = NewEdit(this, "LogSizeEdit");
    LogGrowthEdit = NewEdit(this, "LogGrowthEdit");
    NumberOfFilesEdit = NewEdit(this, "NumberOfFilesEdit");
    for (QLineEdit* edit : {DataMaxEdit, LogMaxEdit}) edit->setPlaceholderText("empty=unlimited");

    auto* form = new QFormLayout;
    form->addRow("Server\\Instance:", ServerEdit);
    form->addRow(WindowsAuthenticationCk);
    form->addRow("Login ID:", LoginEdit);
    form->addRow("Login password:", PasswordEdit);
    form->addRow("Database name:", DatabaseNameEdit);
    form->addRow("Database folder:", DatabaseFolderEdit);
    form->addRow("Database size (GB):", DataSizeEdit);
    form->addRow("File growth (GB):", DataGrowthEdit);
    form->addRow("File max (GB):", DataMaxEdit);
    form->addRow("Log max (MB):", LogMaxEdit);
    form->addRow("Log size (MB):", LogSizeEdit);
    form->addRow("Log growth (MB):", LogGrowthEdit);
    form->addRow("Number of files:", NumberOfFilesEdit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(CreateButtons(this, CreateBtn, CancelBtn));

    // The login fields matter only without Windows authentication. The box was set before the
    // signal is connected, so the function is called once by hand for the initial state and from
    // then on by each toggle.
    const auto authentication = [this] {
        const bool login = !WindowsAuthenticationCk->isChecked();
        LoginEdit->setEnabled(login);
        PasswordEdit->setEnabled(login);
    };
    authentication();
    connect(WindowsAuthenticationCk, &QCheckBox::toggled, this, authentication);
    connect(CreateBtn, &QPushButton::clicked, this, [this] { CreateBtnClick(); });
}

void TCreateDbMsSqlForm::CreateBtnClick()
{
    struct TNumberField {
        QLineEdit* Edit;
        const char* Label;
        int Default;
        int* Target;
    };
    // One row for each number: the field, the name used in the error message, the value for a
    // blank field and the parameter it ends up in. A new number field needs only a row here
    // besides its widget.
    const TNumberField fields[] = {
        {DataSizeEdit, "Database size (GB)", 1, &params_.DataFileSize},
        {DataGrowthEdit, "File growth (GB)", 1, &params_.DataFileGrowth},
        {DataMaxEdit, "File max (GB)", -1, &params_.DataFileMaximum},
        {LogMaxEdit, "Log max (MB)", -1, &params_.LogMaximum},
        {LogSizeEdit, "Log size (MB)", 100, &params_.LogSize},
        {LogGrowthEdit, "Log growth (MB)", 10, &params_.LogGrowth},
        {NumberOfFilesEdit, "Number of files", 1, &params_.NumberOfDataFiles},
    };
    // All fields are parsed into this array before a single one is stored. A bad entry in the last
    // field therefore leaves the parameters as they were, with no half of the numbers taken over.
    int values[std::size(fields)];
    for (size_t i = 0; i < std::size(fields); ++i) {
        const std::string text = Trimmed(fields[i].Edit);
        // The default is put in first and replaced only by a parsed entry. For "File max (GB)" a
        // blank gives -1, "50" gives 50, and "ten" shows the message and ends the attempt with the
        // dialog still open.
        values[i] = fields[i].Default;
        if (!text.empty() && !TryStrToInt(text, values[i])) {
            ShowErrorMsg(Format("Value '%s' of '%s' is not a number", text, std::string(fields[i].Label)));
            return;
        }
    }
    for (size_t i = 0; i < std::size(fields); ++i) *fields[i].Target = values[i];
    params_.Server = Trimmed(ServerEdit);
    params_.WindowsAuthentication = WindowsAuthenticationCk->isChecked();
    // Login and password are stored even when Windows authentication is ticked; the fields are
    // then disabled but keep their text.
    params_.LoginId = Trimmed(LoginEdit);
    params_.Password = S(PasswordEdit->text());
    params_.DatabaseName = Trimmed(DatabaseNameEdit);
    params_.DatabaseFolder = Trimmed(DatabaseFolderEdit);
    bool express = false;
    try {
        // Takes its input from params_, so it has to follow the assignments above. It may throw,
        // and the message is then shown here, because FinishCreation has not been entered yet.
        express = params_.IsExpressEdition();
    } catch (const std::exception& Error) {
        ShowErrorMsg(Error.what());
        return;
    }
    // The question appears only for an express edition. Every answer other than Yes goes back to
    // the open dialog without creating anything, though the parameters already hold the new
    // entries.
    if (express &&
        AppMessageDlg(Format("The specified SQL server '%s' is an express version and has therefore limited storage."
                             "\r\n\r\nAre you sure you want to create the database on this server?",
                             params_.Server),
                      TMsgDlgType::mtConfirmation, {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, 0) != mrYes)
        return;
    FinishCreation(this, params_.DatabaseFolder, [this] { params_.CreateDatabase(); });
}

// ---- Paradox ----

TCreateDbParadoxForm::TCreateDbParadoxForm(QWidget* Owner, TDbParadoxParams& Params, std::string DemoFolder)
    : QDialog(Owner), params_(Params), demoFolder_(std::move(DemoFolder))
{
    setObjectName("CreateDbParadoxForm");
    setWindowTitle("Create Paradox database");
    DatabaseFolderEdit = NewEdit(this, "DatabaseFolderEdit", Params.DatabaseFolder);
    SelectDatabaseFolderBtn = FolderButton(this, "SelectDatabaseFolderBtn");
    PhotoTablesEdit = NewEdit(this, "PhotoTablesEdit", std::to_string(Params.PhotoTables));
    DemoDataCk = new QCheckBox("Include demo data", this);
    DemoDataCk->setObjectName("DemoDataCk");
    // Tests the member and not the DemoFolder argument, which was moved from in the initialiser
    // list. The folder is looked up once, here, so one that appears later does not enable the box
    // while the dialog is open.
    DemoDataCk->setEnabled(!demoFolder_.empty() && DirectoryExists(demoFolder_));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel("Database folder:", this));
    layout->addLayout(FieldWithButton(DatabaseFolderEdit, SelectDatabaseFolderBtn));
    auto* tables = new QLabel("Please enter the number of photo tables that you want to install. Default=200", this);
    tables->setWordWrap(true);
    layout->addWidget(tables);
    layout->addWidget(PhotoTablesEdit);
    layout->addWidget(DemoDataCk);
    layout->addLayout(CreateButtons(this, CreateBtn, CancelBtn));

    connect(SelectDatabaseFolderBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, GetLangStr(kSelectDatabaseText));
        // As in the Firebird dialog an empty choice changes nothing, but here the folder is taken
        // as chosen, without the test for a network path.
        if (!folder.empty()) DatabaseFolderEdit->setText(Q(folder));
    });
    connect(CreateBtn, &QPushButton::clicked, this, [this] { CreateBtnClick(); });
}

void TCreateDbParadoxForm::CreateBtnClick()
{
    const std::string tables = Trimmed(PhotoTablesEdit);
    // Stays 200 for a blank field, the default named in the label, even if the field opened with a
    // different number from the parameters. "50" gives 50; "many" shows the message and leaves the
    // parameters alone.
    int count = 200;
    if (!tables.empty() && !TryStrToInt(tables, count)) {
        ShowErrorMsg(Format("Value '%s' of '%s' is not a number", tables, std::string("Photo tables")));
        return;
    }
    params_.PhotoTables = count;
    params_.DatabaseFolder = Trimmed(DatabaseFolderEdit);
    // A box that is disabled for want of a demo folder never counts as ticked. The answer is fixed
    // here and captured by value.
    const bool demo = DemoDataCk->isEnabled() && DemoDataCk->isChecked();
    // One of the two creations runs, never both, so CreateDemoDatabase has to set up the database
    // as well as its data.
    FinishCreation(this, params_.DatabaseFolder, [this, demo] {
        if (demo)
            params_.CreateDemoDatabase(demoFolder_);
        else
            params_.CreateDatabase();
    });
}

}  // namespace orbenta
