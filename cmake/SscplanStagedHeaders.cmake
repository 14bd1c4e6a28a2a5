# Debian's header-only libraries for the cross build. Their headers sit in /usr/include
# beside glibc's, which must never reach the MinGW-w64 compiler; each library gets a folder
# of links to its own headers alone.
set(staged_headers ${CMAKE_BINARY_DIR}/staged-headers)

# sscplan_staged_headers(TARGET FOLDER HEADERS...): an interface target whose include folder
# holds links to the given entries of /usr/include.
function(sscplan_staged_headers target folder)
  foreach(header ${ARGN})
    if(NOT EXISTS /usr/include/${header})
      message(FATAL_ERROR "/usr/include/${header} is missing (scripts/install-deps installs it)")
    endif()
    file(MAKE_DIRECTORY ${staged_headers}/${folder})
    file(CREATE_LINK /usr/include/${header} ${staged_headers}/${folder}/${header} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  target_include_directories(${target} SYSTEM INTERFACE ${staged_headers}/${folder})
endfunction()

sscplan_staged_headers(nlohmann_json::nlohmann_json nlohmann_json nlohmann)
# Debian's SimpleIni.h keeps its template definitions behind SI_IMPLEMENTATION for the
# library built from it on Linux; on Windows it converts text through the system's own
# functions and so needs nothing of that library: the definitions come with the header.
sscplan_staged_headers(SimpleIni::SimpleIni simpleini SimpleIni.h)
target_compile_definitions(SimpleIni::SimpleIni INTERFACE SI_IMPLEMENTATION)
