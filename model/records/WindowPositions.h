// Where a form stood, kept in the settings set the application core keeps per form: one nested
// list per form named "Pos_" + the form's name, holding its rectangle relative to its monitor and
// its window state.
//
// The data model knows no widgets: the caller describes the form with TFormPositionInfo (the
// widget layer fills it from the window and its monitor).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/util/FormPlacement.h"
#include "foundation/util/Geometry.h"
#include "model/records/ObPersistentValuesClass.h"

namespace orbenta {

// What storing a form's position needs of the form, in screen coordinates.
struct TFormPositionInfo {
    std::string Name;  // the form's component name
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    TWindowState WindowState = TWindowState::wsNormal;
    // The left and top of the monitor on which the form lies.
    int32_t MonitorLeft = 0;
    int32_t MonitorTop = 0;
    // A child window with a parent: its position is in the parent's client coordinates, whose
    // origin lies at ParentClientOrigin on the screen.
    bool IsChildWithParent = false;
    TPoint ParentClientOrigin;
};

// One form's position (sorted, versioned).
class TObWindowPosition : public TObSortedPersistentValuesClass {
public:
    explicit TObWindowPosition(bool versioned = true) : TObSortedPersistentValuesClass(versioned) {}
    static std::unique_ptr<TObWindowPosition> Create() { return CreateNew<TObWindowPosition>(true); }

    // Left, top, right, bottom.
    TRect GetRect() const { return Values() ? Values()->GetRect("Rect") : TRect{}; }
    void SetRect(const TRect& v)
    {
        if (Values()) Values()->SetRect("Rect", v);
    }
    // 0 normal, 1 minimised, 2 maximised.
    int32_t GetWindowStates() const { return GetInt("WindowStates"); }
    void SetWindowStates(int32_t v) { SetInt("WindowStates", v); }
};

// The positions of several forms (sorted); owns the position record it attaches in turn.
class TObWindowPositions : public TObSortedPersistentValuesClass {
public:
    explicit TObWindowPositions(bool versioned = false);
    ~TObWindowPositions() override;

    // Stores the form's window state, and for a normal window its rectangle relative to its
    // monitor (converted to the screen for a child window). An entry that cannot be read as a
    // position (another type, a refused version) is replaced. Nothing for no form or no list.
    void StoreForm(const TFormPositionInfo* form);

private:
    std::unique_ptr<TObWindowPosition> position_;
};

// Stores the form's position into a settings set that stays the caller's; nothing unless both
// are given.
void StoreFormPosition(const TFormPositionInfo* form, IPersistentValues* values);

}  // namespace orbenta
