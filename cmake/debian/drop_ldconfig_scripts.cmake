# Run by CPack on the packages it built. For a package with a public library
# CPack writes a postinst and a postrm that only call ldconfig; Debian renews
# the linker cache through the package's trigger instead, so the package is
# built again without them.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree ${CPACK_TOPLEVEL_DIRECTORY}/without-ldconfig-scripts)
  file(REMOVE_RECURSE ${tree})
  execute_process(COMMAND dpkg-deb -R ${package} ${tree} COMMAND_ERROR_IS_FATAL ANY)
  if(EXISTS ${tree}/DEBIAN/triggers)
    foreach(script postinst postrm)
      file(READ ${tree}/DEBIAN/${script} text)
      string(REGEX REPLACE "#!/bin/sh|set -e|if \\[ \"\\$1\" = \"[a-z]+\" \\]; then|ldconfig|fi|[ \t\n]"
             "" rest "${text}")
      if(rest)
        message(FATAL_ERROR "${package}: the ${script} does more than call ldconfig:\n${text}")
      endif()
      file(REMOVE ${tree}/DEBIAN/${script})
    endforeach()
    execute_process(COMMAND dpkg-deb --root-owner-group -b ${tree} ${package}
                    COMMAND_ERROR_IS_FATAL ANY OUTPUT_QUIET)
  endif()
  file(REMOVE_RECURSE ${tree})
endforeach()
