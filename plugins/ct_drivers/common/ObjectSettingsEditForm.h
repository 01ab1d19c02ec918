// The dialog a CT driver's settings edit one configurable object in (a viewer link, say): the
// factory's frame at the top left, OK and Cancel to its right. OK takes the frame's values into
// the storage; Cancel leaves the storage as it was. GUI thread only.
#pragma once

#include <QDialog>

#include "foundation/settings/ObjectSettings.h"

class QPushButton;

namespace orbenta::CtPlugin {

class TObjectSettingsEditForm : public QDialog {
public:
    // Factory must have a frame class; the frame shows the values of Storage.
    TObjectSettingsEditForm(TSettingsObjectFactory& Factory, ISettingsStorage& Storage, QWidget* Owner);

    // Shows the dialog modally; true when OK stored the values. A factory without a frame class
    // shows nothing and gives false.
    static bool Execute(TSettingsObjectFactory& Factory, ISettingsStorage& Storage, QWidget* Owner);

    TObjectSettingsFrame* Frame() const { return frame_; }

    void accept() override;

private:
    ISettingsStorage& storage_;
    TObjectSettingsFrame* frame_;
    QPushButton* okBtn_;
    QPushButton* cancelBtn_;
};

}  // namespace orbenta::CtPlugin
