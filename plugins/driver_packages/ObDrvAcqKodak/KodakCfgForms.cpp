/*
 * Builds and runs two modal dialogs that edit the settings of the Kodak devices, one for the RVG
 * sensor and one for panoramic, cephalometric and CT units. Each dialog embeds the same frame for
 * SDK folder, SDK type and stop state. Its Execute copies the device's values into the widgets,
 * blocks until the user closes the dialog, and calls the device's setters after OK. List positions
 * serve as the stored values, so the order of the list entries belongs to the settings format.
 * Small helpers create the named widgets, which their Qt parents own.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/KodakCfgForms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "acquisition/loader/VendorLibrary.h"
#include "foundation/lang/HvxLang.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakDevice.h"
#include "plugins/driver_packages/ObDrvAcqKodak/KodakRvgDriver.h"
#include "plugins/driver_packages/common/PackageSupport.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

namespace fs = std::filesystem;

// QString::fromStdString reads the bytes as UTF-8, so GetLangStr has to deliver its text in that
// encoding.
QString Lang(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

// The SDK folders of the installation's vendor folder, by name.
std::vector<std::string> InstalledSdkFolders()
{
    // The vendor folder is the parent of the GIP SDK folder, so the result holds that SDK and
    // whatever lies beside it. If the folder can't be opened, the iterator constructor sets error,
    // the loop body never runs and the list comes back empty instead of an exception being thrown.
    std::vector<std::string> names;
    std::error_code error;
    const fs::path vendor = fs::path(VendorSdkFolder(GipSdkFolderName)).parent_path();
    // is_directory follows links, so the extra is_symlink test is what drops links that point to
    // directories. An entry that can't be examined is skipped and the walk goes on, because
    // increment sets error anew before the condition reads it.
    for (fs::directory_iterator it(vendor, error), end; !error && it != end; it.increment(error))
        if (it->is_directory(error) && !it->is_symlink(error)) names.push_back(it->path().filename().string());
    // A directory iterator promises no order, so sorting keeps the list the same from one start to
    // the next. The comparison is by byte, which puts upper case before lower case.
    std::sort(names.begin(), names.end());
    return names;
}

// Like the helpers below, returns a widget that Parent owns and deletes, so callers keep a plain
// pointer. If the icon theme lacks Icon, fromTheme gives an empty icon and the button shows its
// text alone.
QPushButton* MakeButton(QWidget* Parent, const char* Name, const QString& Text, const char* Icon)
{
    auto* button = new QPushButton(QIcon::fromTheme(Icon), Text, Parent);
    button->setObjectName(Name);
    return button;
}

QCheckBox* MakeCheck(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* box = new QCheckBox(Text, Parent);
    box->setObjectName(Name);
    return box;
}

QComboBox* MakeList(QWidget* Parent, const char* Name, const QStringList& Items)
{
    auto* box = new QComboBox(Parent);
    box->setObjectName(Name);
    box->addItems(Items);
    return box;
}

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text)
{
    auto* label = new QLabel(Text, Parent);
    label->setObjectName(Name);
    return label;
}

// OK and Cancel at the bottom right of Layout.
void AddDialogButtons(QDialog& Dialog, QBoxLayout& Layout, QPushButton*& Ok, QPushButton*& Cancel)
{
    // Ok and Cancel are references to the dialog's own pointer members, which are filled in here.
    Ok = MakeButton(&Dialog, "OKBtn", Lang(118), "dialog-ok");
    // Makes Enter confirm the dialog.
    Ok->setDefault(true);
    Cancel = MakeButton(&Dialog, "CancelBtn", Lang(119), "dialog-cancel");
    auto* row = new QHBoxLayout;
    // The stretch takes up the free width and so pushes both buttons to the right.
    row->addStretch();
    row->addWidget(Ok);
    row->addWidget(Cancel);
    Layout.addLayout(row);
    // accept and reject end the dialog's exec with the result that Execute tests.
    QObject::connect(Ok, &QPushButton::clicked, &Dialog, &QDialog::accept);
    QObject::connect(Cancel, &QPushButton::clicked, &Dialog, &QDialog::reject);
}

// Keeps a stored number within the entries of Box, where -1 means nothing is selected. With three
// entries a stored 7 selects index 2 and a stored -5 gives -1. An empty box has a count of 0, so
// both limits are -1 and the clamp stays valid. Since the dialogs store the current index on OK, a
// value clamped here replaces the stored one.
void SelectIndex(QComboBox& Box, int32_t Index) { Box.setCurrentIndex(std::clamp(Index, -1, Box.count() - 1)); }

}  // namespace

TKodakSharedCfgFrame::TKodakSharedCfgFrame(QWidget* Parent) : QFrame(Parent)
{
    setObjectName("KodakSharedCfgFrame");
    auto* grid = new QGridLayout(this);
    lbKodakSdkLocation = MakeLabel(this, "lbKodakSdkLocation", "Kodak SDK location:");
    edSdkLocation = new QComboBox(this);
    edSdkLocation->setObjectName("edSdkLocation");
    edSdkLocation->addItem("");
    // The folders are read once, when the frame is built. A folder installed later appears in the
    // next frame that is created, not in this one.
    for (const std::string& name : InstalledSdkFolders()) edSdkLocation->addItem(QString::fromStdString(name));
    SelectSdkPathBtn = new QToolButton(this);
    SelectSdkPathBtn->setObjectName("SelectSdkPathBtn");
    SelectSdkPathBtn->setIcon(QIcon::fromTheme("folder-open"));
    SelectSdkPathBtn->hide();
    KodakSdkTypeLb = MakeLabel(this, "KodakSdkTypeLb", "Kodak SDK type:");
    KodakSdkTypeCb = MakeList(this, "KodakSdkTypeCb", {"GIP", "Trophy Lite Acquisition"});
    // The enumerator is used directly as a list index, so the entries above must stay in the order
    // of the SDK type values.
    KodakSdkTypeCb->setCurrentIndex(ksTrophyAcquisition);
    StopStateLabel = MakeLabel(this, "StopStateLabel", "Driver stop state:");
    // Store writes the position: "Unloaded" is 0, "Loaded" 1 and "Initialized" 2. New states can
    // be added at the end, but reordering would change the meaning of settings already stored.
    StopstateComboBox = MakeList(this, "StopstateComboBox", {"Unloaded", "Loaded", "Initialized"});
    grid->addWidget(lbKodakSdkLocation, 0, 0);
    grid->addWidget(edSdkLocation, 0, 1);
    grid->addWidget(SelectSdkPathBtn, 0, 2);
    grid->addWidget(KodakSdkTypeLb, 1, 0);
    grid->addWidget(KodakSdkTypeCb, 1, 1);
    grid->addWidget(StopStateLabel, 2, 0);
    grid->addWidget(StopstateComboBox, 2, 1);
}

// Must run before Store, since until then the widgets hold the constructor's defaults and not the
// device's values.
void TKodakSharedCfgFrame::Load(TKodakDevice& Device)
{
    const QString location = QString::fromStdString(Device.GetSdkLocation());
    // A stored folder the installation no longer holds stays shown as it is stored.
    if (edSdkLocation->findText(location) < 0) edSdkLocation->addItem(location);
    // Searches again because the entry may just have been appended. The text is now certain to be
    // in the list, so the result can't be -1.
    edSdkLocation->setCurrentIndex(edSdkLocation->findText(location));
    SelectIndex(*KodakSdkTypeCb, Device.GetSdkUsed());
    SelectIndex(*StopstateComboBox, Device.GetStopState());
}

// Writes all three values without checking whether they changed. The folder is stored by name, not
// by position, because its position depends on what is installed, while the other two are stored
// as indexes.
void TKodakSharedCfgFrame::Store(TKodakDevice& Device)
{
    Device.SetSdkLocation(edSdkLocation->currentText().toStdString());
    Device.SetSdkUsed(KodakSdkTypeCb->currentIndex());
    Device.SetStopState(StopstateComboBox->currentIndex());
}

TKodakRvgConfigForm::TKodakRvgConfigForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("KodakRvgConfigForm");
    setWindowTitle("Kodak RVG Configuration");
    auto* layout = new QVBoxLayout(this);
    KodakSharedCfgFrame = new TKodakSharedCfgFrame(this);
    layout->addWidget(KodakSharedCfgFrame);
    ckRvgBinningEnabled = MakeCheck(this, "ckRvgBinningEnabled", Lang(1305));
    ckRvgCcxInstalled = MakeCheck(this, "ckRvgCcxInstalled", Lang(10501));
    ckRvgFilterEnabled = MakeCheck(this, "ckRvgFilterEnabled", Lang(1606));
    bnRvgInfo = MakeButton(this, "bnRvgInfo", "&Info...", "dialog-information");
    // Push buttons in a dialog are auto-default, so with the focus on this one Enter would open
    // the sensor information. Switching that off leaves Enter to the OK button.
    bnRvgInfo->setAutoDefault(false);
    auto* checks = new QGridLayout;
    checks->addWidget(ckRvgBinningEnabled, 0, 0);
    checks->addWidget(ckRvgCcxInstalled, 1, 0);
    checks->addWidget(ckRvgFilterEnabled, 2, 0);
    checks->addWidget(bnRvgInfo, 0, 1);
    layout->addLayout(checks);
    gbRvgFilterProperties = new QGroupBox(Lang(1607), this);
    gbRvgFilterProperties->setObjectName("gbRvgFilterProperties");
    // The mode and sharpness stay editable while ckRvgFilterEnabled is unchecked, and OK stores
    // them in that case too.
    auto* filter = new QGridLayout(gbRvgFilterProperties);
    ckRvgSharpness = MakeCheck(gbRvgFilterProperties, "ckRvgSharpness", Lang(1608));
    lbRvgFilterMode = MakeLabel(gbRvgFilterProperties, "lbRvgFilterMode", QString::fromStdString(GetLangStrColon(1609)));
    cbRvgFilterMode = MakeList(gbRvgFilterProperties, "cbRvgFilterMode", {"PARO", "ENDO", "DEJ"});
    filter->addWidget(ckRvgSharpness, 0, 0, 1, 2);
    filter->addWidget(lbRvgFilterMode, 1, 0);
    filter->addWidget(cbRvgFilterMode, 1, 1);
    layout->addWidget(gbRvgFilterProperties);
    AddDialogButtons(*this, *layout, OKBtn, CancelBtn);
    // The sensor is opened with the settings already stored, not with those being edited.
    connect(bnRvgInfo, &QPushButton::clicked, this, [this] { TRvgSensorInfoDlg::Execute(this); });
}

// Returns true if the user confirmed, which is also the case in which the setters were called. The
// widgets are filled afresh on each call, so edits dropped by Cancel don't reappear when the same
// form is run again.
bool TKodakRvgConfigForm::Execute(TKodakRvg& Device)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    ckRvgBinningEnabled->setChecked(Device.GetBinningEnabled());
    ckRvgCcxInstalled->setChecked(Device.GetCcxInstalled());
    ckRvgFilterEnabled->setChecked(Device.GetFilterEnabled());
    SelectIndex(*cbRvgFilterMode, Device.GetFilterMode());
    ckRvgSharpness->setChecked(Device.GetSharpnessEnabled());
    KodakSharedCfgFrame->Load(Device);
    // exec blocks here until OK, Cancel or closing the window. Everything but OK counts as not
    // confirmed.
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed) {
        Device.SetBinningEnabled(ckRvgBinningEnabled->isChecked());
        Device.SetCcxInstalled(ckRvgCcxInstalled->isChecked());
        Device.SetFilterEnabled(ckRvgFilterEnabled->isChecked());
        // Stores 0 for PARO, 1 for ENDO and 2 for DEJ, or -1 if no entry was selected.
        Device.SetFilterMode(cbRvgFilterMode->currentIndex());
        Device.SetSharpnessEnabled(ckRvgSharpness->isChecked());
        KodakSharedCfgFrame->Store(Device);
    }
    // Runs after Cancel as well, so a moved window keeps its place even when the settings are
    // discarded.
    ObDrvAcqBase::StoreFormPlacement(*this);
    return confirmed;
}

TKodakPanoCephCtCfgForm::TKodakPanoCephCtCfgForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("KodakPanoCephCtCfgForm");
    setWindowTitle("Kodak Pano/Ceph/Ct Configuration");
    auto* layout = new QVBoxLayout(this);
    KodakSharedCfgFrame = new TKodakSharedCfgFrame(this);
    layout->addWidget(KodakSharedCfgFrame);

    gbPanoFilterProperties = new QGroupBox(Lang(1607) + ", " + Lang(622), this);
    gbPanoFilterProperties->setObjectName("gbPanoFilterProperties");
    auto* pano = new QGridLayout(gbPanoFilterProperties);
    ckPanoEnableFilter = MakeCheck(gbPanoFilterProperties, "ckPanoEnableFilter", Lang(1606));
    ckPanoSharpness = MakeCheck(gbPanoFilterProperties, "ckPanoSharpness", Lang(1608));
    lbPanoFilterStrength =
        MakeLabel(gbPanoFilterProperties, "lbPanoFilterStrength", QString::fromStdString(GetLangStrColon(1502)));
    sePanoFilterStrength = new QSpinBox(gbPanoFilterProperties);
    sePanoFilterStrength->setObjectName("sePanoFilterStrength");
    // The spin box forces values into this range, so a stored 0 is shown as 1 and a stored 15 as
    // 10, and OK then stores the shown value. The hint "(1-10)" beside the box is separate text
    // and must be changed together with the range.
    sePanoFilterStrength->setRange(1, 10);
    lbPanoContrastMode =
        MakeLabel(gbPanoFilterProperties, "lbPanoContrastMode", QString::fromStdString(GetLangStrColon(1611)));
    cbPanoContrastMode = MakeList(gbPanoFilterProperties, "cbPanoContrastMode", {"Linear", "Best", "High"});
    // The check boxes span all three columns, which the strength row needs for its label, spin box
    // and hint.
    pano->addWidget(ckPanoEnableFilter, 0, 0, 1, 3);
    pano->addWidget(ckPanoSharpness, 1, 0, 1, 3);
    pano->addWidget(lbPanoFilterStrength, 2, 0);
    pano->addWidget(sePanoFilterStrength, 2, 1);
    pano->addWidget(new QLabel("(1-10)", gbPanoFilterProperties), 2, 2);
    pano->addWidget(lbPanoContrastMode, 3, 0);
    pano->addWidget(cbPanoContrastMode, 3, 1, 1, 2);
    layout->addWidget(gbPanoFilterProperties);

    gbCephFilterProperties = new QGroupBox(Lang(1607) + ", " + Lang(623), this);
    gbCephFilterProperties->setObjectName("gbCephFilterProperties");
    auto* ceph = new QGridLayout(gbCephFilterProperties);
    ckCephEnableFilter = MakeCheck(gbCephFilterProperties, "ckCephEnableFilter", Lang(1606));
    lbCephFilterMode =
        MakeLabel(gbCephFilterProperties, "lbCephFilterMode", QString::fromStdString(GetLangStrColon(1609)));
    // The index is what gets stored as the ceph filter type, from 0 for "None" through 1 for "High
    // Pass" to 9 for "Edges", so the order has to match the values the device works with.
    cbCephFilterMode = MakeList(gbCephFilterProperties, "cbCephFilterMode",
                                {"None", "High Pass", "Gradient", "Enhance", "Hr Enhance", "Hs Enhance", "Test",
                                 "Sharpen", "BoneDensity", "Edges"});
    ceph->addWidget(ckCephEnableFilter, 0, 0, 1, 2);
    ceph->addWidget(lbCephFilterMode, 1, 0);
    ceph->addWidget(cbCephFilterMode, 1, 1);
    layout->addWidget(gbCephFilterProperties);

    gbCtStitching = new QGroupBox("CT stitching", this);
    gbCtStitching->setObjectName("gbCtStitching");
    auto* ct = new QVBoxLayout(gbCtStitching);
    ckSaveStitchSourceRecordings = MakeCheck(gbCtStitching, "ckSaveStitchSourceRecordings", "?Save stitch sources");
    ct->addWidget(ckSaveStitchSourceRecordings);
    layout->addWidget(gbCtStitching);
    AddDialogButtons(*this, *layout, OKBtn, CancelBtn);
}

// Follows the same sequence as the RVG form: restore the placement, fill the widgets, run, store
// on OK, save the placement. A new setting needs a line in both halves. Without the loading line,
// OK would overwrite the device's value with whatever the widget held.
bool TKodakPanoCephCtCfgForm::Execute(TKodakPanoCephCt& Device)
{
    ObDrvAcqBase::RestoreFormPlacement(*this);
    KodakSharedCfgFrame->Load(Device);
    ckPanoEnableFilter->setChecked(Device.GetPanoFilterEnabled());
    ckPanoSharpness->setChecked(Device.GetPanoSharpnessEnabled());
    sePanoFilterStrength->setValue(Device.GetPanoFilterStrength());
    SelectIndex(*cbPanoContrastMode, Device.GetPanoContrastMode());
    ckCephEnableFilter->setChecked(Device.GetCephFilterEnabled());
    SelectIndex(*cbCephFilterMode, Device.GetCephFilterType());
    ckSaveStitchSourceRecordings->setChecked(Device.GetSaveAllCtRecordings());
    const bool confirmed = exec() == QDialog::Accepted;
    if (confirmed) {
        KodakSharedCfgFrame->Store(Device);
        Device.SetPanoFilterEnabled(ckPanoEnableFilter->isChecked());
        Device.SetPanoSharpnessEnabled(ckPanoSharpness->isChecked());
        Device.SetPanoFilterStrength(sePanoFilterStrength->value());
        Device.SetPanoContrastMode(cbPanoContrastMode->currentIndex());
        Device.SetCephFilterEnabled(ckCephEnableFilter->isChecked());
        Device.SetCephFilterType(cbCephFilterMode->currentIndex());
        Device.SetSaveAllCtRecordings(ckSaveStitchSourceRecordings->isChecked());
    }
    ObDrvAcqBase::StoreFormPlacement(*this);
    return confirmed;
}

}  // namespace orbenta::ObDrvAcqKodak
