# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# A Qt 6 parent that takes the tree in and names no flavour (qtparent/):
# LanyardArgs follows the parent's Qt when the parent has found it first,
# and otherwise says what to set, by name, before Qt's own error, whether
# the parent links Qt6::Core or Qt's versionless Qt::Core. A parent's own
# variable and the cache agree.

file(STRINGS "${SETTINGS}" settings REGEX "^set\\(LANYARDARGS_QT_MAJOR_VERSION " ENCODING UTF-8)
file(READ "${SETTINGS}" all)
string(REPLACE "${settings}\n" "" all "${all}")
set(SETTINGS "${WORK}/settings.cmake")
file(WRITE "${SETTINGS}" "${all}")
# cached(<build> <expected>): the cache's LANYARDARGS_QT_MAJOR_VERSION.
function(cached build expected)
    file(STRINGS "${build}/CMakeCache.txt" line REGEX "^LANYARDARGS_QT_MAJOR_VERSION:")
    if(NOT line STREQUAL "LANYARDARGS_QT_MAJOR_VERSION:STRING=${expected}")
        message(FATAL_ERROR "${build}: the cache holds '${line}', not ${expected}")
    endif()
endfunction()
# order;the parent's own variable;the outcome;the Qt target linked;how the
# message names it (a regular expression)
foreach(case "qt_first;;ok;Qt6::Core;" "lanyardargs_first;;fails;Qt6::Core;Qt6::Core"
        "lanyardargs_first;;fails;Qt::Core;Qt::Core \\(Qt6::Core\\)" "lanyardargs_first;6;ok;Qt6::Core;")
    list(POP_FRONT case order sets expect qt named)
    string(REGEX REPLACE "[^A-Za-z0-9]" "" build "${order}${sets}${qt}")
    set(build "${WORK}/${build}")
    configure(out ${expect} -S "${TESTS}/qtparent" -B "${build}" "-DLANYARDARGS_SOURCE_DIR=${SOURCE}"
        -DPARENT_ORDER=${order} -DPARENT_SETS=${sets} -DPARENT_QT=${qt})
    if(out MATCHES "Could not find a package configuration file provided by \"Qt6\"")
        set(skipped "Qt 6 is not installed")
        return()
    endif()
    if(expect STREQUAL "fails")
        # CMake wraps the message's lines.
        string(REGEX REPLACE "[ \n]+" " " out "${out}")
        if(NOT out MATCHES "links Kestrio::LanyardArgs with ${named}: set LANYARDARGS_QT_MAJOR_VERSION to 6"
                OR out MATCHES "INTERFACE_QT_MAJOR_VERSION")
            message(FATAL_ERROR "a Qt 6 parent that takes LanyardArgs in before Qt 6 and links ${qt} is not told "
                "what to set:\n${out}")
        endif()
        continue()
    endif()
    if(NOT out MATCHES "taken in as Kestrio::LanyardArgsQt6, for Qt 6")
        message(FATAL_ERROR "a Qt 6 parent (${order}, sets '${sets}') does not get the Qt 6 flavour:\n${out}")
    endif()
    cached("${build}" 6)
    run("building the Qt 6 parent" "${CMAKE_COMMAND}" --build "${build}")
    run_program("running the Qt 6 parent's program" "${build}/app")
endforeach()
