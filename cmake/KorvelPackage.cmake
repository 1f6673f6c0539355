# `cpack` in the build folder makes a Debian package of the installation, under
# the prefix the build was configured with (/usr for a distribution package).
set(CPACK_PACKAGE_NAME korvel-acquire)
set(CPACK_PACKAGE_VENDOR "Korvel Acquire")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Desktop scanning tool with its own TWAIN engine")
set(CPACK_PACKAGE_DESCRIPTION "Pick a scanner, preview it at a low resolution, mark an area in \
centimetres and scan exactly that area at 300 dpi. Brings its own TWAIN manager and a virtual \
scanner with two demonstration devices.")
set(CPACK_PACKAGE_CONTACT "Korvel Acquire developers" CACHE STRING
    "Maintainer of the Debian package")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
# The run-time packages are found from the libraries the files link; the
# platform library is the package's own.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${KORVEL_WINDIR})
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_GENERATOR DEB)
include(CPack)
