/*
 * Builds the CCD configuration window and moves settings between the driver's store and its
 * controls. ShowConfig loads the store into Records and runs the dialog. One set of controls
 * serves all tabs, so ShowRecord and ReadRecord swap the record of shownTab_ in and out of them,
 * and edits live in the controls until a tab change or OK reads them back. OK goes through
 * Confirm, and only an accepted dialog writes the sensor settings.
 */
#include "plugins/driver_packages/ObDrvAcqE2V/E2VCfgDlg.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>

#include <charconv>
#include <limits>

#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/common/DriverPackage.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqE2V {
namespace {

QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }
QString LangColon(int32_t Id) { return Lang(Id) + ":"; }

QPushButton* Button(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* button = new QPushButton(Text, Parent);
    button->setObjectName(Name);
    return button;
}

QComboBox* List(QWidget* Parent, const char* Name)
{
    auto* list = new QComboBox(Parent);
    list->setObjectName(Name);
    return list;
}

// List position of a gain code: 294 sits at index 6, which the list shows as 2.50. A code missing
// from MatGainCodes falls back to 0, so it appears as 1.00 and ReadRecord turns it into 15.
int GainItem(int32_t Code)
{
    for (int i = 0; i < 9; ++i)
        if (MatGainCodes[i] == Code) return i;
    return 0;
}

}  // namespace

TE2VCfgDlg::TE2VCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("E2VCfgDlg");
    setWindowTitle(Lang(1343));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QFormLayout;
    layout->addLayout(top);
    ckSmallIsNewType = new QCheckBox(this);
    ckSmallIsNewType->setObjectName("ckSmallIsNewType");
    top->addRow(LangColon(28504), ckSmallIsNewType);
    UnstableTimeEdit = new QLineEdit(this);
    UnstableTimeEdit->setObjectName("UnstableTimeEdit");
    auto* holdOff = new QHBoxLayout;
    holdOff->addWidget(UnstableTimeEdit);
    holdOff->addWidget(new QLabel("(sec)", this));
    top->addRow(LangColon(1725), holdOff);

    tbSensorType = new QTabBar(this);
    tbSensorType->setObjectName("tbSensorType");
    // Tab order is the index into Records, because shownTab_ takes the tab's index unchanged.
    for (int32_t text : {28501, 28502, 28503}) tbSensorType->addTab(Lang(text));
    layout->addWidget(tbSensorType);
    auto* record = new QFormLayout;
    layout->addLayout(record);
    lbResolution = new QLabel(LangColon(898), this);
    lbResolution->setObjectName("lbResolution");
    rbUseBinning = new QRadioButton(Lang(822), this);
    rbUseBinning->setObjectName("rbUseBinning");
    rbNoBinning = new QRadioButton(Lang(1419), this);
    rbNoBinning->setObjectName("rbNoBinning");
    auto* resolution = new QHBoxLayout;
    resolution->addWidget(rbUseBinning);
    resolution->addWidget(rbNoBinning);
    record->addRow(lbResolution, resolution);
    cbIntegrationTime = List(this, "cbIntegrationTime");
    // The position of an item is the integration time code itself: 0 and 1 are these two, 2 to 10
    // the hundreds of milliseconds, 11 to 20 the whole seconds. Reordering items would change the
    // codes that get stored.
    cbIntegrationTime->addItems({"25 ms", "50 ms"});
    for (int ms = 100; ms <= 900; ms += 100) cbIntegrationTime->addItem(QString("%1 ms").arg(ms));
    for (int s = 1; s <= 10; ++s) cbIntegrationTime->addItem(QString("%1 s").arg(s));
    record->addRow(LangColon(854), cbIntegrationTime);
    cbGain = List(this, "cbGain");
    for (int i = 0; i < 9; ++i) cbGain->addItem(QString::number(1.0 + 0.25 * i, 'f', 2));
    record->addRow(LangColon(1420), cbGain);
    cbPreAmp = List(this, "cbPreAmp");
    // ShowRecord and ReadRecord take item 1 as MatPreampHigh and item 0 as MatPreampLow, so the
    // order is fixed.
    cbPreAmp->addItems({Lang(1422), Lang(1419)});
    record->addRow(LangColon(1421), cbPreAmp);
    // The records carry a noise flag that is neither stored nor offered.
    ckNoiseFilter = new QCheckBox(LangColon(1006), this);
    ckNoiseFilter->setObjectName("ckNoiseFilter");
    ckNoiseFilter->setVisible(false);
    record->addRow(ckNoiseFilter);

    auto* closing = new QHBoxLayout;
    layout->addLayout(closing);
    bnDefault = Button(this, "bnDefault", "Default");
    closing->addWidget(bnDefault);
    auto* ok = Button(this, "OKBtn", Lang(118));
    auto* cancel = Button(this, "CancelBtn", Lang(119));
    ok->setDefault(true);
    closing->addStretch();
    closing->addWidget(ok);
    closing->addWidget(cancel);

    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the tabs and controls exist, since adding the first tab already emits
    // currentChanged. ReadRecord must run while shownTab_ still names the old tab; otherwise the
    // old tab's values would land in the new tab's record.
    connect(tbSensorType, &QTabBar::currentChanged, this, [this](int Index) {
        ReadRecord();  // the tab being left
        shownTab_ = Index;
        ShowRecord();
    });
    connect(bnDefault, &QPushButton::clicked, this, [this] {
        // Replaces the records of all tabs, not just the visible one, and leaves the hold-off time
        // and the check box alone. Nothing is stored until OK.
        Records = DefaultSensorRecords();
        ShowRecord();
    });
}

TE2VCfgDlg::~TE2VCfgDlg() = default;

bool TE2VCfgDlg::ShowConfig(ObDrvAcqBase::TDriver& Driver)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    settings_ = std::make_unique<TE2VSettings>(Driver.GetDriverSettings());
    Records = settings_->ReadE2vSensorRecords();
    ckSmallIsNewType->setChecked(settings_->GetSmallIsNew());
    UnstableTimeEdit->setText(QString::number(settings_->GetUnstableTime() / 1000));
    shownTab_ = tbSensorType->currentIndex();
    ShowRecord();
    const bool ok = exec() == QDialog::Accepted;
    if (ok) {
        // Only the visible tab still has unread edits; the others were read when they were left.
        ReadRecord();
        settings_->SetSmallIsNew(ckSmallIsNewType->isChecked());
        // Confirm has already checked the text, so toInt succeeds and the product fits: at most
        // 2147483 * 1000.
        settings_->SetUnstableTime(UnstableTimeEdit->text().trimmed().toInt() * 1000);
        settings_->WriteE2vSensorRecords(Records);
    }
    ObDrvAcqBase::StoreFormPlacement(*this);
    return ok;
}

void TE2VCfgDlg::Confirm()
{
    const std::string text = UnstableTimeEdit->text().trimmed().toStdString();
    int32_t seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // from_chars stops at the first character that is not part of the number, so "5s" leaves end
    // short of the text's end and is refused. The limits keep the later multiplication by 1000
    // within int32_t.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
        seconds > std::numeric_limits<int32_t>::max() / 1000 || seconds < std::numeric_limits<int32_t>::min() / 1000) {
        // The stored hold-off time stays as it was until a whole number is given or the dialog is
        // cancelled.
        ShowErrorMsg("'" + text + "' is not a valid integer value");
        UnstableTimeEdit->setFocus();
        return;
    }
    accept();
}

void TE2VCfgDlg::ShowRecord()
{
    const TE2vSensorRecord& record = Records[static_cast<size_t>(shownTab_)];
    // Disabled buttons still show and return the record's value, so ReadRecord leaves it unchanged
    // for a sensor without binning.
    rbUseBinning->setEnabled(record.BinningAvailable);
    rbNoBinning->setEnabled(record.BinningAvailable);
    (record.Properties.Binning ? rbUseBinning : rbNoBinning)->setChecked(true);
    const int32_t time = record.Properties.IntegrationTime;
    // An unlisted code clears the selection, which ReadRecord then replaces by 6 (500 ms).
    cbIntegrationTime->setCurrentIndex(time >= 0 && time < MatIntegrationTimeCount ? time : -1);
    cbGain->setCurrentIndex(GainItem(record.Properties.Gain));
    cbPreAmp->setCurrentIndex(record.Properties.PreAmp == MatPreampHigh ? 1 : 0);
    ckNoiseFilter->setChecked(record.NoiseFilter);
}

void TE2VCfgDlg::ReadRecord()
{
    TE2vSensorRecord& record = Records[static_cast<size_t>(shownTab_)];
    record.Properties.Binning = rbUseBinning->isChecked();
    record.Properties.IntegrationTime = cbIntegrationTime->currentIndex() < 0 ? 6 : cbIntegrationTime->currentIndex();
    record.Properties.Gain = MatGainCodes[cbGain->currentIndex() < 0 ? 0 : cbGain->currentIndex()];
    record.Properties.PreAmp = cbPreAmp->currentIndex() == 1 ? MatPreampHigh : MatPreampLow;
    record.NoiseFilter = ckNoiseFilter->isChecked();
}

}  // namespace orbenta::ObDrvAcqE2V
