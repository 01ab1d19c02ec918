// The dialog tests of this executable end with the embedded database engine's threads still
// running; the sanitizer's leak tracer crashes on them at exit ("Tracer caught signal 11") after
// every test has passed. Address checks stay on; the leak check is left to the other executables.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options()
{
    return "detect_leaks=0";
}
