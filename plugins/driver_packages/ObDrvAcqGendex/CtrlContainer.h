// The hidden window that hosts the GxPicture control: a tool window placed off the screen,
// made on the first reference and freed when the last one is given back (or the library goes).
#pragma once

#include <QWidget>

#include <cstdint>

namespace orbenta::ObDrvAcqGendex {

class TCtrlContainer : public QWidget {
public:
    TCtrlContainer();

    // The shared form; made and shown on the first reference.
    static TCtrlContainer& TakeReference();
    static void GiveBackReference();
    static int32_t References();
    static void FreeShared();

    uintptr_t WindowHandle() { return static_cast<uintptr_t>(winId()); }
};

}  // namespace orbenta::ObDrvAcqGendex
