/*
 * Shows the SQL Server login settings in a Qt form, writes them back, and in the derived frame
 * tries them against the server. SettingsToControls() fills the widgets and ControlsToSettings()
 * reads them; list items become stored values by their position. The test button saves the form
 * into a temporary in-memory storage and builds a separate connection from it. That connection
 * runs on a detached worker thread while a local event loop keeps the window responding. Both
 * threads share one TConnectionTest through shared_ptr, so the worker may finish after the button
 * handler has returned.
 */
#include "storage/sqlserver/ui/SqlServerCfgFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>

#include <array>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/settings/MemStorage.h"
#include "foundation/util/CursorStack.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/MainThreadDispatcher.h"
#include "storage/sqlserver/Ob3MsSqlDacBaseConnection.h"
#include "storage/sqlserver/SqlServerSettings.h"

namespace orbenta {

namespace {

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// Null for a null pointer as well as for settings of another type; loading and saving the form do
// nothing in that case.
TSqlServerSettings* SqlSettingsOf(TObjectSettings* Settings)
{
    return dynamic_cast<TSqlServerSettings*>(Settings);
}

// The provider value of each item of the provider list, in item order.
constexpr std::array<int32_t, 5> kProviderOfItem = {sspAuto, sspMsOleDbSql19, sspMsOleDbSql, sspNativeClient,
                                                    sspSqlOleDb};
// The authentication value of each item of the authentication list.
constexpr std::array<int32_t, 4> kAuthenticationOfItem = {ssaWindows, ssaSqlServer, ssaAzurePassword,
                                                          ssaAzureIntegrated};

// Turns a stored value into its list position, the reverse of indexing the table. For example
// sspMsOleDbSql gives 2 in kProviderOfItem. A value that is not in the table gives -1, which
// callers must test before using it as an index.
template <size_t N>
int ItemOf(const std::array<int32_t, N>& Table, int32_t Value)
{
    for (size_t i = 0; i < N; ++i)
        if (Table[i] == Value) return static_cast<int>(i);
    return -1;
}

// Reads the first row's value in the named column as text and converts it; no value counts as 0.
// Column must be the alias given in Sql.
int64_t CountOf(TSqlServerDacDb& Connection, const std::string& Sql, const char* Column)
{
    const odbc::TOdbcValue count = Connection.Query(Sql).FirstValue(Column);
    return count ? StrToInt64(*count) : 0;
}

// The folder of the database's data file; empty when the server does not tell.
std::string DataFolderOf(TSqlServerDacDb& Connection, const std::string& Database)
{
    // The folder is an extra in the report. A login without rights to the system views, or any
    // other failure here, must not turn a working connection into a failed test. In
    // sys.master_files type 0 is a data file, which keeps the log file out.
    try {
        const odbc::TOdbcValue path =
            Connection
                .Query("Select f.physical_name as TblPath from sys.databases as d left join sys.master_files as f on "
                       "f.database_id=d.database_id where d.name=:DbName and f.type=0",
                       {{"DbName", Database}})
                .FirstValue("TblPath");
        if (!path) return {};
        // The server may run on Windows: either separator ends the folder.
        const size_t end = path->find_last_of("\\/");
        // "D:\Data\Orb.mdf" gives "D:\Data" and "/data/Orb.mdf" gives "/data". A name without a
        // separator gives an empty folder.
        return end == std::string::npos ? std::string() : path->substr(0, end);
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace

// Creates the widgets as children of the frame, so Qt deletes them with it, then lays them out and
// connects them. The object names are set so that widgets can be found by name.
TSqlServerCfgFrame::TSqlServerCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner),
      ServerLabel(new QLabel("Server\\Instance:", this)),
      ServerEdit(new QLineEdit(this)),
      DatabaseLabel(new QLabel(Q(GetLangStrColon(499)), this)),
      DatabaseEdit(new QLineEdit(this)),
      AuthenticationLabel(new QLabel(Q(GetLangStrColon(2064)), this)),
      AuthenticationComboBox(new QComboBox(this)),
      UserNameLabel(new QLabel(Q(GetLangStrColon(1493)), this)),
      UserNameEdit(new QLineEdit(this)),
      PasswordLabel(new QLabel(Q(GetLangStr(764)), this)),
      PasswordEdit(new QLineEdit(this)),
      ProviderLabel(new QLabel(Q(GetLangStrColon(2065)), this)),
      ProviderComboBox(new QComboBox(this)),
      EncryptLabel(new QLabel("Encrypt:", this)),
      EncryptComboBox(new QComboBox(this)),
      TrustServerCertificateCk(new QCheckBox("Trust server certificate", this)),
      TrustServerCertificateWarning(new QLabel(this)),
      PersistSecurityInfoCk(new QCheckBox("Persist security info", this))
{
    ServerEdit->setObjectName("ServerEdit");
    DatabaseEdit->setObjectName("DatabaseEdit");
    UserNameEdit->setObjectName("UserNameEdit");
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    AuthenticationComboBox->setObjectName("AuthenticationComboBox");
    // The order must match kAuthenticationOfItem, because just the position links a text to its
    // value. UpdateCredentialControls() relies on positions 1 and 2 as well.
    AuthenticationComboBox->addItems({"Windows Authentication", "SQL Server Authentication",
                                      "Azure Active Directory - Password", "Azure Active Directory - Integrated"});
    ProviderComboBox->setObjectName("ProviderComboBox");
    // Same order as kProviderOfItem; an item inserted here without its table entry would shift the
    // values of those after it.
    ProviderComboBox->addItems({"Auto", "Microsoft OLE DB Provider for SQL 19 (recommended)",
                                "Microsoft OLE DB Provider for SQL", "Native client (deprecated)",
                                "OLE DB Driver for SQL Server (deprecated)"});
    EncryptComboBox->setObjectName("EncryptComboBox");
    // There is no table for this list: the position itself is stored in Encrypt, so the order has
    // to follow the sse constants.
    EncryptComboBox->addItems({"Optional", "Mandatory", "Strict"});
    TrustServerCertificateCk->setObjectName("TrustServerCertificateCk");
    PersistSecurityInfoCk->setObjectName("PersistSecurityInfoCk");
    TrustServerCertificateWarning->setObjectName("TrustServerCertificateWarning");
    TrustServerCertificateWarning->setTextFormat(Qt::PlainText);
    TrustServerCertificateWarning->setWordWrap(true);
    TrustServerCertificateWarning->setText(
        "The server's certificate is not checked: anyone between this computer and the server could read and change "
        "the data, passwords included.");
    TrustServerCertificateWarning->setVisible(false);
    ServerLabel->setBuddy(ServerEdit);
    DatabaseLabel->setBuddy(DatabaseEdit);
    AuthenticationLabel->setBuddy(AuthenticationComboBox);
    UserNameLabel->setBuddy(UserNameEdit);
    PasswordLabel->setBuddy(PasswordEdit);
    ProviderLabel->setBuddy(ProviderComboBox);
    EncryptLabel->setBuddy(EncryptComboBox);

    auto* layout = new QGridLayout(this);
    int row = 0;
    for (auto [label, field] : std::initializer_list<std::pair<QLabel*, QWidget*>>{
             {ServerLabel, ServerEdit},
             {DatabaseLabel, DatabaseEdit},
             {AuthenticationLabel, AuthenticationComboBox},
             {UserNameLabel, UserNameEdit},
             {PasswordLabel, PasswordEdit},
             {ProviderLabel, ProviderComboBox},
             {EncryptLabel, EncryptComboBox}}) {
        layout->addWidget(label, row, 0);
        // row moves on here, after the label has been placed, so both land in the same row.
        layout->addWidget(field, row++, 1);
    }
    layout->addWidget(TrustServerCertificateCk, row++, 1);
    layout->addWidget(TrustServerCertificateWarning, row++, 1);
    layout->addWidget(PersistSecurityInfoCk, row++, 1);
    // The seven pairs and three single widgets fill rows 0 to 9, leaving row at 10. Row 11 gets
    // the stretch and takes up the spare height, which keeps the fields together at the top.
    layout->setRowStretch(row + 1, 1);

    // activated fires on the user's choice and not on setCurrentIndex(), so code that sets a list
    // itself must call UpdateCredentialControls() afterwards, as SettingsToControls() does.
    for (QComboBox* box : {AuthenticationComboBox, ProviderComboBox, EncryptComboBox})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this] { UpdateCredentialControls(); });
    connect(TrustServerCertificateCk, &QCheckBox::toggled, this,
            [this](bool On) { TrustServerCertificateWarning->setVisible(On); });
    // Windows authentication is the current item at this point, so the form starts with name and
    // password disabled.
    UpdateCredentialControls();
}

// Name and password are typed for items 1 (SQL Server) and 2 (Azure with password). The other
// items, and -1 for no selection, disable both fields. Their text is kept, and
// ControlsToSettings() still stores it.
void TSqlServerCfgFrame::UpdateCredentialControls()
{
    const int item = AuthenticationComboBox->currentIndex();
    const bool credentials = item == 1 || item == 2;
    UserNameEdit->setEnabled(credentials);
    PasswordEdit->setEnabled(credentials);
}

void TSqlServerCfgFrame::SettingsToControls()
{
    TSqlServerSettings* settings = SqlSettingsOf(Settings());
    if (settings == nullptr) return;
    // Looked up before any widget is touched: if the provider is unknown, the exception leaves the
    // form as it was.
    const int provider = ItemOf(kProviderOfItem, settings->Provider);
    if (provider < 0)
        throw Exception(Format("TSqlServerCfgFrame.SettingsToView: Provider %d not handled", settings->Provider));
    ServerEdit->setText(Q(settings->DataSource));
    DatabaseEdit->setText(Q(settings->Database));
    ProviderComboBox->setCurrentIndex(provider);
    // An unknown authentication value is not an error; the list keeps its current item.
    if (const int authentication = ItemOf(kAuthenticationOfItem, settings->Authentication); authentication >= 0)
        AuthenticationComboBox->setCurrentIndex(authentication);
    UserNameEdit->setText(Q(settings->UserName));
    PasswordEdit->setText(Q(settings->Password));
    TrustServerCertificateCk->setChecked(settings->TrustServerCertificate);
    // toggled is emitted just when the check mark changes, so the warning is set directly and does
    // not depend on the earlier state.
    TrustServerCertificateWarning->setVisible(settings->TrustServerCertificate);
    PersistSecurityInfoCk->setChecked(settings->PersistSecurityInfo);
    // A value outside the list clears the selection. ControlsToSettings() then skips Encrypt, so
    // the stored value survives a load and save of the form.
    EncryptComboBox->setCurrentIndex(settings->Encrypt >= 0 && settings->Encrypt < EncryptComboBox->count()
                                         ? settings->Encrypt
                                         : -1);
    UpdateCredentialControls();
}

void TSqlServerCfgFrame::ControlsToSettings()
{
    TSqlServerSettings* settings = SqlSettingsOf(Settings());
    if (settings == nullptr) return;
    settings->DataSource = ServerEdit->text().toStdString();
    settings->Database = DatabaseEdit->text().toStdString();
    const int provider = ProviderComboBox->currentIndex();
    // currentIndex() is -1 without a selection. The check keeps the table access in range and
    // leaves the old value in place.
    if (provider >= 0 && provider < static_cast<int>(kProviderOfItem.size()))
        settings->Provider = kProviderOfItem[static_cast<size_t>(provider)];
    const int authentication = AuthenticationComboBox->currentIndex();
    if (authentication >= 0 && authentication < static_cast<int>(kAuthenticationOfItem.size()))
        settings->Authentication = kAuthenticationOfItem[static_cast<size_t>(authentication)];
    settings->UserName = UserNameEdit->text().toStdString();
    settings->Password = PasswordEdit->text().toStdString();
    settings->TrustServerCertificate = TrustServerCertificateCk->isChecked();
    settings->PersistSecurityInfo = PersistSecurityInfoCk->isChecked();
    if (EncryptComboBox->currentIndex() >= 0) settings->Encrypt = EncryptComboBox->currentIndex();
}

// The base constructor has already run and set a QGridLayout, which is what the static_cast below
// depends on. rowCount() includes the stretched row, so the button goes below it, at the bottom of
// the frame.
TSqlServerDacCfgFrame::TSqlServerDacCfgFrame(QWidget* Owner)
    : TSqlServerCfgFrame(Owner), TestConnectionBtn(new QPushButton(Q(GetLangStr(1853)), this))
{
    TestConnectionBtn->setObjectName("TestConnectionBtn");
    auto* grid = static_cast<QGridLayout*>(layout());
    grid->addWidget(TestConnectionBtn, grid->rowCount(), 1, Qt::AlignLeft);
    connect(TestConnectionBtn, &QPushButton::clicked, this, [this] { TestConnectionBtnClick(); });
}

namespace {

// One press of the test button: the worker's answer, and the wait the window is in while it has
// none. Both threads hold it; the wait is the main thread's alone.
struct TConnectionTest {
    // Guards the error, the counts and the folder, which the worker writes and the main thread
    // reads.
    std::mutex Lock;
    std::string Error;  // empty: the database answered
    int64_t Patients = 0;
    int64_t Images = 0;
    std::string Folder;
    // Points to an event loop on the stack of TestConnectionBtnClick(). It is set before the
    // worker starts and reset to null when the wait ends, so a late answer finds nothing to quit.
    QEventLoop* Waiting = nullptr;
};

// Connects as the program would, reads what the database holds and disconnects; on the worker.
void RunConnectionTest(TOb3MsSqlDacBaseConnection& Connection, const std::string& Database, TConnectionTest& Test)
{
    // Results are collected in locals and copied under the lock at the end, so the lock is not
    // held during a slow login or query.
    std::string error;
    int64_t patients = 0;
    int64_t images = 0;
    std::string folder;
    try {
        Connection.SetConnected(true);
        patients = CountOf(Connection, "Select Count(PatientID) as PatCnt from Patients", "PatCnt");
        images = CountOf(Connection, "Select Count(ImageID) as ImgCnt from ImageInfo", "ImgCnt");
        folder = DataFolderOf(Connection, Database);
        // Inside the try as well: a failing disconnect is reported like a failing login. An
        // exception that escaped the thread's function would end the program.
        Connection.SetConnected(false);
    } catch (const std::exception& e) {
        error = e.what();
        // An empty Error stands for success, so a failure without a text needs one of its own.
        if (error.empty()) error = "The database connection failed";
    }
    const std::lock_guard<std::mutex> guard(Test.Lock);
    Test.Error = error;
    Test.Patients = patients;
    Test.Images = images;
    Test.Folder = folder;
}

}  // namespace

// Tests what the form shows at the moment, which need not have been saved yet, and returns after
// the answer, an error or Cancel.
void TSqlServerDacCfgFrame::TestConnectionBtnClick()
{
    TObjectSettings* settings = Settings();
    if (settings == nullptr || settings->Factory() == nullptr) return;
    std::shared_ptr<TOb3MsSqlDacBaseConnection> connection;
    try {
        IntfPtr<TMemStorage> storage = MakeIntf<TMemStorage>();
        SaveToStorage(*storage);
        std::unique_ptr<TObjectSettingsObject> object = settings->Factory()->CreateFromStorage(*storage);
        auto* made = dynamic_cast<TOb3MsSqlDacBaseConnection*>(object.get());
        if (made == nullptr) return;
        // Given up just after the cast has succeeded; on the return above, object still owns and
        // deletes what the factory made.
        object.release();
        connection.reset(made);
    } catch (const std::exception& e) {
        ShowErrorMsg(e.what());
        return;
    }
    // A server that does not answer keeps the login waiting up to its time-out: the wait runs on
    // a worker, the window stays alive, and Cancel leaves it at once (the worker's late answer
    // is dropped).
    auto test = std::make_shared<TConnectionTest>();
    // Copied by value, because after a cancel the worker can outlive the frame and its settings.
    const std::string database = SqlSettingsOf(settings)->Database;
    // A range of 0 to 0 shows a busy indicator without a percentage; the minimum duration of 0
    // makes the dialog appear without the usual delay.
    QProgressDialog progress(Q(GetLangStr(1853)), Q(GetLangStr(119)), 0, 0, this);
    progress.setObjectName("ConnectionTestProgress");
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    QEventLoop waiting;
    test->Waiting = &waiting;
    bool cancelled = false;
    // The captured references stay valid because the connection is bound to waiting as its context
    // object and ends with it.
    connect(&progress, &QProgressDialog::canceled, &waiting, [&] {
        cancelled = true;
        waiting.quit();
    });
    // The worker holds its own shares of the connection and the result, and captures nothing of
    // the frame. Being detached, it does not make Cancel wait for the login. Its answer goes
    // through the main thread's queue, so Waiting is read there and needs no lock.
    std::thread([test, connection, database] {
        RunConnectionTest(*connection, database, *test);
        QueueToMainThread([test] {
            if (test->Waiting) test->Waiting->quit();
        });
    }).detach();
    progress.show();
    waiting.exec();
    // Must come before waiting goes out of scope: after a cancel the worker's callback still
    // arrives and would otherwise call quit() on a destroyed loop.
    test->Waiting = nullptr;
    progress.hide();
    // After a cancel the result may not be written yet, so it is not read.
    if (cancelled) return;
    std::unique_lock<std::mutex> guard(test->Lock);
    const std::string error = test->Error;
    const std::string report =
        Format(GetLangStr(1872), test->Patients, test->Images) + "\n" + Format(GetLangStr(1873), test->Folder);
    // The texts are copied by now, so the lock is released before a message is shown. The report
    // is built after a failure too, but then the error is shown in its place.
    guard.unlock();
    if (!error.empty()) {
        ShowErrorMsg(error);
        return;
    }
    ShowInfoMsg(report);
}

}  // namespace orbenta
