#include "plugins/ct_drivers/common/CtViewerChoice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/settings/IniFileStorage.h"
#include "foundation/ui/DialogParts.h"
#include "platform/rtl/StringList.h"
#include "plugins/ct_drivers/common/CtViewerLinks.h"
#include "plugins/ct_drivers/common/ObjectSettingsEditForm.h"

namespace orbenta::CtPlugin {

void CopyIniSections(const TCustomIniFile& Source, TCustomIniFile& Target)
{
    TStringList sections;
    Source.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList keys;
        Source.ReadSection(sections[i], keys);
        for (int k = 0; k < keys.Count(); ++k) Target.WriteString(sections[i], keys[k], Source.ReadString(sections[i], keys[k], ""));
    }
}

bool EditCtViewerChoice(QWidget* Parent, const TCtViewerChoiceForm& Form, TCtViewerChoice& Choice, TCustomIniFile& ViewerSettings)
{
    QDialog dialog(Parent);
    dialog.setObjectName("CtViewerChoiceForm");
    dialog.setWindowTitle(QString::fromStdString(Form.Caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* enabled = new QCheckBox(LangText(1426), &dialog);
    enabled->setObjectName("EnabledCk");
    enabled->setChecked(Choice.Enabled);
    layout->addWidget(enabled);
    auto* viewers = new QComboBox(&dialog);
    viewers->setObjectName("ViewerComboBox");
    TCtViewersFactoryList& list = GetCtViewersFactoryList();
    for (int i = 0; i < list.Count(); ++i) viewers->addItem(QString::fromStdString(list.GetItem(i)->Caption()));
    viewers->setCurrentIndex(list.IndexOf(Choice.ViewerId));
    auto* row = new QFormLayout;
    auto* label = new QLabel("3D-Viewer:", &dialog);
    label->setBuddy(viewers);
    row->addRow(label, viewers);
    layout->addLayout(row);
    auto* configure = DialogButton("configure", Form.ConfigureText, "CfgBtn", &dialog);
    QObject::connect(configure, &QPushButton::clicked, &dialog, [&] {
        if (viewers->currentIndex() < 0) return;
        const IntfPtr<ISettingsStorage> storage = MakeIntf<TCustomIniFileStorage>(&ViewerSettings, false);
        TObjectSettingsEditForm::Execute(*list.GetItem(viewers->currentIndex()), *storage, &dialog);
    });
    layout->addWidget(configure, 0, Qt::AlignLeft);
    auto* scan = new QCheckBox("Scan dicom files", &dialog);
    scan->setObjectName("ScanDcmFilesCk");
    scan->setChecked(Choice.ScanDicomFiles);
    layout->addWidget(scan);
    QDialogButtonBox* buttons = OkCancelButtons(dialog);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    Choice.Enabled = enabled->isChecked();
    Choice.ScanDicomFiles = scan->isChecked();
    Choice.ViewerId = viewers->currentIndex() >= 0 ? list.GetItem(viewers->currentIndex())->Name() : Form.DefaultViewerId;
    return true;
}

}  // namespace orbenta::CtPlugin
