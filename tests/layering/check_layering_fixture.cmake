# cmake -DCHECKER=<check_layering.cmake> -DFIXTURE=<tests/fixtures/layering> -P …
#
# Runs the checker on the fixture tree and expects it to fail with exactly these lines: every
# forbidden include reported once, no allowed one reported.
cmake_minimum_required(VERSION 3.25)

set(expected [[
src/base/detail/upward.h includes "top/top.h"; lumeno_base may include: base
src/base/detail/upward.h includes "../../top/top.h"; lumeno_base may include: base
src/loose/loose.h belongs to no library: its folder has no lumeno_ target
src/middle/middle.h includes "side/side.h"; lumeno_middle may include: base, middle
src/top/top.h includes "hidden/hidden.h"; lumeno_top may include: base, middle, side, top
src/top/top.h includes "loose/loose.h"; lumeno_top may include: base, middle, side, top
]])

execute_process(
  COMMAND ${CMAKE_COMMAND} -DSOURCE_ROOT=${FIXTURE} -DLAYER_LINKS=${FIXTURE}/layer_links.cmake
          -P ${CHECKER}
  RESULT_VARIABLE result ERROR_VARIABLE output OUTPUT_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the checker passed a tree with forbidden includes:\n${output}")
endif()

# The reported lines, without the summary around them.
set(reported "")
set(rest "${output}\n")
while(rest MATCHES "^([^\n]*)\n(.*)$")
  set(line "${CMAKE_MATCH_1}")
  set(rest "${CMAKE_MATCH_2}")
  if(line MATCHES "^src/")
    string(APPEND reported "${line}\n")
  endif()
endwhile()
if(NOT reported STREQUAL expected)
  message(FATAL_ERROR "the checker reported\n${reported}\ninstead of\n${expected}\nfull output:\n${output}")
endif()
if(NOT output MATCHES "layering faults: 6 in 9 files")
  message(FATAL_ERROR "the checker's summary is wrong:\n${output}")
endif()
