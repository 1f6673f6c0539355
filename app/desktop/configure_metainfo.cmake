# Writes the description for software centres: METAINFO_OUTPUT from
# METAINFO_TEMPLATE with PROJECT_VERSION and the web addresses
# KORVEL_HOMEPAGE_URL, KORVEL_BUGTRACKER_URL and KORVEL_SCREENSHOT_URL. The
# validators refuse an empty address, so one not set stays in it as a comment.
# Included by the build, or run with -P and those settings.
foreach(kind HOMEPAGE BUGTRACKER SCREENSHOT)
  string(REPLACE "&" "&amp;" KORVEL_${kind}_URL "${KORVEL_${kind}_URL}")
  if(KORVEL_${kind}_URL)
    set(KORVEL_${kind}_OPEN "")
    set(KORVEL_${kind}_CLOSE "")
  else()
    set(KORVEL_${kind}_OPEN "<!-- ")
    set(KORVEL_${kind}_CLOSE " -->")
  endif()
endforeach()
configure_file(${METAINFO_TEMPLATE} ${METAINFO_OUTPUT} @ONLY)
