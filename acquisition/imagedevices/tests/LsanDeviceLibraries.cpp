// Leak checks of the sanitizer build for this test program, for leaks inside the device libraries
// that are not ours to free:
// - the camera library keeps what its port and camera drivers allocate while it loads them
//   (known upstream: autodetection and the driver lists leak);
// - SANE's test scanner cancels its reader thread on a stopped scan, losing that thread's buffer
//   (SaneTestConfig.h keeps the backend loaded so that its frames have names at the report).
// The camera library frees its drivers before the report, so their frames have no names:
// allocations are traced with the full unwinder, which reaches the frames below them. The camera
// library is loaded where first used, through the open file, under a name of that file
// (/proc/self/fd/N): its drivers' loads are known by the loader library's entry they go through,
// lt_dlopenext. The font configuration library keeps its caches by design, as for the other tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libgphoto2.so\nleak:libgphoto2_port.so\nleak:lt_dlopenext\nleak:libsane-test.so\n";
}

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
