# Installs the build under ROOT as `make install DESTDIR=ROOT` does, then checks what is there:
# the door and qpoolctl as built and executable, qpool(1) and qpoolctl(1), every file of the demo
# pool, nothing more; and that man renders the installed pages without a warning.
set(prefix /usr/local)
file(REMOVE_RECURSE ${ROOT})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${ROOT}
                        ${CMAKE_COMMAND} --install ${BUILD} --prefix ${prefix}
                RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
set(base ${ROOT}${prefix})

# Exactly these files, each with the bytes of its source.
set(expected bin/qpool bin/qpoolctl share/man/man1/qpool.1 share/man/man1/qpoolctl.1)
file(GLOB pool_files RELATIVE ${SOURCE}/examples/demo-pool ${SOURCE}/examples/demo-pool/*)
foreach(name IN LISTS pool_files)
  list(APPEND expected share/qpool/demo-pool/${name})
endforeach()
file(GLOB_RECURSE installed RELATIVE ${base} ${base}/*)
list(SORT expected)
list(SORT installed)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()
function(expect_same installed_file source_file)
  file(SHA256 ${installed_file} got)
  file(SHA256 ${source_file} want)
  if(NOT got STREQUAL want)
    message(FATAL_ERROR "${installed_file} is not a copy of ${source_file}")
  endif()
endfunction()
expect_same(${base}/bin/qpool ${DOOR})
expect_same(${base}/bin/qpoolctl ${TOOLS})
expect_same(${base}/share/man/man1/qpool.1 ${SOURCE}/docs/qpool.1)
expect_same(${base}/share/man/man1/qpoolctl.1 ${SOURCE}/docs/qpoolctl.1)
foreach(name IN LISTS pool_files)
  expect_same(${base}/share/qpool/demo-pool/${name} ${SOURCE}/examples/demo-pool/${name})
endforeach()
foreach(program qpool qpoolctl)
  execute_process(COMMAND test -x ${base}/bin/${program} RESULT_VARIABLE not_executable)
  if(NOT not_executable EQUAL 0)
    message(FATAL_ERROR "${base}/bin/${program} is not executable")
  endif()
endforeach()

# man reads the installed pages: no warning from man or groff (w: every warning groff has), and
# the sections a reader looks for.
find_program(MAN man)
if(NOT MAN)
  message(FATAL_ERROR "man is not installed (apt-get install man-db groff-base)")
endif()
# The installed page `page` as man renders it at 80 columns; a warning fails the install.
function(rendered_page page out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat
                          ${MAN} --warnings=w -l ${base}/share/man/man1/${page}
                  RESULT_VARIABLE result OUTPUT_VARIABLE text ERROR_VARIABLE warnings)
  if(NOT result EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "man -l ${page} ended with ${result}:\n${warnings}")
  endif()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()
# The sections a reader of `text` looks for, and the words that must show as they are typed.
function(expect_page text sections words)
  foreach(heading IN LISTS sections)
    if(NOT text MATCHES "\n${heading}\n")
      message(FATAL_ERROR "the page has no ${heading} section:\n${text}")
    endif()
  endforeach()
  foreach(word IN LISTS words)
    string(FIND "${text}" "${word}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "the page does not show ${word} as typed:\n${text}")
    endif()
  endforeach()
endfunction()

rendered_page(qpool.1 page)
expect_page("${page}"
  "NAME;SYNOPSIS;DESCRIPTION;OPTIONS;THE CALLER'S LINE;FILES;ENVIRONMENT;EXIT STATUS;SIGNALS;SEE ALSO"
  "--connect=PORT;--stdio;--drop-file=PATH;--telnet;--utf8;--home-after-clear;--real-name;--local-screen;--verbose;--help;--version;QPOOL_COM1")
rendered_page(qpoolctl.1 tools_page)
expect_page("${tools_page}" "NAME;SYNOPSIS;DESCRIPTION;SUBCOMMANDS;EXIT STATUS;SEE ALSO"
  "qpoolctl check [POOL_DIR];FILE:LINE:;qpool(1)")
