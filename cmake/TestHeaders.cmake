# Precompiled headers of the test programs. A test unit spends about half its compile in the same
# system headers (the test framework, the standard library and, for the window tests, Qt Widgets);
# two small host programs compile them once per tree and every test program reuses their file.
# A compiler takes such a file only where its code generation options and shared definitions
# match the unit's, so the hosts compile like test code (ob_test_code_options, the warnings), one
# without Qt for the programs that do not show windows and one with it.
set(OB_TEST_SYSTEM_HEADERS
  <gmock/gmock.h> <gtest/gtest.h>
  <algorithm> <atomic> <chrono> <cmath> <cstring> <filesystem> <fstream> <functional> <map>
  <memory> <optional> <set> <sstream> <string> <thread> <vector>)
set(OB_TEST_QT_HEADERS
  <QApplication> <QCheckBox> <QComboBox> <QLabel> <QLineEdit> <QPushButton> <QTimer>)

function(ob_test_headers_host name)
  add_executable(${name} ${PROJECT_SOURCE_DIR}/cmake/TestHeadersHost.cpp)
  target_link_libraries(${name} PRIVATE GTest::gmock GTest::gtest ${ARGN})
  ob_test_code_options(${name})
  ob_warnings(${name})
  ob_reproducible_pch(${name})
endfunction()

find_package(Qt6 REQUIRED COMPONENTS Widgets)
ob_test_headers_host(ob_test_headers)
target_precompile_headers(ob_test_headers PRIVATE ${OB_TEST_SYSTEM_HEADERS})
ob_test_headers_host(ob_qt_test_headers Qt6::Widgets)
target_precompile_headers(ob_qt_test_headers PRIVATE ${OB_TEST_SYSTEM_HEADERS} ${OB_TEST_QT_HEADERS})

# TRUE in <result> when <target> links Qt Widgets, directly or through the libraries it links.
function(ob_links_qt_widgets target result)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current MATCHES "^Qt6?::Widgets$")
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
      get_target_property(links ${current} ${property})
      if(links)
        foreach(link IN LISTS links)
          string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
          list(APPEND queue ${link})
        endforeach()
      endif()
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()
