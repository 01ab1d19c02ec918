// What the main window's parts share: the program settings (their defaults before the start-up
// globals exist), the open storage's interfaces, and commands whose failures end in a message.
#pragma once

#include <QList>
#include <functional>

#include "model/storage_api/ObDbController.h"
#include "platform/rtl/Interface.h"

class QAction;
class QWidget;

namespace orbenta {

struct TProgramSettings;

const TProgramSettings& MainSettings();

// Runs Run; a failure inside ends it with its message in the application's error box, never the
// program.
void RunGuarded(const std::function<void()>& Run);

// Runs Run, guarded, when any action named Name under Window is triggered.
void ConnectCommand(QWidget& Window, const char* Name, std::function<void()> Run);
// The same for the actions found already (Window stays the connections' context).
void ConnectCommand(QWidget& Window, const QList<QAction*>& Actions, std::function<void()> Run);

// The storage's interface I, or none before the database is open or when the storage lacks it.
template <class I>
IntfPtr<I> StorageOf(TObDbController* Controller)
{
    if (Controller == nullptr) return {};
    return Controller->GetInterface<I>();
}

}  // namespace orbenta
