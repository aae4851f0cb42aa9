# Resource DLLs built from .rc sources with the mingw-w64 resource compiler
# and linker: the program's own resources, the interface-language libraries
# and test fixtures are all real PE files read by the same reader.

find_program(KESTROVA_WINDRES i686-w64-mingw32-windres)
find_program(KESTROVA_MINGW_LD i686-w64-mingw32-ld)
find_program(KESTROVA_CPP cpp)
if(NOT KESTROVA_WINDRES OR NOT KESTROVA_MINGW_LD OR NOT KESTROVA_CPP)
  message(FATAL_ERROR "The mingw-w64 resource compiler and linker (i686-w64-mingw32-windres, -ld) and cpp are needed "
                      "to build resource libraries: run scripts/setup (package binutils-mingw-w64-i686).")
endif()

# kestrova_resource_dll(<output> RC <file.rc> [INCLUDES dirs...] [DEPENDS files...] [CODEPAGE n])
# The .rc is preprocessed by the host cpp (our .rc files include only our
# own headers); its text is in CODEPAGE (1252 unless given).
function(kestrova_resource_dll output)
  cmake_parse_arguments(K "" "RC;CODEPAGE" "INCLUDES;DEPENDS" ${ARGN})
  if(NOT K_CODEPAGE)
    set(K_CODEPAGE 1252)
  endif()
  get_filename_component(rc_dir ${K_RC} DIRECTORY)
  set(includes -I ${rc_dir} -I ${PROJECT_SOURCE_DIR})
  foreach(dir IN LISTS K_INCLUDES)
    list(APPEND includes -I ${dir})
  endforeach()
  get_filename_component(out_dir ${output} DIRECTORY)
  get_filename_component(out_name ${output} NAME)
  set(object ${CMAKE_CURRENT_BINARY_DIR}/${out_name}.o)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${out_dir}
    COMMAND ${KESTROVA_WINDRES} --preprocessor=${KESTROVA_CPP} --preprocessor-arg=-DRC_INVOKED
            -c ${K_CODEPAGE} ${includes} -i ${K_RC} -o ${object} -O coff
    COMMAND ${KESTROVA_MINGW_LD} --dll --entry 0 -s -o ${output} ${object}
    DEPENDS ${K_RC} ${K_DEPENDS} ${PROJECT_SOURCE_DIR}/platform/resources/rc_defs.h
            ${PROJECT_SOURCE_DIR}/platform/resources/language_ids.h
    COMMENT "Resource library ${out_name}"
    VERBATIM)
endfunction()

# kestrova_embed_file(<input> <output.cpp> <function name>): a .cpp defining
# `std::span<const uint8_t> <function>()` over the input's bytes.
function(kestrova_embed_file input output function)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DFUNCTION=${function}
            -P ${PROJECT_SOURCE_DIR}/platform/resources/embed_file.cmake
    DEPENDS ${input} ${PROJECT_SOURCE_DIR}/platform/resources/embed_file.cmake
    VERBATIM)
endfunction()
