/*
 * Shares one off-screen window by counting references in two file-level variables.
 */
#include "plugins/driver_packages/ObDrvAcqGendex/CtrlContainer.h"

namespace orbenta::ObDrvAcqGendex {
namespace {

TCtrlContainer* Shared = nullptr;
int32_t Count = 0;

}  // namespace

TCtrlContainer::TCtrlContainer() : QWidget(nullptr, Qt::Tool)
{
    setObjectName("Container_ObDrvAcqGendex");
    setWindowTitle("CtrlContainer");
    move(0, -1000);
}

TCtrlContainer& TCtrlContainer::TakeReference()
{
    if (Shared == nullptr) {
        Shared = new TCtrlContainer();
        Shared->setWindowState(Qt::WindowNoState);
        Shared->show();
    }
    ++Count;
    return *Shared;
}

void TCtrlContainer::GiveBackReference()
{
    // A surplus call at zero is ignored, so the count never turns negative.
    if (Count > 0 && --Count == 0) FreeShared();
}

int32_t TCtrlContainer::References() { return Count; }

// Resets the count too, so the next TakeReference builds a new window.
void TCtrlContainer::FreeShared()
{
    delete Shared;
    Shared = nullptr;
    Count = 0;
}

}  // namespace orbenta::ObDrvAcqGendex
