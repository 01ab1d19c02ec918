/*
 * Edits a Firebird connection in a Qt form: server, user, password and database path.
 * SettingsToControls fills the fields from the frame's settings object and ControlsToSettings
 * writes them back; both do nothing when that object is not a TFirebirdDbSettings. A path picked
 * with the button passes through DbPathChosen, which refuses network paths. The derived frame at
 * the end changes only the hints for user and password.
 */
#include "storage/firebird/ui/FirebirdDbCfgFrame.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "foundation/lang/HvxLang.h"
#include "foundation/util/FileUtils.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"
#include "storage/firebird/FirebirdDbSettings.h"

namespace orbenta {

namespace {

QString Q(const std::string& Text)
{
    return QString::fromStdString(Text);
}

// The cast gives null for a null pointer as well as for settings of another type, so callers must
// test the result.
TFirebirdDbSettings* FirebirdSettingsOf(TObjectSettings* Settings)
{
    return dynamic_cast<TFirebirdDbSettings*>(Settings);
}

}  // namespace

// Every widget gets the frame as its parent, so Qt deletes it together with the frame and no
// destructor code is needed.
TFirebirdDbCfgFrame::TFirebirdDbCfgFrame(QWidget* Owner)
    : TObjectSettingsFrame(Owner),
      ServerLabel(new QLabel(Q(Format("%s/%s", GetLangStr(1999), GetLangStr(3210))), this)),
      ServerEdit(new QLineEdit(this)),
      UsernameLabel(new QLabel(Q(GetLangStr(1493) + ":"), this)),
      UserNameEdit(new QLineEdit(this)),
      PasswordLabel(new QLabel(Q(GetLangStr(764)), this)),
      PasswordEdit(new QLineEdit(this)),
      DbPathLabel(new QLabel(Q(GetLangStr(499) + ":"), this)),
      DbPathEdit(new QLineEdit(this)),
      SelectDbPathBtn(new QToolButton(this))
{
    ServerEdit->setPlaceholderText(
        Q(Format("e.g. server/%d (%d: Orbenta default, 3050: Firebird default)", 30500, 30500)));
    UserNameEdit->setPlaceholderText(Q(GetLangStr(1839)));
    PasswordEdit->setPlaceholderText(Q(GetLangStr(1839)));
    PasswordEdit->setEchoMode(QLineEdit::Password);
    DbPathEdit->setPlaceholderText("Local path to the database");
    SelectDbPathBtn->setText("...");
    // A buddy receives the focus when the label's shortcut key is pressed.
    ServerLabel->setBuddy(ServerEdit);
    UsernameLabel->setBuddy(UserNameEdit);
    PasswordLabel->setBuddy(PasswordEdit);
    DbPathLabel->setBuddy(DbPathEdit);

    // Creating the layout with this as parent also installs it on the frame.
    auto* layout = new QGridLayout(this);
    layout->addWidget(ServerLabel, 0, 0);
    layout->addWidget(ServerEdit, 0, 1, 1, 2);
    layout->addWidget(UsernameLabel, 1, 0);
    layout->addWidget(UserNameEdit, 1, 1, 1, 2);
    layout->addWidget(PasswordLabel, 2, 0);
    layout->addWidget(PasswordEdit, 2, 1, 1, 2);
    layout->addWidget(DbPathLabel, 3, 0);
    // The path field spans one column where the fields above span two, which leaves the third
    // column for the button.
    layout->addWidget(DbPathEdit, 3, 1);
    layout->addWidget(SelectDbPathBtn, 3, 2);
    // Row 4 is empty and takes all spare height, which keeps the fields together at the top.
    layout->setRowStretch(4, 1);
    // Passing this as the context ends the connection when the frame is destroyed, so the lambda
    // cannot run on a deleted frame.
    connect(SelectDbPathBtn, &QToolButton::clicked, this, [this] { SelectDbPathBtnClick(); });
}

void TFirebirdDbCfgFrame::SettingsToControls()
{
    TFirebirdDbSettings* settings = FirebirdSettingsOf(Settings());
    if (!settings) return;
    ServerEdit->setText(Q(settings->Server));
    DbPathEdit->setText(Q(settings->DbFilename));
    UserNameEdit->setText(Q(settings->User));
    PasswordEdit->setText(Q(settings->Password));
}

void TFirebirdDbCfgFrame::ControlsToSettings()
{
    TFirebirdDbSettings* settings = FirebirdSettingsOf(Settings());
    if (!settings) return;
    // The text is stored exactly as typed, without trimming, and an empty field overwrites the
    // earlier value with an empty string.
    settings->Server = ServerEdit->text().toStdString();
    settings->DbFilename = DbPathEdit->text().toStdString();
    settings->User = UserNameEdit->text().toStdString();
    settings->Password = PasswordEdit->text().toStdString();
}

// Kept apart from the click handler, so the rule for paths can run without opening a dialog.
void TFirebirdDbCfgFrame::DbPathChosen(const std::string& FileName)
{
    // A cancelled dialog returns an empty name, and the path already in the field stays.
    if (FileName.empty()) return;
    // Throws before the field is touched, so a refused path leaves the old one in place.
    if (IsNetworkPath(FileName)) throw Exception("Path to the database must be a local path on the database computer");
    DbPathEdit->setText(Q(FileName));
}

void TFirebirdDbCfgFrame::SelectDbPathBtnClick()
{
    // The dialog starts from the path now in the field.
    const QString chosen = QFileDialog::getOpenFileName(this, QString(), DbPathEdit->text(),
                                                        "Firebird databases (*.fdb)");
    DbPathChosen(chosen.toStdString());
}

TOb3FirebirdDbCfgFrame::TOb3FirebirdDbCfgFrame(QWidget* Owner) : TFirebirdDbCfgFrame(Owner)
{
    // The base constructor has already set its own hints, so these calls replace them.
    UserNameEdit->setPlaceholderText("Leave empty for default");
    PasswordEdit->setPlaceholderText("Leave empty for default");
}

}  // namespace orbenta
