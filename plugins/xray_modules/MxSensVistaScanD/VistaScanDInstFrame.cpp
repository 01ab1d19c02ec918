/*
 * Builds and fills the settings pages of one scanner and writes the edits back to it. The
 * constructor makes a general page and one page per image kind. Loading shows the device's own
 * values first, then reads the scanner's ini file and sorts its parameter sets into the pages'
 * lists. That ini object is kept afterwards, because each change of a list's selection looks up
 * the binning of the chosen set in it. Lists carry zero-based set numbers while the ini sections
 * count from one. Loading and saving both need EditedInstance to be set to a scanner device;
 * otherwise they leave the device values alone.
 */
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDInstFrame.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/LogCategories.h"
#include "foundation/util/NumberTexts.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensVistaScanD/VistaScanDModule.h"

namespace orbenta::MxSensVistaScanD {

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }
// Upper bound of the walk through the numbered sections, in case no section without a name ends it
// earlier.
constexpr int32_t MostParamSections = 100;
// Page captions of the kinds: intra-oral, quick endo, occlusal, panoramic, cephalometric.
constexpr int32_t PageTexts[VistaScanParamKindCount] = {1188, 23501, 1400, 622, 623};
// The first letter of the sets each kind's list offers, and the word that preselects one.
constexpr char KindLetters[VistaScanParamKindCount] = {'i', 'i', 'i', 'p', 'c'};
// These are compared with the lower-cased set name, so they must be written in lower case
// themselves.
constexpr const char* KindWords[VistaScanParamKindCount] = {"standard", "endo", "occlusal", "standard", "standard"};

}  // namespace

// The widgets belong to their Qt parents, so the raw pointers kept in the frame need no deletion.
TVistaScanDInstFrame::TVistaScanDInstFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("VistaScanDInstFrame");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName("PageControl");
    layout->addWidget(PageControl);

    auto* general = new QWidget(PageControl);
    auto* grid = new QGridLayout(general);
    grid->addWidget(new QLabel(Q(GetLangStrColon(2)), general), 0, 0, 1, 3);
    VersionsLb = new QListWidget(general);
    VersionsLb->setObjectName("VersionsLb");
    grid->addWidget(VersionsLb, 1, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Gaussian radius:"), general), 2, 0);
    GaussianRadiusEdit = new QLineEdit(general);
    GaussianRadiusEdit->setObjectName("GaussianRadiusEdit");
    // Only a decimal number is taken, with ',' or '.' as its separator.
    GaussianRadiusEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{1,3}([.,][0-9]{0,6})?")), GaussianRadiusEdit));
    grid->addWidget(GaussianRadiusEdit, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Device timeout:"), general), 3, 0);
    DeviceTimeoutEdit = new QLineEdit(general);
    DeviceTimeoutEdit->setObjectName("DeviceTimeoutEdit");
    DeviceTimeoutEdit->setValidator(new QIntValidator(0, 3600000, DeviceTimeoutEdit));
    grid->addWidget(DeviceTimeoutEdit, 3, 1);
    grid->addWidget(new QLabel(QStringLiteral("(ms)"), general), 3, 2);
    grid->setRowStretch(4, 1);
    PageControl->addTab(general, Q(GetLangStr(83)));
    // The kinds' pages follow the general page, so kind 0 is tab 1.
    for (size_t kind = 0; kind < Pages.size(); ++kind) {
        Pages[kind] = MakeKindPage(kind);
        PageControl->addTab(Pages[kind].Page, Q(GetLangStr(PageTexts[kind])));
    }
}

// Defined here because the header only declares TMemIniFile, and destroying the unique_ptr to it
// needs the complete type.
TVistaScanDInstFrame::~TVistaScanDInstFrame() = default;

TVistaScanDInstFrame::TKindPage TVistaScanDInstFrame::MakeKindPage(size_t Kind)
{
    TKindPage page;
    page.Page = new QWidget(PageControl);
    auto* grid = new QGridLayout(page.Page);
    // The kind's number makes the object names unique among the pages, for example ScanModeCb0 and
    // ScanModeCb3.
    const QString suffix = QString::number(Kind);
    grid->addWidget(new QLabel(Q(GetLangStr(899)), page.Page), 0, 0);
    page.ScanModeCb = new QComboBox(page.Page);
    page.ScanModeCb->setObjectName("ScanModeCb" + suffix);
    grid->addWidget(page.ScanModeCb, 0, 1);
    page.NoiseFilterCk = new QCheckBox(Q(GetLangStr(1006)), page.Page);
    page.NoiseFilterCk->setObjectName("NoiseFilterCk" + suffix);
    grid->addWidget(page.NoiseFilterCk, 1, 0, 1, 2);
    page.BinningCk = new QCheckBox(Q(GetLangStr(1305) + " (2x2)"), page.Page);
    page.BinningCk->setObjectName("BinningCk" + suffix);
    // The box only displays what the ini file says about the chosen set, so the user cannot change
    // it and saving does not read it.
    page.BinningCk->setEnabled(false);
    grid->addWidget(page.BinningCk, 2, 0, 1, 2);
    grid->setRowStretch(3, 1);
    // The signal also fires while the lists are being filled, since adding the first item to an
    // empty combo box selects it. ShowBinning must therefore cope with any stage of loading.
    connect(page.ScanModeCb, &QComboBox::currentIndexChanged, this, [this, Kind] { ShowBinning(Kind); });
    return page;
}

void TVistaScanDInstFrame::LoadFromObject()
{
    LogDevice("VistaScanLoadCfg", 1);
    std::string iniFile, problem;
    if (!VistaScanIniFileFromRegistry(iniFile, problem)) {
        AppMessageDlg(problem, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
        // An empty path stops the loading further down, after the device's own values are shown,
        // so these can be edited even without a scanner installation.
        iniFile.clear();
    }
    auto* device = dynamic_cast<TVistaScanDDevice*>(EditedInstance);
    if (device == nullptr) return;
    for (size_t kind = 0; kind < Pages.size(); ++kind) Pages[kind].NoiseFilterCk->setChecked(device->ParamSets[kind].NoiseFilter);
    // The number is written in the user's locale, so 1.2 may appear as "1,2"; the validator takes
    // both separators.
    GaussianRadiusEdit->setText(QLocale().toString(device->GaussianRadius, 'g', 6));
    DeviceTimeoutEdit->setText(QString::number(device->DeviceTimeout));
    // If this returns early, the lists stay empty with no selection, and saving then keeps the
    // stored set numbers.
    if (iniFile.empty() || !LoadVistaScan()) return;
    const std::string library = VistaScanLibraryPath();
    const std::string version = VistaScanLibraryVersion(library);
    VersionsLb->addItem(Q(version.empty() ? Format("%s: (no versioninfo)", library) : library + ": Version " + version));
    // Exceptions are caught here so that the library loaded above is still unloaded below. The ini
    // object is a member and not a local, as ShowBinning goes on using it once loading is done.
    try {
        scannerIni_ = std::make_unique<TMemIniFile>(iniFile);
        ReadScannerType(*scannerIni_);
        ListParamSets(device->ParamSets);
    } catch (const std::exception& e) {
        AppMessageDlg(e.what(), TMsgDlgType::mtError, {TMsgDlgBtn::mbOK}, 0);
    }
    UnloadVistaScan();
}

// Sets is the edited device's own array, so a preselected choice is in the device as soon as the
// lists are filled, before SaveToObject runs.
void TVistaScanDInstFrame::ListParamSets(std::array<TVistaScanParamSet, VistaScanParamKindCount>& Sets)
{
    for (int32_t number = 1; number <= MostParamSections; ++number) {
        const std::string name = scannerIni_->ReadString(VistaScanParamSection(number), "ParamName", "");
        // The first section without a name ends the walk, so sets behind a gap in the numbering
        // are not listed. It also guarantees that lower[0] below is a real character.
        if (name.empty()) break;
        const std::string lower = LowerCase(name);
        // One set can go into several lists, as three kinds share the letter 'i'. A set "Intra
        // Endo" in section 4 is added to the first three lists with the number 3; with nothing
        // stored, it is preselected only in the second, whose word is "endo".
        for (size_t kind = 0; kind < Pages.size(); ++kind) {
            if (lower[0] != KindLetters[kind]) continue;
            QComboBox& list = *Pages[kind].ScanModeCb;
            list.addItem(Q(name), number - 1);
            // A stored number must match exactly. The word is consulted only for -1, so a stored
            // number that is not in the list leaves it without a selection.
            const bool chosen = Sets[kind].Index == number - 1 ||
                                (Sets[kind].Index == -1 && lower.find(KindWords[kind]) != std::string::npos);
            // The first match is selected and becomes the stored choice.
            if (chosen && list.property("chosen").isNull()) {
                list.setCurrentIndex(list.count() - 1);
                list.setProperty("chosen", true);
                Sets[kind].Index = number - 1;
            }
        }
    }
    for (size_t kind = 0; kind < Pages.size(); ++kind) {
        // Qt selected the first item by itself when it was added. Without this reset, a set nobody
        // chose would look selected and be stored on saving.
        if (Pages[kind].ScanModeCb->property("chosen").isNull()) Pages[kind].ScanModeCb->setCurrentIndex(-1);
        // Called directly as well, because setting an index that is already current sends no
        // signal.
        ShowBinning(kind);
    }
}

void TVistaScanDInstFrame::ShowBinning(size_t Kind)
{
    const TKindPage& page = Pages[Kind];
    const int index = page.ScanModeCb->currentIndex();
    // Without a loaded ini file or a selection the box is cleared. Otherwise the item's number is
    // turned back into its section, so item data 3 reads section 4.
    const bool binning = scannerIni_ != nullptr && index >= 0 &&
                         scannerIni_->ReadBool(VistaScanParamSection(page.ScanModeCb->itemData(index).toInt() + 1), "Binning", false);
    page.BinningCk->setChecked(binning);
}

void TVistaScanDInstFrame::SaveToObject()
{
    auto* device = dynamic_cast<TVistaScanDDevice*>(EditedInstance);
    if (device == nullptr) return;
    for (size_t kind = 0; kind < Pages.size(); ++kind) {
        const QComboBox& list = *Pages[kind].ScanModeCb;
        // A list without a selection keeps the stored number, so saving while the scanner's files
        // cannot be read does not lose the choice.
        if (list.currentIndex() >= 0) device->ParamSets[kind].Index = list.currentData().toInt();
        device->ParamSets[kind].NoiseFilter = Pages[kind].NoiseFilterCk->isChecked();
    }
    // The validator lets no other text in; a text that still reads as no number keeps the radius.
    const double radius = ReadRadius(GaussianRadiusEdit->text().toStdString());
    if (radius != InvalidRadius) device->GaussianRadius = radius;
    device->DeviceTimeout = StrToInt(DeviceTimeoutEdit->text().toStdString());
}

}  // namespace orbenta::MxSensVistaScanD
