/*
 * Edits the sensor's settings record through a TCygnusRaySettings wrapper. Run loads the record
 * into the controls, shows the dialog and saves only after OK. In between, accept parses the four
 * number edits and keeps the dialog open while one of them is bad. Save parses the same texts
 * again without checking, so it relies on accept having passed. The two times are shown in minutes
 * and seconds but stored in milliseconds.
 */
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayCfgDlg.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <filesystem>
#include <limits>
#include <optional>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/Format.h"
#include "plugins/driver_packages/ObDrvAcqProgeny/CygnusRayAcquireDriver.h"
#include "plugins/driver_packages/common/PackageSupport.h"
#include "plugins/xray_modules/MxSensCygnus3/Ccd38Library.h"

namespace orbenta::ObDrvAcqProgeny {
namespace {

constexpr int64_t kMsPerMinute = 60000;
constexpr int64_t kMsPerSecond = 1000;

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The edit's whole number, or none for any other text.
std::optional<int64_t> WholeNumber(const QLineEdit* Edit)
{
    // Blanks around the number are allowed, so " 12 " gives 12, while an empty edit or "12.5"
    // gives none.
    bool ok = false;
    const qlonglong value = Edit->text().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// Edit's number times Unit in milliseconds, or none when it is no number or out of range.
std::optional<int32_t> Milliseconds(const QLineEdit* Edit, int64_t Unit)
{
    const std::optional<int64_t> value = WholeNumber(Edit);
    // Dividing the limit avoids an overflow in the product. For minutes the limit is 2147483647 /
    // 60000 = 35791: that value gives 2147460000 and fits, while 35792 is refused. Negative times
    // are refused too, and 0 is allowed.
    if (!value || *value < 0 || *value > std::numeric_limits<int32_t>::max() / Unit) return std::nullopt;
    return static_cast<int32_t>(*value * Unit);
}

// Unlike the times, these numbers may be negative; only the 32-bit range limits them.
std::optional<int32_t> Integer(const QLineEdit* Edit)
{
    const std::optional<int64_t> value = WholeNumber(Edit);
    if (!value || *value < std::numeric_limits<int32_t>::min() || *value > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*value);
}

QLineEdit* NumberEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(Name);
    return edit;
}

// The edit with its unit after it.
QWidget* WithUnit(QLineEdit* Edit, const char* Unit)
{
    // The row takes over the edit's present parent, so it must be created before the edit is moved
    // into it.
    auto* row = new QWidget(Edit->parentWidget());
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    Edit->setParent(row);
    layout->addWidget(Edit);
    layout->addWidget(new QLabel(Unit, row));
    return row;
}

}  // namespace

TCygnusRayCfgDlg::TCygnusRayCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("CygnusRayCfgDlg");
    setWindowTitle("CygnusRay sensor");
    setFixedSize(447, 279);
    auto* layout = new QHBoxLayout(this);
    auto* left = new QVBoxLayout;
    SimulateCk = new QCheckBox(Lang(1004), this);
    SimulateCk->setObjectName("SimulateCk");
    left->addWidget(SimulateCk);
    auto* modeBox = new QGroupBox(Lang(641), this);
    auto* modeLayout = new QHBoxLayout(modeBox);
    MessageModeRb = new QRadioButton("Windows message", modeBox);
    MessageModeRb->setObjectName("MessageModeRb");
    EventModeRb = new QRadioButton("Event signal", modeBox);
    EventModeRb->setObjectName("EventModeRb");
    modeLayout->addWidget(MessageModeRb);
    modeLayout->addWidget(EventModeRb);
    // The button ids are the stored acquisition modes, 0 for message and 1 for event, and Save
    // reads the mode back from them.
    modes_ = new QButtonGroup(this);
    modes_->addButton(MessageModeRb, 0);
    modes_->addButton(EventModeRb, 1);
    left->addWidget(modeBox);
    auto* form = new QFormLayout;
    PixThresholdEdit = NumberEdit(this, "PixThresholdEdit");
    IntegrationEdit = NumberEdit(this, "IntegrationEdit");
    MaxPowerTimeEdit = NumberEdit(this, "MaxPowerTimeEdit");
    HoldOffTimeEdit = NumberEdit(this, "HoldOffTimeEdit");
    form->addRow("Pixel threshold:", PixThresholdEdit);
    form->addRow("Integration time:", IntegrationEdit);
    form->addRow("Max Power Time:", WithUnit(MaxPowerTimeEdit, "(min)"));
    form->addRow("Hold Off Time:", WithUnit(HoldOffTimeEdit, "(s)"));
    left->addLayout(form);
    auto* buttons = new QHBoxLayout;
    OKBtn = new QPushButton(Lang(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(Lang(119), this);
    CancelBtn->setObjectName("CancelBtn");
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    left->addLayout(buttons);
    layout->addLayout(left);
    VersionLb = new QListWidget(this);
    VersionLb->setObjectName("VersionLb");
    // The versions are read once, when the dialog is built, from the files in the SDK folder and
    // not from a loaded library.
    const std::filesystem::path folder = VendorSdkFolder(MxSensCygnus3::Ccd38SdkName);
    for (const char* file : {MxSensCygnus3::Ccd38LibraryFileName, MxSensCygnus3::Ccd38DriverFileName})
        VersionLb->addItem(QString::fromStdString(MxSensCygnus3::FileVersionText((folder / file).string())));
    layout->addWidget(VersionLb);
    connect(OKBtn, &QPushButton::clicked, this, &TCygnusRayCfgDlg::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// A null Settings fills the controls with the defaults. A stored mode other than 1 selects the
// message button, so OK then writes 0.
void TCygnusRayCfgDlg::Load(IPersistentValues* Settings)
{
    const TCygnusRaySettings values(Settings);
    SimulateCk->setChecked(values.Simulate());
    (values.AcquireMode() == 1 ? EventModeRb : MessageModeRb)->setChecked(true);
    PixThresholdEdit->setText(QString::number(values.PixThreshold()));
    IntegrationEdit->setText(QString::number(values.Integration()));
    // Whole units only: a stored 90000 ms shows as 1 minute, and OK writes it back as 60000.
    MaxPowerTimeEdit->setText(QString::number(values.MaxPowerTime() / kMsPerMinute));
    HoldOffTimeEdit->setText(QString::number(values.HoldOffTime() / kMsPerSecond));
}

void TCygnusRayCfgDlg::accept()
{
    // The rows follow the order of the edits on the form, so the first failure found is the
    // topmost one. The parsing helpers used here are the ones Save calls, which keeps both in
    // agreement on what is valid.
    const struct {
        QLineEdit* Edit;
        bool Valid;
    } checks[] = {
        {PixThresholdEdit, Integer(PixThresholdEdit).has_value()},
        {IntegrationEdit, Integer(IntegrationEdit).has_value()},
        {MaxPowerTimeEdit, Milliseconds(MaxPowerTimeEdit, kMsPerMinute).has_value()},
        {HoldOffTimeEdit, Milliseconds(HoldOffTimeEdit, kMsPerSecond).has_value()},
    };
    for (const auto& check : checks) {
        if (check.Valid) continue;
        // The message quotes the text typed, not the field's label; the focus set afterwards shows
        // which edit is meant.
        ShowWarningMsg(Format("'%s' is not a valid integer value", check.Edit->text().toStdString()));
        check.Edit->setFocus();
        return;
    }
    // Reached only when all four edits parsed; this closes the dialog with the Accepted result
    // that Run waits for.
    QDialog::accept();
}

// Precondition: accept has passed on the present texts. Dereferencing an empty optional here would
// be undefined behaviour.
void TCygnusRayCfgDlg::Save(IPersistentValues* Settings)
{
    TCygnusRaySettings values(Settings);
    values.SetSimulate(SimulateCk->isChecked());
    // Stores 0 also when no button is checked, as checkedId is then -1.
    values.SetAcquireMode(modes_->checkedId() == 1 ? 1 : 0);
    values.SetMaxPowerTime(*Milliseconds(MaxPowerTimeEdit, kMsPerMinute));
    values.SetHoldOffTime(*Milliseconds(HoldOffTimeEdit, kMsPerSecond));
    values.SetIntegration(*Integer(IntegrationEdit));
    values.SetPixThreshold(*Integer(PixThresholdEdit));
}

bool TCygnusRayCfgDlg::Run(IPersistentValues* Settings)
{
    Load(Settings);
    ObDrvAcqBase::RestoreFormPlacement(*this);
    // Any way out other than OK leaves the record untouched.
    if (exec() != QDialog::Accepted) return false;
    Save(Settings);
    return true;
}

}  // namespace orbenta::ObDrvAcqProgeny
