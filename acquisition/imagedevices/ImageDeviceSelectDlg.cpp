/*
 * Shows a list of devices, one row each, and reports the selected row as an index. Rows keep the
 * order of the list passed in, so the caller can apply that index to its own copy.
 */
#include "acquisition/imagedevices/ImageDeviceSelectDlg.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

QString LangText(int32_t Id) { return QString::fromStdString(GetLangStr(Id)); }

QString TypeIcon(int32_t DeviceType)
{
    // Every type other than scanner gets the camera icon, streaming video and unknown types
    // included.
    return DeviceType == StiDeviceTypeScanner ? "scanner" : "camera-photo";
}

}  // namespace

std::string DeviceTypeText(int32_t DeviceType)
{
    switch (DeviceType) {
    case StiDeviceTypeScanner: return "Scanner";
    case StiDeviceTypeDigitalCamera: return "Digital camera";
    case StiDeviceTypeStreamingVideo: return "Streaming video";
    default: return "Default";
    }
}

TImageDeviceSelectDlg::TImageDeviceSelectDlg(std::vector<TImageDeviceDescription> Devices, QWidget* Parent)
    : QDialog(Parent)
{
    setObjectName("ImageDeviceSelectDlg");
    setWindowTitle(LangText(1364));
    DeviceList = new QListWidget(this);
    DeviceList->setObjectName("DeviceList");
    // Device names come from the devices: plain text.
    for (const TImageDeviceDescription& device : Devices) {
        auto* item = new QListWidgetItem(QIcon::fromTheme(TypeIcon(device.Type)),
                                         QString::fromStdString(device.Name + " (" + DeviceTypeText(device.Type) + ")"));
        // The list widget takes ownership of the item.
        DeviceList->addItem(item);
    }
    // The first row starts selected so that OK has a device to return at once; with an empty list
    // the current row stays -1.
    if (!Devices.empty()) DeviceList->setCurrentRow(0);
    OKBtn = new QPushButton(QIcon::fromTheme("dialog-ok"), LangText(118), this);
    OKBtn->setObjectName("OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = new QPushButton(QIcon::fromTheme("dialog-cancel"), LangText(119), this);
    CancelBtn->setObjectName("CancelBtn");
    connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(DeviceList, &QListWidget::itemDoubleClicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(CancelBtn);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DeviceList);
    layout->addLayout(buttons);
}

// A row stays current after a cancel too, so the index counts as a choice only when exec answered
// Accepted; -1 means no row is current.
int TImageDeviceSelectDlg::Chosen() const { return DeviceList->currentRow(); }

}  // namespace orbenta
