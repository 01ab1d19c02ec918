/*
 * Saves the shown cursor on a shared vector at each push and shows it again at the matching pop.
 * Reads and writes go through the installed functions, or to a plain variable where those are
 * empty. TAutoCursor ties one push and pop to an object's lifetime, so overlapping holders must
 * end in reverse order.
 */
#include "foundation/util/CursorStack.h"

#include <vector>

#include "foundation/base/HvxClasses.h"

namespace orbenta {

namespace {

TScreenCursorAccess& Access()
{
    static TScreenCursorAccess access;
    return access;
}

TCursor& PlainCursor()
{
    static TCursor cursor = crDefault;
    return cursor;
}

std::vector<TCursor>& Stack()
{
    static std::vector<TCursor> stack;
    return stack;
}

// Holds one pushed cursor for as long as it is referenced.
class TAutoCursor : public THvxInterfacedObject {
public:
    explicit TAutoCursor(TCursor cursor) { PushCursor(cursor); }
    ~TAutoCursor() override { PopCursor(); }
};

}  // namespace

TScreenCursorAccess SetScreenCursorAccess(TScreenCursorAccess NewAccess)
{
    // After the swap the parameter holds the previous access, which goes back to the caller for
    // reinstalling later.
    std::swap(Access(), NewAccess);
    return NewAccess;
}

TCursor GetScreenCursor() { return Access().Get ? Access().Get() : PlainCursor(); }

void SetScreenCursor(TCursor Cursor)
{
    if (Access().Set)
        Access().Set(Cursor);
    else
        PlainCursor() = Cursor;
}

void PushCursor(TCursor Cursor)
{
    // Must run before the set: with crDefault shown, PushHourGlass stores 0 and shows -11.
    Stack().push_back(GetScreenCursor());
    SetScreenCursor(Cursor);
}

void PushHourGlass() { PushCursor(crHourGlass); }

void PopCursor()
{
    if (Stack().empty()) return;
    const TCursor top = Stack().back();
    Stack().pop_back();
    SetScreenCursor(top);
}

int CursorStackDepth() { return static_cast<int>(Stack().size()); }

IntfPtr<IInterface> AutoCursor(TCursor Cursor)
{
    return MakeIntf<TAutoCursor>(Cursor);
}

IntfPtr<IInterface> AutoHourGlass() { return AutoCursor(crHourGlass); }

}  // namespace orbenta
