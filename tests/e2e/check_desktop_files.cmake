# Installs the build into an empty staging folder, as a packager does
# (DESTDIR, so folders given as absolute paths, the standard TWAIN folder
# among them, land there too), and checks what the desktop reads there: the
# menu entry and the description for software centres pass their validators
# and name the installed program and icon, and the icon theme holds the icon
# in every size it lists. Every installed file must be in the stage.
# Arguments: BUILD, STAGE, PREFIX (the configured one), ID, DATADIR, BINDIR, SIZES.
# Without a stage the install would go to the real folders.
if(NOT IS_ABSOLUTE "${STAGE}" OR NOT IS_ABSOLUTE "${PREFIX}")
  message(FATAL_ERROR "STAGE and PREFIX must be absolute folders")
endif()
file(REMOVE_RECURSE ${STAGE})
execute_process(COMMAND ${CMAKE_COMMAND} -E env DESTDIR=${STAGE} ${CMAKE_COMMAND} --install ${BUILD}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(rc)
  message(FATAL_ERROR "cmake --install failed")
endif()
# The manifest names the files as installed, without the stage.
file(STRINGS ${BUILD}/install_manifest.txt installed)
foreach(file ${installed})
  if(NOT EXISTS ${STAGE}${file})
    message(FATAL_ERROR "${file} was installed outside the stage")
  endif()
endforeach()
set(PREFIX ${STAGE}${PREFIX})

function(check_tool)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(rc)
    message(FATAL_ERROR "${ARGN}:\n${out}")
  endif()
endfunction()

set(desktop ${PREFIX}/${DATADIR}/applications/${ID}.desktop)
set(metainfo ${PREFIX}/${DATADIR}/metainfo/${ID}.metainfo.xml)
check_tool(desktop-file-validate ${desktop})
check_tool(appstreamcli validate --no-net ${metainfo})

file(STRINGS ${desktop} exec REGEX "^Exec=")
string(REGEX REPLACE "^Exec=([^ ]*).*" "\\1" program "${exec}")
if(NOT EXISTS ${PREFIX}/${BINDIR}/${program})
  message(FATAL_ERROR "the menu entry starts ${program}, which is not installed")
endif()
file(STRINGS ${desktop} icon REGEX "^Icon=")
if(NOT icon STREQUAL "Icon=${ID}")
  message(FATAL_ERROR "the menu entry shows the icon '${icon}'")
endif()

# A PNG's width and height are the big-endian words at bytes 16 and 20.
foreach(size ${SIZES})
  set(png ${PREFIX}/${DATADIR}/icons/hicolor/${size}x${size}/apps/${ID}.png)
  if(NOT EXISTS ${png})
    message(FATAL_ERROR "no icon of size ${size}")
  endif()
  file(READ ${png} header HEX OFFSET 16 LIMIT 8)
  math(EXPR expected "${size}" OUTPUT_FORMAT HEXADECIMAL)
  string(SUBSTRING ${expected} 2 -1 digits)
  string(LENGTH "${digits}" length)
  math(EXPR pad "8 - ${length}")
  string(REPEAT "0" ${pad} zeros)
  if(NOT header STREQUAL "${zeros}${digits}${zeros}${digits}")
    message(FATAL_ERROR "the icon of size ${size} is ${header}")
  endif()
endforeach()
