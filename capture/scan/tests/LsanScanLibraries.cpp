// Leak checks of the sanitizer build for this test program: SANE's test scanner cancels its
// reader thread on a stopped scan, losing that thread's buffer (the tests keep the backend loaded
// so that its frames have names at the report). The font configuration library keeps its caches
// by design, as for the other tests.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\nleak:libsane-test.so\n";
}
