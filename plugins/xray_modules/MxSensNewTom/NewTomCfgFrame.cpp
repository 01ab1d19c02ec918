/*
 * Lets the user edit the two settings of a NewTom device, the scan configuration index and the
 * path of the bridge program. LoadFromObject copies them from EditedInstance into the controls and
 * SaveToObject copies them back, so EditedInstance has to be set before either. Choosing a program
 * in the file dialog changes only the edit field; the device gets the path on saving.
 */
#include "plugins/xray_modules/MxSensNewTom/NewTomCfgFrame.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLineEdit>
#include <QToolButton>

#include <filesystem>

#include "plugins/xray_modules/MxSensNewTom/NewTomModule.h"
#include "plugins/xray_modules/MxSensNewTom/NntScanConfigs.h"

namespace orbenta::MxSensNewTom {

namespace {

constexpr const char* SelectProgramTitle = "Select NNTBridge filename";

}  // namespace

TNewTomCfgFrame::TNewTomCfgFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      NntScanConfigCombo(new QComboBox(this)),
      ExePathEdit(new QLineEdit(this)),
      SelectProgramBtn(new QToolButton(this))
{
    NntScanConfigCombo->setObjectName("NntScanConfigCombo");
    ExePathEdit->setObjectName("ExePathEdit");
    SelectProgramBtn->setObjectName("SelectProgramBtn");
    SelectProgramBtn->setIcon(QIcon::fromTheme("document-open"));
    SelectProgramBtn->setToolTip(SelectProgramTitle);
    connect(SelectProgramBtn, &QToolButton::clicked, this, [this] { SelectProgramBtnClick(); });

    auto* form = new QFormLayout(this);
    form->addRow("NNTScan config index:", NntScanConfigCombo);
    auto* path = new QHBoxLayout;
    path->addWidget(ExePathEdit, 1);
    path->addWidget(SelectProgramBtn);
    form->addRow("NNTBridge file path:", path);
}

void TNewTomCfgFrame::LoadFromObject()
{
    // The cast gives null both for no instance and for another kind of device; the controls then
    // stay as they are.
    auto* device = dynamic_cast<TNewTomDevice*>(EditedInstance);
    if (device == nullptr) return;
    NntScanConfigCombo->clear();
    for (const std::string& item : ListNntScanConfigs()) NntScanConfigCombo->addItem(QString::fromStdString(item));
    // With 3 configurations, index 2 is kept, while 3 or -1 falls back to item 0. Saving
    // afterwards stores that 0 in the device.
    const bool listed = device->NntScanCfgIndex >= 0 && device->NntScanCfgIndex < NntScanConfigCombo->count();
    NntScanConfigCombo->setCurrentIndex(listed ? device->NntScanCfgIndex : 0);
    ExePathEdit->setText(QString::fromStdString(device->NntBridgeFn));
}

void TNewTomCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<TNewTomDevice*>(EditedInstance);
    if (device == nullptr) return;
    // An empty combo box reports -1, which is stored as 0.
    device->NntScanCfgIndex = std::max(0, NntScanConfigCombo->currentIndex());
    device->NntBridgeFn = ExePathEdit->text().toStdString();
}

void TNewTomCfgFrame::SelectProgramBtnClick()
{
    // The dialog opens in the folder of the path now in the field, even if it isn't saved yet.
    const std::string current = ExePathEdit->text().toStdString();
    QFileDialog dialog(this, SelectProgramTitle,
                       QString::fromStdString(std::filesystem::path(current).parent_path().string()),
                       "NNTBridge (*.exe);;All files (*)");
    dialog.setObjectName("SelectProgramDialog");
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    ExePathEdit->setText(dialog.selectedFiles().front());
}

}  // namespace orbenta::MxSensNewTom
