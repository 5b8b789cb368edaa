# Shared build helpers: warnings, sanitizers and the test/benchmark wrappers.

set(BRINDLE_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
    -Wold-style-cast -Woverloaded-virtual -Wnull-dereference -Wimplicit-fallthrough)
if(BRINDLE_WERROR)
  list(APPEND BRINDLE_WARNINGS -Werror)
endif()

if(BRINDLE_FUZZ)
  # Libraries get coverage instrumentation; the fuzz executables add the driver.
  # clang 14 cannot emit coroutines with the function-type check of the
  # undefined-behaviour sanitizer beside coverage ("cannot represent a
  # difference across sections"), so that one check is left out.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize=function
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

if(BRINDLE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Adds every immediate or nested folder under ROOT holding a CMakeLists.txt,
# stopping at the first level that has one.
function(brindle_add_subdirectories root)
  set(base ${CMAKE_SOURCE_DIR}/${root})
  if(NOT EXISTS ${base})
    return()
  endif()
  if(EXISTS ${base}/CMakeLists.txt)
    add_subdirectory(${base} ${CMAKE_BINARY_DIR}/${root})
    return()
  endif()
  file(GLOB children RELATIVE ${base} ${base}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY ${base}/${child})
      brindle_add_subdirectories(${root}/${child})
    endif()
  endforeach()
endfunction()

# Project defaults for one of our own targets.
function(brindle_defaults target)
  target_compile_options(${target} PRIVATE ${BRINDLE_WARNINGS})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR}/src)
endfunction()

# brindle_library(NAME SOURCES... [LIBS ...]): a static library of ours.
function(brindle_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  brindle_defaults(${name})
  target_link_libraries(${name} PUBLIC ${ARG_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# brindle_test(NAME SOURCES... LIBS... [LABELS label]): one GoogleTest binary whose
# cases ctest lists at test time, not at build time. One label only (default
# unit): the discovered cases take their properties as a flat list, where a
# second label would read as a property name.
function(brindle_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  brindle_defaults(${name})
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}" BRINDLE_BINARY_DIR="${CMAKE_BINARY_DIR}")
  set(labels unit)
  if(ARG_LABELS)
    list(LENGTH ARG_LABELS count)
    if(count GREATER 1)
      message(FATAL_ERROR "brindle_test(${name}): one label only, not '${ARG_LABELS}'")
    endif()
    set(labels ${ARG_LABELS})
  endif()
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST
    WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}
    PROPERTIES LABELS "${labels}" TIMEOUT 120)
endfunction()

# brindle_bench(NAME SOURCES... LIBS...): a Google Benchmark binary (not a test).
function(brindle_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  find_package(benchmark REQUIRED)
  add_executable(${name} ${ARG_SOURCES})
  brindle_defaults(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark)
  target_compile_definitions(${name} PRIVATE BRINDLE_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
endfunction()

# brindle_fuzz(NAME SOURCES... LIBS...): a libFuzzer target (clang only).
function(brindle_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  brindle_defaults(${name})
  # Helpers shared by the fuzz targets live at the top of fuzz/.
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/fuzz)
  # Address and undefined come with the BRINDLE_FUZZ options above; naming
  # them again here would switch the function check back on.
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY BRINDLE_FUZZ_TARGETS ${name})
endfunction()

# brindle_folder_library(NAME [LIBS ...] [PRIVATE_LIBS ...]): a static library of
# every .cpp file in the calling folder, so that adding a class needs no edit
# here. A folder without sources yet gives an interface library.
function(brindle_folder_library name)
  cmake_parse_arguments(ARG "" "" "LIBS;PRIVATE_LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    brindle_library(${name} SOURCES ${sources} LIBS ${ARG_LIBS} PRIVATE_LIBS ${ARG_PRIVATE_LIBS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_LIBS})
  endif()
endfunction()
