// While an object of this type lives, a wait of the module's remote-object client on the main
// thread keeps the windows painted (and queued calls delivered) without taking user input. Objects
// may nest; main thread only.
#pragma once

#include <QCoreApplication>

#include <thread>

#include "remoting/protocol/WaitHook.h"

namespace orbenta::MxSensRemote {

class TPaintingWait {
public:
    TPaintingWait()
    {
        // A host without an application object has no windows to keep painted.
        if (Depth()++ == 0 && QCoreApplication::instance() != nullptr)
            SetMainThreadWaitHook(std::this_thread::get_id(),
                                  [] { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); });
    }
    ~TPaintingWait()
    {
        if (--Depth() == 0) SetMainThreadWaitHook(std::thread::id(), nullptr);
    }
    TPaintingWait(const TPaintingWait&) = delete;
    TPaintingWait& operator=(const TPaintingWait&) = delete;

private:
    static int& Depth()
    {
        static int depth = 0;
        return depth;
    }
};

}  // namespace orbenta::MxSensRemote
