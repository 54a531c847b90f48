# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The Qt this build uses, and the names that follow from it. One build tree
# holds one flavour: the library for Qt 5 (LanyardArgs) or for Qt 6
# (LanyardArgsQt6). The two flavours share no installed file, so both can be
# installed into one prefix.
#
#   LANYARDARGS_QT_MAJOR_VERSION  5 (the default) or 6, a cache variable
#   LANYARDARGS_QT_MIN_VERSION    the oldest Qt of that major the library is built
#                                 and tested with (the README lists the versions)
#   LANYARDARGS_QT                Qt5 or Qt6: the package and target prefix
#   LANYARDARGS_NAME              LanyardArgs or LanyardArgsQt6: the library file,
#                                 the CMake package, the imported target, the
#                                 pkg-config module and the include folder
#
#   lanyardargs_find_qt(<component>...)
#       find_package() of those Qt components, or a configure error that
#       names what to install.

set(LANYARDARGS_QT_MAJOR_VERSION 5 CACHE STRING "The Qt major version the library is built for: 5 or 6")
set_property(CACHE LANYARDARGS_QT_MAJOR_VERSION PROPERTY STRINGS 5 6)

if(LANYARDARGS_QT_MAJOR_VERSION STREQUAL "5")
    set(LANYARDARGS_QT_MIN_VERSION 5.15)
    set(LANYARDARGS_NAME LanyardArgs)
    set(lanyardargs_qt_debian_package qtbase5-dev)
elseif(LANYARDARGS_QT_MAJOR_VERSION STREQUAL "6")
    set(LANYARDARGS_QT_MIN_VERSION 6.4)
    set(LANYARDARGS_NAME LanyardArgsQt6)
    set(lanyardargs_qt_debian_package qt6-base-dev)
else()
    message(FATAL_ERROR "LANYARDARGS_QT_MAJOR_VERSION is '${LANYARDARGS_QT_MAJOR_VERSION}': "
        "it must be 5 (the default) or 6")
endif()
set(LANYARDARGS_QT Qt${LANYARDARGS_QT_MAJOR_VERSION})

macro(lanyardargs_find_qt)
    find_package(${LANYARDARGS_QT} ${LANYARDARGS_QT_MIN_VERSION} QUIET COMPONENTS ${ARGN})
    foreach(lanyardargs_component IN ITEMS ${ARGN})
        if(NOT ${LANYARDARGS_QT}${lanyardargs_component}_FOUND)
            message(FATAL_ERROR "Qt ${LANYARDARGS_QT_MAJOR_VERSION} ${lanyardargs_component} "
                "(${LANYARDARGS_QT_MIN_VERSION} or later) was not found: on Debian, install "
                "${lanyardargs_qt_debian_package}; elsewhere, give Qt's prefix in CMAKE_PREFIX_PATH "
                "(${LANYARDARGS_QT}_DIR is '${${LANYARDARGS_QT}_DIR}')")
        endif()
    endforeach()
endmacro()
