# Run by CPack on the staged files: every man page compressed at the highest
# level, without the name and time stamp that would make packages differ.
file(GLOB_RECURSE pages "${CPACK_TEMPORARY_DIRECTORY}/*")
list(FILTER pages INCLUDE REGEX "/share/man/[^/]+/[^/]+$")
list(FILTER pages EXCLUDE REGEX "\\.gz$")
foreach(page IN LISTS pages)
  execute_process(COMMAND gzip -9nf ${page} RESULT_VARIABLE rc)
  if(rc)
    message(FATAL_ERROR "could not compress ${page}")
  endif()
endforeach()
