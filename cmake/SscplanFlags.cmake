# One interface target that carries the warnings and checks of every target of ours.
add_library(sscplan_flags INTERFACE)
# -Werror is for the project's own test run (scripts/test), not for packagers' builds,
# whose newer compilers may warn about what this one does not.
target_compile_options(sscplan_flags INTERFACE -Wall -Wextra $<$<BOOL:${SSCPLAN_WERROR}>:-Werror>)
target_compile_definitions(sscplan_flags INTERFACE _GLIBCXX_ASSERTIONS)
target_include_directories(sscplan_flags INTERFACE ${PROJECT_SOURCE_DIR})

if(SSCPLAN_SANITIZE OR SSCPLAN_FUZZ)
  target_compile_options(sscplan_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(sscplan_flags INTERFACE -fsanitize=address,undefined)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC 12 reports a false maybe-uninitialized inside <regex> under the sanitizers.
    target_compile_options(sscplan_flags INTERFACE -Wno-maybe-uninitialized)
  endif()
endif()
if(SSCPLAN_FUZZ)
  # clang 14, the default, fails to compile the HTTP engine's coroutines with the
  # sanitizers ("Cannot represent a difference across sections").
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR CMAKE_CXX_COMPILER_VERSION VERSION_LESS 16)
    message(FATAL_ERROR "SSCPLAN_FUZZ needs clang 16 or newer (CXX=clang++-16)")
  endif()
  # Boost 1.74's Asio looks for clang's coroutines only in libc++; clang 16 has them with
  # GCC 12's standard library too, which the server's HTTP engine is written against.
  target_compile_definitions(sscplan_flags INTERFACE BOOST_ASIO_HAS_CO_AWAIT=1)
  # Coverage feedback from every library, not only from the fuzz targets themselves.
  target_compile_options(sscplan_flags INTERFACE -fsanitize=fuzzer-no-link)
endif()

# sscplan_library(NAME SOURCES... [DEPENDS targets...]) makes the library target
# sscplan_NAME for one folder.
function(sscplan_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPENDS" ${ARGN})
  add_library(sscplan_${name} STATIC ${ARG_SOURCES})
  target_link_libraries(sscplan_${name} PUBLIC sscplan_flags ${ARG_DEPENDS})
endfunction()
