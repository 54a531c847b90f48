# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Both flavours in one prefix: this build's (BUILD, LIBDIR) and the other
# one's, built here. No file is installed by both, and a program of each Qt
# builds against the prefix through the CMake package and pkg-config, and
# runs. Then both flavours in one process: a host of each flavour loads a
# plug-in built on the other (oneprocess/), with RTLD_LOCAL and RTLD_GLOBAL,
# and each caller reaches its own library.

set(other "${WORK}/other")
# In this build's library folder: GNUInstallDirs gives another one for
# another prefix (lib/<arch> for /usr, lib for /usr/local).
configure(out ok -S "${SOURCE}" -B "${other}" ${quiet} -DLANYARDARGS_INSTALL=ON
    -DLANYARDARGS_QT_MAJOR_VERSION=${OTHER_QT} "-DCMAKE_INSTALL_LIBDIR=${LIBDIR}")
if(out MATCHES "Qt ${OTHER_QT} Core [^\n]*was not found")
    set(skipped "Qt ${OTHER_QT} is not installed")
    return()
endif()
run("building the Qt ${OTHER_QT} flavour" "${CMAKE_COMMAND}" --build "${other}")
foreach(tree this other)
    set(build "${other}")
    if(tree STREQUAL "this")
        set(build "${BUILD}")
    endif()
    set(config ${this_config})
    if(tree STREQUAL "other")
        set(config)
    endif()
    run("installing ${build}" "${CMAKE_COMMAND}" --install "${build}" ${config} --prefix "${WORK}/alone-${tree}")
    file(GLOB_RECURSE files_${tree} RELATIVE "${WORK}/alone-${tree}" "${WORK}/alone-${tree}/*")
    run("installing ${build} beside the other" "${CMAKE_COMMAND}" --install "${build}" ${config}
        --prefix "${WORK}/both")
endforeach()
set(shared ${files_this})
foreach(file IN LISTS files_this)
    if(NOT file IN_LIST files_other)
        list(REMOVE_ITEM shared "${file}")
    endif()
endforeach()
if(shared)
    message(FATAL_ERROR "installed by both flavours: ${shared}")
endif()

file(STRINGS "${SETTINGS}" compiler REGEX "^set\\(CMAKE_CXX_COMPILER ")
string(REGEX REPLACE "^set\\(CMAKE_CXX_COMPILER \\[==\\[(.*)\\]==\\].*" "\\1" compiler "${compiler}")
set(ENV{PKG_CONFIG_PATH} "${WORK}/both/${LIBDIR}/pkgconfig")
set(ENV{LD_LIBRARY_PATH} "${WORK}/both/${LIBDIR}")
foreach(flavour "LanyardArgs;5" "LanyardArgsQt6;6")
    list(GET flavour 0 package)
    list(GET flavour 1 major)
    configure(out ok -S "${TESTS}/consumer" -B "${WORK}/consumer-${package}" -DCONSUMER_PACKAGE=${package}
        -DCONSUMER_FIRST_QT=${major} "-DCMAKE_PREFIX_PATH=${WORK}/both" "-DCONSUMER_EXPECTED_PREFIX=${WORK}/both")
    run("building the ${package} consumer" "${CMAKE_COMMAND}" --build "${WORK}/consumer-${package}")
    run_program("running the ${package} consumer" "${WORK}/consumer-${package}/bin/consumer")
    execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${package} OUTPUT_VARIABLE flags
        OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
    run("building the ${package} consumer with pkg-config" "${compiler}" ${cxx_flags}
        "${TESTS}/consumer/consumer.cpp" -o "${WORK}/pc-${package}" ${flags})
    run_program("running the ${package} consumer built with pkg-config" "${WORK}/pc-${package}")
endforeach()

# Both flavours in one process: a host linked with one loads a plug-in
# built on the other, as a host of the Lanyard component does. Both
# libraries define the text function under the same name; each caller
# must reach its own library, whichever was loaded first, with the
# plug-in's libraries kept local to it or made global.
foreach(order "LanyardArgsQt6;LanyardArgs" "LanyardArgs;LanyardArgsQt6")
    list(GET order 0 host)
    list(GET order 1 plugin)
    foreach(part host plugin)
        execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${${part}} OUTPUT_VARIABLE flags_${part}
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags_${part} UNIX_COMMAND "${flags_${part}}")
    endforeach()
    # Hidden visibility, as Qt's own plug-ins are built: the inline
    # functions of the plug-in's Qt stay its own (on i386 Qt 5's and
    # Qt 6's QString::fromUtf16(const char16_t *, int) share a name).
    run("building a ${plugin} plug-in" "${compiler}" ${cxx_flags} -shared -fPIC -fvisibility=hidden
        -fvisibility-inlines-hidden "${TESTS}/oneprocess/plugin.cpp" -o "${WORK}/plugin-${plugin}.so" ${flags_plugin})
    run("building a ${host} host" "${compiler}" ${cxx_flags} "${TESTS}/oneprocess/host.cpp"
        -o "${WORK}/host-${host}" ${flags_host} -ldl)
    foreach(mode local global)
        execute_process(COMMAND ${EMULATOR} "${WORK}/host-${host}" "${WORK}/plugin-${plugin}.so" ${mode}
            OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
        message(STATUS "${host} host, ${plugin} plug-in (${mode}):\n${out}${err}")
        if(NOT result EQUAL 0)
            message(FATAL_ERROR "a ${host} host with a ${plugin} plug-in (${mode}): the callers do not "
                "each reach their own library (${result})")
        endif()
    endforeach()
endforeach()
