/*
 * Edits a working copy of the mappings through one set of fields that all tabs share. Execute
 * copies the caller's mappings and builds the tabs, each holding a pointer into the copy; ShowTab
 * moves a mapping into the fields and StoreTab moves the fields back, on a tab change and on OK.
 * The device and line lists are queried from the shared library driver when they open. While code
 * rather than the user changes the fields, filling_ silences the change handlers, and lineId_
 * carries the id behind the line name on display.
 */
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophyModalityMappingsForm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabBar>

#include "foundation/ui/DialogParts.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophy/TrophyInventory.h"
#include "plugins/driver_packages/ObDrvAcqKodak/trophydevices/TrophySharedDriver.h"

namespace orbenta::ObDrvAcqKodak {
namespace {

QString MappingText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

void TDropDownComboBox::showPopup()
{
    // The callback runs first, so the list is already filled when Qt measures and shows it.
    if (OnDropDown) OnDropDown();
    dropped_ = true;
    QComboBox::showPopup();
}

// Qt also hides a popup that never opened (as the box hides): only a list that was open closes up.
void TDropDownComboBox::hidePopup()
{
    QComboBox::hidePopup();
    if (!dropped_) return;
    // Reset before the callback, so that a repeated hide does not report a second closing.
    dropped_ = false;
    if (OnCloseUp) OnCloseUp();
}

TTrophyModalityMappingsForm::TTrophyModalityMappingsForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName("TrophyModalityMappingsForm");
    setWindowTitle(LangText(1820));
    auto* grid = new QGridLayout(this);
    TabControl = new QTabBar(this);
    TabControl->setObjectName("TabControl");
    grid->addWidget(TabControl, 0, 0, 1, 2);
    auto combo = [this](const char* Name) {
        auto* box = new TDropDownComboBox(this);
        box->setObjectName(Name);
        box->setEditable(true);
        // Typed text stays in the edit field and is not added to the list on Enter.
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    SensorTypeLabel = new QLabel("Sensor type:", this);
    SensorTypeCombobox = combo("SensorTypeCombobox");
    // Filled before the handlers below are connected, so the automatic selection of the first item
    // triggers none of them.
    SensorTypeCombobox->addItems({"PANO", "CEPH", "CR", "IO", "3D", "VL", "SC"});
    DeviceIDLabel = new QLabel("Device ID:", this);
    DeviceIDComboBox = combo("DeviceIDComboBox");
    LineIDLabel = new QLabel("Line ID:", this);
    LineIDComboBox = combo("LineIDComboBox");
    grid->addWidget(SensorTypeLabel, 1, 0);
    grid->addWidget(SensorTypeCombobox, 1, 1);
    grid->addWidget(DeviceIDLabel, 2, 0);
    grid->addWidget(DeviceIDComboBox, 2, 1);
    grid->addWidget(LineIDLabel, 3, 0);
    grid->addWidget(LineIDComboBox, 3, 1);
    grid->addWidget(OkCancelButtons(*this), 4, 0, 1, 2);
    OkBtn = findChild<QPushButton*>("OKBtn");
    CancelBtn = findChild<QPushButton*>("CancelBtn");

    // The old tab is stored before the new one shows; a change is always allowed.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int Index) {
        if (filling_) return;
        StoreTab(shownTab_);
        ShowTab(Index);
    });
    // Device and line depend on the sensor type, so a change by the user drops both, together with
    // the remembered line id.
    connect(SensorTypeCombobox, &QComboBox::editTextChanged, this, [this] {
        if (filling_) return;
        DeviceIDComboBox->clear();
        DeviceIDComboBox->setEditText({});
        LineIDComboBox->clear();
        LineIDComboBox->setEditText({});
        lineId_.clear();
        UpdateVisibility();
    });
    connect(DeviceIDComboBox, &QComboBox::editTextChanged, this, [this] {
        if (filling_) return;
        LineIDComboBox->clear();
        LineIDComboBox->setEditText({});
        lineId_.clear();
        UpdateVisibility();
    });
    // Picking a line takes its id from the item data, as the box itself shows the name. Index -1
    // has no data and leaves the id empty.
    connect(LineIDComboBox, &QComboBox::currentIndexChanged, this, [this](int Index) {
        if (filling_) return;
        const QVariant line = Index >= 0 ? LineIDComboBox->itemData(Index) : QVariant();
        lineId_ = line.isValid() ? line.toString().toStdString() : std::string();
    });
    DeviceIDComboBox->OnDropDown = [this] { DeviceDropDown(); };
    LineIDComboBox->OnDropDown = [this] { LineDropDown(); };
    // Clearing the items cleared the text: it comes back unless an item was chosen meanwhile.
    for (TDropDownComboBox* box : {DeviceIDComboBox, LineIDComboBox})
        box->OnCloseUp = [this, box] {
            if (box->currentIndex() < 0) {
                // Restoring the text must not look like typing: in the device box that would clear
                // the line as well.
                const QSignalBlocker blocker(box);
                box->setEditText(remembered_);
            }
        };
    // Made here because the drop-downs use an existing driver and do nothing without one.
    SharedTrophyAcqDriver();
}

// Any index outside the tabs, such as the -1 of an empty dialog, gives null, which ShowTab and
// StoreTab accept.
TTrophyModalityMapping* TTrophyModalityMappingsForm::TabMapping(int Index) const
{
    return Index >= 0 && static_cast<size_t>(Index) < tabs_.size() ? tabs_[static_cast<size_t>(Index)] : nullptr;
}

bool TTrophyModalityMappingsForm::Execute(const std::vector<std::string>& Modalities, TTrophyModalityMappings& Mappings)
{
    working_.Assign(Mappings);
    // Removing and adding tabs changes the current tab; unguarded, the handler would store stale
    // field contents into a mapping.
    filling_ = true;
    while (TabControl->count() > 0) TabControl->removeTab(0);
    tabs_.clear();
    for (const std::string& modality : Modalities) {
        // A modality not mapped yet gets an empty mapping in the copy. The pointers stay valid
        // while the loop adds more, since the mappings themselves do not move.
        TTrophyModalityMapping* mapping = working_.FindMapping(modality, true);
        tabs_.push_back(mapping);
        TabControl->addTab(MappingText(mapping->Modality));
    }
    filling_ = false;
    shownTab_ = -1;
    if (TabControl->count() > 0) {
        TabControl->setCurrentIndex(0);
        // Called directly because the first tab added is already current, so setting index 0 again
        // gives no signal.
        ShowTab(0);
    } else {
        ShowTab(-1);
    }
    if (exec() != QDialog::Accepted) return false;
    // Earlier tabs were stored when the user left them; the one still showing is stored here.
    // After Cancel the caller's mappings are untouched.
    StoreTab(shownTab_);
    // The copy held the mappings of modalities without a tab too: they stay.
    Mappings.Assign(working_);
    return true;
}

void TTrophyModalityMappingsForm::ShowTab(int Index)
{
    const TTrophyModalityMapping* mapping = TabMapping(Index);
    // Without the guard, setting the sensor type would run its handler, and setting the device
    // would wipe the line.
    filling_ = true;
    SensorTypeCombobox->setEditText(mapping != nullptr ? MappingText(mapping->SensorType) : QString());
    DeviceIDComboBox->clear();
    DeviceIDComboBox->setEditText(mapping != nullptr ? MappingText(mapping->DeviceId) : QString());
    LineIDComboBox->clear();
    LineIDComboBox->setEditText(mapping != nullptr ? MappingText(mapping->LineName) : QString());
    lineId_ = mapping != nullptr ? mapping->LineId : std::string();
    filling_ = false;
    shownTab_ = Index;
    UpdateVisibility();
}

void TTrophyModalityMappingsForm::StoreTab(int Index)
{
    TTrophyModalityMapping* mapping = TabMapping(Index);
    if (mapping == nullptr) return;
    mapping->SensorType = SensorTypeCombobox->currentText().toStdString();
    mapping->DeviceId = DeviceIDComboBox->currentText().toStdString();
    // The id comes from lineId_, since the box's text is the line's name.
    mapping->LineId = lineId_;
    mapping->LineName = LineIDComboBox->currentText().toStdString();
}

void TTrophyModalityMappingsForm::UpdateVisibility()
{
    const bool device = !SensorTypeCombobox->currentText().isEmpty();
    DeviceIDLabel->setVisible(device);
    DeviceIDComboBox->setVisible(device);
    // The line row follows the device text; emptying the sensor type also empties the device, so
    // both rows disappear.
    const bool line = !DeviceIDComboBox->currentText().isEmpty();
    LineIDLabel->setVisible(line);
    LineIDComboBox->setVisible(line);
}

void TTrophyModalityMappingsForm::DeviceDropDown()
{
    TTrophyAcqDriver* driver = ExistingTrophyAcqDriver();
    const std::string sensorType = SensorTypeCombobox->currentText().toStdString();
    if (driver == nullptr || sensorType.empty()) return;
    remembered_ = DeviceIDComboBox->currentText();
    // The guard keeps the clearing and refilling from erasing the line chosen for this device.
    filling_ = true;
    DeviceIDComboBox->clear();
    TQueryDevices devices;
    if (driver->QueryDevices(sensorType, devices))
        for (int i = 0; i < devices.Count(); ++i) DeviceIDComboBox->addItem(MappingText(devices.Item(i).DeviceId));
    // The first item added becomes current by itself. Index -1 undoes that, so closing the list
    // can tell a choice from none; it also empties the text, hence the order of these two lines.
    DeviceIDComboBox->setCurrentIndex(-1);
    DeviceIDComboBox->setEditText(remembered_);
    filling_ = false;
}

void TTrophyModalityMappingsForm::LineDropDown()
{
    TTrophyAcqDriver* driver = ExistingTrophyAcqDriver();
    const std::string deviceId = DeviceIDComboBox->currentText().toStdString();
    if (driver == nullptr || deviceId.empty()) return;
    remembered_ = LineIDComboBox->currentText();
    const std::string sensorType = SensorTypeCombobox->currentText().toStdString();
    // Under the guard lineId_ survives the refill, so opening the list and closing it without a
    // choice keeps the stored id.
    filling_ = true;
    LineIDComboBox->clear();
    TQueryLineDevices lines;
    if (driver->QueryLines(deviceId, lines))
        for (int d = 0; d < lines.Count(); ++d)
            for (int l = 0; l < lines.Item(d).Count(); ++l) {
                const TLineInfo& line = lines.Item(d).Item(l);
                // With "IO" entered, a line that serves CR alone is left out; without a sensor
                // type every line of the device is offered.
                if (!sensorType.empty() && !line.HasSensorType(sensorType)) continue;
                LineIDComboBox->addItem(MappingText(line.Name), MappingText(line.LineId));
            }
    LineIDComboBox->setCurrentIndex(-1);
    LineIDComboBox->setEditText(remembered_);
    filling_ = false;
}

}  // namespace orbenta::ObDrvAcqKodak
