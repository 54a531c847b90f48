# Checks an installed tree: the files a consumer needs are there, the
# library's links are links, and the library carries no RPATH or RUNPATH.
#
#   cmake -DPREFIX=<dir> -DLIBDIR=<lib> -DINCLUDEDIR=<include> -DREADELF=<readelf> -P CheckInstall.cmake

set(lib "${PREFIX}/${LIBDIR}")
set(files
    "${lib}/libLanyardArgs.so.1.0.0"
    "${PREFIX}/${INCLUDEDIR}/LanyardArgs/LanyardArgs.h"
    "${PREFIX}/${INCLUDEDIR}/LanyardArgs/lanyardargs_export.h"
    "${lib}/cmake/LanyardArgs/LanyardArgsConfig.cmake"
    "${lib}/cmake/LanyardArgs/LanyardArgsConfigVersion.cmake"
    "${lib}/cmake/LanyardArgs/LanyardArgsTargets.cmake"
    "${lib}/pkgconfig/LanyardArgs.pc")
foreach(file IN LISTS files)
    if(NOT EXISTS "${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

foreach(link libLanyardArgs.so.1 libLanyardArgs.so)
    if(NOT IS_SYMLINK "${lib}/${link}")
        message(FATAL_ERROR "${lib}/${link} is not a symbolic link")
    endif()
    file(REAL_PATH "${lib}/${link}" target)
    file(REAL_PATH "${lib}/libLanyardArgs.so.1.0.0" real)
    if(NOT target STREQUAL real)
        message(FATAL_ERROR "${lib}/${link} points to ${target}")
    endif()
endforeach()

execute_process(COMMAND "${READELF}" -d "${lib}/libLanyardArgs.so.1.0.0"
    OUTPUT_VARIABLE dynamic RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "readelf failed")
endif()
if(dynamic MATCHES "\\((RPATH|RUNPATH)\\)[^\n]*")
    message(FATAL_ERROR "the installed library carries ${CMAKE_MATCH_0}")
endif()
if(NOT dynamic MATCHES "Library soname: \\[libLanyardArgs\\.so\\.1\\]")
    message(FATAL_ERROR "the installed library's SONAME is not libLanyardArgs.so.1")
endif()
message(STATUS "installed tree in ${PREFIX} is complete")
