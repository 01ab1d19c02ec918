// Leak checks of the sanitizer build for this test program. The camera library keeps what its
// port and camera drivers allocate while it loads them (known upstream: autodetection and the
// driver lists leak), and frees the drivers before the report, so their frames have no names:
// allocations are traced with the full unwinder, which reaches the camera library's own frames
// below them. The font configuration library keeps its caches by design, as for the other tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libgphoto2.so\nleak:libgphoto2_port.so\n";
}

extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}
