# `cpack` in the build folder makes the Debian packages of the installation,
# under the prefix the build was configured with (/usr for a distribution
# package), one per part of the installation (cmake/KorvelInstall.cmake): the
# program, the run-time library with the manager and the sources, and the
# development files.
set(KORVEL_PACKAGE_MAINTAINER "Korvel Acquire developers <korvel-acquire@example.org>"
    CACHE STRING "Maintainer of the Debian packages: a name and a mail address")

# The run-time package is named after the library's SONAME.
set(KORVEL_SDK_SOVERSION 0)
if(TARGET korvel_sdk)
  get_target_property(KORVEL_SDK_SOVERSION korvel_sdk SOVERSION)
endif()
set(KORVEL_PROGRAM_PACKAGE korvel-acquire)
set(KORVEL_RUNTIME_PACKAGE libkorvel-scan${KORVEL_SDK_SOVERSION})
set(KORVEL_DEVELOPMENT_PACKAGE libkorvel-scan-dev)
set(KORVEL_PACKAGE_COMPONENTS program runtime)
if(TARGET korvel_sdk)
  list(APPEND KORVEL_PACKAGE_COMPONENTS development)
endif()

# The changelog's latest entry is the package's version.
file(STRINGS cmake/debian/changelog.in KORVEL_CHANGELOG_HEAD LIMIT_COUNT 1)
if(NOT KORVEL_CHANGELOG_HEAD MATCHES "^${KORVEL_PROGRAM_PACKAGE} \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in has no entry for version ${PROJECT_VERSION}")
endif()

# The copyright file: LICENSE in Debian's machine-readable form.
file(STRINGS LICENSE KORVEL_LICENSE_LINES)
set(KORVEL_COPYRIGHT_NOTICE)
set(KORVEL_COPYRIGHT_LICENSE)
foreach(line IN LISTS KORVEL_LICENSE_LINES)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(KORVEL_COPYRIGHT_NOTICE ${CMAKE_MATCH_1})
  elseif(KORVEL_COPYRIGHT_NOTICE AND (KORVEL_COPYRIGHT_LICENSE OR line))
    if(line)
      string(APPEND KORVEL_COPYRIGHT_LICENSE " ${line}\n")
    else()
      string(APPEND KORVEL_COPYRIGHT_LICENSE " .\n")
    endif()
  endif()
endforeach()
string(STRIP "${KORVEL_COPYRIGHT_LICENSE}" KORVEL_COPYRIGHT_LICENSE)
string(PREPEND KORVEL_COPYRIGHT_LICENSE " ")
set(KORVEL_COPYRIGHT_SOURCE)
if(KORVEL_HOMEPAGE_URL)
  set(KORVEL_COPYRIGHT_SOURCE "Source: ${KORVEL_HOMEPAGE_URL}\n")
endif()

set(KORVEL_DEBIAN_DIR ${CMAKE_BINARY_DIR}/debian)
configure_file(cmake/debian/copyright.in ${KORVEL_DEBIAN_DIR}/copyright @ONLY)
configure_file(cmake/debian/changelog.in ${KORVEL_DEBIAN_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${KORVEL_DEBIAN_DIR}/changelog.gz
  COMMAND gzip -9nfk ${KORVEL_DEBIAN_DIR}/changelog
  DEPENDS ${KORVEL_DEBIAN_DIR}/changelog)
add_custom_target(korvel_debian_changelog ALL DEPENDS ${KORVEL_DEBIAN_DIR}/changelog.gz)

# Every package carries both in its documentation folder; an installation by
# hand does not take them (EXCLUDE_FROM_ALL: only a part's own installation).
foreach(component IN LISTS KORVEL_PACKAGE_COMPONENTS)
  string(TOUPPER ${component} COMPONENT)
  set(docdir ${CMAKE_INSTALL_DATADIR}/doc/${KORVEL_${COMPONENT}_PACKAGE})
  install(FILES ${KORVEL_DEBIAN_DIR}/copyright ${KORVEL_DEBIAN_DIR}/changelog.gz
          DESTINATION ${docdir} COMPONENT ${component} EXCLUDE_FROM_ALL)
  set(CPACK_DEBIAN_${COMPONENT}_PACKAGE_NAME ${KORVEL_${COMPONENT}_PACKAGE})
endforeach()

set(CPACK_PACKAGE_VENDOR "Korvel Acquire")
set(CPACK_PACKAGE_HOMEPAGE_URL ${KORVEL_HOMEPAGE_URL})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${KORVEL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SOURCE ${KORVEL_PROGRAM_PACKAGE})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${KORVEL_PACKAGE_COMPONENTS})
set(CPACK_STRIP_FILES ON)
# Man pages compressed and binaries without the compiler's notes, as Debian's
# tools leave them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/prepare_staged_files.cmake)

set(KORVEL_SAME_VERSION "(= ${PROJECT_VERSION})")

set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PROGRAM_PACKAGE_DEPENDS "${KORVEL_RUNTIME_PACKAGE} ${KORVEL_SAME_VERSION}")
# Network scanners through eSCL and WSD, and SANE's own tools to check a scanner.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_RECOMMENDS "sane-airscan, sane-utils")
set(CPACK_DEBIAN_PROGRAM_DESCRIPTION "Desktop scanning tool with its own TWAIN engine
Korvel Acquire makes a quick preview of the page, lets you mark an area in
centimetres and scans exactly that area at 300 dpi. It brings its own TWAIN
manager, a virtual scanner with two demonstration devices and a source for
every scanner that SANE finds, USB or network.
.
korvel-scan scans from the command line into PNM, PNG, TIFF, JPEG or
multi-page PDF files; korvel-list-sources lists the scanners.")

set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION "Korvel Acquire scanning library with its TWAIN manager and sources
libkorvel-scan lists the scanners, scans pages with the options a program
asks for, one by one as they arrive, and writes them as PNM, PNG, TIFF or
JPEG files, or page by page into multi-page PDF and TIFF documents.
.
The package holds what the library scans through as well: the TWAIN
manager of Korvel Acquire, its virtual scanner with two demonstration
devices and its source for every scanner that SANE finds.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "${KORVEL_RUNTIME_PACKAGE} ${KORVEL_SAME_VERSION}")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION "Korvel Acquire scanning library: development files
The C++ headers of libkorvel-scan, its CMake package (find_package of
KorvelScan) and its pkg-config file (korvel-scan), the API reference and an
example program that scans from the first scanner, or the one named, into
a multi-page PDF.")

# The run-time packages are found from the libraries the files link; the
# platform library is the run-time package's own.
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KORVEL_WINDIR})
# The public library: its shlibs (the private libraries have no SONAME), and
# the linker cache renewed once per installation by a trigger.
if(TARGET korvel_sdk)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
  set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
  set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/debian/triggers)
  set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/drop_ldconfig_scripts.cmake)
endif()
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
include(CPack)
