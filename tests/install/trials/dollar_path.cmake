# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The library builds from a source folder with a $ in its name (a copy of
# what the library alone builds from); a build folder with one is refused
# at configure time, not at link time. (The ELF export list's path is the
# one that breaks.)

set(copy "${WORK}/source $HOME")
foreach(part CMakeLists.txt cmake include src)
    file(COPY "${SOURCE}/${part}" DESTINATION "${copy}")
endforeach()
configure(out ok -S "${copy}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=OFF)
run("building the library from '${copy}'" "${CMAKE_COMMAND}" --build "${WORK}/build")
configure(out fails -S "${copy}" -B "${WORK}/build $HOME" ${quiet} -DLANYARDARGS_INSTALL=OFF)
if(NOT out MATCHES "LanyardArgs can't be built in a folder whose path holds a \\$")
    message(FATAL_ERROR "a build folder with a $ is not refused by name:\n${out}")
endif()
