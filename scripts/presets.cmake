# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# What build.sh and .ci/run read from CMakePresets.json. A kind is a
# workflow preset; what build.sh needs to know of it stands, whole, in the
# "kestrio.example/LanyardArgs" vendor field of its first step's configure
# preset, and nowhere else (no inheritance):
#
#   "packages": [...]      every Debian package the kind needs beyond the
#                          build tools build.sh installs first
#   "prepare": {"VAR": "script word..."}
#                          before configuring, VAR is set to what the
#                          script prints (the Windows kinds' Qt)
#   "abiBaseline": true    ./build.sh abi-baseline writes the kind's baseline
#
#   cmake -P scripts/presets.cmake kinds           the kinds that end in a test step
#   cmake -P scripts/presets.cmake packages KIND   one package a line
#   cmake -P scripts/presets.cmake prepare KIND    VAR=script word... lines
#   cmake -P scripts/presets.cmake abi-baseline KIND   yes or no
#   cmake -P scripts/presets.cmake title KIND      the configure preset's displayName

cmake_minimum_required(VERSION 3.25)

file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)
set(query "${CMAKE_ARGV3}")
set(kind "${CMAKE_ARGV4}")

# say(<line>...): to stdout, a line each; nothing for no line.
function(say)
    if(ARGC GREATER 0)
        list(JOIN ARGN "\n" text)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
    endif()
endfunction()

set(kinds)
set(configure)
string(JSON count LENGTH "${presets}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${presets}" workflowPresets ${i} name)
    string(JSON steps LENGTH "${presets}" workflowPresets ${i} steps)
    math(EXPR final "${steps} - 1")
    string(JSON type GET "${presets}" workflowPresets ${i} steps ${final} type)
    if(type STREQUAL "test")
        list(APPEND kinds "${name}")
    endif()
    if(name STREQUAL kind)
        string(JSON configure GET "${presets}" workflowPresets ${i} steps 0 name)
    endif()
endforeach()

if(query STREQUAL "kinds")
    say(${kinds})
    return()
elseif(NOT query MATCHES "^(packages|prepare|abi-baseline|title)$")
    message(FATAL_ERROR "unknown query '${query}' (kinds, packages, prepare, abi-baseline, title)")
elseif(NOT configure)
    message(FATAL_ERROR "no workflow preset '${kind}' in CMakePresets.json")
endif()

string(JSON count LENGTH "${presets}" configurePresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${presets}" configurePresets ${i} name)
    if(name STREQUAL configure)
        string(JSON preset GET "${presets}" configurePresets ${i})
        break()
    endif()
endforeach()

if(query STREQUAL "title")
    string(JSON title ERROR_VARIABLE missing GET "${preset}" displayName)
    execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${title}")
    return()
endif()
string(JSON own ERROR_VARIABLE missing GET "${preset}" vendor "kestrio.example/LanyardArgs")
if(missing)
    set(own "{}")
endif()
if(query STREQUAL "packages")
    string(JSON count ERROR_VARIABLE missing LENGTH "${own}" packages)
    if(NOT missing AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON package GET "${own}" packages ${i})
            list(APPEND packages "${package}")
        endforeach()
        say(${packages})
    endif()
elseif(query STREQUAL "prepare")
    string(JSON count ERROR_VARIABLE missing LENGTH "${own}" prepare)
    if(NOT missing AND count GREATER 0)
        math(EXPR last "${count} - 1")
        foreach(i RANGE ${last})
            string(JSON variable MEMBER "${own}" prepare ${i})
            string(JSON command GET "${own}" prepare "${variable}")
            say("${variable}=${command}")
        endforeach()
    endif()
elseif(query STREQUAL "abi-baseline")
    string(JSON flag ERROR_VARIABLE missing GET "${own}" abiBaseline)
    if(flag)
        say(yes)
    else()
        say(no)
    endif()
endif()
