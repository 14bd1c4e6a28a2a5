# Read by cpack (CPACK_PROJECT_CONFIG_FILE): each package's library dependencies from
# dpkg-shlibdeps over its built programs, followed by what dpkg-shlibdeps cannot see.
# SHLIBS_WORK, SHLIBS_SSCPLAN, SHLIBS_SERVER (program lists), SHLIBS_SSCPLAN_EXTRA and
# SHLIBS_SERVER_EXTRA are set by the generated file that includes this one.
function(sscplan_shlibs variable extra)
  # dpkg-shlibdeps wants to run beside a debian/control; an empty one does.
  file(WRITE "${SHLIBS_WORK}/debian/control" "")
  execute_process(COMMAND dpkg-shlibdeps -O ${ARGN}
    WORKING_DIRECTORY "${SHLIBS_WORK}"
    OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "dpkg-shlibdeps ${ARGN}: ${errors}")
  endif()
  string(REGEX MATCH "shlibs:Depends=([^\n]*)" found "${output}")
  set(depends "${CMAKE_MATCH_1}")
  if(extra)
    string(APPEND depends ", ${extra}")
  endif()
  set(${variable} "${depends}" PARENT_SCOPE)
endfunction()

sscplan_shlibs(CPACK_DEBIAN_SSCPLAN_PACKAGE_DEPENDS "${SHLIBS_SSCPLAN_EXTRA}" ${SHLIBS_SSCPLAN})
sscplan_shlibs(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "${SHLIBS_SERVER_EXTRA}" ${SHLIBS_SERVER})
