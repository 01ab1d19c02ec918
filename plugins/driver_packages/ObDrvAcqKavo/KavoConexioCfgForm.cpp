/*
 * Builds the settings dialog in code and moves values between its fields and the settings object.
 * Execute fills the fields, lists the registered imaging programs, runs the dialog modally and
 * writes back after OK. The choice between temporary and linked patient enables or disables the
 * database group, but its fields keep their contents and are saved in both cases.
 */
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "links/vdds/VddsController.h"
#include "platform/rtl/StringList.h"
#include "plugins/driver_packages/ObDrvAcqKavo/KavoConexioSettings.h"

namespace orbenta::ObDrvAcqKavo {

namespace {
QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
QString Text(const std::string& Value) { return QString::fromStdString(Value); }
}  // namespace

TKavoConexioCfgForm::TKavoConexioCfgForm(QWidget* Owner) : QDialog(Owner)
{
    setObjectName("KavoConexioCfgForm");
    setWindowTitle("Kavo Conexio configuration");
    resize(537, 292);
    auto* layout = new QVBoxLayout(this);
    auto* source = new QFormLayout;
    BvsIdCb = new QComboBox(this);
    BvsIdCb->setObjectName("BvsIdCb");
    // Editable, so that an id can be entered that is not among the registered programs.
    BvsIdCb->setEditable(true);
    source->addRow("Conexio VDDS source:", BvsIdCb);
    source->addRow("", new QLabel(Lang(1816), this));
    layout->addLayout(source);
    LinkPatientRb = new QRadioButton(Lang(2149), this);
    LinkPatientRb->setObjectName("LinkPatientRb");
    TempPatientRb = new QRadioButton(Lang(2150), this);
    TempPatientRb->setObjectName("TempPatientRb");
    layout->addWidget(LinkPatientRb);
    layout->addWidget(TempPatientRb);
    DatabaseGroup = new QGroupBox("Conexio database", this);
    DatabaseGroup->setObjectName("DatabaseGroup");
    auto* database = new QFormLayout(DatabaseGroup);
    ServerEdit = new QLineEdit(DatabaseGroup);
    ServerEdit->setObjectName("ServerEdit");
    DatabaseEdit = new QLineEdit(DatabaseGroup);
    DatabaseEdit->setObjectName("DatabaseEdit");
    WinAuthenticationCk = new QCheckBox(Lang(215), DatabaseGroup);
    WinAuthenticationCk->setObjectName("WinAuthenticationCk");
    UserNameEdit = new QLineEdit(DatabaseGroup);
    UserNameEdit->setObjectName("UserNameEdit");
    PasswordEdit = new QLineEdit(DatabaseGroup);
    PasswordEdit->setObjectName("PasswordEdit");
    PasswordEdit->setEchoMode(QLineEdit::Password);
    database->addRow("Server:", ServerEdit);
    // Without '&' the label defines no shortcut key.
    database->addRow(QString(Lang(499)).remove('&') + ":", DatabaseEdit);
    database->addRow("", WinAuthenticationCk);
    database->addRow(Lang(1493) + ":", UserNameEdit);
    database->addRow(Lang(764), PasswordEdit);
    layout->addWidget(DatabaseGroup);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(Lang(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Lang(119), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    layout->addLayout(buttons);
    // Both buttons merely end exec(); the settings are written by Execute after it returns.
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    // The two radio buttons exclude each other, so one click toggles both and runs the update
    // twice. That does no harm, as it depends on the final state alone.
    connect(LinkPatientRb, &QRadioButton::toggled, this, [this] { UpdateDbFrame(); });
    connect(TempPatientRb, &QRadioButton::toggled, this, [this] { UpdateDbFrame(); });
}

void TKavoConexioCfgForm::UpdateDbFrame() { DatabaseGroup->setEnabled(TempPatientRb->isChecked()); }

bool TKavoConexioCfgForm::Execute(TKavoConexioVideoSettings& Settings)
{
    ServerEdit->setText(Text(Settings.GetDbServer()));
    DatabaseEdit->setText(Text(Settings.GetDatabase()));
    WinAuthenticationCk->setChecked(Settings.GetDbUseWinAuthentication());
    UserNameEdit->setText(Text(Settings.GetDbUsername()));
    // Empty when the stored password was sealed for another server or database, so the user sees
    // that it must be entered again.
    PasswordEdit->setText(Text(Settings.GetDbPassword()));
    TVddsController controller;
    controller.SetActive(true);
    TStringList programs;
    controller.GetImagingPrograms(programs);
    // Entries are appended without clearing the list, so each call needs a fresh form, as
    // Configure creates one.
    for (int i = 0; i < programs.Count(); ++i) BvsIdCb->addItem(Text(programs[i]));
    // The stored text is used here, not GetConexioBvsId: the default would otherwise appear as if
    // entered and be saved with OK.
    const std::string id = Settings.GetStoredConexioBvsId();
    // Adding the first item to an empty box selects it; index -1 takes that selection back, so
    // that an unset id shows as blank.
    BvsIdCb->setCurrentIndex(id.empty() ? -1 : BvsIdCb->findText(Text(id)));
    // A stored id that is no longer registered is not found in the list. Its text is put into the
    // edit field, so that OK does not lose it.
    if (!id.empty() && BvsIdCb->currentIndex() < 0) BvsIdCb->setEditText(Text(id));
    (Settings.GetUseTempPatient() ? TempPatientRb : LinkPatientRb)->setChecked(true);
    // Needed besides the signals, since toggled is emitted on a change of state only.
    UpdateDbFrame();
    if (exec() != QDialog::Accepted) return false;
    // Nothing is written before this point, so Cancel leaves the settings untouched.
    Settings.SetDbServer(ServerEdit->text().toStdString());
    Settings.SetDatabase(DatabaseEdit->text().toStdString());
    Settings.SetDbUseWinAuthentication(WinAuthenticationCk->isChecked());
    Settings.SetDbUsername(UserNameEdit->text().toStdString());
    // Sealed for the server and database just written.
    Settings.SetDbPassword(PasswordEdit->text().toStdString());
    Settings.SetConexioBvsId(BvsIdCb->currentText().toStdString());
    Settings.SetUseTempPatient(TempPatientRb->isChecked());
    return true;
}

}  // namespace orbenta::ObDrvAcqKavo
