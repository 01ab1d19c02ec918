/*
 * Builds the two settings panels of the MPDX sensor: one for the module, with disabled buttons and
 * a note, and one for a device, which assigns a sensor file to each of two ports. The device panel
 * fills its lists from the SDK folder when it is constructed; LoadFromObject then selects the
 * edited sensor's names, and SaveToObject writes the chosen ones back. EditedInstance has to be
 * set before either call, otherwise both do nothing.
 */
#include "plugins/xray_modules/MxSensMpdx/MpdxCfgFrames.h"

#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "foundation/lang/HvxLang.h"
#include "plugins/xray_modules/MxSensMpdx/MpdxModule.h"

namespace orbenta::MxSensMpdx {

namespace {

QString Text(const std::string& Value) { return QString::fromStdString(Value); }

// The button starts disabled and stays so, as nothing here enables it or connects a handler.
QPushButton* SettingsButton(QWidget* Parent, const char* Name, int32_t TextID)
{
    auto* button = new QPushButton(Text(GetLangStr(TextID)), Parent);
    button->setObjectName(Name);
    button->setEnabled(false);
    return button;
}

void SelectListed(QComboBox& List, const std::string& Name)
{
    const int index = List.findText(Text(Name));
    // A name without an entry leaves the current selection as it is. The comparison is exact,
    // including letter case.
    if (index >= 0) List.setCurrentIndex(index);
}

}  // namespace

std::vector<std::string> ListSensorFiles(const std::string& Folder)
{
    std::vector<std::string> names;
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty list
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(Folder, error)) {
        // "left.suni" is listed as "left"; "left.SUNI" is not, and neither is a folder named
        // "left.suni".
        if (entry.path().extension() == ".suni" && entry.is_regular_file(error))
            names.push_back(entry.path().stem().string());
    }
    // Directory iteration has no defined order, so the names are sorted for a stable list.
    std::sort(names.begin(), names.end());
    return names;
}

TMpdxModCfgFrame::TMpdxModCfgFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner),
      MpdxSettingsBtn(SettingsButton(this, "mpdxsettingsbtn", 27003)),
      MpdxNrSettingsBtn(SettingsButton(this, "mpdxnrsettingsbtn", 27004)),
      MpdxBcgSettingsBtn(SettingsButton(this, "mpdxbcgsettingsbtn", 27005)),
      MpdxHiDefSettingsBtn(SettingsButton(this, "mpdxhidefsettingsbtn", 27006)),
      AddNewSensorFileBtn(SettingsButton(this, "addnewsensorfilebtn", 27008)),
      NoteLabel(new QLabel(this))
{
    resize(323, 172);
    // The SDK's dialogs are its own windows, which it cannot show on this system.
    NoteLabel->setObjectName("NoteLabel");
    // Plain text keeps characters of the folder path from being read as markup.
    NoteLabel->setTextFormat(Qt::PlainText);
    NoteLabel->setWordWrap(true);
    NoteLabel->setText("The MPDX driver's own settings dialogs are not available on this system; "
                       "its settings file " + Text(MpdxSettingsFileName) + " in " + Text(MpdxSdkFolder()) +
                       " is used as it stands.");
    auto* layout = new QVBoxLayout(this);
    for (QPushButton* button : {MpdxSettingsBtn, MpdxNrSettingsBtn, MpdxBcgSettingsBtn, MpdxHiDefSettingsBtn})
        layout->addWidget(button);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);
    layout->addWidget(AddNewSensorFileBtn);
    layout->addWidget(NoteLabel);
}

TMpdxInstCfgFrame::TMpdxInstCfgFrame(QWidget* Owner)
    : TXrayDeviceInstanceCfgFrame(Owner), MpdxPort1Cb(new QComboBox(this)), MpdxPort2Cb(new QComboBox(this))
{
    resize(320, 95);
    MpdxPort1Cb->setObjectName("mpdxport1cb");
    MpdxPort2Cb->setObjectName("mpdxport2cb");
    for (QComboBox* list : {MpdxPort1Cb, MpdxPort2Cb}) {
        // Sorted as the files are; the empty first entry keeps a port without a sensor.
        list->addItem(QString());
        for (const std::string& name : ListSensorFiles(MpdxSdkFolder())) list->addItem(Text(name));
    }
    auto* form = new QFormLayout(this);
    auto* port1 = new QLabel(Text(GetLangStr(27007) + ":"), this);
    port1->setObjectName("port1label");
    auto* port2 = new QLabel(Text(GetLangStr(27009) + ":"), this);
    port2->setObjectName("port2label");
    form->addRow(port1, MpdxPort1Cb);
    form->addRow(port2, MpdxPort2Cb);
}

void TMpdxInstCfgFrame::LoadFromObject()
{
    // The cast gives null both for an unset instance and for one of another type, and the lists
    // then stay unchanged.
    auto* sensor = dynamic_cast<TMpdxSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    SelectListed(*MpdxPort1Cb, sensor->Port1Sensor);
    SelectListed(*MpdxPort2Cb, sensor->Port2Sensor);
}

void TMpdxInstCfgFrame::SaveToObject()
{
    auto* sensor = dynamic_cast<TMpdxSensor*>(EditedInstance);
    if (sensor == nullptr) return;
    // The empty first entry is saved as an empty name, which stands for a port without a sensor.
    sensor->Port1Sensor = MpdxPort1Cb->currentText().toStdString();
    sensor->Port2Sensor = MpdxPort2Cb->currentText().toStdString();
}

}  // namespace orbenta::MxSensMpdx
