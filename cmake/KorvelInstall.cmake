# Where `cmake --install` puts things. The program goes to bin/; the installed
# Windows directory is one private folder, lib/korvel-acquire/, with the
# platform library, TWAIN_32.DLL and twain_32/ holding the data sources and
# their device profiles. The platform library takes its own folder as the
# Windows directory, and every file finds the libraries it needs relative to
# itself, so an installation works under any prefix and when moved.
#
# The installation has three parts, each a Debian package: `program` (the
# programs and what the desktop knows of them; whatever names no part),
# `runtime` (the Windows directory: the platform library, the manager and the
# sources with their devices) and `development`.
include(GNUInstallDirs)
set(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME program)

set(KORVEL_INSTALL_WINDIR ${CMAKE_INSTALL_LIBDIR}/korvel-acquire)
set(KORVEL_INSTALL_SOURCES_DIR ${KORVEL_INSTALL_WINDIR}/twain_32)
file(RELATIVE_PATH KORVEL_BIN_TO_WINDIR ${CMAKE_INSTALL_FULL_BINDIR}
     ${CMAKE_INSTALL_FULL_LIBDIR}/korvel-acquire)

# A program in bin/ that links the platform library.
function(korvel_install_program target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN/${KORVEL_BIN_TO_WINDIR}")
  install(TARGETS ${target} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endfunction()

# A library of the Windows directory itself: the platform library, the manager.
function(korvel_install_windir_library target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH "$ORIGIN")
  install(TARGETS ${target} LIBRARY DESTINATION ${KORVEL_INSTALL_WINDIR} COMPONENT runtime)
endfunction()

# A data source library in twain_32/, or a program beside it. Copied elsewhere (a folder that another
# TWAIN manager searches), it still finds the platform library at the
# installed place.
function(korvel_install_source target)
  set_target_properties(${target} PROPERTIES INSTALL_RPATH
    "$ORIGIN/..;${CMAKE_INSTALL_FULL_LIBDIR}/korvel-acquire")
  install(TARGETS ${target}
    LIBRARY DESTINATION ${KORVEL_INSTALL_SOURCES_DIR} COMPONENT runtime
    RUNTIME DESTINATION ${KORVEL_INSTALL_SOURCES_DIR} COMPONENT runtime)
endfunction()
