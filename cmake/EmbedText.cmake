# Writes a C++ source that holds a text file as one string, so that a program carries the text
# it runs (a schema script, say) instead of looking for the file at run time.
# cmake -DINPUT=<file> -DOUTPUT=<source> -DSYMBOL=<function name> -DNAMESPACE=<namespace> -P EmbedText.cmake
if(NOT INPUT OR NOT OUTPUT OR NOT SYMBOL OR NOT NAMESPACE)
  message(FATAL_ERROR "EmbedText: INPUT, OUTPUT, SYMBOL and NAMESPACE are required")
endif()
file(READ "${INPUT}" text)
string(FIND "${text}" ")obtext\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "EmbedText: ${INPUT} holds the raw-string delimiter")
endif()
file(WRITE "${OUTPUT}" "// Generated from ${INPUT} by EmbedText.cmake. Do not edit.
#include <string_view>

namespace ${NAMESPACE} {

std::string_view ${SYMBOL}() {
    static constexpr std::string_view text = R\"obtext(${text})obtext\";
    return text;
}

}  // namespace ${NAMESPACE}
")
