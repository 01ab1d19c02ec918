/*
 * Loads the user list from the program ini once, on construction, and from then on works on the
 * rows of the tree alone, so Cancel drops every change. Adding and editing run the small entry
 * dialog, which only collects text; the checks come after it closes, and both pass the file name
 * through CheckedFileName. OK reaches the accept override, which rewrites the whole section from
 * the rows and then creates the files that do not exist yet. Help callbacks are looked up at the
 * moment of the click, so they may be set after construction.
 */
#include "settings_ui/inifiles/ConfigIniFilesForm.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <utility>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/settings/ObSettingsMgr.h"
#include "foundation/ui/DialogParts.h"
#include "foundation/system/FileOperations.h"
#include "model/ui/DialogSupport.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

namespace orbenta {

namespace {

constexpr const char* UsersSection = "Users";


// A read-only line edit instead of a label, so the user can still select and copy the text and a
// long path can be scrolled. Parent owns the widget.
QLineEdit* Panel(QWidget* Parent, const char* Name, const std::string& Text)
{
    auto* panel = new QLineEdit(QString::fromStdString(Text), Parent);
    panel->setObjectName(Name);
    panel->setReadOnly(true);
    return panel;
}

// User names are compared as the system's user names are typed: without regard to case.
bool SameUser(const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) == 0; }

void ShowError(const std::string& Text) { AppMessageDlg(Text, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0); }

}  // namespace

// OK accepts whatever was typed, even empty fields. The caller reads the two edits after exec
// returns, which works because the form lives on the caller's stack until then.
TEditIniFileForm::TEditIniFileForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("EditIniFileForm");
    setWindowTitle(LangText(1593));
    edUserName = new QLineEdit(this);
    edUserName->setObjectName("edUserName");
    edIniFile = new QLineEdit(this);
    edIniFile->setObjectName("edIniFile");
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-contents", LangText(29), "HelpBtn", this);
    auto* fields = new QFormLayout;
    fields->addRow(LangText(1493, ":"), edUserName);
    fields->addRow(LangText(734, ":"), edIniFile);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });
}

TConfigIniFilesForm::TConfigIniFilesForm(QWidget* Parent, TIniFilesContext Context)
    : QDialog(Parent), context_(std::move(Context))
{
    setObjectName("ConfigIniFilesForm");
    setWindowTitle(LangText(1590));
    ListView = new QTreeWidget(this);
    ListView->setObjectName("ListView");
    ListView->setRootIsDecorated(false);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setHeaderLabels({LangText(1493), "Orbenta " + LangText(734)});
    // The tree gets its key presses first, so Delete is caught by eventFilter before the view
    // handles it.
    ListView->installEventFilter(this);
    lbUserName = Panel(this, "lbUserName", context_.UserName);
    lbClientName = Panel(this, "lbClientName", context_.ClientName);
    lbIniFile = Panel(this, "lbIniFile", context_.WorkplaceIniFileName);
    AddBtn = DialogButton("list-add", LangText(538), "AddBtn", this);
    EditBtn = DialogButton("document-properties", LangText(123), "EditBtn", this);
    DelBtn = DialogButton("list-remove", LangText(492), "DelBtn", this);
    OKBtn = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    OKBtn->setDefault(true);
    CancelBtn = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    HelpBtn = DialogButton("help-contents", LangText(29), "HelpBtn", this);

    auto* panels = new QFormLayout;
    panels->addRow(LangText(1591, ":"), lbUserName);
    panels->addRow(LangText(1356, ":"), lbClientName);
    panels->addRow(LangText(1592, ":"), lbIniFile);
    auto* rowButtons = new QVBoxLayout;
    for (QPushButton* button : {AddBtn, EditBtn, DelBtn}) rowButtons->addWidget(button);
    rowButtons->addStretch(1);
    auto* list = new QHBoxLayout;
    list->addWidget(ListView, 1);
    list->addLayout(rowButtons);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* button : {OKBtn, CancelBtn, HelpBtn}) buttons->addWidget(button);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(panels);
    layout->addLayout(buttons);

    connect(AddBtn, &QPushButton::clicked, this, [this] { AddBtnClick(); });
    connect(EditBtn, &QPushButton::clicked, this, [this] { EditBtnClick(); });
    connect(DelBtn, &QPushButton::clicked, this, [this] { DelBtnClick(); });
    // The clicked item is not passed on: the press has already made it the current row, which is
    // what EditBtnClick works on.
    connect(ListView, &QTreeWidget::itemDoubleClicked, this, [this] { EditBtnClick(); });
    // accept is virtual, so this connection runs the override below and with it the write,
    // although it names the base class.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(HelpBtn, &QPushButton::clicked, this, [this] {
        if (OnHelp) OnHelp();
    });

    RestoreFormPlacement(this);
    RunStep([this] {
        const TMemIniFile main(context_.MainIniFileName);
        TStringList users;
        main.ReadSection(UsersSection, users);
        const QString current = QString::fromStdString(context_.UserName);
        for (int i = 0; i < users.Count(); ++i) {
            const std::string file = main.ReadString(UsersSection, users[i], "");
            auto* row = new QTreeWidgetItem(ListView, {QString::fromStdString(users[i]), QString::fromStdString(file)});
            // Starts on the session user's own row if there is one; "anna" in the ini matches a
            // session user "Anna".
            if (SameUser(row->text(0), current)) ListView->setCurrentItem(row);
        }
    });
}

// Runs after OK and Cancel alike, so the placement is kept even when the list is not.
TConfigIniFilesForm::~TConfigIniFilesForm() { StoreFormPlacement(this); }

// Help is copied on each run, so the entry dialog gets the callback that is set at that time.
bool TConfigIniFilesForm::RunEntryDialog(TEditIniFileForm& Entry)
{
    Entry.OnHelp = OnHelp;
    return Entry.exec() == QDialog::Accepted;
}

// An empty result means that the error box has already been shown; callers just return and leave
// the list as it was.
std::string TConfigIniFilesForm::CheckedFileName(const std::string& Typed) const
{
    const std::string file = UserIniFileNameOf(Typed);
    if (file.empty()) {
        ShowError(Format("'%s' is not a file name", Typed));
        return {};
    }
    const std::string mainName = ExtractFileName(context_.MainIniFileName);
    // Private files lie beside the program ini, so an equal name would make the user's file the
    // program ini itself. Case is ignored: with a program ini "Prog.ini", typing "prog.INI" is
    // refused as well.
    if (QString::fromStdString(file).compare(QString::fromStdString(mainName), Qt::CaseInsensitive) == 0) {
        ShowError(Format("The filename '%s' is already used by the main inifile", mainName));
        return {};
    }
    return file;
}

// A refused entry ends the click without a row; the dialog is not shown again with the typed text.
void TConfigIniFilesForm::AddBtnClick()
{
    const QString current = QString::fromStdString(context_.UserName);
    bool listed = false;
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) listed |= SameUser(ListView->topLevelItem(i)->text(0), current);
    TEditIniFileForm entry(this);
    // Proposes the session user only while that user has no row: for "Anna" the fields start as
    // "Anna" and "Orbenta-Anna.ini". Otherwise both start empty.
    if (!listed) {
        entry.edUserName->setText(current);
        entry.edIniFile->setText("Orbenta-" + current + ".ini");
    }
    if (!RunEntryDialog(entry)) return;
    // Trimmed before the duplicate check, so " anna " is recognised as the listed "Anna".
    const QString user = entry.edUserName->text().trimmed();
    if (user.isEmpty()) {
        ShowError("Enter a user name");
        return;
    }
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        if (SameUser(ListView->topLevelItem(i)->text(0), user)) {
            ShowError(Format("User %s is already added to the list", user.toStdString()));
            return;
        }
    }
    const std::string file = CheckedFileName(entry.edIniFile->text().toStdString());
    if (file.empty()) return;
    // Constructing the item with the tree as parent appends it and gives the tree ownership.
    ListView->setCurrentItem(new QTreeWidgetItem(ListView, {user, QString::fromStdString(file)}));
}

// The name field is disabled because the name is the key of the map; with it fixed, no duplicate
// check is needed here. Giving a user another name takes a delete and an add.
void TConfigIniFilesForm::EditBtnClick()
{
    QTreeWidgetItem* row = ListView->currentItem();
    if (row == nullptr) return;
    TEditIniFileForm entry(this);
    entry.edUserName->setText(row->text(0));
    entry.edUserName->setEnabled(false);
    entry.edIniFile->setText(row->text(1));
    if (!RunEntryDialog(entry)) return;
    const std::string file = CheckedFileName(entry.edIniFile->text().toStdString());
    if (file.empty()) return;
    row->setText(1, QString::fromStdString(file));
}

// Takes only the row away. The user's private file stays on disk, as nothing here or in WriteUsers
// deletes files, so adding the user again with the same file name brings the old settings back.
void TConfigIniFilesForm::DelBtnClick()
{
    QTreeWidgetItem* row = ListView->currentItem();
    if (row == nullptr) return;
    if (AppMessageDlg(Format("Are you sure you want to remove user '%s' from the list", row->text(0).toStdString()),
                      TMsgDlgType::mtConfirmation, mbYesNo, 0) != mrYes)
        return;
    // Deleting the item also detaches it from the tree, so no separate removal is needed.
    delete row;
}

// The order matters: the section is rebuilt in memory, UpdateFile puts it on disk, and only then
// is the program ini copied, so that new private files start from the updated content.
void TConfigIniFilesForm::WriteUsers() const
{
    TMemIniFile main(context_.MainIniFileName);
    // Without erasing first, users deleted from the list would keep their old keys, since the loop
    // writes only the rows still present.
    main.EraseSection(UsersSection);
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* row = ListView->topLevelItem(i);
        main.WriteString(UsersSection, row->text(0).toStdString(), row->text(1).toStdString());
    }
    main.UpdateFile();
    // A new user's settings start as the program's.
    const std::string folder = ExtractFilePath(context_.MainIniFileName);
    // The folder keeps its trailing separator, so plain joining gives a full path. An existing
    // file is never overwritten; when two rows name the same missing file, the first creates it
    // and the second finds it there.
    for (int i = 0; i < ListView->topLevelItemCount(); ++i) {
        const std::string file = folder + ListView->topLevelItem(i)->text(1).toStdString();
        if (!FileExists(file)) CopyFileRetry(context_.MainIniFileName, file);
    }
}

// The base accept, which closes the dialog, is reached only when the write step reports success;
// the rows are untouched otherwise and OK can be pressed again.
void TConfigIniFilesForm::accept()
{
    if (RunStep([this] { WriteUsers(); })) QDialog::accept();
}

// Returning true ends the handling of the key, so the tree does not see it as well. The Delete key
// goes the same way as the button, confirmation included; other events keep their normal course.
bool TConfigIniFilesForm::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == ListView && Event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
        DelBtnClick();
        return true;
    }
    return QDialog::eventFilter(Watched, Event);
}

}  // namespace orbenta
