# ob_library(<name> SOURCES ... [DEPS ...]): one static library per subsystem folder.
# Includes name their layer ("platform/rtl/Format.h"), so the include root is the source root.
function(ob_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  ob_unity_batches(${name})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  # Window and dialog code spends its run time in Qt, not in itself (OB_WIDGET_CODE_OPTIONS).
  if(Qt6::Widgets IN_LIST ARG_DEPS)
    target_compile_options(${name} PRIVATE ${OB_WIDGET_CODE_OPTIONS})
  endif()
  ob_warnings(${name})
endfunction()

# Sources are compiled in batches of 32: each batch pays for the heavy headers (Qt, the test
# framework, the standard library, ours) once, and a source's own code is small beside them (eight
# sources compile in 1.2 times the time of one, so batches of 32 take half the time of batches of
# 8). A unit's file-local names must therefore differ from those of the other units of its target.
function(ob_unity_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ${OB_UNITY_BUILD} UNITY_BUILD_BATCH_SIZE 32)
endfunction()

function(ob_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic
    # GCC 12 at -O3 reports impossible overlaps inside std::string concatenation (GCC bug 105329).
    $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
endfunction()

# ob_tests(<name> SOURCES ... DEPS ... [PROPERTIES <test property> <value> ...]): one GoogleTest
# executable per folder, run by CTest; PROPERTIES are set on each of its tests.
function(ob_tests name)
  if(NOT OB_BUILD_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PROPERTIES" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  ob_unity_batches(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gmock GTest::gtest_main ob_build_tree_helpers)
  ob_bus_thread_exit_wait(${name})
  ob_test_code_options(${name})
  ob_warnings(${name})
  if(OB_TEST_PCH)
    ob_links_qt_widgets(${name} widgets)
    if(widgets)
      target_precompile_headers(${name} REUSE_FROM ob_qt_test_headers)
    else()
      target_precompile_headers(${name} REUSE_FROM ob_test_headers)
    endif()
  endif()
  set(properties)
  if(ARG_PROPERTIES)
    set(properties PROPERTIES ${ARG_PROPERTIES})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60 ${properties})
endfunction()

# A test program, or a program the tests start, that uses Qt's D-Bus module waits at exit for its
# bus thread where the address sanitizer checks for leaks (platform/tests/BusThreadExitWait.cpp).
function(ob_bus_thread_exit_wait target)
  if(TARGET ob_bus_thread_exit_wait)
    target_link_libraries(${target} PRIVATE ob_bus_thread_exit_wait)
  endif()
endfunction()

# The compile options of the test programs' own code (and of the hosts of their precompiled
# headers, which must match). The test sources may be optimised less than the code they test, and
# need no fuzzing coverage counters, which only guide the fuzz targets (OB_TEST_CODE_OPTIONS).
function(ob_test_code_options target)
  target_compile_definitions(${target} PRIVATE OB_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data")
  target_compile_options(${target} PRIVATE ${OB_TEST_CODE_OPTIONS})
  ob_shared_pch_options(${target})
endfunction()

# What Qt and GIO ask of the programs linking them (position-independent code, threads, the
# large-file interfaces), given also where neither is linked, so that one precompiled header
# serves every program of a kind.
function(ob_shared_pch_options target)
  target_compile_definitions(${target} PRIVATE _LARGEFILE64_SOURCE)
  target_compile_options(${target} PRIVATE -fPIC -pthread)
endfunction()

# Clang writes the times of the header files into a precompiled header, so a clone of the tree
# (whose files are all new) makes a file of other bytes, and the compiler cache then misses every
# unit that reads it. Without the times the file is the same in every clone.
function(ob_reproducible_pch target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
  endif()
endfunction()

# ob_system_library_path(<target> <macro> <library>): <target> loads the system library
# <library> (its linker file, such as .../libcurl.so) where it is first used instead of linking it
# (TSystemLibrary). <macro> is the full path it loads: the library's folder and its SONAME, which
# names the interface the program was built against rather than one installed release of it.
function(ob_system_library_path target macro library)
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE headers
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(failed OR NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "ob_system_library_path(${target}): ${library} names no SONAME")
  endif()
  get_filename_component(folder ${library} REALPATH)
  get_filename_component(folder ${folder} DIRECTORY)
  target_compile_definitions(${target} PRIVATE ${macro}="${folder}/${CMAKE_MATCH_1}")
endfunction()

# The build tree's program lies in a folder of its own, which holds what an installation keeps in
# its library folder (lib/orbenta): the program started from the build tree finds its helper
# programs, X-ray modules, driver packages and plug-ins where the installed one finds them, and
# the test programs, which lie elsewhere, find none of them by chance.
set(OB_PROGRAM_FOLDER ${PROJECT_BINARY_DIR}/program)

# ob_ship(<target>... DESTINATION <folder> [COMPONENT <component>]): programs and libraries that an
# installation carries, in <folder> below its prefix. They are what the target ob_shipped builds
# (ob_shipped_targets), and nothing a test alone needs. What goes into the library folder or below
# it (lib/orbenta/Drivers, ...) also goes into the same place below the build tree's program folder.
function(ob_ship)
  cmake_parse_arguments(ARG "" "DESTINATION;COMPONENT" "" ${ARGN})
  set(component)
  if(ARG_COMPONENT)
    set(component COMPONENT ${ARG_COMPONENT})
  endif()
  install(TARGETS ${ARG_UNPARSED_ARGUMENTS} DESTINATION ${ARG_DESTINATION} ${component})
  set_property(GLOBAL APPEND PROPERTY OB_SHIPPED_TARGETS ${ARG_UNPARSED_ARGUMENTS})
  if(ARG_DESTINATION MATCHES "^lib/orbenta(/.*)?$")
    foreach(target IN LISTS ARG_UNPARSED_ARGUMENTS)
      set_property(GLOBAL APPEND PROPERTY OB_PROGRAM_FOLDER_ENTRIES "${target}>${OB_PROGRAM_FOLDER}${CMAKE_MATCH_1}")
    endforeach()
  endif()
endfunction()

# The file name of the program or library <target> builds (an output may name no target).
function(ob_target_file_name target result)
  get_target_property(type ${target} TYPE)
  get_target_property(name ${target} OUTPUT_NAME)
  if(NOT name)
    set(name ${target})
  endif()
  set(kind)
  if(type STREQUAL "SHARED_LIBRARY")
    set(kind SHARED_LIBRARY)
  elseif(type STREQUAL "MODULE_LIBRARY")
    set(kind SHARED_MODULE)
  endif()
  if(kind)
    get_target_property(prefix ${target} PREFIX)
    if(prefix STREQUAL "prefix-NOTFOUND")
      set(prefix ${CMAKE_${kind}_PREFIX})
    endif()
    get_target_property(suffix ${target} SUFFIX)
    if(suffix STREQUAL "suffix-NOTFOUND")
      set(suffix ${CMAKE_${kind}_SUFFIX})
    endif()
    set(name ${prefix}${name}${suffix})
  endif()
  set(${result} ${name} PARENT_SCOPE)
endfunction()

# Called once every folder is read: the target ob_shipped, and the copies of the library folder's
# files in the program folder, which the program target depends on (one step for all of them, so
# that a parallel build writes no file twice at once). Each copy is written under another name and
# renamed, so that a program started from the build tree keeps the pages of the file it loaded.
function(ob_shipped_targets)
  get_property(targets GLOBAL PROPERTY OB_SHIPPED_TARGETS)
  add_custom_target(ob_shipped)
  add_dependencies(ob_shipped ${targets})
  get_property(entries GLOBAL PROPERTY OB_PROGRAM_FOLDER_ENTRIES)
  set(outputs)
  set(commands)
  set(depends)
  foreach(entry IN LISTS entries)
    string(REPLACE ">" ";" entry "${entry}")
    list(GET entry 0 target)
    list(GET entry 1 folder)
    ob_target_file_name(${target} name)
    set(copy ${folder}/${name})
    list(APPEND outputs ${copy})
    list(APPEND commands
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:${target}> ${copy}.new
      COMMAND ${CMAKE_COMMAND} -E rename ${copy}.new ${copy})
    list(APPEND depends ${target} $<TARGET_FILE:${target}>)
  endforeach()
  add_custom_command(OUTPUT ${outputs} ${commands} DEPENDS ${depends}
    COMMENT "Copying the library folder's files into the program folder" VERBATIM)
  add_custom_target(ob_program_folder DEPENDS ${outputs})
  add_dependencies(Orbenta ob_program_folder)
endfunction()
