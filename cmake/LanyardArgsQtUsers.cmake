# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# lanyardargs_check_qt_users(<folder> <name> <Qt major> <other Qt major>
#                            <targets to pass over> <advice>)
#
# Run at the end of a project's configure step, by LanyardArgsQt.cmake for a
# parent project and by the installed CMake package for its user. A target
# that links the library (Kestrio::<name>) and the other Qt's libraries
# would get Qt's own error at generate time, which does not say what to
# change: this says it, and the advice. <targets to pass over> is a regular
# expression of target names; empty, none.
function(lanyardargs_check_qt_users dir name major other skip advice)
    get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
    foreach(target IN LISTS targets)
        if(skip AND target MATCHES "${skip}")
            continue()
        endif()
        get_target_property(type ${target} TYPE)
        set(links)
        if(NOT type STREQUAL "INTERFACE_LIBRARY")
            get_target_property(links ${target} LINK_LIBRARIES)
        endif()
        get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
        set(links "${links};${interface}")
        if(NOT links MATCHES "(^|;)(Kestrio::${name}|LanyardArgs)(;|$)")
            continue()
        endif()
        # A versionless target (Qt::Core) stands for the Qt the project
        # found: an alias of, or an interface to, Qt5's or Qt6's.
        foreach(link IN LISTS links)
            set(versioned "${link}")
            if(link MATCHES "^Qt::[A-Za-z]+$" AND TARGET "${link}")
                get_target_property(aliased ${link} ALIASED_TARGET)
                get_target_property(versioned ${link} INTERFACE_LINK_LIBRARIES)
                set(versioned "${aliased};${versioned}")
            endif()
            if(versioned MATCHES "(^|;)(Qt${other}::[A-Za-z]+)")
                set(named "${link}")
                if(NOT link STREQUAL CMAKE_MATCH_2)
                    string(APPEND named " (${CMAKE_MATCH_2})")
                endif()
                message(FATAL_ERROR "${name} is built for Qt ${major}, but ${target} links "
                    "Kestrio::${name} with ${named}: ${advice}")
            endif()
        endforeach()
    endforeach()
    get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
    foreach(subdir IN LISTS subdirs)
        lanyardargs_check_qt_users("${subdir}" ${name} ${major} ${other} "${skip}" "${advice}")
    endforeach()
endfunction()
