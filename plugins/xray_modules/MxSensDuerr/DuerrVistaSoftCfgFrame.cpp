/*
 * Lets the user edit one VistaSoft device through a form: the VDDS section, the choice between the
 * two VDDS modes, the two waits of polling, and the pre-filters. LoadFromObject copies the device
 * in EditedInstance into the controls and SaveToObject copies them back; both do nothing when the
 * edited instance is of another type. The pre-filters stay outside this round trip, as their
 * dialog works on the device's own list. The owner sets EditedInstance before either call.
 */
#include "plugins/xray_modules/MxSensDuerr/DuerrVistaSoftCfgFrame.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "foundation/util/LogCategories.h"
#include "links/vdds/VddsController.h"
#include "platform/rtl/StringList.h"
#include "plugins/xray_modules/MxSensDuerr/DuerrModule.h"

namespace orbenta::MxSensDuerr {

namespace {

// The edit's number; Default when it holds none.
int32_t NumberOr(const QLineEdit& Edit, int32_t Default)
{
    // toInt clears ok for an empty text, for letters and for a number beyond int, so "" and "abc"
    // give Default while " 750 " gives 750.
    bool ok = false;
    const int value = Edit.text().trimmed().toInt(&ok);
    return ok ? value : Default;
}

QLineEdit* NumberEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

}  // namespace

TDuerrVddsVistaSoftCfgFrame::TDuerrVddsVistaSoftCfgFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      cbImageServer(new TVddsIdComboBox(this)),
      UseVddsNewRadioButton(new QRadioButton("Use VDDS New", this)),
      PollForImagesRadioButton(new QRadioButton("Poll for images", this)),
      FirstWaitTimeEdit(NumberEdit(this, "FirstWaitTimeEdit")),
      PollIntervalEdit(NumberEdit(this, "PollIntervalEdit")),
      FiltersBtn(new QPushButton(QString::fromStdString(GetLangStrDots(500)), this))
{
    cbImageServer->setObjectName("cbImageServer");
    UseVddsNewRadioButton->setObjectName("UseVddsNewRadioButton");
    PollForImagesRadioButton->setObjectName("PollForImagesRadioButton");
    // Checked before the connection below exists, so this triggers no update; the constructor's
    // last line sets the waits instead.
    PollForImagesRadioButton->setChecked(true);
    FiltersBtn->setObjectName("FiltersBtn");
    // One connection covers both directions, since the two buttons exclude each other as siblings
    // and any change of mode toggles this one.
    connect(UseVddsNewRadioButton, &QRadioButton::toggled, this, [this] { UpdateModeControls(); });
    connect(FiltersBtn, &QPushButton::clicked, this, [this] {
        // Until a device has been loaded there is no list, and a click does nothing.
        if (preFilters_ != nullptr) TPreFiltersDlg::Execute(window(), *preFilters_, false);
    });

    auto* layout = new QVBoxLayout(this);
    auto* server = new QFormLayout;
    server->addRow("VDDS ID:", cbImageServer);
    layout->addLayout(server);
    auto* mode = new QGroupBox("VDDS mode", this);
    auto* modeLayout = new QFormLayout(mode);
    modeLayout->addRow(UseVddsNewRadioButton);
    modeLayout->addRow(PollForImagesRadioButton);
    auto withUnit = [mode](QLineEdit* Edit) {
        auto* row = new QHBoxLayout;
        row->addWidget(Edit, 1);
        row->addWidget(new QLabel("ms", mode));
        return row;
    };
    modeLayout->addRow("First wait time:", withUnit(FirstWaitTimeEdit));
    modeLayout->addRow("Poll interval:", withUnit(PollIntervalEdit));
    layout->addWidget(mode);
    layout->addWidget(FiltersBtn, 0, Qt::AlignLeft);
    UpdateModeControls();
}

void TDuerrVddsVistaSoftCfgFrame::LoadFromObject()
{
    auto* device = dynamic_cast<TDuerrVistaSoftDevice*>(EditedInstance);
    if (device == nullptr) return;
    cbImageServer->setEditText(QString::fromStdString(device->VddsId));
    // Points into the device, so the device must outlive the use of the button.
    preFilters_ = &device->PreFilters;
    // Both are set because Qt does not let the checked button of an exclusive group be unchecked
    // directly: for a polling device it is the next line that switches the mode.
    UseVddsNewRadioButton->setChecked(device->UseVddsNew);
    PollForImagesRadioButton->setChecked(!device->UseVddsNew);
    FirstWaitTimeEdit->setText(QString::number(device->WaitTimeAfterOpenPatient));
    PollIntervalEdit->setText(QString::number(device->PollInterval));
    UpdateModeControls();
}

void TDuerrVddsVistaSoftCfgFrame::SaveToObject()
{
    auto* device = dynamic_cast<TDuerrVistaSoftDevice*>(EditedInstance);
    if (device == nullptr) return;
    // The typed text counts, not a list item, so a section that is not registered can be stored
    // too.
    device->VddsId = cbImageServer->currentText().toStdString();
    device->UseVddsNew = UseVddsNewRadioButton->isChecked();
    device->WaitTimeAfterOpenPatient = NumberOr(*FirstWaitTimeEdit, DefaultWaitTimeAfterOpenPatient);
    device->PollInterval = NumberOr(*PollIntervalEdit, DefaultPollInterval);
}

void TDuerrVddsVistaSoftCfgFrame::UpdateModeControls()
{
    // Disabled waits keep their text, and SaveToObject stores them in either mode.
    const bool polling = PollForImagesRadioButton->isChecked();
    FirstWaitTimeEdit->setEnabled(polling);
    PollIntervalEdit->setEnabled(polling);
}

}  // namespace orbenta::MxSensDuerr
