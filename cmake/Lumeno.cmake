# Helpers shared by every folder's CMakeLists.

set(LUMENO_WARNINGS -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Wunused -Woverloaded-virtual -Wimplicit-fallthrough)

find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

# lumeno_library(<layer> SOURCES a.cpp b.cpp DEPS other_targets...)
# Defines target lumeno_<layer>; headers are included as "<layer>/x.h".
function(lumeno_library layer)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  set(target lumeno_${layer})
  if(ARG_SOURCES)
    add_library(${target} STATIC ${ARG_SOURCES})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    lumeno_warnings(${target})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(lumeno_warnings target)
  target_compile_options(${target} PRIVATE ${LUMENO_WARNINGS})
  if(LUMENO_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# lumeno_test(<name> SOURCES ... DEPS ... [TIMEOUT seconds]): one GoogleTest executable, one ctest
# entry. The time-out (120 s unless given) turns a hang into a failure; it is far above what the
# program needs on a busy machine, so it never decides a working test.
function(lumeno_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 120)
  endif()
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} lumeno_test_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
      LUMENO_SOURCE_DIR="${PROJECT_SOURCE_DIR}" LUMENO_BINARY_DIR="${PROJECT_BINARY_DIR}")
  lumeno_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
endfunction()

# lumeno_bench(<name> SOURCES ... DEPS ...): a Google Benchmark executable, listed in LUMENO_BENCHES.
function(lumeno_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark_main)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/bench)
  target_compile_definitions(${name} PRIVATE LUMENO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  set_property(GLOBAL APPEND PROPERTY LUMENO_BENCHES ${name})
endfunction()

# lumeno_fuzzer(<name> SOURCES ... DEPS ...): a libFuzzer target (clang only).
function(lumeno_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
endfunction()
