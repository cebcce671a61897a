# Fails when a source file under ${ROOT}/src directly includes a header of a layer it may not use.
# The link graph alone lets a layer see every layer below the ones it links (play reaches the disk
# through pool, the door kit reaches the PC model); this check holds each folder to the layers it
# names, one `#include "..."` at a time. Headers in <> are the system's and are not looked at.
#
# The layer of a file is the first folder below src (the door kit's folders are one layer); the
# layer of an include is the first folder of its path. main.cpp and qpoolctl.cpp are layers of
# their own.

cmake_minimum_required(VERSION 3.20)

set(layers text pc disk sim host door pool play game tools)
set(uses_text text)
set(uses_pc pc text)
set(uses_disk disk text)
set(uses_sim sim pc text)
set(uses_host host pc disk text)
# The door kit runs on the PC model, never on the Linux host or the simulated machine.
set(uses_door door pc disk text)
set(uses_pool pool door disk text)
# The game and its screens meet the disk only through the pool.
set(uses_play play pool door text)
set(uses_game game play pool door text)
# main() puts the game on the host machine.
set(uses_main game door host)
# The sysop's tools stand on the host (a watch draws and reads keys as the door does); qpoolctl's
# main() only dispatches to them.
set(uses_tools tools host pc text)
set(uses_qpoolctl tools)

# The layer of `path` (relative to src): its first folder when that is a layer, else "".
function(layer_of path out)
  set(found "")
  if(path MATCHES "^([^/]+)/")
    if(CMAKE_MATCH_1 IN_LIST layers)
      set(found ${CMAKE_MATCH_1})
    endif()
  endif()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE files RELATIVE ${ROOT}/src ${ROOT}/src/*.cpp ${ROOT}/src/*.hpp)
set(faults "")
foreach(file IN LISTS files)
  if(file STREQUAL "main.cpp")
    set(layer main)
  elseif(file STREQUAL "qpoolctl.cpp")
    set(layer qpoolctl)
  else()
    layer_of(${file} layer)
  endif()
  if(layer STREQUAL "")
    string(APPEND faults "  src/${file}: in no layer (give its folder rules here)\n")
    continue()
  endif()
  file(STRINGS ${ROOT}/src/${file} lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" header "${line}")
    layer_of(${header} used)
    if(used STREQUAL "")
      string(APPEND faults "  src/${file}: #include \"${header}\" names no layer\n")
    elseif(NOT used IN_LIST uses_${layer})
      string(APPEND faults "  src/${file}: #include \"${header}\" (${layer} may not use ${used})\n")
    endif()
  endforeach()
endforeach()

if(faults)
  message(FATAL_ERROR "layers: includes across the layers' bounds:\n${faults}")
endif()
