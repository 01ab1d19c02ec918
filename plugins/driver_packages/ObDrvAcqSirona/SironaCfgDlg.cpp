/*
 * Lets the user pick the link and edit its options without touching the driver's settings until
 * OK. Execute copies the stored settings into a scratch value set, and the SIDIIN and SLIDA forms
 * load from and store to that set while the dialog runs. On OK the radio choice and the scratch
 * values are written back; on Cancel the set is dropped. The handlers that open these two forms
 * need the set, so they work only while Execute is running.
 */
#include "plugins/driver_packages/ObDrvAcqSirona/SironaCfgDlg.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"
#include "foundation/values/PersistentValues.h"
#include "plugins/driver_packages/ObDrvAcqSirona/JwSdxDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SidiinCfgForm.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaAcquireDriver.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaFormParts.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaLinks.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SironaSettings.h"
#include "plugins/driver_packages/ObDrvAcqSirona/SlidaCfgForm.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqSirona {

using namespace ObDrvAcqBase;

namespace {

QString CfgLang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// Every key the dialog edits, from Source to Target.
void CopySettings(const TSironaSettings& Source, TSironaSettings& Target)
{
    // SdkUsed is not in this list because the radio buttons hold it and Execute stores it
    // separately. A setting added to a link form needs a line here too: without it the form would
    // not see the stored value, and OK would not save the edit.
    Target.SetSidexisExeFn(Source.SidexisExeFn());
    Target.SetSidexisType(Source.SidexisType());
    Target.SetSidexisMailslotFn(Source.SidexisMailslotFn());
    Target.SetOrbentaMailslotFn(Source.OrbentaMailslotFn());
    Target.SetChangeTakeXrayToOpenPatient(Source.ChangeTakeXrayToOpenPatient());
    Target.SetSlidaCodePage(Source.SlidaCodePage());
    Target.SetSidiinFolder(Source.SidiinFolder());
    Target.SetDataPath(Source.DataPath());
    Target.SetImagePath(Source.ImagePath());
    Target.SetFileFormat(Source.FileFormat());
    Target.SetDoAutoPostProc(Source.DoAutoPostProc());
    Target.SetAssure8Bit(Source.Assure8Bit());
    Target.SetPassParentWnd(Source.PassParentWnd());
    Target.SetDemoMode(Source.DemoMode());
    Target.SetSidiinUsesUtf8(Source.SidiinUsesUtf8());
    Target.SetSidiinCanRestartServer(Source.SidiinCanRestartServer());
    Target.SetWaitTimeBetween(Source.WaitTimeBetween());
}

}  // namespace

TSironaCfgDlg::TSironaCfgDlg(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("SironaCfgDlg");
    setWindowTitle("Sirona Settings");
    AcqGroup = new QGroupBox(CfgLang(12000), this);
    AcqGroup->setObjectName("AcqGroup");
    const auto radio = [this](const char* Name, const char* Caption) {
        // The shared parent makes the radio buttons exclusive; checking one clears the others.
        auto* button = new QRadioButton(Caption, AcqGroup);
        button->setObjectName(Name);
        return button;
    };
    const auto setup = [this](const char* Name) {
        QPushButton* button = NamedButton(AcqGroup, Name, CfgLang(1308) + "...");
        // Keeps Enter on OK, the default button, even when a setup button has the focus.
        button->setAutoDefault(false);
        return button;
    };
    UseJwSdxCk = radio("UseJwSdxCk", "JxSDK");
    UseSidiinCk = radio("UseSidiinCk", "SIDIIN");
    UseSlidaCk = radio("UseSlidaCk", "SLIDA");
    SetupJxSdkBtn = setup("SetupJxSdkBtn");
    SetupSidiinSdkBtn = setup("SetupSidiinSdkBtn");
    SetupSlidaSdkBtn = setup("SetupSlidaSdkBtn");
    auto* grid = new QGridLayout(AcqGroup);
    grid->addWidget(UseJwSdxCk, 0, 0);
    grid->addWidget(SetupJxSdkBtn, 0, 1);
    grid->addWidget(UseSidiinCk, 1, 0);
    grid->addWidget(SetupSidiinSdkBtn, 1, 1);
    grid->addWidget(UseSlidaCk, 2, 0);
    grid->addWidget(SetupSlidaSdkBtn, 2, 1);
    OKBtn = NamedButton(this, "OKBtn", "&OK");
    OKBtn->setDefault(true);
    CancelBtn = NamedButton(this, "CancelBtn", "&Cancel");
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(AcqGroup);
    AddButtonRow(*layout, OKBtn, CancelBtn);
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(SetupJxSdkBtn, &QPushButton::clicked, this, &TSironaCfgDlg::SetupJxSdk);
    connect(SetupSidiinSdkBtn, &QPushButton::clicked, this, &TSironaCfgDlg::SetupSidiin);
    connect(SetupSlidaSdkBtn, &QPushButton::clicked, this, &TSironaCfgDlg::SetupSlida);
}

bool TSironaCfgDlg::Execute(TImageAcquireDriverSirona& Driver)
{
    RestoreFormPlacement(*this);
    // Holds the values for the whole method, since settings works on their raw pointer.
    const IntfPtr<IPersistentValues> values = Driver.GetDriverSettings();
    TSironaSettings settings(values.get());
    setWindowTitle(QString::fromStdString(Driver.GetDisplayName()));
    // A stored value that names none of the links shows as SIDIIN, and OK saves that choice unless
    // the user picks another.
    switch (settings.SdkUsed()) {
    case sdkJwSdx: UseJwSdxCk->setChecked(true); break;
    case sdkSlida: UseSlidaCk->setChecked(true); break;
    default: UseSidiinCk->setChecked(true); break;
    }
    // Each run starts with a fresh set, so edits cancelled last time cannot reappear.
    working_ = TPersistentValues::Create("Sirona");
    TSironaSettings working(working_.get());
    CopySettings(settings, working);
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed) {
        settings.SetSdkUsed(CheckedSdk());
        CopySettings(working, settings);
    }
    working_.reset();
    StoreFormPlacement(*this);
    return confirmed;
}

int32_t TSironaCfgDlg::CheckedSdk() const
{
    if (UseSlidaCk->isChecked()) return sdkSlida;
    if (UseSidiinCk->isChecked()) return sdkSidiin;
    if (UseJwSdxCk->isChecked()) return sdkJwSdx;
    return sdkSidiin;
}

// Opens the component's own configuration at once. Nothing passes through the scratch set, so OK
// or Cancel of this dialog has no part in it.
void TSironaCfgDlg::SetupJxSdk() { LibraryJwSdxDriver().Configure(static_cast<uintptr_t>(winId())); }

void TSironaCfgDlg::SetupSidiin()
{
    // Loading from the scratch set shows edits accepted earlier in the same run. Cancel in the
    // form leaves the set as it was.
    TSidiinCfgForm form(this);
    TSironaSettings working(working_.get());
    form.LoadFrom(working);
    if (form.exec() == QDialog::Accepted) form.StoreTo(working);
}

void TSironaCfgDlg::SetupSlida()
{
    TSlidaCfgForm form(this);
    TSironaSettings working(working_.get());
    form.LoadFrom(working);
    if (form.exec() == QDialog::Accepted) form.StoreTo(working);
}

}  // namespace orbenta::ObDrvAcqSirona
