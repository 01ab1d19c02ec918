# The coding entries of the image codec library (JPEG, JPEG 2000, PNG) and the library's hook
# for the host's global memory, as one object library that every build of HvxImgLibV2 links.
# JPEG: libjpeg-turbo for 8-bit files; GDCM's IJG builds for 12-bit lossy and lossless (up to
# 16-bit) files, because Debian's libjpeg-turbo codes neither; GDCM's 8-bit IJG build for 8-bit
# lossless files (the DICOM encoder's JPEG lossless).
find_package(PkgConfig REQUIRED)
pkg_check_modules(OB_LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)
pkg_check_modules(OB_OPENJP2 REQUIRED IMPORTED_TARGET libopenjp2)
pkg_check_modules(OB_LIBPNG REQUIRED IMPORTED_TARGET libpng)
find_path(OB_GDCM_INCLUDE_DIR gdcmjpeg/12/jpeglib.h PATH_SUFFIXES gdcm-3.0 REQUIRED)
find_library(OB_GDCMJPEG12 gdcmjpeg12 REQUIRED)
find_library(OB_GDCMJPEG16 gdcmjpeg16 REQUIRED)
find_library(OB_GDCMJPEG8 gdcmjpeg8 REQUIRED)

# The OpenJPEG library, loaded where JPEG 2000 is first coded or read (OpenJp2Library), for both this
# library's entries and the image library's JPEG 2000 classes: a static library, so that a program
# that links both gets one copy.
add_library(ob_openjp2_library STATIC ${CMAKE_CURRENT_SOURCE_DIR}/src/OpenJp2Library.cpp)
target_include_directories(ob_openjp2_library PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(ob_openjp2_library SYSTEM PUBLIC ${OB_OPENJP2_INCLUDE_DIRS})
target_compile_options(ob_openjp2_library PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_link_libraries(ob_openjp2_library PUBLIC ob_platform)
ob_system_library_path(ob_openjp2_library OB_LIBOPENJP2_PATH ${pkgcfg_lib_OB_OPENJP2_openjp2})
ob_warnings(ob_openjp2_library)

add_library(ob_imglib_codecs OBJECT
  src/CodecJpeg.cpp
  src/CodecJpeg8.cpp
  src/CodecJpeg8Lossless.cpp
  src/CodecJpeg12.cpp
  src/CodecJpeg16.cpp
  src/CodecJpeg2k.cpp
  src/CodecPng.cpp
  src/CodecSupport.cpp
)
target_include_directories(ob_imglib_codecs PRIVATE ${PROJECT_SOURCE_DIR})
target_include_directories(ob_imglib_codecs SYSTEM PRIVATE ${OB_GDCM_INCLUDE_DIR})
target_compile_options(ob_imglib_codecs PRIVATE $<$<CXX_COMPILER_ID:GNU>:-fno-gnu-unique>)
target_link_libraries(ob_imglib_codecs PUBLIC
  PkgConfig::OB_LIBJPEG ob_openjp2_library PkgConfig::OB_LIBPNG ${OB_GDCMJPEG12} ${OB_GDCMJPEG16} ${OB_GDCMJPEG8} ob_platform)
ob_warnings(ob_imglib_codecs)
