# Turns the DICOM dictionary text into a sorted C++ table.
# cmake -DINPUT=<DicomDictionary.txt> -DOUTPUT=<DicomDictionaryTable.cpp> -P DicomDictionaryGen.cmake
# A malformed line, a duplicate tag or a VR the table may not hold stops the build.
cmake_minimum_required(VERSION 3.25)

if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "DicomDictionaryGen: INPUT and OUTPUT are required")
endif()

# The VRs a dictionary entry may carry (implicit-VR data never needs the newer long-text or
# float-array VRs, and UN is the answer for unknown tags, not an entry).
set(allowed_vrs AE AS AT CS DA DS DT FD FL IS LO LT OB OW PN SH SL SQ SS ST TM UI UL US UT)

file(STRINGS "${INPUT}" lines ENCODING UTF-8)
set(entries "")
set(line_number 0)
foreach(line IN LISTS lines)
  math(EXPR line_number "${line_number} + 1")
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(NOT line MATCHES "^([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]),([0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f][0-9A-Fa-f]) ([A-Z][A-Z]) ([A-Za-z][A-Za-z0-9_]*)$")
    message(FATAL_ERROR "${INPUT}:${line_number}: expected \"gggg,eeee VR Keyword\": ${line}")
  endif()
  string(TOUPPER "${CMAKE_MATCH_1}${CMAKE_MATCH_2}" tag)
  set(vr "${CMAKE_MATCH_3}")
  set(keyword "${CMAKE_MATCH_4}")
  if(NOT vr IN_LIST allowed_vrs)
    message(FATAL_ERROR "${INPUT}:${line_number}: VR ${vr} is not allowed in the dictionary")
  endif()
  list(APPEND entries "${tag}|${vr}|${keyword}")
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
  string(APPEND body "    {0x${tag}u, DicomVrCode('${first}', '${second}'), \"${keyword}\"},\n")
endforeach()

set(content "// Generated from the DICOM dictionary text by DicomDictionaryGen.cmake. Do not edit.
#include \"imaging/dicom/DicomDictionary.h\"

#include <cstddef>

#include \"imaging/dicom/DicomVr.h\"

namespace orbenta {

extern const TDictionaryEntry DicomDictionaryTable[];
extern const size_t DicomDictionaryTableCount;

const TDictionaryEntry DicomDictionaryTable[] = {
${body}};

const size_t DicomDictionaryTableCount = ${count};

}  // namespace orbenta
")

file(WRITE "${OUTPUT}" "${content}")
