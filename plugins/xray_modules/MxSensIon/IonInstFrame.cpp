/*
 * Lets the user edit a scanner's video source and autosave interval, moving both between the
 * widgets and the edited TIonDevice. Each time the source list drops down it is filled afresh from
 * the video devices that can be opened, while the typed text is kept. When the list closes, the
 * box's callback puts the device's stored name back unless an entry was chosen.
 */
#include "plugins/xray_modules/MxSensIon/IonInstFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>

#include "capture/video/V4l2Device.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"
#include "foundation/util/CursorStack.h"
#include "plugins/xray_modules/MxSensIon/IonModule.h"

namespace orbenta::MxSensIon {
namespace {

constexpr int32_t LangAcquisitionSource = 1252;
constexpr int32_t LangAutoSavePeriod = 1776;
constexpr int32_t LangNoVideoHardware = 1177;
constexpr int kMaxIntervalSeconds = 300;

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

void TIonSourceBox::showPopup()
{
    // The callback runs first so that the list is already filled when Qt lays it out and shows it.
    if (OnDropDown) OnDropDown();
    dropped_ = true;
    QComboBox::showPopup();
}

void TIonSourceBox::hidePopup()
{
    QComboBox::hidePopup();
    // Qt also hides a list that never showed (the box hiding with its window): no close-up then.
    if (!dropped_) return;
    dropped_ = false;
    if (OnCloseUp) OnCloseUp();
}

std::vector<std::string> ListVideoSources()
{
    const TV4l2Opener opener = VideoDeviceOpener();
    std::vector<std::string> names;
    for (const std::string& path : VideoCaptureDevices(opener, VideoDeviceFolder())) {
        int error = 0;
        // A device that can't be opened is left out without a message, and its error code is
        // dropped. The opened device is released at the end of each pass.
        const TVideoCaptureDevice device = OpenVideoCaptureDevice(path, opener, error);
        if (device.Device) names.push_back(device.Card);
    }
    return names;
}

TIonInstFrame::TIonInstFrame(QWidget* Owner) : TXrayDeviceInstanceCfgFrame(Owner)
{
    setObjectName("IonInstFrame");
    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(Q(GetLangStrColon(LangAcquisitionSource)), this), 0, 0);
    cbSource = new TIonSourceBox(this);
    cbSource->setObjectName("cbSource");
    cbSource->setEditable(true);
    grid->addWidget(cbSource, 0, 1, 1, 2);
    grid->addWidget(new QLabel(Q(GetLangStrColon(LangAutoSavePeriod)), this), 1, 0);
    seInterval = new QSpinBox(this);
    seInterval->setObjectName("seInterval");
    seInterval->setRange(0, kMaxIntervalSeconds);
    grid->addWidget(seInterval, 1, 1);
    grid->addWidget(new QLabel("s", this), 1, 2);
    grid->setRowStretch(2, 1);
    cbSource->OnDropDown = [this] { FillSources(); };
    cbSource->OnCloseUp = [this] { SourcesClosed(); };
    // Qt sends activated only for a choice by the user, not for changes made in code, so filling
    // the list never counts as one.
    connect(cbSource, &QComboBox::activated, this, [this] { chosen_ = true; });
}

void TIonInstFrame::LoadFromObject()
{
    auto* device = dynamic_cast<TIonDevice*>(EditedInstance);
    if (device == nullptr) return;
    cbSource->setEditText(Q(device->SourceName));
    // The device holds milliseconds and the box whole seconds: 4000 shows as 4, and 4500 also
    // shows as 4. The spin box holds values outside 0 to 300 at the nearer end.
    seInterval->setValue(device->AutosavePeriod / 1000);
}

void TIonInstFrame::SaveToObject()
{
    auto* device = dynamic_cast<TIonDevice*>(EditedInstance);
    if (device == nullptr) return;
    device->SourceName = cbSource->currentText().toStdString();
    // An interval of 0 is stored as 0; opening the connection raises it to 1 ms for the host.
    device->AutosavePeriod = seInterval->value() * 1000;
}

void TIonInstFrame::FillSources()
{
    // Forgets a choice made in an earlier drop-down, which would otherwise stop SourcesClosed from
    // restoring the name.
    chosen_ = false;
    const QString text = cbSource->currentText();
    PushHourGlass();
    std::vector<std::string> names;
    try {
        names = ListVideoSources();
    } catch (...) {
        // The hourglass must come off on the failing path too, before the exception goes on.
        PopCursor();
        throw;
    }
    PopCursor();
    const QSignalBlocker quiet(cbSource);
    cbSource->clear();
    for (const std::string& name : names) cbSource->addItem(Q(name));
    // Adding the first entry to an empty box makes it current and overwrites the text. Selecting
    // the match, or -1 for none, undoes that, and setEditText then restores a name that isn't in
    // the list.
    cbSource->setCurrentIndex(cbSource->findText(text, Qt::MatchExactly));
    cbSource->setEditText(text);
    if (names.empty()) ShowErrorMsg(GetLangStr(LangNoVideoHardware));
}

void TIonInstFrame::SourcesClosed()
{
    if (chosen_) return;
    // This goes back to the name stored in the device, so text typed since the last save is
    // replaced as well.
    if (auto* device = dynamic_cast<TIonDevice*>(EditedInstance)) cbSource->setEditText(Q(device->SourceName));
}

}  // namespace orbenta::MxSensIon
