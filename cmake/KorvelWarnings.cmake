# Warnings and sanitizers for every target of the project.
add_library(korvel_options INTERFACE)
target_compile_options(korvel_options INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wcast-align -Wformat=2 -Wimplicit-fallthrough
  $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor>)
if(KORVEL_WERROR)
  target_compile_options(korvel_options INTERFACE -Werror)
endif()
if(KORVEL_SANITIZE)
  target_compile_options(korvel_options INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  target_link_options(korvel_options INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    # Clang puts the sanitizer runtime into programs only: the shared
    # libraries take its names from the program that loads them.
    target_link_options(korvel_options INTERFACE -Wl,-z,undefs)
  endif()
  target_sources(korvel_options INTERFACE
    $<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:${CMAKE_CURRENT_LIST_DIR}/sanitizer_options.cpp>)
endif()

# A library whose symbols other shared objects (the manager, the sources) resolve.
function(korvel_target target)
  target_link_libraries(${target} PRIVATE korvel_options)
endfunction()
