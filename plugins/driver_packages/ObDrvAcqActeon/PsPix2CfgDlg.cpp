#include "plugins/driver_packages/ObDrvAcqActeon/PsPix2CfgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/ui/FormPlacementUi.h"
#include "plugins/driver_packages/ObDrvAcqActeon/ActeonSettings.h"
#include "plugins/driver_packages/ObDrvAcqActeon/Map2wProgram.h"

namespace orbenta::ObDrvAcqActeon {
namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

constexpr int32_t kMsPerSecond = 1000;

}  // namespace

TPsPix2CfgDlg::TPsPix2CfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("PsPix2CfgDlg");
    setWindowTitle("Acteon PSPIX2 configuration");
    setFixedSize(564, 133);
    auto* grid = new QGridLayout(this);
    SdkPathEdit = new QLineEdit(this);
    SdkPathEdit->setObjectName("SdkPathEdit");
    BrowseBtn = new QPushButton(QIcon::fromTheme("folder-open"), "", this);
    BrowseBtn->setObjectName("BrowseBtn");
    BrowseBtn->setToolTip("Select SDK folder");
    BrowseBtn->setAutoDefault(false);
    grid->addWidget(new QLabel(Lang(1727) + ":", this), 0, 0);
    grid->addWidget(SdkPathEdit, 0, 1, 1, 3);
    grid->addWidget(BrowseBtn, 0, 4);
    BitsCb = new QComboBox(this);
    BitsCb->setObjectName("BitsCb");
    BitsCb->addItems({Lang(139), "8-bits", "16-bits"});
    grid->addWidget(new QLabel(Lang(2023) + ":", this), 1, 0);
    grid->addWidget(BitsCb, 1, 1);
    CenterWindowCk = new QCheckBox("Center window", this);
    CenterWindowCk->setObjectName("CenterWindowCk");
    grid->addWidget(CenterWindowCk, 1, 2, 1, 3);
    CloseIfNotUsedCk = new QCheckBox("Close when not used for", this);
    CloseIfNotUsedCk->setObjectName("CloseIfNotUsedCk");
    CloseTimeSe = new QSpinBox(this);
    CloseTimeSe->setObjectName("CloseTimeSe");
    CloseTimeSe->setRange(5, 120);
    CloseTimeSe->setValue(60);
    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(CloseIfNotUsedCk);
    closeRow->addWidget(CloseTimeSe);
    closeRow->addWidget(new QLabel("seconds", this));
    closeRow->addStretch();
    grid->addLayout(closeRow, 2, 0, 1, 5);
    OKBtn = new QPushButton(Lang(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Lang(119), this);
    CancelBtn->setObjectName("CancelBtn");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    grid->addLayout(buttons, 3, 0, 1, 5);
    connect(BrowseBtn, &QPushButton::clicked, this, &TPsPix2CfgDlg::BrowseClick);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void TPsPix2CfgDlg::BrowseClick()
{
    // MAP2W runs only from the installation's SDK folder: the choice starts there.
    const QString start =
        SdkPathEdit->text().isEmpty() ? QString::fromStdString(VendorSdkFolder(Map2wSdkName)) : SdkPathEdit->text();
    QFileDialog dialog(this, "Select SDK folder", start);
    dialog.setObjectName("SdkFolderDlg");
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
        SdkPathEdit->setText(dialog.selectedFiles().front());
}

bool TPsPix2CfgDlg::Execute(IPersistentValues* Settings)
{
    TActeonPsPix2Settings values(Settings);
    SdkPathEdit->setText(QString::fromStdString(values.SdkPath()));
    CenterWindowCk->setChecked(values.CenterWindow());
    CloseIfNotUsedCk->setChecked(values.CloseIfNotUsed());
    CloseTimeSe->setValue(values.CloseIfNotUsedTimeOut() / kMsPerSecond);
    const int32_t bits = values.ImgBitsMode();
    BitsCb->setCurrentIndex(bits >= 0 && bits <= 2 ? bits : 0);
    const QPoint cursor = QCursor::pos();
    FitFormToWorkArea(cursor.x() - width() / 2, cursor.y() - height() / 2, this);
    if (exec() != QDialog::Accepted) return false;
    values.SetSdkPath(SdkPathEdit->text().toStdString());
    values.SetImgBitsMode(BitsCb->currentIndex() >= 0 ? BitsCb->currentIndex() : 2);
    values.SetCenterWindow(CenterWindowCk->isChecked());
    values.SetCloseIfNotUsed(CloseIfNotUsedCk->isChecked());
    values.SetCloseIfNotUsedTimeOut(CloseTimeSe->value() * kMsPerSecond);
    return true;
}

}  // namespace orbenta::ObDrvAcqActeon
