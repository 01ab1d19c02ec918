# Writes a C++ source with the text columns (VARCHAR) of the tables of a schema creation script and
# their lengths in characters, so that the program's record dialogs take no more than the database
# stores, and the script stays the one place that says how long a column is.
# cmake -DINPUT=<script> -DOUTPUT=<source> -P TextColumnLengths.cmake
#
# The script's tables are written as the central database's Create.sql writes them: a line
# "CREATE TABLE <NAME> (", one column per line ("  <COLUMN> <TYPE> ..."), and a closing ");".
if(NOT INPUT OR NOT OUTPUT)
  message(FATAL_ERROR "TextColumnLengths: INPUT and OUTPUT are required")
endif()
file(STRINGS "${INPUT}" lines)
set(table "")
set(rows "")
set(count 0)
foreach(line IN LISTS lines)
  if(line MATCHES "^CREATE TABLE ([A-Z0-9_]+) \\($")
    set(table "${CMAKE_MATCH_1}")
  elseif(line MATCHES "^\\)")
    set(table "")
  elseif(table AND line MATCHES "^  ([A-Z0-9_]+) +VARCHAR\\(([0-9]+)\\)")
    string(APPEND rows "    {\"${table}\", \"${CMAKE_MATCH_1}\", ${CMAKE_MATCH_2}},\n")
    math(EXPR count "${count} + 1")
  endif()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "TextColumnLengths: no text column in ${INPUT}")
endif()
get_filename_component(script "${INPUT}" NAME)
file(WRITE "${OUTPUT}" "// Generated from the schema script ${script} by TextColumnLengths.cmake. Do not edit.
#include \"model/storage_api/TextColumnLengths.h\"

namespace orbenta {

std::span<const TTextColumn> SchemaTextColumns()
{
    static constexpr TTextColumn columns[] = {
${rows}    };
    return columns;
}

}  // namespace orbenta
")
