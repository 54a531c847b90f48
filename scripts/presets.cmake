# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# What build.sh reads from CMakePresets.json. A configuration is a workflow
# preset; what build.sh needs to know of it beyond CMake's own fields stands,
# whole, in the "kestrio.example/LanyardArgs" vendor field of its first
# step's configure preset, and nowhere else (no inheritance):
#
#   "packages": [...]      the Debian packages it needs beyond the build
#                          dependencies of packaging/debian/control: another
#                          compiler, a cross toolchain, an emulator
#   "prepare": {"VAR": "script word..."}
#                          before configuring, VAR is set to what the
#                          script prints (the Windows presets' Qt)
#   "abiBaseline": true    ./build.sh abi-baseline writes its baseline
#
#   cmake -P scripts/presets.cmake tested          the workflow presets that end in a test step
#   cmake -P scripts/presets.cmake packages NAME   one package a line
#   cmake -P scripts/presets.cmake prepare NAME    VAR=script word... lines
#   cmake -P scripts/presets.cmake abi-baseline NAME   yes or no
#
# (A script: CMake hands no tool the presets' vendor fields.)

cmake_minimum_required(VERSION 3.25)

file(READ "${CMAKE_CURRENT_LIST_DIR}/../CMakePresets.json" presets)
set(query "${CMAKE_ARGV3}")
set(asked "${CMAKE_ARGV4}")

# say(<line>...): to stdout, a line each; nothing for no line.
function(say)
    if(ARGC GREATER 0)
        list(JOIN ARGN "\n" text)
        execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${text}")
    endif()
endfunction()

set(tested)
set(configure)
string(JSON count LENGTH "${presets}" workflowPresets)
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON name GET "${presets}" workflowPresets ${i} name)
    string(JSON steps LENGTH "${presets}" workflowPresets ${i} steps)
    math(EXPR final "${steps} - 1")
    string(JSON type GET "${presets}" workflowPresets ${i} steps ${final} type)
    if(type STREQUAL "test")
        list(APPEND tested "${name}")
    endif()
    if(name STREQUAL asked)
        string(JSON configure GET "${presets}" workflowPresets ${i} steps 0 name)
    endif()
endforeach()

if(query STREQUAL "tested")
    say(${tested})
    return()
elseif(NOT query MATCHES "^(packages|prepare|abi-baseline)$")
    message(FATAL_ERROR "unknown query '${query}' (tested, packages, prepare, abi-baseline)")
elseif(NOT configure)
    message(FATAL_ERROR "no workflow preset '${asked}' in CMakePresets.json")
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
