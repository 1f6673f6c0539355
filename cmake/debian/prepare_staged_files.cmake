# Run by CPack on the staged files, as Debian's own tools leave them: every
# man page compressed at the highest level, without the name and time stamp
# that would make packages differ; every ELF file (stripped already) without
# the compiler's .comment and .note sections.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER pages INCLUDE REGEX "/share/man/[^/]+/[^/]+$")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf ${page} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

file(GLOB_RECURSE staged "${CPACK_TEMPORARY_DIRECTORY}/*")
foreach(file IN LISTS staged)
  if(NOT IS_SYMLINK ${file})
    file(READ ${file} magic LIMIT 4 HEX)
    if(magic STREQUAL "7f454c46")
      execute_process(COMMAND strip --remove-section=.comment --remove-section=.note ${file}
                      COMMAND_ERROR_IS_FATAL ANY)
    endif()
  endif()
endforeach()
