# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Configures this project, or the consumer, the way a packager or a parent
# project would, and checks what comes out.
#
#   cmake -DTRIAL=<name> -DSOURCE=<project> -DTESTS=<tests/packaging> -DWORK=<dir>
#         -DSETTINGS=<initial cache> -DGENERATOR=<name> "-DCXX_FLAGS=<this build's>"
#         -DPACKAGE=<LanyardArgs|LanyardArgsQt6> [-DPKG_CONFIG=<pkg-config>] -P RunTrial.cmake
#
#   absolute_install_dirs  absolute CMAKE_INSTALL_LIBDIR and INCLUDEDIR give a
#                          .pc file with exactly those folders
#   debian_flags           build type None with Debian's flags (dpkg-buildflags,
#                          CPPFLAGS' _FORTIFY_SOURCE=2 included) and a later
#                          _FORTIFY_SOURCE=3: the ABI gate is there and level 3
#                          is the one that counts; in a Release build and with
#                          -g1 the gate is left out, and CMake says why
#   unknown_component      find_package(LanyardArgs COMPONENTS Bogus) names Bogus
#   parent_project         the project taken in by a parent, tests on, keeps to
#                          its own names
#   mixed_flavours         a project that uses the other Qt (-DOTHER_QT=<major>)
#                          is refused by the package, which names the Qt it
#                          was built for; skipped where that Qt is missing

cmake_policy(VERSION 3.22)

# configure(<output variable> <expect: ok|fails> <cmake argument>...)
function(configure output expect)
    execute_process(COMMAND "${CMAKE_COMMAND}" -G "${GENERATOR}" -C "${SETTINGS}" ${ARGN}
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    set(${output} "${out}${err}" PARENT_SCOPE)
    if(expect STREQUAL "ok" AND NOT result EQUAL 0)
        message(FATAL_ERROR "configuring failed: ${ARGN}\n${out}${err}")
    elseif(expect STREQUAL "fails" AND result EQUAL 0)
        message(FATAL_ERROR "configuring succeeded, but should not: ${ARGN}\n${out}${err}")
    endif()
endfunction()

file(REMOVE_RECURSE "${WORK}")
set(quiet -DLANYARDARGS_BUILD_TESTS=OFF -DLANYARDARGS_BUILD_EXAMPLES=OFF)

if(TRIAL STREQUAL "absolute_install_dirs")
    set(prefix "${WORK}/prefix")
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=ON
        "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_INSTALL_LIBDIR=${prefix}/lib64"
        "-DCMAKE_INSTALL_INCLUDEDIR=${prefix}/inc")
    set(ENV{PKG_CONFIG_PATH} "${WORK}/build")
    foreach(pair "libdir=${prefix}/lib64" "includedir=${prefix}/inc")
        string(REGEX MATCH "^[a-z]+" variable "${pair}")
        string(LENGTH "${variable}=" skip)
        string(SUBSTRING "${pair}" ${skip} -1 expected)
        execute_process(COMMAND "${PKG_CONFIG}" --variable=${variable} ${PACKAGE}
            OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(NOT value STREQUAL expected)
            message(FATAL_ERROR "the .pc file's ${variable} is '${value}', not '${expected}'")
        endif()
    endforeach()
elseif(TRIAL STREQUAL "debian_flags")
    # Debian's flags as dpkg-buildflags gives them, CPPFLAGS (with
    # -D_FORTIFY_SOURCE=2) included as debhelper passes them, and a packager's
    # -D_FORTIFY_SOURCE=3 after them.
    set(debian_flags "-g -O2")
    find_program(dpkg_buildflags dpkg-buildflags)
    if(dpkg_buildflags)
        foreach(variable CPPFLAGS CXXFLAGS)
            execute_process(COMMAND "${dpkg_buildflags}" --get ${variable}
                OUTPUT_VARIABLE value OUTPUT_STRIP_TRAILING_WHITESPACE)
            string(APPEND debian_flags " ${value}")
        endforeach()
    endif()
    configure(out ok -S "${SOURCE}" -B "${WORK}/none" -DLANYARDARGS_BUILD_TESTS=ON
        -DCMAKE_BUILD_TYPE=None "-DCMAKE_CXX_FLAGS=${CXX_FLAGS} ${debian_flags} -D_FORTIFY_SOURCE=3"
        -DCMAKE_EXPORT_COMPILE_COMMANDS=ON)
    execute_process(COMMAND "${CMAKE_CTEST_COMMAND}" -N -R "^abi$"
        WORKING_DIRECTORY "${WORK}/none" OUTPUT_VARIABLE tests)
    if(NOT tests MATCHES "Test +#[0-9]+: abi\n")
        message(FATAL_ERROR "no abi test in a None build with -g:\n${out}")
    endif()
    # The level that counts is the last one the library's compile command sets.
    file(STRINGS "${WORK}/none/compile_commands.json" commands REGEX "\"command\": .*/src/LanyardArgs\\.cpp\"")
    string(REGEX MATCHALL "_FORTIFY_SOURCE(=[0-9])?" levels "${commands}")
    list(POP_BACK levels level)
    if(NOT level STREQUAL "_FORTIFY_SOURCE=3")
        message(FATAL_ERROR "_FORTIFY_SOURCE=3 in the flags became ${level}:\n${commands}")
    endif()
    foreach(build "Release;-DCMAKE_BUILD_TYPE=Release" "g1;-DCMAKE_BUILD_TYPE=None;-DCMAKE_CXX_FLAGS=-O2 -g1")
        list(POP_FRONT build name)
        configure(out ok -S "${SOURCE}" -B "${WORK}/${name}" -DLANYARDARGS_BUILD_TESTS=ON ${build})
        if(NOT out MATCHES "the abi test is left out: the library is built without debug information with types")
            message(FATAL_ERROR "a ${name} build leaves the abi test out without saying why:\n${out}")
        endif()
    endforeach()
elseif(TRIAL STREQUAL "unknown_component")
    configure(out fails -S "${TESTS}/consumer" -B "${WORK}" -DCONSUMER_COMPONENTS=Bogus)
    if(NOT out MATCHES "unknown: Bogus")
        message(FATAL_ERROR "the unknown component is not named:\n${out}")
    endif()
elseif(TRIAL STREQUAL "mixed_flavours")
    configure(out fails -S "${TESTS}/consumer" -B "${WORK}" -DCONSUMER_FIRST_QT=${OTHER_QT})
    if(out MATCHES "Could not find a package configuration file provided by \"Qt${OTHER_QT}\"")
        message(STATUS "SKIPPED: Qt ${OTHER_QT} is not installed")
        return()
    endif()
    if(NOT out MATCHES "${PACKAGE} is built for Qt [56], but this project uses Qt ${OTHER_QT}")
        message(FATAL_ERROR "the package does not refuse a Qt ${OTHER_QT} project:\n${out}")
    endif()
elseif(TRIAL STREQUAL "parent_project")
    configure(out ok -S "${TESTS}/parent" -B "${WORK}" -DLANYARDARGS_BUILD_TESTS=ON)
else()
    message(FATAL_ERROR "unknown TRIAL '${TRIAL}'")
endif()
message(STATUS "${TRIAL}: as expected")
