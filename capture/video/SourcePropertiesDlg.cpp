/*
 * Builds an editor for each control the capture source reports and writes the user's changes
 * straight back to the device. The constructor does all the work: it reads the controls once,
 * picks the widget by control type and connects its signal to one shared setter. A refused change
 * is shown as an error message, and the dialog stays open. There is nothing to confirm or undo, so
 * the only button closes.
 */
#include "capture/video/SourcePropertiesDlg.h"

#include <linux/videodev2.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "capture/video/CaptureSource.h"
#include "foundation/base/HvxApp.h"
#include "foundation/lang/HvxLang.h"

namespace orbenta {

namespace {

QString ControlText(const std::string& Text) { return QString::fromStdString(Text); }

}  // namespace

TSourcePropertiesDlg::TSourcePropertiesDlg(QWidget* Owner, CaptureSource& Source) : QDialog(Owner), source_(Source)
{
    setObjectName("SourcePropertiesDlg");
    setWindowTitle(ControlText(Source.Name()));
    auto* form = new QFormLayout;
    const auto set = [this](uint32_t Id, int32_t Value) {
        std::string error;
        if (!source_.SetControl(Id, Value, error)) ShowErrorMsg(error);
    };
    for (const TCaptureControl& control : Source.Controls()) {
        QWidget* editor = nullptr;
        if (control.Type == V4L2_CTRL_TYPE_BOOLEAN) {
            auto* box = new QCheckBox(this);
            box->setChecked(control.Value != 0);
            // Connected after setChecked, so filling in the present state does not write it back
            // to the device.
            connect(box, &QCheckBox::toggled, this, [set, id = control.Id](bool On) { set(id, On ? 1 : 0); });
            editor = box;
        } else if (control.Type == V4L2_CTRL_TYPE_MENU) {
            auto* list = new QComboBox(this);
            for (const auto& [value, name] : control.MenuItems) {
                // The device's menu value travels as item data, because values may have gaps: with
                // items 0, 1 and 3 the third row has index 2 but must send 3.
                list->addItem(ControlText(name), value);
                if (value == control.Value) list->setCurrentIndex(list->count() - 1);
            }
            connect(list, &QComboBox::activated, this,
                    [set, list, id = control.Id](int Index) { set(id, list->itemData(Index).toInt()); });
            editor = list;
        } else {
            auto* slider = new QSlider(Qt::Horizontal, this);
            // The range comes before the value, since a slider clamps its value to the range it
            // has at that moment, 0 to 99 by default.
            slider->setRange(control.Minimum, control.Maximum);
            slider->setSingleStep(std::max(control.Step, 1));
            slider->setValue(control.Value);
            connect(slider, &QSlider::valueChanged, this, [set, id = control.Id](int Value) { set(id, Value); });
            editor = slider;
        }
        editor->setObjectName(ControlText("control" + std::to_string(control.Id)));
        auto* label = new QLabel(this);
        label->setTextFormat(Qt::PlainText);  // the device's own names
        label->setText(ControlText(control.Name));
        form->addRow(label, editor);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(ControlText(GetLangStr(371)), QDialogButtonBox::RejectRole);
    close->setObjectName("CloseBtn");
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

}  // namespace orbenta
