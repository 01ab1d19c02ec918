# Turns the DICOM dictionary text into sorted C++ tables: one of single tags, one of repeating
# groups and elements.
# cmake -DINPUT=<DicomDictionary.txt> -DOUTPUT=<DicomDictionaryTable.cpp> -P DicomDictionaryGen.cmake
# A malformed line, a duplicate tag or a VR the table may not hold stops the build.
cmake_minimum_required(VERSION 3.25)

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "DicomDictionaryGen: INPUT and OUTPUT are required")
endif()

# The VRs a dictionary entry may carry: those the reader holds (UN is the answer for unknown
# tags, not an entry).
set(allowed_vrs AE AS AT CS DA DS DT FD FL IS LO LT OB OD OF OL OW PN SH SL SQ SS ST TM UC UI UL UR US UT)

file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(entries "")
set(repeaters "")
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  # A byte written "xx" repeats: the group's or the element's low byte may take any value.
  set(hex "[0-9A-Fa-f][0-9A-Fa-f]")
  if(NOT line MATCHES "^(${hex})(${hex}|xx),(${hex})(${hex}|xx) ([A-Z][A-Z]) ([A-Za-z][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "${INPUT}:${line_number}: expected \"gggg,eeee VR Keyword\": ${line}")
  endif()
  string(TOUPPER "${CMAKE_MATCH_1}${CMAKE_MATCH_2}${CMAKE_MATCH_3}${CMAKE_MATCH_4}" tag)
  set(vr "${CMAKE_MATCH_5}")
  set(keyword "${CMAKE_MATCH_6}")
  if(NOT vr IN_LIST allowed_vrs)
    message(FATAL_ERROR "${INPUT}:${line_number}: VR ${vr} is not allowed in the dictionary")
  endif()
  if(tag MATCHES "XX")
    list(APPEND repeaters "${tag}|${vr}|${keyword}")
  else()
    list(APPEND entries "${tag}|${vr}|${keyword}")
  endif()
endforeach()

# Upper-case hexadecimal of fixed width sorts like the numbers.
list(SORT entries)
set(body "")
set(previous "")
list(LENGTH entries count)
foreach(entry IN LISTS entries)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 tag)
  list(GET fields 1 vr)
  list(GET fields 2 keyword)
  if(tag STREQUAL previous)
    message(FATAL_ERROR "${INPUT}: duplicate tag ${tag}")
  endif()
  set(previous "${tag}")
  string(SUBSTRING "${vr}" 0 1 first)
  string(SUBSTRING "${vr}" 1 1 second)
  string(APPEND body "    {0x${tag}u, DicomVrCode('${first}', '${second}'), \"${keyword}\", 0xFFFFFFFFu},\n")
endforeach()

# Repeating entries: the tag with its repeated bytes 0 and the mask of the bits that must match.
list(SORT repeaters)
set(repeater_body "")
list(LENGTH repeaters repeater_count)
foreach(entry IN LISTS repeaters)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 pattern)
  list(GET fields 1 vr)
  list(GET fields 2 keyword)
  string(REPLACE "XX" "00" tag "${pattern}")
  string(REGEX REPLACE "[0-9A-F]" "F" mask "${pattern}")
  string(REPLACE "XX" "00" mask "${mask}")
  string(SUBSTRING "${vr}" 0 1 first)
  string(SUBSTRING "${vr}" 1 1 second)
  string(APPEND repeater_body "    {0x${tag}u, DicomVrCode('${first}', '${second}'), \"${keyword}\", 0x${mask}u},\n")
endforeach()

set(content "// Generated from the DICOM dictionary text by DicomDictionaryGen.cmake. Do not edit.
#include \"imaging/dicom/DicomDictionary.h\"

#include <cstddef>

#include \"imaging/dicom/DicomVr.h\"

namespace orbenta {

extern const TDictionaryEntry DicomDictionaryTable[];
extern const size_t DicomDictionaryTableCount;
extern const TDictionaryEntry DicomDictionaryRepeaterTable[];
extern const size_t DicomDictionaryRepeaterCount;

const TDictionaryEntry DicomDictionaryTable[] = {
${body}};

const size_t DicomDictionaryTableCount = ${count};

const TDictionaryEntry DicomDictionaryRepeaterTable[] = {
${repeater_body}};

const size_t DicomDictionaryRepeaterCount = ${repeater_count};

}  // namespace orbenta
")

file(WRITE "${OUTPUT}" "${content}")
