# Runs tools/screenshots with this build's door and qpoolctl into OUT and checks that every main
# screen became a PNG of 80 columns by 24 rows of 8x16 cells, the headless node's watched screen one
# of 80x25 (the status bar's two rows under the caller's), the standings bulletin one of 80 columns
# by as many rows as the bulletin has lines, and that docs/screens holds the same pictures.
find_program(ANSILOVE ansilove)
find_program(PYTHON3 python3)
if(NOT ANSILOVE OR NOT PYTHON3)
  message("ansilove or python3 is not installed: skipped")
  return()
endif()
file(REMOVE_RECURSE ${OUT})
execute_process(COMMAND ${PYTHON3} ${SOURCE}/tools/screenshots --door ${DOOR} --ctl ${TOOLS}
                        --out ${OUT}
                RESULT_VARIABLE result OUTPUT_QUIET ERROR_VARIABLE errors)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "tools/screenshots ended with ${result}:\n${errors}")
endif()

set(screens farewell instructions main-menu make-selections pickmasters results-update review
            standings title top-picks version watch)
set(expected)
foreach(name IN LISTS screens)
  list(APPEND expected ${name}.png)
endforeach()
file(GLOB made RELATIVE ${OUT} ${OUT}/*)
file(GLOB committed RELATIVE ${SOURCE}/docs/screens ${SOURCE}/docs/screens/*.png)
list(SORT made)
list(SORT committed)
if(NOT made STREQUAL expected)
  message(FATAL_ERROR "made: ${made}\nexpected: ${expected}")
endif()
if(NOT committed STREQUAL expected)
  message(FATAL_ERROR "docs/screens holds ${committed}\nthe script makes ${expected}")
endif()

# The bulletin's picture has a row for each line qpoolctl prints.
execute_process(COMMAND ${TOOLS} standings --ansi ${SOURCE}/examples/demo-pool
                RESULT_VARIABLE result OUTPUT_VARIABLE bulletin)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "qpoolctl standings --ansi ended with ${result}")
endif()
string(REGEX MATCHALL "\n" line_ends "${bulletin}")
list(LENGTH line_ends bulletin_rows)

# A PNG's signature, then its IHDR chunk: width and height in pixels, big-endian.
foreach(name IN LISTS expected)
  file(READ ${OUT}/${name} head LIMIT 24 HEX)
  string(SUBSTRING "${head}" 0 16 signature)
  string(SUBSTRING "${head}" 24 8 chunk)
  if(NOT signature STREQUAL "89504e470d0a1a0a" OR NOT chunk STREQUAL "49484452")
    message(FATAL_ERROR "${name} is not a PNG: ${head}")
  endif()
  string(SUBSTRING "${head}" 32 8 width)
  string(SUBSTRING "${head}" 40 8 height)
  math(EXPR width "0x${width}")
  math(EXPR height "0x${height}")
  if(name STREQUAL "watch.png")
    set(rows 25)
  elseif(name STREQUAL "standings.png")
    set(rows ${bulletin_rows})
  else()
    set(rows 24)
  endif()
  math(EXPR rows_high "${rows} * 16")
  if(NOT width EQUAL 640 OR NOT height EQUAL rows_high)
    message(FATAL_ERROR "${name} is ${width}x${height}, not 640x${rows_high} (80x${rows} cells)")
  endif()
endforeach()
