# Writes a copy of an interface-language library's source whose resources
# carry another language: cmake -DIN=... -DOUT=... -DLANGUAGE="LANG_X, SUBLANG_Y" -P library_language.cmake
file(READ ${IN} text)
string(REGEX REPLACE "\nLANGUAGE [A-Z_]+, [A-Z_]+" "\nLANGUAGE ${LANGUAGE}" changed "${text}")
if(changed STREQUAL text)
  message(FATAL_ERROR "${IN} names no LANGUAGE to change")
endif()
file(WRITE ${OUT} "${changed}")
