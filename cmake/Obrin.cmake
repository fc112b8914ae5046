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
  # Each test file keeps its own fixtures and small helpers (guidFrom, readOne, kRed, ...) under
  # the same short names as its neighbours; the tests build as separate sources even in a unity
  # build, which is meant for the libraries.
  set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} obrin_test_support GTest::gtest GTest::gmock)
  obrin_use_pch(${name} TEST)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "TZ=Asia/Shanghai;OBRIN_BUNDLE=${PROJECT_SOURCE_DIR}/resources;OBRIN_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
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
