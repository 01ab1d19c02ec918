/*
 * Lets the user edit the two clip levels of the automatic contrast, shown as percentages and kept
 * as fractions. The constructor fills the edits from the caller's settings record. OK parses both
 * texts, changes the record, writes the two keys to their stores and closes the dialog; an
 * unreadable number keeps it open. Cancel closes it without touching the record.
 */
#include "viewer/tools/ConfigOptContrastCfgForm.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <limits>

#include "foundation/lang/HvxLang.h"
#include "foundation/settings/ObSettingsMgrIntf.h"
#include "foundation/settings/ProgramSettings.h"
#include "foundation/settings/SettingStores.h"
#include "foundation/util/NumberTexts.h"
#include "viewer/tools/ToolTexts.h"

namespace orbenta {

namespace {

using tool_texts::LangText;

// The text of a number as the user reads and types it.
QString PercentText(double Fraction) {
    // A fraction of 0.0625 shows as 6.25; up to ten decimals appear and trailing zeros are
    // dropped.
    return QString::fromStdString(FormatFloat("0.##########", Fraction * 100, LocaleNumberSeparators()));
}

double ParsePercent(const QLineEdit& Edit) {
    // NaN marks a text that is not a number, since 0 is a valid entry and could not be told apart
    // from a failure.
    return StrToFloatCommaDef(Edit.text().trimmed().toStdString(), std::numeric_limits<double>::quiet_NaN());
}

// Writes the program-settings keys of the two fields, each in its own store.
void StoreClipLevels(const TProgramSettings& Settings) {
    // Without a settings manager the new levels live in the record alone.
    if (!ObSettingsMgr) return;
    TSettingStores Stores(*ObSettingsMgr);
    for (const TSettingKey<TProgramSettings>& Key : ProgramSettingKeys()) {
        const std::string Name = Key.Key;
        // Just these two keys are written, so other values changed in the record are not saved
        // along with them.
        if (Name == "DefAutoHistBlack" || Name == "DefAutoHistWhite") WriteSettingKey(Key, Settings, Stores);
    }
    Stores.Commit();
}

}  // namespace

TConfigOptContrastCfgForm::TConfigOptContrastCfgForm(TProgramSettings& Settings, QWidget* Parent)
    : QDialog(Parent), settings_(Settings) {
    setObjectName("ConfigOptContrastCfgForm");
    setWindowTitle(LangText(1581));
    auto* WhiteLabel = new QLabel(QString::fromStdString(GetLangStrColon(444)), this);
    auto* BlackLabel = new QLabel(QString::fromStdString(GetLangStrColon(1037)), this);
    // The widgets have the dialog as parent, so Qt deletes them with it and the pointers need no
    // cleanup.
    WhiteEdit = new QLineEdit(PercentText(Settings.DefAutoHistWhite), this);
    WhiteEdit->setObjectName("WhiteEdit");
    BlackEdit = new QLineEdit(PercentText(Settings.DefAutoHistBlack), this);
    BlackEdit->setObjectName("BlackEdit");
    WhiteLabel->setBuddy(WhiteEdit);
    BlackLabel->setBuddy(BlackEdit);
    OkBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OkBtn->setObjectName("OkBtn");
    OkBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    HelpBtn = new QPushButton(QIcon::fromTheme("help-contents"), LangText(29), this);
    HelpBtn->setObjectName("HelpBtn");
    // The program's help pages are not bound yet.
    HelpBtn->setEnabled(false);
    connect(OkBtn, &QPushButton::clicked, this, [this] {
        // Closing depends on the result: with a refused entry the dialog stays open and the typed
        // text is kept.
        if (OkBtnClick()) accept();
    });
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* Layout = new QGridLayout(this);
    Layout->addWidget(WhiteLabel, 0, 0);
    Layout->addWidget(WhiteEdit, 0, 1);
    Layout->addWidget(BlackLabel, 1, 0);
    Layout->addWidget(BlackEdit, 1, 1);
    auto* Buttons = new QHBoxLayout;
    Buttons->addStretch();
    Buttons->addWidget(OkBtn);
    Buttons->addWidget(CancelBtn);
    Buttons->addWidget(HelpBtn);
    Layout->addLayout(Buttons, 2, 0, 1, 2);
    // Placement is restored last, when the layout with all its widgets is in place.
    if (ObSettingsMgr) ObSettingsMgr->LoadFormPlacement(this, 2, 2);
}

bool TConfigOptContrastCfgForm::OkBtnClick() {
    const double White = ParsePercent(*WhiteEdit);
    if (std::isnan(White)) return false;
    // Both texts are parsed before either level is assigned, so a bad black entry cannot leave a
    // new white level in the record.
    const double Black = ParsePercent(*BlackEdit);
    if (std::isnan(Black)) return false;
    settings_.DefAutoHistBlack = Black / 100;
    // The reverse of PercentText: a typed 6 is stored as 0.06.
    settings_.DefAutoHistWhite = White / 100;
    StoreClipLevels(settings_);
    return true;
}

void TConfigOptContrastCfgForm::done(int Result) {
    // QDialog passes accept and reject through done, so the placement is saved after Cancel as
    // well as after OK.
    if (ObSettingsMgr) ObSettingsMgr->SaveFormPlacement(this);
    QDialog::done(Result);
}

}  // namespace orbenta
