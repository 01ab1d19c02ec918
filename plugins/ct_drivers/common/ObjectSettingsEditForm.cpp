/*
 * Wraps the settings frame that a factory supplies in a modal dialog, fills it from a storage and
 * writes it back when the user accepts. Execute is the usual way in: it returns false for a
 * factory without a frame class, where the constructor would throw. The window is laid out from
 * the frame's size, so the frame has to be loaded and adjusted before the buttons are placed.
 */
#include "plugins/ct_drivers/common/ObjectSettingsEditForm.h"

#include <QPushButton>

#include <algorithm>

#include "foundation/ui/DialogParts.h"
#include "foundation/ui/ObjectSettingsFrame.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Format.h"

namespace orbenta::CtPlugin {
namespace {

constexpr int ButtonMargin = 8;
constexpr int ButtonSpacing = 6;
// The column right of the frame that holds the buttons.
constexpr int ButtonColumn = 100;

}  // namespace

TObjectSettingsEditForm::TObjectSettingsEditForm(TSettingsObjectFactory& Factory, ISettingsStorage& Storage, QWidget* Owner)
    : QDialog(Owner), storage_(Storage), frame_(Factory.CreateFrame(this))
{
    if (frame_ == nullptr) throw Exception(Format("Settings object factory '%s' has no frame class", Factory.Name()));
    setObjectName("ObjectSettingsEditForm");
    setWindowTitle(QString::fromStdString(Factory.Caption()));
    frame_->LoadFromStorage(storage_);
    frame_->adjustSize();
    frame_->move(0, 0);

    okBtn_ = DialogButton("dialog-ok", LangText(118), "OKBtn", this);
    cancelBtn_ = DialogButton("dialog-cancel", LangText(119), "CancelBtn", this);
    okBtn_->setDefault(true);
    connect(okBtn_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelBtn_, &QPushButton::clicked, this, &QDialog::reject);
    // The column is 100 wide with a margin of 8 on each side, which leaves 84 for the buttons.
    const int buttonWidth = ButtonColumn - 2 * ButtonMargin;
    const int buttonLeft = frame_->width() + ButtonMargin;
    okBtn_->setGeometry(buttonLeft, ButtonMargin, buttonWidth, okBtn_->sizeHint().height());
    // QRect::bottom() is the last row inside the rectangle, hence the added 1: an OK button 30
    // high at 8 has bottom 37, so Cancel starts at 37 + 1 + 6 = 44.
    cancelBtn_->setGeometry(buttonLeft, okBtn_->geometry().bottom() + 1 + ButtonSpacing, buttonWidth,
                            cancelBtn_->sizeHint().height());
    const int cancelBottom = cancelBtn_->geometry().bottom() + 1;
    // The height follows whichever needs more room, so a very low frame does not cut off the
    // Cancel button.
    setFixedSize(frame_->width() + ButtonColumn, std::max(frame_->height() + 10, cancelBottom + ButtonMargin));
}

bool TObjectSettingsEditForm::Execute(TSettingsObjectFactory& Factory, ISettingsStorage& Storage, QWidget* Owner)
{
    if (Factory.FrameClass() == nullptr) return false;
    TObjectSettingsEditForm form(Factory, Storage, Owner);
    return form.exec() == QDialog::Accepted;
}

void TObjectSettingsEditForm::accept()
{
    // A storage that refuses the values keeps the dialog open with the edits.
    bool saved = false;
    ShowingErrors([&] {
        frame_->SaveToStorage(storage_);
        saved = true;
    });
    if (saved) QDialog::accept();
}

}  // namespace orbenta::CtPlugin
