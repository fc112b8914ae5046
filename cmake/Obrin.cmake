# Helpers shared by every folder's CMakeLists.txt.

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
endfunction()
