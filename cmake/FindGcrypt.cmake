# Finds libgcrypt and libgpg-error, which it needs, by their headers and libraries alone,
# so that the same lookup serves the native build and a cross build whose
# CMAKE_FIND_ROOT_PATH holds the target's libraries (a MinGW build finds the import
# libraries libgcrypt.dll.a and libgpg-error.dll.a; the programs then use the DLLs beside
# them).
#
# Gives Gcrypt_FOUND, Gcrypt_VERSION and the imported target Gcrypt::Gcrypt.

find_path(Gcrypt_INCLUDE_DIR gcrypt.h)
find_library(Gcrypt_LIBRARY NAMES gcrypt libgcrypt)
find_path(GpgError_INCLUDE_DIR gpg-error.h)
find_library(GpgError_LIBRARY NAMES gpg-error libgpg-error)

if(Gcrypt_INCLUDE_DIR AND EXISTS ${Gcrypt_INCLUDE_DIR}/gcrypt.h)
  file(STRINGS ${Gcrypt_INCLUDE_DIR}/gcrypt.h version_line
       REGEX "^#define GCRYPT_VERSION \"[0-9.]+\"")
  string(REGEX REPLACE "^#define GCRYPT_VERSION \"([0-9.]+)\".*" "\\1" Gcrypt_VERSION
         "${version_line}")
endif()

include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Gcrypt
  REQUIRED_VARS Gcrypt_LIBRARY Gcrypt_INCLUDE_DIR GpgError_LIBRARY GpgError_INCLUDE_DIR
  VERSION_VAR Gcrypt_VERSION)
mark_as_advanced(Gcrypt_INCLUDE_DIR Gcrypt_LIBRARY GpgError_INCLUDE_DIR GpgError_LIBRARY)

if(Gcrypt_FOUND AND NOT TARGET Gcrypt::Gcrypt)
  add_library(Gcrypt::GpgError UNKNOWN IMPORTED)
  set_target_properties(Gcrypt::GpgError PROPERTIES
    IMPORTED_LOCATION ${GpgError_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${GpgError_INCLUDE_DIR})
  add_library(Gcrypt::Gcrypt UNKNOWN IMPORTED)
  set_target_properties(Gcrypt::Gcrypt PROPERTIES
    IMPORTED_LOCATION ${Gcrypt_LIBRARY}
    INTERFACE_INCLUDE_DIRECTORIES ${Gcrypt_INCLUDE_DIR}
    INTERFACE_LINK_LIBRARIES Gcrypt::GpgError)
endif()
