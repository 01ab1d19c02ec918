/*
 * Builds three modal settings dialogs, for the mail program, an outside e-mail program and the
 * Exquise data folder, out of a few shared helpers for fields and the OK/Cancel row. A caller
 * constructs a dialog and calls its Execute, which fills the fields from the caller's object, runs
 * the dialog and copies the fields back after OK. Cancel makes Execute return false with nothing
 * copied back. The mail program dialog also keeps a pointer to the caller's options while it is
 * open, so that its two test pages can log on and send with them. Window placement is restored at
 * the end of each constructor and stored in the destructor.
 */
#include "settings_ui/communication/MailMethodCfgDlgs.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <filesystem>

#include "exchange/import/SelectFolderDialog.h"
#include "exchange/mail/EmailOptions.h"
#include "exchange/mail/MailProgram.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/util/CursorStack.h"
#include "model/ui/DialogSupport.h"

namespace orbenta {

namespace {

// The address the try of sending goes to: a reserved domain, so that a mail that does leave
// reaches nobody.
constexpr const char* MapiTestRecipient = "mapi-test@orbenta.invalid";

// Text is a number for LangText, not the caption itself. The parent owns the box, as usual in Qt,
// so the dialogs keep plain pointers and delete nothing.
QCheckBox* MethodCheck(int Text, const char* Name, QWidget* Parent)
{
    auto* box = new QCheckBox(LangText(Text), Parent);
    box->setObjectName(Name);
    return box;
}

QLineEdit* MethodEdit(const char* Name, QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// OK and Cancel at the bottom right of Dialog's Layout.
void AddOkCancel(QDialog& Dialog, QVBoxLayout& Layout, QPushButton*& Ok, QPushButton*& Cancel)
{
    auto* buttons = new QHBoxLayout();
    buttons->addStretch();
    // Ok and Cancel are references to the calling dialog's own members, so this call is what sets
    // OkBtn and CancelBtn.
    Ok = DialogButton("dialog-ok", LangText(118), "OkBtn", &Dialog);
    // The default button is the one Enter presses, so a dialog can be confirmed from a text field.
    Ok->setDefault(true);
    Cancel = DialogButton("dialog-cancel", LangText(119), "CancelBtn", &Dialog);
    buttons->addWidget(Ok);
    buttons->addWidget(Cancel);
    Layout.addLayout(buttons);
    // accept and reject end the exec() that Execute is waiting in, and its result decides whether
    // the fields are copied back. Escape and closing the window also reject, so they count as
    // Cancel.
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
}

void AddTestLine(QListWidget& List, const std::string& Line) { List.addItem(QString::fromStdString(Line)); }

}  // namespace

// ---- the mail program ----

Tmapicfgdlg::Tmapicfgdlg(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("mapicfgdlg");
    setWindowTitle(LangText(532));
    auto* layout = new QVBoxLayout(this);
    Pages = new QTabWidget(this);
    Pages->setObjectName("Pages");
    layout->addWidget(Pages);

    auto* general = new QWidget(Pages);
    auto* generalLayout = new QVBoxLayout(general);
    auto* account = new QFormLayout();
    mapiuseredit = MethodEdit("mapiuseredit", general);
    mapipasswordedit = MethodEdit("mapipasswordedit", general);
    // The echo mode changes only what is displayed; text() still returns the typed characters,
    // which Execute copies to the options.
    mapipasswordedit->setEchoMode(QLineEdit::Password);
    account->addRow(LangText(533), mapiuseredit);
    account->addRow(LangText(534), mapipasswordedit);
    generalLayout->addLayout(account);
    EnableMapiLogonCk = MethodCheck(2077, "EnableMapiLogonCk", general);
    usecurmapisessionck = MethodCheck(1148, "usecurmapisessionck", general);
    EnableMapiModelessCk = MethodCheck(2078, "EnableMapiModelessCk", general);
    deleteemailsck = MethodCheck(535, "deleteemailsck", general);
    mapiforcedlaftersendck = MethodCheck(661, "mapiforcedlaftersendck", general);
    showsendwindowck = MethodCheck(746, "showsendwindowck", general);
    // The order in this list is the order of the boxes on the page, from top to bottom.
    for (QCheckBox* box : {EnableMapiLogonCk, usecurmapisessionck, EnableMapiModelessCk, deleteemailsck,
                           mapiforcedlaftersendck, showsendwindowck})
        generalLayout->addWidget(box);
    generalLayout->addStretch();

    auto* testRead = new QWidget(Pages);
    auto* readLayout = new QVBoxLayout(testRead);
    TestReceiveBtn = DialogButton("mail-receive", "Test receive", "TestReceiveBtn", testRead);
    TestReceiveLb = new QListWidget(testRead);
    TestReceiveLb->setObjectName("TestReceiveLb");
    readLayout->addWidget(TestReceiveBtn, 0, Qt::AlignLeft);
    readLayout->addWidget(TestReceiveLb);

    auto* testSend = new QWidget(Pages);
    auto* sendLayout = new QVBoxLayout(testSend);
    TestSendBtn = DialogButton("mail-send", "Test send", "TestSendBtn", testSend);
    TestSendLb = new QListWidget(testSend);
    TestSendLb->setObjectName("TestSendLb");
    sendLayout->addWidget(TestSendBtn, 0, Qt::AlignLeft);
    sendLayout->addWidget(TestSendLb);

    Pages->addTab(general, LangText(83));
    Pages->addTab(testRead, "Test read");
    Pages->addTab(testSend, "Test send");
    AddOkCancel(*this, *layout, OkBtn, CancelBtn);

    connect(EnableMapiLogonCk, &QCheckBox::clicked, this, [this] { EnableMapiLogonCkClick(); });
    // Both tests run through ShowingErrors, unlike the logon box's handler, which is called
    // directly.
    connect(TestReceiveBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { TestReceive(); }); });
    connect(TestSendBtn, &QPushButton::clicked, this, [this] { ShowingErrors([this] { TestSend(); }); });
    // Comes last, when the pages and buttons already exist.
    RestoreFormPlacement(this);
}

// Runs however the dialog ended, so the placement is stored after Cancel too. The child widgets
// are still alive here, because QWidget deletes them only after this body.
Tmapicfgdlg::~Tmapicfgdlg() { StoreFormPlacement(this); }

// True means that OK was pressed, not that a value differs: pressing OK at once rewrites the same
// values and still returns true.
bool Tmapicfgdlg::Execute(TEMailOptions& Options)
{
    // The test buttons can be pressed only while exec() below runs, and they find the options
    // through this pointer. It refers to the caller's object, which must outlive the call.
    options_ = &Options;
    mapiuseredit->setText(QString::fromStdString(Options.User));
    mapipasswordedit->setText(QString::fromStdString(Options.Password));
    usecurmapisessionck->setChecked(Options.MapiUseCurSession);
    deleteemailsck->setChecked(Options.MapiDeleteMessages);
    mapiforcedlaftersendck->setChecked(Options.MapiForceDLAfterSend);
    showsendwindowck->setChecked(Options.MapiShowSendWindow);
    EnableMapiLogonCk->setChecked(Options.EnableMapiLogon);
    EnableMapiModelessCk->setChecked(Options.EnableMapiModeless);
    // setChecked does not emit clicked, so the connected handler has not run yet. Without this
    // call the two dependent boxes would keep the enabled state of their construction instead of
    // following the loaded logon value.
    EnableMapiLogonCkClick();
    const bool accepted = exec() == QDialog::Accepted;
    // Cleared before the early return, so neither way out leaves a pointer to an object the caller
    // may destroy next.
    options_ = nullptr;
    if (!accepted) return false;
    Options.User = mapiuseredit->text().toStdString();
    Options.Password = mapipasswordedit->text().toStdString();
    Options.MapiUseCurSession = usecurmapisessionck->isChecked();
    Options.MapiDeleteMessages = deleteemailsck->isChecked();
    Options.MapiForceDLAfterSend = mapiforcedlaftersendck->isChecked();
    Options.MapiShowSendWindow = showsendwindowck->isChecked();
    Options.EnableMapiLogon = EnableMapiLogonCk->isChecked();
    Options.EnableMapiModeless = EnableMapiModelessCk->isChecked();
    return true;
}

// Logon and modeless sending exclude each other in the controls: with logon ticked the
// current-session box is usable and the modeless box is grey, and without it the reverse. Only the
// enabled state changes. A modeless box that was ticked before it went grey stays ticked, and
// Execute stores it as true.
void Tmapicfgdlg::EnableMapiLogonCkClick()
{
    const bool logon = EnableMapiLogonCk->isChecked();
    usecurmapisessionck->setEnabled(logon);
    EnableMapiModelessCk->setEnabled(!logon);
}

void Tmapicfgdlg::TestReceive()
{
    TestReceiveLb->clear();
    if (options_ == nullptr) return;
    // The mail program's inbox cannot be read by another program here: the logon gives that
    // answer, and without a session there are no mails to list and nothing to log off from.
    AddTestLine(*TestReceiveLb, "Logon: " + MapiErrorMessage(MapiInitFromOptions(1, *options_)));
}

// Writes one line for each step that is reached. With the current-session box unticked, a good
// logon gives Logon, Sendmail and Logoff, while a failed logon gives the Logon line alone. With
// the box ticked the only line is Sendmail.
void Tmapicfgdlg::TestSend()
{
    TestSendLb->clear();
    if (options_ == nullptr) return;
    bool loggedOn = false;
    // Starts as success so that skipping the logon, when the current session is used, still lets
    // the send below go ahead.
    int32_t result = MapiSuccess;
    if (!usecurmapisessionck->isChecked()) {
        result = MapiInitFromOptions(2, *options_);
        AddTestLine(*TestSendLb, "Logon: " + MapiErrorMessage(result));
        loggedOn = result == MapiSuccess;
    }
    if (result == MapiSuccess) {
        // Held in a named variable so that it lasts to the end of this block and covers the whole
        // send; a temporary would be gone before the send began.
        const IntfPtr<IInterface> hourGlass = AutoHourGlass();
        result = MapiSendFiles("", MapiTestRecipient, "This is a subject", "This is a Message", {}, *options_);
        AddTestLine(*TestSendLb, "Sendmail: " + MapiErrorMessage(result));
    }
    // Depends on the logon made here and not on the send result, so the line also follows a failed
    // send.
    if (loggedOn) AddTestLine(*TestSendLb, "Logoff: " + MapiErrorMessage(MapiSuccess));
}

// ---- the outside e-mail program ----

Tiemailcfgdlg::Tiemailcfgdlg(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("iemailcfgdlg");
    setWindowTitle(LangText(474));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LangText(483), this));
    auto* path = new QHBoxLayout();
    iemailpathedit = MethodEdit("iemailpathedit", this);
    iemailpathedit->setMinimumWidth(360);
    BrowseBtn = DialogButton("document-open", "...", "BrowseBtn", this);
    path->addWidget(iemailpathedit, 1);
    path->addWidget(BrowseBtn);
    layout->addLayout(path);
    layout->addStretch();
    AddOkCancel(*this, *layout, OkBtn, CancelBtn);
    connect(BrowseBtn, &QPushButton::clicked, this, [this] { BrowseBtnClick(); });
    RestoreFormPlacement(this);
}

Tiemailcfgdlg::~Tiemailcfgdlg() { StoreFormPlacement(this); }

// The path is taken over as it stands in the field, whether typed or browsed, and an empty field
// stores an empty path.
bool Tiemailcfgdlg::Execute(TEMailOptions& Options)
{
    iemailpathedit->setText(QString::fromStdString(Options.IEMailProgramPath));
    if (exec() != QDialog::Accepted) return false;
    Options.IEMailProgramPath = iemailpathedit->text().toStdString();
    return true;
}

void Tiemailcfgdlg::BrowseBtnClick()
{
    // Splits the present path to open the file dialog where it points: "/opt/mail/client" starts
    // in "/opt/mail" with "client" selected. For an empty field no folder is passed and nothing is
    // preselected.
    const QFileInfo current(iemailpathedit->text());
    QFileDialog dialog(this, QString(), iemailpathedit->text().isEmpty() ? QString() : current.absolutePath());
    dialog.setObjectName("OpenDialog");
    // Programs here carry no ".exe": the filter shows every file, and only executable ones can be
    // started.
    dialog.setNameFilter(LangText(471) + " (*)");
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!iemailpathedit->text().isEmpty()) dialog.selectFile(current.fileName());
    // Cancelling keeps the text already in the field. The emptiness test guards front(), which
    // must not be called on an empty list.
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        iemailpathedit->setText(dialog.selectedFiles().front());
}

// ---- the Exquise data folder ----

TExquiseMailCfgForm::TExquiseMailCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("ExquiseMailCfgForm");
    setWindowTitle(LangText(1858));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(LangText(1859, ":"), this));
    auto* folder = new QHBoxLayout();
    ExquiseDataPathEdit = MethodEdit("ExquiseDataPathEdit", this);
    ExquiseDataPathEdit->setMinimumWidth(360);
    FolderBtn = DialogButton("folder-open", "...", "FolderBtn", this);
    folder->addWidget(ExquiseDataPathEdit, 1);
    folder->addWidget(FolderBtn);
    layout->addLayout(folder);
    layout->addStretch();
    AddOkCancel(*this, *layout, OkBtn, CancelBtn);
    // The hint says what an empty folder means, only while the folder is empty.
    connect(ExquiseDataPathEdit, &QLineEdit::textChanged, this, [this](const QString& Text) {
        ExquiseDataPathEdit->setToolTip(Text.isEmpty() ? LangText(1839) : QString());
    });
    // textChanged fires only when the text really changes. The field starts empty, and setting an
    // empty folder in Execute emits nothing, so the first hint has to be set by hand.
    ExquiseDataPathEdit->setToolTip(LangText(1839));
    connect(FolderBtn, &QPushButton::clicked, this, [this] { FolderBtnClick(); });
    RestoreFormPlacement(this);
}

TExquiseMailCfgForm::~TExquiseMailCfgForm() { StoreFormPlacement(this); }

// Folder is both input and result, and after Cancel it keeps the value it came with.
bool TExquiseMailCfgForm::Execute(std::string& Folder)
{
    ExquiseDataPathEdit->setText(QString::fromStdString(Folder));
    if (exec() != QDialog::Accepted) return false;
    Folder = ExquiseDataPathEdit->text().toStdString();
    return true;
}

void TExquiseMailCfgForm::FolderBtnClick()
{
    THvxBrowseFolder browser;
    browser.Title = "Select Exquise data folder";
    const std::string typed = ExquiseDataPathEdit->text().toStdString();
    std::error_code error;
    // The overload with an error code returns false instead of throwing when the path cannot be
    // examined. A typed path that is missing or names a file is therefore not handed on, and the
    // browser keeps its own starting folder.
    if (!typed.empty() && std::filesystem::is_directory(typed, error)) browser.Folder = typed;
    // Setting the text fires textChanged, which also brings the hint up to date for the chosen
    // folder.
    if (browser.Execute(this)) ExquiseDataPathEdit->setText(QString::fromStdString(browser.Folder));
}

}  // namespace orbenta
