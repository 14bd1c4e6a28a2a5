cmake_minimum_required(VERSION 3.25)
# cmake -DSOURCE=<sources> -DBUILD=<folder> -DGENERATOR=<generator> -DTOOLCHAIN=<file>
#       -DFLAGS=<compiler flags> -DLAUNCHER=<compiler launcher or empty> -DWERROR=<ON|OFF>
#       -DVERSION=<MAJOR.MINOR> -DPUBLIC_KEY=<file> -DPRIVATE_KEY=<file> -DSSCPLAN=<Linux sscplan>
#       -DPROGRAM_NAME=<the desktop program's file name> -P this
# The update the self-update tests offer: the Windows desktop program built again from the
# same sources in BUILD, a Release build that tells VERSION and trusts the development key
# of the build that runs the tests, signed for "windows" VERSION with that key's private
# half by the Linux command line. Leaves BUILD/offer/sscplan-VERSION.exe and its ".sig".
foreach(name SOURCE BUILD GENERATOR TOOLCHAIN VERSION PUBLIC_KEY PRIVATE_KEY SSCPLAN PROGRAM_NAME)
  if(NOT ${name})
    message(FATAL_ERROR "build_update.cmake: ${name} is not given")
  endif()
endforeach()
string(TIMESTAMP started "%s" UTC)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    list(JOIN ARGN " " shown)
    message(FATAL_ERROR "failed (${status}): ${shown}")
  endif()
endfunction()

file(READ ${PUBLIC_KEY} key)
string(STRIP "${key}" key)
run(${CMAKE_COMMAND} -S ${SOURCE} -B ${BUILD} -G ${GENERATOR} --no-warn-unused-cli
    -DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN} -DCMAKE_BUILD_TYPE=Release
    "-DCMAKE_CXX_FLAGS_RELEASE=${FLAGS}" "-DCMAKE_CXX_COMPILER_LAUNCHER=${LAUNCHER}"
    -DSSCPLAN_WERROR=${WERROR} -DSSCPLAN_UPDATE_PUBLIC_KEY=${key}
    -DSSCPLAN_TEST_PROGRAM_VERSION=${VERSION} -DBUILD_TESTING=OFF)
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
run(${CMAKE_COMMAND} --build ${BUILD} -j ${cores} --target bin_sscplan_win32_desktop)

# The program as a user gets it: from bin/, without its debugging information.
file(REMOVE_RECURSE ${BUILD}/offer)
file(MAKE_DIRECTORY ${BUILD}/offer)
set(offered ${BUILD}/offer/sscplan-${VERSION}.exe)
file(COPY_FILE ${BUILD}/bin/${PROGRAM_NAME} ${offered})
run(${SSCPLAN} sign ${PRIVATE_KEY} windows ${VERSION} ${offered})

string(TIMESTAMP ended "%s" UTC)
math(EXPR seconds "${ended} - ${started}")
message(STATUS "figure: the second build (configure, build, sign) took ${seconds} s")
message(STATUS "offered: ${offered}")
