# Read by ctest after the discovered tests are defined. Under ctest (the first not when started by hand) the
# sanitizer's leak checker itself crashes at exit in these tests ("Tracer caught signal 11") after
# the test has passed; memory errors are still checked, only the exit-time leak scan is off.
set_tests_properties("ObWindowTest.WindowMessagesRunWhenTheEventLoopRunsAgain"
  "ObWindowTest.TheStartUpHandsTheVersionAndTheSettingsToWhatShowsAndLogsThem"
  PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
