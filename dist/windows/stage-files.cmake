cmake_minimum_required(VERSION 3.25)
# cmake -DPROGRAM=<exe> -DSTAGE=<folder> -DNSH=<file> -DOBJDUMP=... -DOBJCOPY=...
#       -DDLL_DIRS=<folders> -P this
# The installer's files: the program and the DLLs it needs, gathered into STAGE as into
# bin/ (cmake/gather-windows-program.cmake), and NSH, the installer's two macros that
# install each of them and remove each of them again, by name.
file(REMOVE_RECURSE ${STAGE})
set(BIN ${STAGE})
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/gather-windows-program.cmake)
file(GLOB files RELATIVE ${STAGE} ${STAGE}/*)
list(SORT files)
set(install "!macro INSTALL_PROGRAM_FILES\n")
set(remove "!macro REMOVE_PROGRAM_FILES\n")
foreach(name ${files})
  string(APPEND install "  File \"${STAGE}/${name}\"\n")
  string(APPEND remove "  Delete \"$INSTDIR\\${name}\"\n")
endforeach()
file(WRITE ${NSH} "${install}!macroend\n${remove}!macroend\n")
