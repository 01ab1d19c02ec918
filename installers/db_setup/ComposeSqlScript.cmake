# Embeds a SQL script (EmbedText.cmake) after putting in, for every line "-- @@include <file>",
# the text of that file of the script's folder, so that the procedures the creation script and
# an upgrade both make are written once.
# cmake -DINPUT=<script> -DCOMPOSED=<file> -DOUTPUT=<source> -DSYMBOL=<name> -DNAMESPACE=<ns> -DEMBED=<EmbedText.cmake> -P ComposeSqlScript.cmake
get_filename_component(folder "${INPUT}" DIRECTORY)
file(READ "${INPUT}" text)
string(REGEX MATCHALL "-- @@include [A-Za-z0-9_.]+" includes "${text}")
foreach(include IN LISTS includes)
  string(REPLACE "-- @@include " "" name "${include}")
  if(NOT EXISTS "${folder}/${name}")
    message(FATAL_ERROR "ComposeSqlScript: ${INPUT} includes the missing ${name}")
  endif()
  file(READ "${folder}/${name}" part)
  string(REPLACE "${include}\n" "${part}" text "${text}")
endforeach()
file(WRITE "${COMPOSED}" "${text}")
set(INPUT "${COMPOSED}")
include("${EMBED}")
