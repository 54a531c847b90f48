# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds the consumer program with pkg-config's flags, after moving the
# installed tree to a folder with a space in its name, so that the .pc
# file's relative paths and pkg-config's quoting are both tried, then runs
# it. It includes the headers with the flavour's folder in front,
# <LanyardArgs/LanyardArgs.h> or <LanyardArgsQt6/LanyardArgs.h>, with only
# the folder above them on the include path. (The CMake consumers are built
# with ctest --build-and-test.)
#
#   cmake -DSOURCE=<consumer folder> -DWORK=<scratch folder>
#         -DPKG_CONFIG=<pkg-config> -DPREFIX=<install prefix> -DLIBDIR=<lib>
#         -DINCLUDEDIR=<include> -DPACKAGE=<module> -DVERSION=<version>
#         -DCXX=<compiler> "-DCXX_FLAGS=<flags>" [-DEXTRA_PKG_CONFIG_PATH=<dir>]
#         [-DEMULATOR=<what runs a target program: qemu-user, Wine>] -P RunPkgConfigConsumer.cmake

cmake_policy(VERSION 3.22)

function(run what)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}): ${ARGN}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")

set(moved "${WORK}/moved prefix")
file(COPY "${PREFIX}/" DESTINATION "${moved}")
set(ENV{PKG_CONFIG_PATH} "${moved}/${LIBDIR}/pkgconfig")
if(EXTRA_PKG_CONFIG_PATH)
    set(ENV{PKG_CONFIG_PATH} "$ENV{PKG_CONFIG_PATH}:${EXTRA_PKG_CONFIG_PATH}")
endif()
execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${PACKAGE}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "pkg-config --cflags --libs ${PACKAGE} failed")
endif()
message(STATUS "pkg-config: ${flags}")
separate_arguments(flags UNIX_COMMAND "${flags}")
set(include_dirs ${flags})
list(FILTER include_dirs INCLUDE REGEX "^-I")
list(TRANSFORM include_dirs REPLACE "^-I" "")
list(TRANSFORM include_dirs REPLACE "/+$" "")
foreach(dir IN LISTS include_dirs)
    cmake_path(NORMAL_PATH dir)
    list(APPEND normalised "${dir}")
endforeach()
if(NOT "${moved}/${INCLUDEDIR}/${PACKAGE}" IN_LIST normalised)
    message(FATAL_ERROR "pkg-config's include path does not follow the moved tree: ${flags}")
endif()
# <flavour/LanyardArgs.h> with only the include folder above it on the
# path, as with a prefix whose include folder the compiler searches.
list(FILTER flags EXCLUDE REGEX "^-I.*/${PACKAGE}/?$")
separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
set(program "${WORK}/consumer")
run("building the consumer with pkg-config's flags"
    "${CXX}" ${cxx_flags} "-DCONSUMER_LIBRARY_HEADER=<${PACKAGE}/LanyardArgs.h>"
    "-DCONSUMER_VERSION_HEADER=<${PACKAGE}/lanyardargs_version.h>" "-DCONSUMER_EXPECTED_VERSION=\"${VERSION}\""
    "${SOURCE}/consumer.cpp" -o "${program}" ${flags})
set(ENV{LD_LIBRARY_PATH} "${moved}/${LIBDIR}")

run("running the consumer" ${EMULATOR} "${program}")
