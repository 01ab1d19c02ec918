/*
 * The settings dialog of the Romexis driver. The constructor builds the widgets and fills them
 * from the settings object it is given; accept checks the input and writes it all back. Between
 * the two the settings are not touched, so a dialog that is closed without accept changes nothing.
 * Storing them in the ini file is left to the caller.
 */
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfgForm.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/base/HvxApp.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "plugins/ct_drivers/CtPlugRomexis/RomexisCfg.h"

namespace orbenta::CtPlugin {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

// Sets the object name and hands the widget back with its own type, so that it can be created,
// named and assigned in one expression.
template <typename T>
T* Named(T* Widget, const char* Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// An edit with the note of what it takes after it.
QHBoxLayout* WithHint(QLineEdit* Edit, const char* Hint, QWidget* Parent)
{
    // Made without a parent, because the form layout it is added to takes it over. The stretch of
    // 1 gives the edit all the spare width and leaves the hint at its natural size.
    auto* row = new QHBoxLayout;
    row->addWidget(Edit, 1);
    row->addWidget(new QLabel(Hint, Parent));
    return row;
}

}  // namespace

// Keeps a reference to Cfg, not a copy, so the settings must outlive the dialog.
TRomexisCfgForm::TRomexisCfgForm(TRomexisCfg& Cfg, QWidget* Parent) : QDialog(Parent), cfg_(Cfg)
{
    setObjectName("RomexisCfgForm");
    // The text is a format with a place for the program's name.
    setWindowTitle(Q(Format(LangText(621).toStdString(), "Romexis")));
    auto* layout = new QVBoxLayout(this);
    EnabledCk = Named(new QCheckBox(LangText(1426), this), "EnabledCk");
    EnabledCk->setChecked(cfg_.Enabled);
    layout->addWidget(EnabledCk);

    ClinicIDInLinkRg = Named(new QGroupBox(LangText(1336), this), "ClinicIDInLinkRg");
    auto* clinic = new QVBoxLayout(ClinicIDInLinkRg);
    // The three buttons share the group box as parent, and that is what makes Qt allow only one of
    // them to be checked.
    DentIDLinkNoneRb = Named(new QRadioButton(LangText(277), ClinicIDInLinkRg), "DentIDLinkNoneRb");
    DentIDLinkCurrentRb = Named(new QRadioButton(LangText(135), ClinicIDInLinkRg), "DentIDLinkCurrentRb");
    DentIDLinkFixedRb = Named(new QRadioButton(LangText(1337), ClinicIDInLinkRg), "DentIDLinkFixedRb");
    // Filled in and editable in every mode, so the number is kept while another mode is chosen.
    FixedClinicIDEdit = Named(new QLineEdit(QString::number(cfg_.ClinicIDFixed), ClinicIDInLinkRg), "FixedClinicIDEdit");
    clinic->addWidget(DentIDLinkNoneRb);
    clinic->addWidget(DentIDLinkCurrentRb);
    auto* fixed = new QHBoxLayout;
    fixed->addWidget(DentIDLinkFixedRb);
    fixed->addWidget(FixedClinicIDEdit, 1);
    clinic->addLayout(fixed);
    // Checks one button for each mode; a number outside the range was already turned into None by
    // the settings' Load.
    switch (cfg_.ClinicIDLinkMode) {
        case TRomexisClinicIdMode::Current: DentIDLinkCurrentRb->setChecked(true); break;
        case TRomexisClinicIdMode::Fixed: DentIDLinkFixedRb->setChecked(true); break;
        case TRomexisClinicIdMode::None: DentIDLinkNoneRb->setChecked(true); break;
    }
    layout->addWidget(ClinicIDInLinkRg);

    DatabaseGrp = Named(new QGroupBox(LangText(499), this), "DatabaseGrp");
    auto* database = new QFormLayout(DatabaseGrp);
    ServerEdit = Named(new QLineEdit(Q(cfg_.Server), DatabaseGrp), "ServerEdit");
    database->addRow(LangText(1339, ":"), WithHint(ServerEdit, "(HOST\\ROMEXISSQL)", DatabaseGrp));
    DatabaseEdit = Named(new QLineEdit(Q(cfg_.Database), DatabaseGrp), "DatabaseEdit");
    database->addRow(LangText(499, ":"), WithHint(DatabaseEdit, "(Romexis_db)", DatabaseGrp));
    UseWindowsAuthenticationCk = Named(new QCheckBox(LangText(215), DatabaseGrp), "UseWindowsAuthenticationCk");
    UseWindowsAuthenticationCk->setChecked(cfg_.UseWinAuthentication);
    database->addRow(UseWindowsAuthenticationCk);
    SqlUserNameEdit = Named(new QLineEdit(Q(cfg_.UserName), DatabaseGrp), "SqlUserNameEdit");
    database->addRow(LangText(1493, ":"), SqlUserNameEdit);
    SqlPasswordEdit = Named(new QLineEdit(Q(cfg_.Password), DatabaseGrp), "SqlPasswordEdit");
    // Shows the stored password as dots, while text() still returns it in clear for accept.
    SqlPasswordEdit->setEchoMode(QLineEdit::Password);
    database->addRow(LangText(764), SqlPasswordEdit);
    layout->addWidget(DatabaseGrp);

    // The folder Romexis names for its bridge: kept with the settings, the bridge itself is
    // loaded only from the installation.
    PmBridgeGrp = Named(new QGroupBox("Pm&Bridge", this), "PmBridgeGrp");
    auto* bridge = new QFormLayout(PmBridgeGrp);
    PmBridgeDirEdit = Named(new QLineEdit(Q(cfg_.PmBridgeDir), PmBridgeGrp), "PmBridgeDirEdit");
    SelectPmBridgeDirBtn = FolderButton(PmBridgeGrp, "SelectPmBridgeDirBtn");
    bridge->addRow(LangText(1338, ":"), FieldWithButton(PmBridgeDirEdit, SelectPmBridgeDirBtn));
    layout->addWidget(PmBridgeGrp);
    connect(SelectPmBridgeDirBtn, &QToolButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(this, "?Select PmBridge folder", S(PmBridgeDirEdit->text()));
        // An empty answer means that no folder was chosen; the one in the edit then stays.
        if (!folder.empty()) PmBridgeDirEdit->setText(Q(folder));
    });

    layout->addWidget(OkCancelButtons(*this));
    connect(UseWindowsAuthenticationCk, &QCheckBox::toggled, this, [this] { UpdateLogin(); });
    // The box got its state before the signal was connected, so the login fields have to be set
    // once by hand.
    UpdateLogin();
}

// The SQL login counts only without Windows authentication. The fields are merely disabled: their
// text stays, and accept still saves it.
void TRomexisCfgForm::UpdateLogin()
{
    const bool own = !UseWindowsAuthenticationCk->isChecked();
    SqlUserNameEdit->setEnabled(own);
    SqlPasswordEdit->setEnabled(own);
}

// The only input that can be wrong is checked before the first field is written, so a refused
// accept leaves the settings as they were and the dialog open.
void TRomexisCfgForm::accept()
{
    bool number = false;
    // " 7 " is taken as 7; an empty text, "12a" or a number too large for an int is refused. This
    // holds in the other modes too, where the number is not in use.
    const int32_t fixed = FixedClinicIDEdit->text().trimmed().toInt(&number);
    if (!number) {
        ShowErrorMsg(Format("'%s' is not a valid integer value", S(FixedClinicIDEdit->text())));
        FixedClinicIDEdit->setFocus();
        return;
    }
    cfg_.Enabled = EnabledCk->isChecked();
    // None is also what remains if no button is checked.
    cfg_.ClinicIDLinkMode = DentIDLinkFixedRb->isChecked()     ? TRomexisClinicIdMode::Fixed
                            : DentIDLinkCurrentRb->isChecked() ? TRomexisClinicIdMode::Current
                                                               : TRomexisClinicIdMode::None;
    cfg_.ClinicIDFixed = fixed;
    cfg_.Server = S(ServerEdit->text());
    cfg_.Database = S(DatabaseEdit->text());
    cfg_.UseWinAuthentication = UseWindowsAuthenticationCk->isChecked();
    cfg_.UserName = S(SqlUserNameEdit->text());
    cfg_.Password = S(SqlPasswordEdit->text());
    cfg_.PmBridgeDir = S(PmBridgeDirEdit->text());
    // Comes last, as it closes the dialog with the accepted result, and the caller may then read
    // the settings.
    QDialog::accept();
}

}  // namespace orbenta::CtPlugin
