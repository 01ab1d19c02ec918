# Units compiled on their own rather than in their target's batches (ob_unity_batches).
# Entries are <target>:<source path from the source root>.
# - The image codec library's own header (platform/imglib/ImgLibCodecs.h) declares its C entries in
#   our namespace under the names that the imaging library's loader (imaging/codecs/HvxImgLib.h)
#   gives its C++ functions; the two tests that call the library directly cannot share a unit
#   with the units that include the loader. The HD Photo unit includes the third-party codec's
#   headers, whose names redefine those of other units.
# - The two units that include GIO's headers: those name members "signals", which Qt's keyword
#   macros in the other units' headers turn into an access specifier.
# - The main window's image export test stands apart so that the window tests keep their batches:
#   joined in, it regrouped them and a CT 2D import test that follows the viewer tool tests
#   stopped storing its images (not understood yet; the test passes alone and in the batches
#   without it).
set(OB_SEPARATE_UNITS
  app_mainwindow_tests:app/tests/mainwindow/ImageExportTest.cpp
  imaging_tests:imaging/tests/codecs/ImgLibCodecsTest.cpp
  ob_imaging:imaging/codecs/HdPhotoCodec.cpp
  imaging_tests:imaging/tests/dicom/DicomImageLoaderTest.cpp
  exchange_import_tests:exchange/import/tests/DeviceFoldersTest.cpp
  ob_exchange_import:exchange/import/GioDeviceFolders.cpp
)
foreach(entry IN LISTS OB_SEPARATE_UNITS)
  string(REPLACE ":" ";" parts "${entry}")
  list(GET parts 0 target)
  list(GET parts 1 unit)
  if(TARGET ${target})
    set_source_files_properties(${PROJECT_SOURCE_DIR}/${unit} TARGET_DIRECTORY ${target}
      PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
endforeach()
