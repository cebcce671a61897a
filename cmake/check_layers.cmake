# Fails when a source file under ${ROOT}/src directly includes a header of a layer it may not use.
# The link graph alone lets a layer see every layer below the ones it links (play reaches the disk
# through pool, the door kit reaches the PC model); this check holds each folder to the layers it
# names, one `#include "..."` at a time. Headers in <> are the system's and are not looked at.
#
# The layer of a file is the first folder below src (the door kit's folders are one layer), or the
# first two where those two are a layer of their own (pool/data); the layer of an include is found
# the same way from its path. Each program's main file is a layer of its own.

cmake_minimum_required(VERSION 3.20)

set(layers text pc disk sim host door pool/data pool play game tools)
set(uses_text text)
set(uses_pc pc text)
set(uses_disk disk text)
set(uses_sim sim pc text)
set(uses_host host pc disk text)
# The door kit runs on the PC model, never on the Linux host or the simulated machine.
set(uses_door door pc disk text)
# The pool's records, readers and scoring need no door, so that the sysop's tools run without it.
set(uses_pool/data pool/data disk text)
set(uses_pool pool pool/data door disk text)
# The game and its screens meet the disk only through the pool.
set(uses_play play pool pool/data door text)
set(uses_game game play pool pool/data door text)
# The sysop's tools read the pool's files through its door-free readers, and stand on the host
# where they meet a terminal (a watch draws and reads keys as the door does).
set(uses_tools tools pool/data disk host pc text)
# main() puts the game on the host machine; qpoolctl's main runs the tools.
set(uses_main game door host)
set(uses_qpoolctl tools)

# The layer of `path` (relative to src): its first two folders or its first folder, whichever is
# a layer, else "".
function(layer_of path out)
  set(found "")
  if(path MATCHES "^([^/]+/[^/]+)/" AND CMAKE_MATCH_1 IN_LIST layers)
    set(found ${CMAKE_MATCH_1})
  elseif(path MATCHES "^([^/]+)/" AND CMAKE_MATCH_1 IN_LIST layers)
    set(found ${CMAKE_MATCH_1})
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
