/*
 * Builds the widgets of both acquisition dialogs from top to bottom and leaves their behaviour to
 * the derived classes. Only Close is connected here; the derived constructors connect the two tool
 * buttons, and their Run methods check a size and connect the size buttons. Qt's parent ownership
 * frees the widgets, so the public pointers stay valid as long as the dialog does.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VSensorDialog.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/common/ImageSequenceControl.h"

namespace orbenta::ObDrvAcqE2V {

TE2VSensorDialog::TE2VSensorDialog(QWidget* Parent, const char* Name, const char* Caption) : QDialog(Parent)
{
    setObjectName(Name);
    // A first title only; Run replaces it with the driver's display name.
    setWindowTitle(Caption);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QToolBar(this);
    ActivateSensorBtn = new QToolButton(tools);
    ActivateSensorBtn->setObjectName("ActivateSensorBtn");
    ActivateSensorBtn->setIcon(QIcon::fromTheme("media-playback-start"));
    ActivateSensorBtn->setToolTip("Activate sensor");
    DeactivateSensorBtn = new QToolButton(tools);
    DeactivateSensorBtn->setObjectName("DeactivateSensorBtn");
    DeactivateSensorBtn->setIcon(QIcon::fromTheme("media-playback-stop"));
    DeactivateSensorBtn->setToolTip("Deactivate sensor");
    tools->addWidget(ActivateSensorBtn);
    tools->addWidget(DeactivateSensorBtn);
    layout->addWidget(tools);

    auto* sizeGroup = new QGroupBox("Sensor Size", this);
    sizeGroup->setObjectName("SensorSizeGroup");
    auto* sizes = new QHBoxLayout(sizeGroup);
    // Both radio buttons share sizeGroup as parent, which makes them exclude each other. Neither
    // is checked yet.
    SmallSensorBtn = new QRadioButton(QString::fromStdString(GetLangStr(1667)), sizeGroup);
    SmallSensorBtn->setObjectName("SmallSensorBtn");
    LargeSensorBtn = new QRadioButton(QString::fromStdString(GetLangStr(1666)), sizeGroup);
    LargeSensorBtn->setObjectName("LargeSensorBtn");
    sizes->addWidget(SmallSensorBtn);
    sizes->addWidget(LargeSensorBtn);
    layout->addWidget(sizeGroup);

    // Created without a manager; Run supplies it before the event loop starts.
    Sequence = new ObDrvAcqBase::TImageSequenceControl(this);
    layout->addWidget(Sequence, 0, Qt::AlignHCenter);
    pnStatusText = new QLabel(this);
    pnStatusText->setObjectName("pnStatusText");
    layout->addWidget(pnStatusText);
    bnClose = new QPushButton(QString::fromStdString(GetLangStr(371)), this);
    bnClose->setObjectName("bnClose");
    layout->addWidget(bnClose);
    // reject ends exec with Rejected, so Run answers false.
    connect(bnClose, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace orbenta::ObDrvAcqE2V
