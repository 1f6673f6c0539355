# The description for software centres once the project has its web
# addresses: each one set is in it, escaped for XML, and it still passes its
# validator. Arguments: METAINFO_TEMPLATE, METAINFO_OUTPUT, PROJECT_VERSION,
# KORVEL_HOMEPAGE_URL, KORVEL_BUGTRACKER_URL, KORVEL_SCREENSHOT_URL.
set(addresses
  "<url type=\"homepage\">${KORVEL_HOMEPAGE_URL}</url>"
  "<url type=\"bugtracker\">${KORVEL_BUGTRACKER_URL}</url>"
  "<image>${KORVEL_SCREENSHOT_URL}</image>")
list(TRANSFORM addresses REPLACE "&" "&amp;")
include(${CMAKE_CURRENT_LIST_DIR}/../../app/desktop/configure_metainfo.cmake)

execute_process(COMMAND appstreamcli validate --no-net ${METAINFO_OUTPUT}
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(rc)
  message(FATAL_ERROR "appstreamcli validate:\n${out}")
endif()
file(READ ${METAINFO_OUTPUT} metainfo)
foreach(address IN LISTS addresses)
  string(FIND "${metainfo}" "${address}" at)
  if(at LESS 0)
    message(FATAL_ERROR "${address} is not in the description:\n${metainfo}")
  endif()
endforeach()
string(FIND "${metainfo}" "<!--" comment)
if(comment GREATER_EQUAL 0)
  message(FATAL_ERROR "an address set is still a comment:\n${metainfo}")
endif()
