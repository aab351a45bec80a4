# Writes OUTPUT, a header that defines the constant NAME as a stamp of the HEADERS (their text,
# hashed): the program and a module built from the same headers agree on it, and a module built
# from others is refused. The file is left alone while the stamp is unchanged, so that nothing
# is rebuilt for nothing.
set(text "")
foreach(header ${HEADERS})
  file(READ ${header} content)
  string(APPEND text "${content}")
endforeach()
string(SHA256 hash "${text}")
string(SUBSTRING "${hash}" 0 16 stamp)
set(header_text "// Made by the build from the headers of the module boundary; do not edit.\n#pragma once\n\n#include <cstdint>\n\nnamespace vellumor {\ninline constexpr uint64_t ${NAME} = 0x${stamp}ull;\n}  // namespace vellumor\n")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
  if(old STREQUAL header_text)
    return()
  endif()
endif()
file(WRITE ${OUTPUT} "${header_text}")
