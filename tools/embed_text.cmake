# Writes OUTPUT, a C++ source that defines the string view qv::page::SYMBOL holding the text of INPUT.
# Run as: cmake -DINPUT=... -DOUTPUT=... -DSYMBOL=... -P embed_text.cmake
file(READ "${INPUT}" content)
string(FIND "${content}" ")qvtext\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} holds the raw string's closing sequence")
endif()
file(WRITE "${OUTPUT}.tmp"
  "// Generated from ${INPUT}; edit that file.\n"
  "#include <string_view>\n\n"
  "namespace qv::page {\n"
  "extern const std::string_view ${SYMBOL};\n"
  "const std::string_view ${SYMBOL} = R\"qvtext(${content})qvtext\";\n"
  "}  // namespace qv::page\n")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
