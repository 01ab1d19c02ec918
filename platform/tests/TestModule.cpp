// A shared module the library-loading tests load by file; built twice under two names.
extern "C" __attribute__((visibility("default"))) const char* ObTestModuleName() { return OB_TEST_MODULE_NAME; }
