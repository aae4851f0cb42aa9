# Shared build rules: warnings, sanitisers, and the helpers every area uses.

add_library(kestrova_options INTERFACE)
target_include_directories(kestrova_options INTERFACE ${PROJECT_SOURCE_DIR})
target_compile_options(kestrova_options INTERFACE -Wall -Wextra
  # A CString handed to a C-style variadic function prints garbage: refuse it.
  $<$<CXX_COMPILER_ID:GNU>:-Werror=conditionally-supported>
  # The system, its tests and benchmarks alike: a warning in any of them fails
  # the test command's builds.
  $<$<BOOL:${KESTROVA_WERROR}>:-Werror>)
target_compile_definitions(kestrova_options INTERFACE
  KESTROVA_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
  KESTROVA_BINARY_DIR="${PROJECT_BINARY_DIR}")
find_package(Threads REQUIRED)
target_link_libraries(kestrova_options INTERFACE Threads::Threads)

# Debug sections are most of a build tree (every test program links the static
# libraries it tests, the sanitiser build doubles them): compressed, a tree
# takes a fraction of the disk, and debuggers read them as they are.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz KESTROVA_COMPILER_GZ)
check_linker_flag(CXX -gz KESTROVA_LINKER_GZ)
if(KESTROVA_COMPILER_GZ AND KESTROVA_LINKER_GZ)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()

if(KESTROVA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  # The system at -O1, the usual level under the sanitisers: at -O0 its code
  # runs several times slower and the tests' time is mostly its. Line tables
  # (-g1) are all a sanitiser's or a wait's stack needs.
  add_compile_options($<$<CONFIG:Debug>:-O1> -g1)
  add_link_options(-fsanitize=address,undefined)
endif()
if(KESTROVA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KESTROVA_FUZZ needs clang")
  endif()
  # Every sanitiser report ends the run as a crash does, undefined
  # behaviour included: a report that let the run go on could not fail it.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
  # Line tables are all a fuzz report's stack needs.
  add_compile_options(-gline-tables-only)
  set(KESTROVA_TESTS OFF CACHE BOOL "" FORCE)
  # The targets alone: the test command builds this, not the whole tree.
  add_custom_target(fuzz_targets)
  file(WRITE ${PROJECT_BINARY_DIR}/fuzz-targets.txt "")
endif()

# Adds every folder below the given roots that holds a CMakeLists.txt.
function(kestrova_add_areas)
  foreach(root IN LISTS ARGN)
    if(NOT IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${root})
      continue()
    endif()
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS
      RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt
      ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    list(SORT lists)
    foreach(f IN LISTS lists)
      get_filename_component(dir ${f} DIRECTORY)
      add_subdirectory(${dir})
    endforeach()
  endforeach()
endfunction()

# kestrova_library(<name> SOURCES ... [DEPS ...])
function(kestrova_library name)
  cmake_parse_arguments(K "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${K_SOURCES})
  target_link_libraries(${name} PUBLIC kestrova_options ${K_DEPS})
endfunction()

# A test program lists its tests in well under a second alone; on a machine
# at load 60 one listing took over a minute, so the build gives it ten.
set(KESTROVA_DISCOVERY_TIMEOUT 600)

# kestrova_test(<name> SOURCES ... [DEPS ...] [TIMEOUT <seconds>]
# [LABEL <label> <gtest filter>] [COST <weight>]): a GoogleTest program run by
# ctest; TIMEOUT replaces ctest's default for each of its tests; the tests the
# filter matches carry the ctest label (ctest -L <label> runs them, -LE leaves
# them out), the others none. The sanitiser tree runs its tests under
# the sanitisers, several times slower: there TIMEOUT counts twice, as the
# test command's default for the tests without one does (600 s to 300). COST goes to the labelled tests (to all of them
# without LABEL): a parallel ctest starts the costliest first, so that a few
# long tests do not begin late and keep the run going after the rest is done
# (ctest replaces it by the timings of the last run in the tree, which a fresh
# tree has none of).
function(kestrova_test name)
  if(NOT KESTROVA_TESTS)
    return()
  endif()
  cmake_parse_arguments(K "" "TIMEOUT;COST" "SOURCES;DEPS;LABEL" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${name} ${K_SOURCES})
  target_link_libraries(${name} PRIVATE kestrova_options test_support ${K_DEPS} GTest::gmock GTest::gtest_main)
  # A test program's own code is mostly calls, run once: optimising it costs
  # more build time than it saves at run time (under the sanitisers, where
  # -O1 is dearest, it is not optimised at all).
  if(KESTROVA_SANITIZE)
    target_compile_options(${name} PRIVATE -O0 -g1)
  else()
    target_compile_options(${name} PRIVATE -O1 -g1)
  endif()
  include(GoogleTest)
  set(properties ENVIRONMENT "KESTROVA_TEST_TMP=${PROJECT_BINARY_DIR}/test-tmp")
  if(K_TIMEOUT)
    if(KESTROVA_SANITIZE)
      math(EXPR K_TIMEOUT "${K_TIMEOUT} * 2")
    endif()
    list(APPEND properties TIMEOUT ${K_TIMEOUT})
  endif()
  if(K_LABEL)
    list(GET K_LABEL 0 label)
    list(GET K_LABEL 1 filter)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${KESTROVA_DISCOVERY_TIMEOUT} TEST_FILTER "-${filter}" PROPERTIES ${properties})
    if(K_COST)
      list(APPEND properties COST ${K_COST})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${KESTROVA_DISCOVERY_TIMEOUT} TEST_FILTER "${filter}" PROPERTIES ${properties} LABELS ${label})
  else()
    if(K_COST)
      list(APPEND properties COST ${K_COST})
    endif()
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT ${KESTROVA_DISCOVERY_TIMEOUT} PROPERTIES ${properties})
  endif()
endfunction()

# kestrova_fuzz(<name> SOURCE <file> CORPUS <folder> [DEPS ...]): a libFuzzer
# target; scripts/test runs each one on its seed corpus.
function(kestrova_fuzz name)
  if(NOT KESTROVA_FUZZ)
    return()
  endif()
  cmake_parse_arguments(K "" "SOURCE;CORPUS" "DEPS" ${ARGN})
  add_executable(${name} ${K_SOURCE})
  target_link_libraries(${name} PRIVATE kestrova_options ${K_DEPS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  add_dependencies(fuzz_targets ${name})
  file(APPEND ${PROJECT_BINARY_DIR}/fuzz-targets.txt "${name} ${CMAKE_CURRENT_SOURCE_DIR}/${K_CORPUS}\n")
endfunction()

# kestrova_area(<library> [FOLDERS ...] [DEPS ...]): the static library of the
# current folder, made of every .cpp in it (flat folders: one idea per file).
# FOLDERS names further folders (from the top of the tree) whose sources
# belong to the same library, for areas that use each other's classes.
function(kestrova_area name)
  cmake_parse_arguments(K "" "" "FOLDERS;DEPS" ${ARGN})
  set(globs ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(folder IN LISTS K_FOLDERS)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${folder}/*.cpp)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${globs})
  if(NOT sources)
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// ${name} has no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC kestrova_options ${K_DEPS})
endfunction()

# kestrova_area_tests(<area library> [PROGRAM <name>] [DEPS ...]
# [TIMEOUT <seconds>] [LABEL <label> <gtest filter>] [COST <weight>]): one test program,
# test_<library> unless PROGRAM names it, from every .cpp of the current
# folder; TIMEOUT and LABEL as for kestrova_test.
function(kestrova_area_tests name)
  cmake_parse_arguments(K "" "TIMEOUT;PROGRAM;COST" "DEPS;LABEL" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  if(NOT K_PROGRAM)
    set(K_PROGRAM test_${name})
  endif()
  set(options "")
  if(K_TIMEOUT)
    list(APPEND options TIMEOUT ${K_TIMEOUT})
  endif()
  if(K_LABEL)
    list(APPEND options LABEL ${K_LABEL})
  endif()
  if(K_COST)
    list(APPEND options COST ${K_COST})
  endif()
  kestrova_test(${K_PROGRAM} SOURCES ${sources} DEPS ${name} ${K_DEPS} ${options})
endfunction()

# The layer orders of the platform (platform/layers.txt) and of the system
# (layers.txt), checked on every build so that no include or link turns the
# layers into a circle.
function(kestrova_check_layers)
  set(globs ${PROJECT_SOURCE_DIR}/platform/*/CMakeLists.txt)
  foreach(root IN ITEMS platform core display media tracking lessons exercises reference app tools)
    list(APPEND globs ${PROJECT_SOURCE_DIR}/${root}/*.h ${PROJECT_SOURCE_DIR}/${root}/*.cpp)
    if(NOT root STREQUAL platform)
      list(APPEND globs ${PROJECT_SOURCE_DIR}/${root}/CMakeLists.txt ${PROJECT_SOURCE_DIR}/${root}/*/CMakeLists.txt)
    endif()
  endforeach()
  file(GLOB_RECURSE files CONFIGURE_DEPENDS ${globs})
  set(stamp ${PROJECT_BINARY_DIR}/layers.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND /usr/bin/python3 ${PROJECT_SOURCE_DIR}/scripts/check-layers ${PROJECT_SOURCE_DIR} ${stamp}
    DEPENDS ${files} ${PROJECT_SOURCE_DIR}/platform/layers.txt ${PROJECT_SOURCE_DIR}/layers.txt
      ${PROJECT_SOURCE_DIR}/scripts/check-layers
    COMMENT "Checking the order of the platform's and the system's layers"
    VERBATIM)
  add_custom_target(check_layers ALL DEPENDS ${stamp})
endfunction()
