# ccache with the source root as base dir, so clones in other folders share one cache.
find_program(OB_CCACHE ccache)
if(OB_CCACHE)
  # The test programs' precompiled headers (cmake/TestHeaders.cmake) are cached only with the
  # sloppiness ccache asks for them.
  set(CMAKE_C_COMPILER_LAUNCHER ${CMAKE_COMMAND} -E env CCACHE_BASEDIR=${PROJECT_SOURCE_DIR} CCACHE_NOHASHDIR=1
      CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime ${OB_CCACHE})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${CMAKE_C_COMPILER_LAUNCHER})
endif()
