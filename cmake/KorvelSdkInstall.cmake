# The scanning library for other programs. The library goes to the public
# library folder and finds the platform library in the Windows directory
# beside it; the development part adds its headers, a CMake package giving
# KorvelScan::korvel-scan, a pkg-config file (korvel-scan), the example and
# the API reference. Every file finds the others relative to itself.
include(CMakePackageConfigHelpers)

set(KORVEL_SDK_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/KorvelScan)
set(KORVEL_SDK_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
# The development package's documentation folder.
set(KORVEL_SDK_DOCDIR ${CMAKE_INSTALL_DATADIR}/doc/libkorvel-scan-dev)

set_target_properties(korvel_sdk PROPERTIES EXPORT_NAME korvel-scan)
# Its headers need C++20 of the programs that include them.
target_compile_features(korvel_sdk PUBLIC cxx_std_20)
install(TARGETS korvel_sdk EXPORT KorvelScanTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
  INCLUDES DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY sdk/include/korvel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
        COMPONENT development)

install(EXPORT KorvelScanTargets NAMESPACE KorvelScan:: DESTINATION ${KORVEL_SDK_CMAKEDIR}
        COMPONENT development)
configure_package_config_file(cmake/sdk/KorvelScanConfig.cmake.in
  ${CMAKE_BINARY_DIR}/sdk/KorvelScanConfig.cmake INSTALL_DESTINATION ${KORVEL_SDK_CMAKEDIR})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/sdk/KorvelScanConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/sdk/KorvelScanConfig.cmake
              ${CMAKE_BINARY_DIR}/sdk/KorvelScanConfigVersion.cmake
        DESTINATION ${KORVEL_SDK_CMAKEDIR} COMPONENT development)

# pkg-config finds the prefix from the file's own folder.
file(RELATIVE_PATH KORVEL_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${KORVEL_SDK_PKGCONFIGDIR}
     ${CMAKE_INSTALL_PREFIX})
file(RELATIVE_PATH KORVEL_PC_LIBDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_LIBDIR})
file(RELATIVE_PATH KORVEL_PC_INCLUDEDIR ${CMAKE_INSTALL_PREFIX} ${CMAKE_INSTALL_FULL_INCLUDEDIR})
configure_file(cmake/sdk/korvel-scan.pc.in ${CMAKE_BINARY_DIR}/sdk/korvel-scan.pc @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/sdk/korvel-scan.pc DESTINATION ${KORVEL_SDK_PKGCONFIGDIR}
        COMPONENT development)

install(DIRECTORY sdk/examples/scan-to-pdf DESTINATION ${KORVEL_SDK_DOCDIR}/examples
        COMPONENT development)

# The API reference, built with every build when it is to be installed.
option(KORVEL_INSTALL_SDK_REFERENCE
  "Build the scanning library's API reference with the rest and install it (needs Doxygen)" OFF)
if(KORVEL_INSTALL_SDK_REFERENCE)
  if(NOT TARGET korvel_sdk_docs)
    message(FATAL_ERROR "KORVEL_INSTALL_SDK_REFERENCE needs Doxygen")
  endif()
  add_custom_target(korvel_sdk_reference ALL DEPENDS korvel_sdk_docs)
  set(reference_dir ${KORVEL_SDK_DOCDIR}/reference)
  install(DIRECTORY ${PROJECT_BINARY_DIR}/sdk/docs/html/ DESTINATION ${reference_dir}
          COMPONENT development)
  # Registered with the system's documentation index, in the package only
  # (its paths are those of the configured prefix).
  set(KORVEL_REFERENCE_DIR ${CMAKE_INSTALL_PREFIX}/${reference_dir})
  configure_file(cmake/debian/reference.doc-base.in ${CMAKE_BINARY_DIR}/debian/reference.doc-base
                 @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/debian/reference.doc-base
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc-base RENAME libkorvel-scan-dev.reference
          COMPONENT development EXCLUDE_FROM_ALL)
endif()
