// Writes made to fail on purpose: a limit on the size of the files this process writes makes a
// longer write fail with EFBIG whoever runs the test, root too, while shorter files still work.
#pragma once

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>

namespace orbenta::testing_support {

// Runs act with the files this process writes limited to bytes; the limit and the handling of
// SIGXFSZ (ignored meanwhile, so the write reports the error) are restored after, also when act
// raises.
template <class F>
void WithFileSizeLimit(rlim_t bytes, F&& act)
{
    struct TRestore {
        rlimit saved{};
        void (*handler)(int) = nullptr;
        ~TRestore()
        {
            ::setrlimit(RLIMIT_FSIZE, &saved);
            ::signal(SIGXFSZ, handler);
        }
    } restore;
    ::getrlimit(RLIMIT_FSIZE, &restore.saved);
    restore.handler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = restore.saved;
    limited.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &limited) != 0) ADD_FAILURE() << "cannot limit the file size";
    act();
}

}  // namespace orbenta::testing_support
