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
#   LANYARDARGS_VERSION_NODE      LANYARDARGS_1 or LANYARDARGSQT6_1: the ELF symbol
#                                 version of the exports (the number is the SONAME's)
#   LANYARDARGS_LIST_TYPE         QStringList or QList<QString>: the list function's
#                                 parameter type as C++ names it, a class of its own
#                                 in Qt 5 and an alias of QList<QString> in Qt 6
#
#   lanyardargs_find_qt(<component>...)
#       find_package() of those Qt components, or a configure error that
#       names what to install.

# The flavour: what the cache or a parent's variable says; else, as a
# subproject of a parent that already uses Qt 6 (and not Qt 5), Qt 6; else Qt 5. A
# parent's normal variable is what counts, and the cache is made to say the
# same.
if(DEFINED LANYARDARGS_QT_MAJOR_VERSION)
    set(lanyardargs_qt_major "${LANYARDARGS_QT_MAJOR_VERSION}")
elseif(NOT PROJECT_IS_TOP_LEVEL AND TARGET Qt6::Core AND NOT TARGET Qt5::Core)
    set(lanyardargs_qt_major 6)
    message(STATUS "LanyardArgs: built for Qt 6, which the parent project uses: "
        "link Kestrio::LanyardArgsQt6 (set LANYARDARGS_QT_MAJOR_VERSION to choose)")
else()
    set(lanyardargs_qt_major 5)
endif()
set(LANYARDARGS_QT_MAJOR_VERSION "${lanyardargs_qt_major}" CACHE STRING
    "The Qt major version the library is built for: 5 or 6")
if(NOT "$CACHE{LANYARDARGS_QT_MAJOR_VERSION}" STREQUAL "${LANYARDARGS_QT_MAJOR_VERSION}")
    set_property(CACHE LANYARDARGS_QT_MAJOR_VERSION PROPERTY VALUE "${LANYARDARGS_QT_MAJOR_VERSION}")
endif()
set_property(CACHE LANYARDARGS_QT_MAJOR_VERSION PROPERTY STRINGS 5 6)

if(LANYARDARGS_QT_MAJOR_VERSION STREQUAL "5")
    set(LANYARDARGS_QT_MIN_VERSION 5.15)
    set(LANYARDARGS_NAME LanyardArgs)
    set(LANYARDARGS_LIST_TYPE QStringList)
    set(lanyardargs_qt_debian_package qtbase5-dev)
    set(lanyardargs_other_qt 6)
    set(lanyardargs_other_name LanyardArgsQt6)
elseif(LANYARDARGS_QT_MAJOR_VERSION STREQUAL "6")
    set(LANYARDARGS_QT_MIN_VERSION 6.4)
    set(LANYARDARGS_NAME LanyardArgsQt6)
    set(LANYARDARGS_LIST_TYPE "QList<QString>")
    set(lanyardargs_qt_debian_package qt6-base-dev)
    set(lanyardargs_other_qt 5)
    set(lanyardargs_other_name LanyardArgs)
else()
    message(FATAL_ERROR "LANYARDARGS_QT_MAJOR_VERSION is '${LANYARDARGS_QT_MAJOR_VERSION}': "
        "it must be 5 (the default) or 6")
endif()
set(LANYARDARGS_QT Qt${LANYARDARGS_QT_MAJOR_VERSION})
string(TOUPPER "${LANYARDARGS_NAME}_${PROJECT_VERSION_MAJOR}" LANYARDARGS_VERSION_NODE)

# Qt's versionless targets (Qt::Core) are the parent project's to create, by
# its own find_package() of Qt: made here, Qt 5's would stop the parent's
# find_package(Qt6) with an error of Qt's, and the check below could not say
# what to set.
macro(lanyardargs_find_qt)
    if(NOT PROJECT_IS_TOP_LEVEL AND NOT DEFINED QT_NO_CREATE_VERSIONLESS_TARGETS)
        set(QT_NO_CREATE_VERSIONLESS_TARGETS ON)
        find_package(${LANYARDARGS_QT} ${LANYARDARGS_QT_MIN_VERSION} QUIET COMPONENTS ${ARGN})
        unset(QT_NO_CREATE_VERSIONLESS_TARGETS)
    else()
        find_package(${LANYARDARGS_QT} ${LANYARDARGS_QT_MIN_VERSION} QUIET COMPONENTS ${ARGN})
    endif()
    foreach(lanyardargs_component IN ITEMS ${ARGN})
        if(NOT ${LANYARDARGS_QT}${lanyardargs_component}_FOUND)
            message(FATAL_ERROR "Qt ${LANYARDARGS_QT_MAJOR_VERSION} ${lanyardargs_component} "
                "(${LANYARDARGS_QT_MIN_VERSION} or later) was not found: on Debian, install "
                "${lanyardargs_qt_debian_package}; elsewhere, give Qt's prefix in CMAKE_PREFIX_PATH "
                "(${LANYARDARGS_QT}_DIR is '${${LANYARDARGS_QT}_DIR}')")
        endif()
    endforeach()
endmacro()

# A parent's target that links LanyardArgs and the other Qt is told, at the
# end of the parent's configure step, what to set.
include("${CMAKE_CURRENT_LIST_DIR}/LanyardArgsQtUsers.cmake")
if(NOT PROJECT_IS_TOP_LEVEL)
    # A deferred call's arguments are read when it runs, in the parent's
    # scope: they are written in here.
    cmake_language(EVAL CODE "cmake_language(DEFER DIRECTORY [==[${CMAKE_SOURCE_DIR}]==] CALL
        lanyardargs_check_qt_users [==[${CMAKE_SOURCE_DIR}]==] ${LANYARDARGS_NAME}
        ${LANYARDARGS_QT_MAJOR_VERSION} ${lanyardargs_other_qt} [==[^(LanyardArgs|lanyardargs|tst_)]==]
        [==[set LANYARDARGS_QT_MAJOR_VERSION to ${lanyardargs_other_qt} before taking LanyardArgs in, or find Qt ${lanyardargs_other_qt} before it; its target is then Kestrio::${lanyardargs_other_name}]==])")
endif()
