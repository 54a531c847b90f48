# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The CMake package's folder follows the prefix and LIBDIR on every
# configure, as GNUInstallDirs' folders do, unless it is set.

function(package_destination output)
    file(READ "${WORK}/build/cmake_install.cmake" script)
    if(NOT script MATCHES "/([^\"]*)/cmake/${PACKAGE}\"")
        message(FATAL_ERROR "no install of the ${PACKAGE} package in ${WORK}/build/cmake_install.cmake")
    endif()
    set(${output} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()
configure(out ok -S "${SOURCE}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=ON)
configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DCMAKE_INSTALL_PREFIX=/usr)
file(STRINGS "${WORK}/build/CMakeCache.txt" libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
package_destination(destination)
if(NOT destination STREQUAL libdir)
    message(FATAL_ERROR "after a new prefix the package goes to ${destination}/cmake, the library to ${libdir}")
endif()
configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DCMAKE_INSTALL_LIBDIR=lib64)
package_destination(destination)
if(NOT destination MATCHES "lib64$")
    message(FATAL_ERROR "after LIBDIR=lib64 the package goes to ${destination}/cmake")
endif()
