// The scan engine's view of the library that reaches the scanners: one entry point taking the
// protocol's triplets (data group, data argument type, message), as the image-acquisition standard
// defines it. The program's library is the SANE adapter (SaneTwainSource.h); tests script their
// own. A source posts its notifications (a transfer is ready, it wants to be closed) to the
// parent handed over with MSG_OPENDSM; the application hands each one back through
// DG_CONTROL/DAT_EVENT/MSG_PROCESSEVENT.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "capture/scan/TwainTypes.h"

namespace orbenta {

// What MSG_OPENDSM's data points to: the application's window (opaque) and its message queue.
struct TTwainParent {
    void* Window = nullptr;
    // Queues Message for the source; returns at once. The application later passes it back as
    // TW_EVENT.pEvent (pointing to the message number). Called on the main thread.
    std::function<void(uint32_t Message)> PostMessage;
};

class ITwainSourceManager {
public:
    virtual ~ITwainSourceManager() = default;
    // The standard's entry point. Origin is the application; Destination the source, or null for
    // the source manager itself.
    virtual uint16_t Entry(TW_IDENTITY* Origin, TW_IDENTITY* Destination, uint32_t DG, uint16_t DAT, uint16_t MSG,
                           void* Data) = 0;
};

enum class TTwainLoadResult { Loaded, LibraryMissing, EntryMissing };

// A source-manager library: its name (for messages) and how to load it.
struct TTwainLibrary {
    std::string Name;
    std::function<TTwainLoadResult(std::unique_ptr<ITwainSourceManager>& Manager)> Load;
};

}  // namespace orbenta
