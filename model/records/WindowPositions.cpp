/*
 * Writes a form's placement into a nested list of a settings set. One position record serves all
 * forms: StoreForm attaches it to the form's list, writes version, rectangle and state, then
 * detaches it. StoreFormPosition wraps the caller's set for a single such call.
 */
#include "model/records/WindowPositions.h"

#include <exception>

namespace orbenta {

TObWindowPositions::TObWindowPositions(bool versioned)
    : TObSortedPersistentValuesClass(versioned), position_(MakeOwned<TObWindowPosition>(true))
{
}

TObWindowPositions::~TObWindowPositions() = default;

void TObWindowPositions::StoreForm(const TFormPositionInfo* form)
{
    if (form == nullptr || !Values()) return;
    const std::string key = "Pos_" + form->Name;
    try {
        position_->SetValues(Values()->GetValues(key, false).get(), true);
    } catch (const std::exception&) {
        // A damaged entry must not keep the form from being stored: it is replaced.
        Values()->Remove(key);
        position_->SetValues(Values()->GetValues(key, false).get(), false);
    }
    position_->StoreVersion();
    // A minimised or maximised window writes no rectangle, so one stored earlier while the window
    // was normal is kept.
    if (form->WindowState == TWindowState::wsNormal) {
        TRect rect;
        // On a monitor starting at 1920, a form at 2100 with width 800 gives 180 to 980. A child
        // at 100 whose parent's client origin is 2000 gives 100 - 1920 + 2000 = 180.
        rect.Left = form->Left - form->MonitorLeft;
        rect.Top = form->Top - form->MonitorTop;
        rect.Right = rect.Left + form->Width;
        rect.Bottom = rect.Top + form->Height;
        if (form->IsChildWithParent) {
            rect.Left += form->ParentClientOrigin.X;
            rect.Right += form->ParentClientOrigin.X;
            rect.Top += form->ParentClientOrigin.Y;
            rect.Bottom += form->ParentClientOrigin.Y;
        }
        position_->SetRect(rect);
    }
    position_->SetWindowStates(static_cast<int32_t>(form->WindowState));
    position_->ReleaseValues();
}

void StoreFormPosition(const TFormPositionInfo* form, IPersistentValues* values)
{
    if (form == nullptr || values == nullptr) return;
    std::unique_ptr<TObWindowPositions> positions = TPersistentValuesClass::CreateFrom<TObWindowPositions>(values, true, false);
    positions->StoreForm(form);
}

}  // namespace orbenta
