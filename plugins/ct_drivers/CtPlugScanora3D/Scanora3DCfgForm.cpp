#include "plugins/ct_drivers/CtPlugScanora3D/Scanora3DCfgForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/Format.h"
#include "plugins/ct_drivers/CtPlugScanora3D/ScanoraStart.h"
#include "plugins/ct_drivers/common/CmvViewerLinks.h"

namespace orbenta::CtPlugin {
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

QLineEdit* NamedEdit(const char* Name, QWidget* Parent)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

QString WithColon(int TextId) { return LangText(TextId) + ":"; }

// An edit with the note that an empty one is detected.
QWidget* AutodetectRow(QLineEdit* Edit, QWidget* Parent)
{
    auto* row = new QWidget(Parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Edit);
    layout->addWidget(new QLabel("(Empty is autodetect)", row));
    return row;
}

}  // namespace

TSqlServerDbCfgFrame::TSqlServerDbCfgFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("ScanoraDbFrame");
    auto* layout = new QFormLayout(this);
    layout->setLabelAlignment(Qt::AlignRight);
    ServerEdit = NamedEdit("ServerEdit", this);
    layout->addRow("Server:", ServerEdit);
    DatabaseEdit = NamedEdit("DatabaseEdit", this);
    layout->addRow(WithColon(499), DatabaseEdit);
    UseIntegratedSecurityCk = new QCheckBox(LangText(215), this);
    UseIntegratedSecurityCk->setObjectName("UseIntegratedSecurityCk");
    layout->addRow(UseIntegratedSecurityCk);
    UserNameEdit = NamedEdit("UserNameEdit", this);
    layout->addRow(WithColon(1493), UserNameEdit);
    PasswordEdit = NamedEdit("PasswordEdit", this);
    PasswordEdit->setEchoMode(QLineEdit::Password);
    layout->addRow(LangText(764), PasswordEdit);
}

DAzAccessDbCfgFrame::DAzAccessDbCfgFrame(QWidget* Parent) : QWidget(Parent)
{
    setObjectName("MsAccessDbCfgFrame");
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(new QLabel("Database:", this));
    MdbDbPathEdit = NamedEdit("MdbDbPathEdit", this);
    layout->addWidget(MdbDbPathEdit);
    SelectDbPathBtn = DialogButton("document-open", "...", "SelectDbPathBtn", this);
    SelectDbPathBtn->setFlat(true);
    layout->addWidget(SelectDbPathBtn);
    QObject::connect(SelectDbPathBtn, &QPushButton::clicked, this, [this] {
        const QString file = QFileDialog::getOpenFileName(this, "Select Ms Access Database", MdbDbPathEdit->text(),
                                                          "Access databases (*.mdb *.mde);;All files (*)");
        if (!file.isEmpty()) MdbDbPathEdit->setText(file);
    });
}

int32_t FixedLengthFromText(const QString& Text)
{
    bool ok = false;
    const int value = Text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool TScanora3DCfgForm::Execute(QWidget* Parent, TScanora3DCfg& Cfg)
{
    QDialog dialog(Parent);
    dialog.setObjectName("Scanora3DCfgForm");
    dialog.setWindowTitle(Q(Format(LangText(621).toStdString(), "Scanora")));
    auto* layout = new QVBoxLayout(&dialog);
    auto* enabled = new QCheckBox(LangText(1426), &dialog);
    enabled->setObjectName("EnabledCk");
    enabled->setChecked(Cfg.Enabled);
    layout->addWidget(enabled);
    auto* pages = new QTabWidget(&dialog);
    pages->setObjectName("PageControl");
    layout->addWidget(pages);

    auto* scanora = new QWidget(pages);
    scanora->setObjectName("ScanoraPage");
    auto* scanoraLayout = new QFormLayout(scanora);
    auto* exe = NamedEdit("Scanora3DEdit", scanora);
    exe->setText(Q(Cfg.Scanora3DExe));
    auto* detect = DialogButton("edit-find", LangText(1132), "DetectScanora3DBtn", scanora);
    QObject::connect(detect, &QPushButton::clicked, exe, [exe] { exe->setText(Q(DetectScanoraProgram())); });
    auto* exeRow = new QHBoxLayout;
    exeRow->addWidget(exe);
    exeRow->addWidget(detect);
    scanoraLayout->addRow("Scanora 3D:", exeRow);
    auto* dbGroup = new QGroupBox(LangText(1040), scanora);
    dbGroup->setObjectName("ScanoraDatabaseGroup");
    auto* dbFrame = new TSqlServerDbCfgFrame(dbGroup);
    (new QVBoxLayout(dbGroup))->addWidget(dbFrame);
    dbFrame->ServerEdit->setText(Q(Cfg.Server));
    dbFrame->DatabaseEdit->setText(Q(Cfg.Database));
    dbFrame->UseIntegratedSecurityCk->setChecked(Cfg.UseWinAuthentication);
    dbFrame->UserNameEdit->setText(Q(Cfg.UserName));
    dbFrame->PasswordEdit->setText(Q(Cfg.Password));
    scanoraLayout->addRow(dbGroup);
    auto* files = NamedEdit("FileDatabaseEdit", scanora);
    files->setText(Q(Cfg.FileDatabase));
    auto* selectFiles = DialogButton("folder-open", "...", "SelectDbPathBtn", scanora);
    selectFiles->setFlat(true);
    QObject::connect(selectFiles, &QPushButton::clicked, &dialog, [&dialog, files] {
        dialog.setEnabled(false);
        const QString folder = QFileDialog::getExistingDirectory(&dialog, "Select folder", files->text());
        dialog.setEnabled(true);
        if (!folder.isEmpty()) files->setText(folder);
    });
    auto* filesRow = new QHBoxLayout;
    filesRow->addWidget(files);
    filesRow->addWidget(selectFiles);
    scanoraLayout->addRow(WithColon(11066), filesRow);
    auto* fixedSize = NamedEdit("FixedSizeEdit", scanora);
    if (Cfg.ScanoraFixedPatLen >= 1) fixedSize->setText(QString::number(Cfg.ScanoraFixedPatLen));
    scanoraLayout->addRow(WithColon(490), fixedSize);
    auto* filters = DialogButton("configure", LangText(500) + "...", "FiltersBtn", scanora);
    QObject::connect(filters, &QPushButton::clicked, &dialog,
                     [&dialog, &Cfg] { TPreFiltersDlg::Execute(&dialog, Cfg.PreFilters, false); });
    scanoraLayout->addRow(filters);
    pages->addTab(scanora, "Scanora");

    auto* onDemand = new QWidget(pages);
    onDemand->setObjectName("OnDemandPage");
    auto* onDemandLayout = new QFormLayout(onDemand);
    auto* binDir = NamedEdit("OnDemand3DBinDirEdit", onDemand);
    binDir->setText(Q(Cfg.OnDemand3DBinDir));
    onDemandLayout->addRow("Viewer dir:", AutodetectRow(binDir, onDemand));
    auto* exeName = NamedEdit("OnDemandExeNameEdit", onDemand);
    exeName->setText(Q(Cfg.OnDemand3DExeName));
    onDemandLayout->addRow("Exe name:", AutodetectRow(exeName, onDemand));
    auto* sysName = NamedEdit("OnDemandSysname", onDemand);
    sysName->setText(Q(Cfg.OnDemand3DSysName));
    onDemandLayout->addRow("Sys name:", AutodetectRow(sysName, onDemand));
    auto* modules = new QComboBox(onDemand);
    modules->setObjectName("OnDemandModuleIdCombo");
    modules->setEditable(true);
    for (const TOnDemandModuleId& module : TOnDemandModuleIds::Items()) modules->addItem(module.Name);
    const int module = TOnDemandModuleIds::IndexOf(Cfg.OnDemandModuleID);
    modules->setCurrentIndex(module);
    if (module < 0) modules->setEditText(Q(Cfg.OnDemandModuleID));
    onDemandLayout->addRow("Module ID:", modules);
    auto* serverExists = new QCheckBox(LangText(11067), onDemand);
    serverExists->setObjectName("OnDemandServerExistsCk");
    serverExists->setChecked(Cfg.OnDemandServerExists);
    onDemandLayout->addRow(serverExists);
    auto* localDb = new QGroupBox(LangText(974), onDemand);
    localDb->setObjectName("OnDemandDbGroupBox");
    auto* accessFrame = new DAzAccessDbCfgFrame(localDb);
    (new QVBoxLayout(localDb))->addWidget(accessFrame);
    accessFrame->MdbDbPathEdit->setText(Q(Cfg.OnDemandAccessDb));
    onDemandLayout->addRow(localDb);
    pages->addTab(onDemand, "OnDemand 3D");
    pages->setCurrentIndex(0);

    layout->addWidget(OkCancelButtons(dialog));
    if (dialog.exec() != QDialog::Accepted) return false;

    Cfg.Enabled = enabled->isChecked();
    Cfg.Scanora3DExe = S(exe->text());
    Cfg.Server = S(dbFrame->ServerEdit->text());
    Cfg.Database = S(dbFrame->DatabaseEdit->text());
    Cfg.UseWinAuthentication = dbFrame->UseIntegratedSecurityCk->isChecked();
    Cfg.UserName = S(dbFrame->UserNameEdit->text());
    Cfg.Password = S(dbFrame->PasswordEdit->text());
    Cfg.FileDatabase = S(files->text());
    Cfg.ScanoraFixedPatLen = FixedLengthFromText(fixedSize->text());
    Cfg.OnDemand3DBinDir = S(binDir->text());
    Cfg.OnDemand3DExeName = S(exeName->text());
    Cfg.OnDemand3DSysName = S(sysName->text());
    const int chosen = modules->findText(modules->currentText());
    Cfg.OnDemandModuleID = chosen >= 0 ? TOnDemandModuleIds::IdOf(chosen, S(modules->currentText())) : S(modules->currentText());
    Cfg.OnDemandServerExists = serverExists->isChecked();
    Cfg.OnDemandAccessDb = S(accessFrame->MdbDbPathEdit->text());
    return true;
}

}  // namespace orbenta::CtPlugin
