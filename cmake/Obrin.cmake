# Helpers shared by every folder's CMakeLists.txt.

# Precompiled headers. Parsing the standard library (and GoogleTest in the tests) is a good part
# of most translation units' time, so it is done once: obrin_pch for the libraries and programs,
# obrin_pch_test (with GoogleTest) for the tests, and every target reuses one of the two. Only
# system headers go in, by <name>: the header then reads the same in every clone, and the
# compiler cache serves the precompiled header and what uses it to a clone in another folder.
# The two carry no definitions but GoogleTest's own, so each target's definitions may add to them.
# OBRIN_PCH=OFF builds without them (which also shows a source that forgot an #include).
set(obrin_pch_headers
  <string> <string_view> <memory> <vector> <map> <optional> <functional> <algorithm>
  <utility> <cstdint> <cmath> <mutex> <atomic>)
set(obrin_pch_test_headers ${obrin_pch_headers} <filesystem> <fstream> <gtest/gtest.h>)

function(obrin_precompiled_headers)
  if(NOT OBRIN_PCH)
    return()
  endif()
  # A precompiled header serves only sources that define the macros it tests as it does: the
  # standard headers test _REENTRANT, which -pthread defines and some packages' flags bring.
  # Every source is compiled with -pthread.
  add_compile_options(-pthread)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Without the headers' modification times in it, the precompiled header of a fresh clone
    # is the same file as any other's.
    add_compile_options("SHELL:-Xclang -fno-pch-timestamp")
  endif()
  set(src ${CMAKE_BINARY_DIR}/obrin_pch.cpp)
  file(CONFIGURE OUTPUT ${src} CONTENT "// Carrier of the shared precompiled headers.\n")
  add_library(obrin_pch STATIC ${src})
  target_precompile_headers(obrin_pch PRIVATE ${obrin_pch_headers})
  add_library(obrin_pch_test STATIC ${src})
  target_link_libraries(obrin_pch_test PRIVATE GTest::gtest)
  target_precompile_headers(obrin_pch_test PRIVATE ${obrin_pch_test_headers})
  set_target_properties(obrin_pch obrin_pch_test PROPERTIES UNITY_BUILD OFF)
endfunction()

# obrin_use_pch(<target> [TEST]): the target's sources start from the shared precompiled header.
function(obrin_use_pch target)
  if(NOT OBRIN_PCH)
    return()
  endif()
  if(ARGV1 STREQUAL "TEST")
    target_precompile_headers(${target} REUSE_FROM obrin_pch_test)
  else()
    target_precompile_headers(${target} REUSE_FROM obrin_pch)
  endif()
endfunction()

# obrin_unity(<target> [WRAP]): with OBRIN_UNITY, the target's C++ sources build as a few unity
# translation units of up to 16 sources each. The unity sources are written in the build folder
# and include each source by a path relative to themselves, so they read the same in every
# clone, and the compiler cache serves them to a clone in another folder without preprocessing.
# WRAP (for the tests) keeps each test file's (…Test.cpp) file-local names to itself: every
# header the batch includes comes first, then each test file inside a namespace of its own,
# where its includes find their headers already read. Other sources (shared fixtures that
# define what a header declares) are included as they are. The test files can then keep their short helper names (kRed,
# readOne, a fixture called Fixture) side by side.
function(obrin_unity target)
  if(NOT OBRIN_UNITY)
    return()
  endif()
  get_target_property(srcs ${target} SOURCES)
  set(cxx)
  set(rest)
  foreach(src ${srcs})
    if(src MATCHES "\\.cpp$")
      list(APPEND cxx ${src})
    else()
      list(APPEND rest ${src})
    endif()
  endforeach()
  list(LENGTH cxx count)
  if(count LESS 2)
    return()
  endif()
  list(SORT cxx)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/unity)
  set(units)
  set(batch 0)
  set(head "")
  set(body "")
  set(n 0)
  list(LENGTH cxx left)
  foreach(src ${cxx})
    get_filename_component(abs ${src} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    file(RELATIVE_PATH rel ${dir} ${abs})
    if(ARGV1 STREQUAL "WRAP" AND abs MATCHES "Tests?\\.cpp$")
      get_filename_component(srcdir ${abs} DIRECTORY)
      # The list of headers is read here, so a changed test file configures again.
      set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${abs})
      file(STRINGS ${abs} includes REGEX "^[ \t]*#[ \t]*include")
      foreach(line ${includes})
        if(line MATCHES "\"([^\"]+)\"")
          set(header ${srcdir}/${CMAKE_MATCH_1})
          if(EXISTS ${header})
            file(RELATIVE_PATH hrel ${dir} ${header})
            set(line "#include \"${hrel}\"")
          endif()
        endif()
        string(APPEND head "${line}\n")
      endforeach()
      string(APPEND body "namespace unity_source_${n} {\n#include \"${rel}\"\n}\n")
    else()
      string(APPEND body "#include \"${rel}\"\n")
    endif()
    math(EXPR n "${n} + 1")
    math(EXPR left "${left} - 1")
    if(n EQUAL 16 OR left EQUAL 0)
      set(unit ${dir}/${target}_${batch}.cpp)
      file(CONFIGURE OUTPUT ${unit} CONTENT "${head}${body}" @ONLY)
      list(APPEND units ${unit})
      math(EXPR batch "${batch} + 1")
      set(head "")
      set(body "")
      set(n 0)
    endif()
  endforeach()
  set_property(TARGET ${target} PROPERTY SOURCES ${units} ${rest})
endfunction()

# Adds each listed folder that exists and has a CMakeLists.txt.
function(obrin_subdirs)
  foreach(dir ${ARGN})
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# obrin_library(<name> [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library of every .cpp/.c file in the calling folder (and its subfolders).
# The folder itself is the public include directory, so code includes "CFoo.h" of a
# folder it depends on directly.
function(obrin_library name)
  cmake_parse_arguments(ARG "" "" "PUBLIC_DEPS;PRIVATE_DEPS;EXTRA_INCLUDES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT srcs)
    # Headers only (or a folder still being filled): an interface library.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_EXTRA_INCLUDES})
    target_link_libraries(${name} INTERFACE ${ARG_PUBLIC_DEPS})
    return()
  endif()
  add_library(${name} STATIC ${srcs} ${hdrs})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR} ${ARG_EXTRA_INCLUDES})
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  obrin_use_pch(${name})
  obrin_unity(${name})
endfunction()

# obrin_test(<name> DEPS ...)
# One GoogleTest binary of every .cpp file in the calling folder, registered with CTest.
# Tests run with the bundle at resources/ and the device time zone pinned to UTC+8.
function(obrin_test name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} obrin_test_support GTest::gtest GTest::gmock)
  obrin_use_pch(${name} TEST)
  obrin_unity(${name} WRAP)
  add_test(NAME ${name} COMMAND ${name})
  # Files the code under test leaves in the temporary directory (recordings, photos) stay in
  # the build folder instead of piling up in /tmp.
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/test-tmp)
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=Asia/Shanghai;OBRIN_BUNDLE=${PROJECT_SOURCE_DIR}/resources;OBRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR};TMPDIR=${CMAKE_BINARY_DIR}/test-tmp"
    TIMEOUT 600)
  if(OBRIN_SANITIZE)
    # Libraries that synchronise or cache in ways the sanitizers cannot see.
    set_property(TEST ${name} APPEND PROPERTY ENVIRONMENT
      "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizer/lsan.supp"
      "TSAN_OPTIONS=halt_on_error=1 second_deadlock_stack=1 suppressions=${PROJECT_SOURCE_DIR}/tools/sanitizer/tsan.supp")
  endif()
endfunction()

# obrin_bench(<name> DEPS ...): one Google Benchmark binary of the listed sources.
function(obrin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  obrin_use_pch(${name})
endfunction()
