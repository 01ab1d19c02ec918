// The main window as the host of the image storing and image operations: the open storage, the
// current clinic and patient, and the compare page that shows what they store, turn and delete.
#pragma once

#include <memory>

#include "app/images/ImageStoreHost.h"

namespace orbenta {

class TObWindow;

// The window must outlive the host; main thread only.
std::unique_ptr<IImageStoreHost> MakeObWindowImageHost(TObWindow& Window);

}  // namespace orbenta
