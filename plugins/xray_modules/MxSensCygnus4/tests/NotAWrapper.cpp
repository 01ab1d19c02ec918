// A shared library of the tests that loads but is no wrapper: it lacks the wrapper's export.
extern "C" __attribute__((visibility("default"))) int NotAProgenyWrapper() { return 0; }
