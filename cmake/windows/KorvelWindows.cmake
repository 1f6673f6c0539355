# The Windows build, cross-compiled with mingw-w64 (cmake/windows/
# mingw-w64-x86_64-posix.cmake): the platform layer over the real Win32 API,
# the image pack with BMP files only, the engine, the acquisition front, the
# virtual scanner as a Windows .ds, and the tests that run under Wine against
# its own TWAIN manager. No Qt: the windows of the program are left out.

set(KORVEL_WINDOWS_SOURCES_DIR ${CMAKE_BINARY_DIR}/twain_64)
set(CMAKE_RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
set(CMAKE_LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
# Each program and library carries its C and C++ run time, so Wine needs no
# mingw DLLs beside them.
add_link_options(-static -static-libgcc -static-libstdc++)
# Image libraries that Debian does not build for mingw: BMP files only.
add_compile_definitions(KORVEL_BMP_ONLY)

find_package(Threads REQUIRED)

add_library(korvel_twain_protocol INTERFACE)
target_include_directories(korvel_twain_protocol INTERFACE ${PROJECT_SOURCE_DIR})

set(KORVEL_WIN_DIR ${PROJECT_SOURCE_DIR}/platform/win/windows)
file(GLOB KORVEL_WIN_SOURCES CONFIGURE_DEPENDS ${KORVEL_WIN_DIR}/src/*.cpp)
add_library(korvel_win STATIC ${KORVEL_WIN_SOURCES})
target_include_directories(korvel_win PUBLIC ${KORVEL_WIN_DIR}/include)
korvel_target(korvel_win)

set(KORVEL_RTL_DIR ${PROJECT_SOURCE_DIR}/platform/rtl)
file(GLOB KORVEL_RTL_SOURCES CONFIGURE_DEPENDS ${KORVEL_RTL_DIR}/src/*.cpp)
list(REMOVE_ITEM KORVEL_RTL_SOURCES ${KORVEL_RTL_DIR}/src/user_locale.cpp)
add_library(korvel_rtl STATIC ${KORVEL_RTL_SOURCES} ${KORVEL_RTL_DIR}/windows/user_locale.cpp)
target_include_directories(korvel_rtl PUBLIC ${KORVEL_RTL_DIR}/include PRIVATE ${KORVEL_RTL_DIR}/src)
target_link_libraries(korvel_rtl PUBLIC korvel_win)
korvel_target(korvel_rtl)

set(KORVEL_IMAGE_DIR ${PROJECT_SOURCE_DIR}/platform/image/src)
file(GLOB KORVEL_IMAGE_SOURCES CONFIGURE_DEPENDS ${KORVEL_IMAGE_DIR}/*.cpp)
list(REMOVE_ITEM KORVEL_IMAGE_SOURCES
  ${KORVEL_IMAGE_DIR}/jpeg_file.cpp
  ${KORVEL_IMAGE_DIR}/png_file.cpp
  ${KORVEL_IMAGE_DIR}/tiff_file.cpp)
# Saving (the main window's "Save..." command, POSIX files and zlib) is not
# part of this build either.
list(REMOVE_ITEM KORVEL_IMAGE_SOURCES
  ${KORVEL_IMAGE_DIR}/image_save.cpp
  ${KORVEL_IMAGE_DIR}/jpeg_write.cpp
  ${KORVEL_IMAGE_DIR}/pdf_write.cpp
  ${KORVEL_IMAGE_DIR}/png_write.cpp
  ${KORVEL_IMAGE_DIR}/replace_file.cpp
  ${KORVEL_IMAGE_DIR}/save_rows.cpp
  ${KORVEL_IMAGE_DIR}/tiff_write.cpp)
add_library(korvel_image STATIC ${KORVEL_IMAGE_SOURCES}
  ${PROJECT_SOURCE_DIR}/platform/image/windows/library_formats.cpp)
target_include_directories(korvel_image PUBLIC ${PROJECT_SOURCE_DIR}/platform/image/include
  PRIVATE ${KORVEL_IMAGE_DIR})
target_link_libraries(korvel_image PUBLIC korvel_rtl korvel_win)
korvel_target(korvel_image)

add_subdirectory(twain)
add_subdirectory(acquire)

# BMP only: the image libraries are stand-ins that add nothing, and the code
# that needs them is left out.
foreach(library PNG::PNG TIFF::TIFF JPEG::JPEG)
  add_library(${library} INTERFACE IMPORTED)
endforeach()
add_subdirectory(sources/virtual/device)

# The virtual scanner: korvel_virtual.ds, exporting DS_Entry only. Its Qt
# dialog is left out: the profile's user answers.
set(KORVEL_VIRTUAL_DIR ${PROJECT_SOURCE_DIR}/sources/virtual)
file(GLOB KORVEL_VIRTUAL_SOURCES CONFIGURE_DEPENDS ${KORVEL_VIRTUAL_DIR}/*.cpp)
list(REMOVE_ITEM KORVEL_VIRTUAL_SOURCES
  ${KORVEL_VIRTUAL_DIR}/scan_dialog.cpp
  ${KORVEL_VIRTUAL_DIR}/library_folder.cpp)
# The kit's file writers write BMP only here (KORVEL_BMP_ONLY).
file(GLOB KORVEL_SOURCE_KIT CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/sources/kit/*.cpp)
# The kit's progress window needs Qt, which this build has none of.
list(REMOVE_ITEM KORVEL_SOURCE_KIT ${PROJECT_SOURCE_DIR}/sources/kit/indicators.cpp)
add_library(korvel_virtual MODULE ${KORVEL_VIRTUAL_SOURCES} ${KORVEL_SOURCE_KIT}
  ${KORVEL_VIRTUAL_DIR}/windows/library_folder.cpp
  ${KORVEL_VIRTUAL_DIR}/windows/scan_dialog.cpp
  ${PROJECT_SOURCE_DIR}/sources/kit/windows/indicators.cpp
  ${KORVEL_VIRTUAL_DIR}/windows/korvel_virtual.def)
target_include_directories(korvel_virtual PRIVATE ${PROJECT_SOURCE_DIR})
target_link_libraries(korvel_virtual PRIVATE korvel_vscan_device korvel_twain_protocol korvel_win)
set_target_properties(korvel_virtual PROPERTIES
  PREFIX ""
  SUFFIX ".ds"
  LIBRARY_OUTPUT_DIRECTORY ${KORVEL_WINDOWS_SOURCES_DIR})
korvel_target(korvel_virtual)

# The tests that run under Wine (tests/windows/run-wine-tests), on GoogleTest
# built from the sources Debian's libgtest-dev ships.
if(KORVEL_BUILD_TESTS)
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  set(KORVEL_WINDOWS_TESTS_DIR ${PROJECT_SOURCE_DIR}/tests/windows)
  add_executable(windows_tests
    ${KORVEL_WINDOWS_TESTS_DIR}/platform_test.cpp
    ${KORVEL_WINDOWS_TESTS_DIR}/wine_front_test.cpp
    ${KORVEL_WINDOWS_TESTS_DIR}/wine_manager_test.cpp
    ${KORVEL_WINDOWS_TESTS_DIR}/wine_scanner.cpp)
  target_link_libraries(windows_tests PRIVATE korvel_acquire korvel_vscan_expect gtest_main)
  add_dependencies(windows_tests korvel_virtual)
  korvel_target(windows_tests)
endif()
