/*
 * Builds the settings pages of the Digora devices and copies values between their controls and the
 * edited device. The constructors create the controls, LoadFromObject fills them from
 * EditedInstance, and SaveToObject writes them back. Pre-filters take another path: the frame
 * keeps a pointer to the device's own list and gives it to the filter dialog, so SaveToObject has
 * no part in them. The Setup and Service buttons go to the shared DSD drivers, except for a
 * TDigoraPct, which uses the control of its own connection. Destroying a frame closes the driver
 * of a DSD device.
 */
#include "plugins/xray_modules/MxSensDigora/DigoraFrames.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "acquisition/prefilters/ui/PreFiltersDlg.h"
#include "foundation/base/AppMessageDlg.h"
#include "foundation/lang/HvxLang.h"
#include "platform/rtl/SysUtils.h"
#include "plugins/xray_modules/MxSensDigora/DigoraConnections.h"
#include "plugins/xray_modules/MxSensDigora/DigoraDevice.h"
#include "plugins/xray_modules/MxSensDigora/DsdDriver.h"
#include "plugins/xray_modules/MxSensDigora/PctConnection.h"
#include "plugins/xray_modules/common/XRayModule.h"

namespace orbenta::MxSensDigora {
namespace {

// Reads the text as UTF-8, which toStdString also produces, so texts survive the way through an
// edit and back unchanged.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Returns the widget with its own type, so it can be created, named and stored in one expression.
// The name lets findChild reach the control.
template <class T>
T* Named(T* Widget, const char* Name)
{
    Widget->setObjectName(Name);
    return Widget;
}

// The text is fetched once, when the box is created, and is not refreshed afterwards.
QCheckBox* CheckBox(QWidget* Parent, const char* Name, int32_t TextID)
{
    return Named(new QCheckBox(Q(GetLangStr(TextID)), Parent), Name);
}

QLineEdit* Edit(QWidget* Parent, const char* Name) { return Named(new QLineEdit(Parent), Name); }

// The integer of an edit limited to the driver's time-outs; raises for a text that is no number.
int32_t TimeoutOf(const QLineEdit& Edit)
{
    // A number outside the range is moved to the nearer limit without a message, so the stored
    // time-out can differ from the typed one. Blanks around the number are removed first.
    return std::clamp(StrToInt(Trim(Edit.text().toStdString())), DsdMinTimeout, DsdMaxTimeout);
}

// Asking for winId makes Qt create a native window for the widget if it has none yet, so the
// driver gets a real parent window.
TObHandle HandleOf(QWidget& Widget) { return reinterpret_cast<TObHandle>(Widget.winId()); }

}  // namespace

// ---- the base ----

TDigoraInstFrame::TDigoraInstFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    // Passing this installs the layout on the frame. The derived constructors add to it through
    // layout(), and AddButtons relies on its being a QVBoxLayout.
    new QVBoxLayout(this);
}

// Still reads EditedInstance, so the edited device has to outlive the frame. For an instance that
// is no TDigoraDevice2 nothing is closed.
TDigoraInstFrame::~TDigoraInstFrame()
{
    // Whatever the frame started must not keep the scanner.
    if (TDigoraDevice2* device = DsdDevice()) DsdDrivers().CloseDriver(device->DsdDeviceType(), dsdUnloaded);
}

// Null when no instance is set or when it is of another class, so the callers test the result
// before use.
TDigoraDevice2* TDigoraInstFrame::DsdDevice() const { return dynamic_cast<TDigoraDevice2*>(EditedInstance); }

// Creates only the buttons asked for, and only their members are set here. Code that uses
// btnSetup, btnService or btnFilters must have requested that button first.
void TDigoraInstFrame::AddButtons(bool Setup, bool Service, bool Filters)
{
    auto* row = new QHBoxLayout;
    if (Setup) {
        btnSetup = Named(new QPushButton("Setup", this), "btnSetup");
        connect(btnSetup, &QPushButton::clicked, this, [this] { ShowSetup(); });
        row->addWidget(btnSetup);
    }
    if (Service) {
        btnService = Named(new QPushButton("Service", this), "btnService");
        connect(btnService, &QPushButton::clicked, this, [this] { ShowService(); });
        row->addWidget(btnService);
    }
    if (Filters) {
        btnFilters = Named(new QPushButton(Q(GetLangStrDots(500)), this), "btnFilters");
        connect(btnFilters, &QPushButton::clicked, this, [this] { ShowFilters(); });
        row->addWidget(btnFilters);
    }
    // Takes up the spare width, which keeps the buttons together at the start of the row.
    row->addStretch();
    static_cast<QVBoxLayout*>(layout())->addLayout(row);
}

void TDigoraInstFrame::ShowSetup()
{
    if (TDigoraDevice2* device = DsdDevice()) DsdDrivers().ShowSetup(device->DsdDeviceType(), HandleOf(*this));
}

void TDigoraInstFrame::ShowService()
{
    if (TDigoraDevice2* device = DsdDevice()) DsdDrivers().ShowService(device->DsdDeviceType(), HandleOf(*this));
}

// The dialog receives the device's own list, not a copy held by the frame. Without a list the
// click has no effect.
void TDigoraInstFrame::ShowFilters()
{
    if (FilterList != nullptr) TPreFiltersDlg::Execute(this, *FilterList, false);
}

// Has to run again whenever EditedInstance changes, since FilterList points into the device. For
// an instance without pre-filters the pointer is cleared, so it cannot go on pointing into the
// previous device.
void TDigoraInstFrame::LoadFilterList()
{
    TDigoraDevice2* device = DsdDevice();
    FilterList = device != nullptr ? &device->PreFilters : nullptr;
}

// Returns an empty string on cancel, which callers treat as "leave everything as it is".
std::string TDigoraInstFrame::ChooseFolder(const std::string& Title, const std::string& Start)
{
    QFileDialog dialog(this, Q(Title), Q(Start));
    dialog.setObjectName("FolderDialog");
    dialog.setFileMode(QFileDialog::Directory);
    // Qt honours this option only in Directory mode, which is set just above.
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front().toStdString();
}

// ---- FMX ----

TDigoraFmxInstFrame::TDigoraFmxInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner)
{
    cbAutoScan = CheckBox(this, "cbAutoScan", 1307);
    layout()->addWidget(cbAutoScan);
    AddButtons(true, true, true);
}

void TDigoraFmxInstFrame::LoadFromObject()
{
    if (auto* fmx = dynamic_cast<TDigoraFmx*>(EditedInstance)) cbAutoScan->setChecked(fmx->AutoScan);
    // Connects the Filters button to the list of this device; before this call ShowFilters has
    // nothing of the device to open.
    LoadFilterList();
}

void TDigoraFmxInstFrame::SaveToObject()
{
    if (auto* fmx = dynamic_cast<TDigoraFmx*>(EditedInstance)) fmx->AutoScan = cbAutoScan->isChecked();
}

// ---- Optime ----

TDigoraOptInstFrame::TDigoraOptInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner)
{
    auto* connection = Named(new QGroupBox(Q(GetLangStr(753)), this), "gbConnection");
    auto* connectionRow = new QHBoxLayout(connection);
    connectionRow->addWidget(new QLabel(Q(GetLangStrColon(1489)), connection));
    edIpAddress = Edit(connection, "edIpAddress");
    connectionRow->addWidget(edIpAddress);
    layout()->addWidget(connection);

    auto* configuration = Named(new QGroupBox(Q(GetLangStr(1486)), this), "gbConfiguration");
    auto* configurationRows = new QVBoxLayout(configuration);
    auto* folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(Q(GetLangStr(730)), configuration));
    edWorkingDir = Edit(configuration, "edWorkingDir");
    // Shown only while the edit is empty, the state in which the driver's own folder applies.
    edWorkingDir->setPlaceholderText(Q(GetLangStr(1786)));
    folderRow->addWidget(edWorkingDir);
    btnWorkingDir = Named(new QPushButton("...", configuration), "btnWorkingDir");
    connect(btnWorkingDir, &QPushButton::clicked, this, [this] {
        const std::string folder = ChooseFolder(GetLangStr(740), edWorkingDir->text().toStdString());
        // A cancelled dialog keeps the folder already typed.
        if (!folder.empty()) edWorkingDir->setText(Q(folder));
    });
    folderRow->addWidget(btnWorkingDir);
    configurationRows->addLayout(folderRow);
    layout()->addWidget(configuration);

    auto* disconnect = Named(new QGroupBox(Q(GetLangStr(1803)), this), "gbDisconnect");
    auto* grid = new QGridLayout(disconnect);
    cbEnableTimeout = CheckBox(disconnect, "cbEnableTimeout", 1426);
    grid->addWidget(cbEnableTimeout, 0, 0, 1, 3);
    edFirstTimeout = Edit(disconnect, "edFirstTimeout");
    edNextTimeout = Edit(disconnect, "edNextTimeout");
    // Row 0 is taken by the check box across all three columns, so the time-outs go to rows 1 and
    // 2. The counter moves on only with the unit label, the last cell of each row.
    int row = 1;
    for (const auto& [text, edit] : {std::pair{1804, edFirstTimeout}, std::pair{1805, edNextTimeout}}) {
        grid->addWidget(new QLabel(Q(GetLangStrColon(text)), disconnect), row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(new QLabel("s", disconnect), row++, 2);
    }
    layout()->addWidget(disconnect);
    // Must come before the two moves below, because it creates the buttons. Adding a widget to
    // another layout takes it out of its former one, so only Filters stays in the row made here.
    AddButtons(true, true, true);
    // Setup and Service belong to the device configuration group.
    configurationRows->addWidget(btnSetup);
    configurationRows->addWidget(btnService);
}

void TDigoraOptInstFrame::LoadFromObject()
{
    auto* optime = dynamic_cast<TDigoraBaseOpt*>(EditedInstance);
    if (optime == nullptr) return;
    // Asks for the Optime address by its fixed type, so it works without a connection. A
    // registered address shown this way is ordinary text in the edit, and saving stores it as the
    // device's own.
    edIpAddress->setText(Q(!optime->IpAddress.empty() ? optime->IpAddress : DsdDrivers().GetDeviceIp(dsdOptime)));
    edWorkingDir->setText(Q(optime->WorkingDir));
    cbEnableTimeout->setChecked(optime->EnableTimeout);
    edFirstTimeout->setText(QString::number(optime->FirstDisconnectTimeout));
    edNextTimeout->setText(QString::number(optime->NextDisconnectTimeout));
    LoadFilterList();
}

void TDigoraOptInstFrame::SaveToObject()
{
    auto* optime = dynamic_cast<TDigoraBaseOpt*>(EditedInstance);
    if (optime == nullptr) return;
    // Read before anything is written: a bad number changes nothing.
    const int32_t first = TimeoutOf(*edFirstTimeout);
    // Both conversions may raise, so they are finished before the first field of the device
    // changes.
    const int32_t next = TimeoutOf(*edNextTimeout);
    // Trimming turns a text of blanks into an empty address, which selects the registered one
    // again.
    optime->IpAddress = Trim(edIpAddress->text().toStdString());
    optime->EnableTimeout = cbEnableTimeout->isChecked();
    optime->FirstDisconnectTimeout = first;
    optime->NextDisconnectTimeout = next;
    optime->WorkingDir = edWorkingDir->text().toStdString();
}

// ---- PCT ----

TDigoraPctInstFrame::TDigoraPctInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner)
{
    cbAutoScan = CheckBox(this, "cbAutoScan", 1307);
    layout()->addWidget(cbAutoScan);
    AddButtons(true, true, true);
}

// The frame serves two device classes that both have an AutoScan switch. Each cast is tried, and
// the one that fits sets the box.
void TDigoraPctInstFrame::LoadFromObject()
{
    if (auto* pct = dynamic_cast<TDigoraPct*>(EditedInstance)) cbAutoScan->setChecked(pct->AutoScan);
    if (auto* pct2 = dynamic_cast<TDigoraPct2*>(EditedInstance)) cbAutoScan->setChecked(pct2->AutoScan);
    // The PCT on its own control keeps no pre-filter settings.
    LoadFilterList();
    // The button exists because the constructor asked for all three, so only its state has to
    // follow the device.
    btnFilters->setEnabled(FilterList != nullptr);
}

void TDigoraPctInstFrame::SaveToObject()
{
    if (auto* pct = dynamic_cast<TDigoraPct*>(EditedInstance)) pct->AutoScan = cbAutoScan->isChecked();
    if (auto* pct2 = dynamic_cast<TDigoraPct2*>(EditedInstance)) pct2->AutoScan = cbAutoScan->isChecked();
}

// The base version works through DsdDevice and the shared drivers. A TDigoraPct has its control in
// its own connection, so it is sent there instead.
void TDigoraPctInstFrame::ShowSetup()
{
    if (dynamic_cast<TDigoraPct*>(EditedInstance) != nullptr)
        ActivateOwnControl(true);
    else
        TDigoraInstFrame::ShowSetup();
}

void TDigoraPctInstFrame::ShowService()
{
    if (dynamic_cast<TDigoraPct*>(EditedInstance) != nullptr)
        ActivateOwnControl(false);
    else
        TDigoraInstFrame::ShowService();
}

// Opens the setup window of the connection's control for true and its service window for false.
// Both callers have already established that EditedInstance is a TDigoraPct, so it is not tested
// for null here.
void TDigoraPctInstFrame::ActivateOwnControl(bool Setup)
{
    auto* connection = dynamic_cast<TDigoraDeviceConnection*>(EditedInstance->Connection);
    if (connection == nullptr) return;
    if (connection->Dsd() == nullptr) {
        // The module is opened before the connection. A control that is already there skips both
        // steps and is used as it is.
        if (EditedInstance->Module != nullptr) EditedInstance->Module->OpenModule();
        connection->OpenConnection();
    }
    // Asked again because opening may leave the connection without a control; the click then ends
    // quietly.
    if (IDsdOcx* dsd = connection->Dsd()) {
        if (Setup)
            dsd->ActivateSetup(0);
        else
            dsd->ActivateSM(0);
    }
}

// ---- Cranex-D, Excel-D, Toto ----

TDigoraPpcInstFrame::TDigoraPpcInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner)
{
    cbSimulation = CheckBox(this, "cbSimulation", 1004);
    layout()->addWidget(cbSimulation);
    // Without a Filters button there is no need for LoadFilterList, so LoadFromObject handles the
    // check box alone.
    AddButtons(true, false, false);
}

void TDigoraPpcInstFrame::LoadFromObject()
{
    if (auto* ppc = dynamic_cast<TDigoraPpc*>(EditedInstance)) cbSimulation->setChecked(ppc->Simulation);
}

void TDigoraPpcInstFrame::SaveToObject()
{
    if (auto* ppc = dynamic_cast<TDigoraPpc*>(EditedInstance)) ppc->Simulation = cbSimulation->isChecked();
}

TDigoraPdcInstFrame::TDigoraPdcInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner)
{
    btnTestImage = Named(new QPushButton(Q(GetLangStr(1310)), this), "btnTestImage");
    connect(btnTestImage, &QPushButton::clicked, this, [this] {
        // The device is looked up at the click and not when the frame is built, so the button
        // follows the instance being edited at that moment.
        if (auto* pdc = dynamic_cast<TDigoraPdc*>(EditedInstance)) pdc->SendTestImage();
    });
    layout()->addWidget(btnTestImage);
    AddButtons(true, true, false);
}

TDigoraTotoInstFrame::TDigoraTotoInstFrame(QWidget* Owner) : TDigoraInstFrame(Owner) { AddButtons(true, true, false); }

// ---- Cranex-Novus ----

TNovusInstFrame::TNovusInstFrame(QWidget* Owner, bool ForNovusE) : TDigoraInstFrame(Owner), forNovusE_(ForNovusE)
{
    auto* ipRow = new QHBoxLayout;
    ipRow->addWidget(new QLabel(Q(GetLangStrColon(1489)), this));
    edIpAddress = Edit(this, "edIpAddress");
    ipRow->addWidget(edIpAddress);
    // The cast is needed because addLayout belongs to the box layout and not to QLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(ipRow);
    gbCalibration = Named(new QGroupBox(Q(GetLangStr(1503)), this), "gbCalibration");
    auto* calibration = new QHBoxLayout(gbCalibration);
    btnImport = Named(new QPushButton(Q(GetLangStr(16)), gbCalibration), "btnImport");
    btnExport = Named(new QPushButton(Q(GetLangStrDots(828)), gbCalibration), "btnExport");
    calibration->addWidget(btnImport);
    calibration->addWidget(btnExport);
    connect(btnImport, &QPushButton::clicked, this, [this] { ImportCalibration(); });
    connect(btnExport, &QPushButton::clicked, this, [this] { ExportCalibration(); });
    layout()->addWidget(gbCalibration);
    // The group is built for both models and merely hidden for the Novus e, so its members are
    // valid either way.
    gbCalibration->setVisible(!ForNovusE);
    AddButtons(true, true, true);
}

void TNovusInstFrame::LoadFromObject()
{
    auto* novus = dynamic_cast<TDigoraNovus*>(EditedInstance);
    if (novus == nullptr) return;
    const uint8_t type = forNovusE_ ? dsdCranexNovusE : dsdCranexNovus;
    // The Cranex-Novus e shows the registered address.
    const std::string own = forNovusE_ ? DsdDrivers().GetDeviceIp(type) : novus->IpAddress;
    // For a Novus without its own address this shows the registered one. For the Novus e the text
    // above is already the registered address, so an empty one stays empty.
    edIpAddress->setText(Q(!own.empty() ? own : DsdDrivers().GetDeviceIp(type)));
    LoadFilterList();
}

void TNovusInstFrame::SaveToObject()
{
    // Stores the shown text for both models, including an address that came from the registration.
    if (auto* novus = dynamic_cast<TDigoraNovus*>(EditedInstance)) novus->IpAddress = Trim(edIpAddress->text().toStdString());
}

void TNovusInstFrame::ImportCalibration()
{
    const std::string folder = ChooseFolder(GetLangStr(1503), {});
    if (folder.empty()) return;
    const uint8_t type = forNovusE_ ? dsdCranexNovusE : dsdCranexNovus;
    // The driver is chosen by the frame's flag and not by the device's connection, so the import
    // needs no open connection.
    if (const TDsdDriver* driver = DsdDrivers().FindDriverQuiet(type)) driver->ImportCalibrationFiles(folder);
    AppMessageDlg(forNovusE_ ? "Novus E calibration imported" : "Novus calibration imported", TMsgDlgType::mtInformation,
                  {TMsgDlgBtn::mbOK}, 0);
}

void TNovusInstFrame::ExportCalibration()
{
    const std::string folder = ChooseFolder(GetLangStr(1503), {});
    // Cancelling ends here, before a driver is looked up.
    if (folder.empty()) return;
    const uint8_t type = forNovusE_ ? dsdCranexNovusE : dsdCranexNovus;
    if (const TDsdDriver* driver = DsdDrivers().FindDriverQuiet(type)) driver->ExportCalibrationFiles(folder);
}

}  // namespace orbenta::MxSensDigora
