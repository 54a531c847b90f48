# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# What build.sh reads from CMakePresets.json, where the kinds of build are
# defined: each workflow preset is a kind. Prints the answer, a word a line.
#
#   cmake -DQUERY=kinds -P scripts/presets.cmake
#       the workflow presets that end in a test step: the kinds of test build
#   cmake -DQUERY=builds -P scripts/presets.cmake
#       the other workflow presets (configure and build only)
#   cmake -DQUERY=packages -DKIND=<kind> -P scripts/presets.cmake
#       the Debian packages the kind needs, from the "packages" lists in the
#       vendor field of its configure preset and of every preset it inherits
#   cmake -DQUERY=prepare -DKIND=<kind> -P scripts/presets.cmake
#       VARIABLE=script [word...] lines: before configuring, set VARIABLE to
#       what the script, given those words, prints (the Windows kinds' Qt)
#   cmake -DQUERY=abi-baseline -DKIND=<kind> -P scripts/presets.cmake
#       "yes" when the kind writes an ABI baseline (abiBaseline), else "no"

cmake_minimum_required(VERSION 3.25)

set(vendor "kestrio.example/LanyardArgs")
file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)

# indices(<out> <json> <member>...): 0 to n - 1 for the array at that
# member path, none where it is empty or missing.
function(indices out json)
    string(JSON count ERROR_VARIABLE missing LENGTH "${json}" ${ARGN})
    set(all)
    if(NOT missing AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            list(APPEND all ${i})
        endforeach()
    endif()
    set(${out} "${all}" PARENT_SCOPE)
endfunction()

function(say)
    foreach(word IN LISTS ARGN)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${word}")
    endforeach()
endfunction()

# workflows(<kinds out> <builds out>)
function(workflows kinds_out builds_out)
    set(kinds)
    set(builds)
    indices(each "${presets}" workflowPresets)
    foreach(i IN LISTS each)
        string(JSON name GET "${presets}" workflowPresets ${i} name)
        string(JSON steps LENGTH "${presets}" workflowPresets ${i} steps)
        math(EXPR final "${steps} - 1")
        string(JSON type GET "${presets}" workflowPresets ${i} steps ${final} type)
        if(type STREQUAL "test")
            list(APPEND kinds "${name}")
        else()
            list(APPEND builds "${name}")
        endif()
    endforeach()
    set(${kinds_out} "${kinds}" PARENT_SCOPE)
    set(${builds_out} "${builds}" PARENT_SCOPE)
endfunction()

# configure_preset(<out> <name>): the configure preset's JSON object.
function(configure_preset out name)
    indices(each "${presets}" configurePresets)
    foreach(i IN LISTS each)
        string(JSON this GET "${presets}" configurePresets ${i} name)
        if(this STREQUAL name)
            string(JSON object GET "${presets}" configurePresets ${i})
            set(${out} "${object}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "no configure preset '${name}' in CMakePresets.json")
endfunction()

# chain(<out> <name>): the preset and every preset it inherits, nearest first.
function(chain out name)
    configure_preset(object "${name}")
    set(names "${name}")
    string(JSON type ERROR_VARIABLE missing TYPE "${object}" inherits)
    if(NOT missing)
        set(parents)
        if(type STREQUAL "STRING")
            string(JSON parents GET "${object}" inherits)
        else()
            indices(each "${object}" inherits)
            foreach(i IN LISTS each)
                string(JSON parent GET "${object}" inherits ${i})
                list(APPEND parents "${parent}")
            endforeach()
        endif()
        foreach(parent IN LISTS parents)
            chain(above "${parent}")
            list(APPEND names ${above})
        endforeach()
    endif()
    list(REMOVE_DUPLICATES names)
    set(${out} "${names}" PARENT_SCOPE)
endfunction()

# vendor_field(<out> <preset name> <field>): the field of the preset's own
# vendor entry as JSON, or empty.
function(vendor_field out name field)
    configure_preset(object "${name}")
    string(JSON value ERROR_VARIABLE missing GET "${object}" vendor "${vendor}" "${field}")
    if(missing)
        set(value "")
    endif()
    set(${out} "${value}" PARENT_SCOPE)
endfunction()

workflows(kinds builds)
if(QUERY STREQUAL "kinds")
    say(${kinds})
    return()
elseif(QUERY STREQUAL "builds")
    say(${builds})
    return()
endif()

if(NOT KIND IN_LIST kinds AND NOT KIND IN_LIST builds)
    message(FATAL_ERROR "no workflow preset '${KIND}' in CMakePresets.json")
endif()
# The workflow's configure preset.
indices(each "${presets}" workflowPresets)
foreach(i IN LISTS each)
    string(JSON name GET "${presets}" workflowPresets ${i} name)
    if(name STREQUAL KIND)
        string(JSON configure GET "${presets}" workflowPresets ${i} steps 0 name)
    endif()
endforeach()
chain(names "${configure}")

if(QUERY STREQUAL "packages")
    set(packages)
    foreach(name IN LISTS names)
        vendor_field(list "${name}" packages)
        if(list)
            indices(each "${list}")
            foreach(i IN LISTS each)
                string(JSON package GET "${list}" ${i})
                list(APPEND packages "${package}")
            endforeach()
        endif()
    endforeach()
    list(REMOVE_DUPLICATES packages)
    say(${packages})
elseif(QUERY STREQUAL "prepare")
    foreach(name IN LISTS names)
        vendor_field(map "${name}" prepare)
        if(map)
            indices(each "${map}")
            foreach(i IN LISTS each)
                string(JSON variable MEMBER "${map}" ${i})
                string(JSON script GET "${map}" "${variable}")
                say("${variable}=${script}")
            endforeach()
        endif()
    endforeach()
elseif(QUERY STREQUAL "abi-baseline")
    set(answer no)
    foreach(name IN LISTS names)
        vendor_field(flag "${name}" abiBaseline)
        if(flag STREQUAL "ON")
            set(answer yes)
        endif()
    endforeach()
    say(${answer})
else()
    message(FATAL_ERROR "unknown QUERY '${QUERY}' (kinds, builds, packages, prepare, abi-baseline)")
endif()
