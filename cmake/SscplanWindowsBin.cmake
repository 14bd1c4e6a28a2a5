# build-windows/bin/: the Windows programs with the DLLs they need, a folder that runs as it
# is when copied to a Windows machine.
set(SSCPLAN_WINDOWS_BIN ${CMAKE_BINARY_DIR}/bin)
# Where Debian's MinGW-w64 packages keep their DLLs (libgcrypt's in bin/, zlib's in lib/).
set(SSCPLAN_MINGW_DLL_DIRS /usr/x86_64-w64-mingw32/bin /usr/x86_64-w64-mingw32/lib)

# sscplan_windows_program(TARGET): TARGET and its DLLs go to bin/ whenever it is linked anew.
function(sscplan_windows_program target)
  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/bin_${target}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:${target}> -DBIN=${SSCPLAN_WINDOWS_BIN}
            -DOBJDUMP=${CMAKE_OBJDUMP} -DOBJCOPY=${CMAKE_OBJCOPY}
            "-DDLL_DIRS=${SSCPLAN_MINGW_DLL_DIRS}"
            -P ${PROJECT_SOURCE_DIR}/cmake/gather-windows-program.cmake
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${target} ${PROJECT_SOURCE_DIR}/cmake/gather-windows-program.cmake
    COMMENT "${target} and its DLLs into bin/"
    VERBATIM)
  add_custom_target(bin_${target} ALL DEPENDS ${stamp})
endfunction()

# sscplan_windows_bin_test(EXPECTED PROGRAM ARGS...): bin/ alone, copied into an empty
# folder, runs PROGRAM with ARGS in a fresh prefix without MinGW-w64's DLLs on the path and
# prints EXPECTED, and every DLL a program there imports is in bin/ or part of Windows.
function(sscplan_windows_bin_test expected program)
  add_test(NAME windows_bin.runs_alone
    COMMAND ${PROJECT_SOURCE_DIR}/cmake/check-windows-bin ${SSCPLAN_WINDOWS_BIN}
            ${CMAKE_OBJDUMP} ${PROJECT_SOURCE_DIR}/cmake/windows-system-dlls.txt
            ${CMAKE_CROSSCOMPILING_EMULATOR} ${expected} ${program} ${ARGN})
  set_tests_properties(windows_bin.runs_alone PROPERTIES TIMEOUT 300)
endfunction()
