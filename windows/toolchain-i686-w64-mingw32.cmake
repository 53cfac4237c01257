# Cross-compiling for the ERP's 32-bit Windows with Debian's MinGW-w64 (posix threads: Qt needs them).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(AGREGAR_MINGW_TRIPLET i686-w64-mingw32)
set(CMAKE_C_COMPILER ${AGREGAR_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${AGREGAR_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${AGREGAR_MINGW_TRIPLET}-windres)
set(CMAKE_AR ${AGREGAR_MINGW_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${AGREGAR_MINGW_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

# Libraries and headers come from MinGW's root and the prefixes given (the static Qt); programs from the host.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/${AGREGAR_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
