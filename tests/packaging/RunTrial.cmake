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
#                          .pc file with exactly those folders, and the install
#                          tests write nothing there
#   system_prefix          this build (-DBUILD=<build>) installed in /usr: the
#                          .pc file's flags hold no system folder
#   reconfigure_prefix     the CMake package's folder follows a new prefix or LIBDIR
#   qt_choice              a Qt major other than 5 or 6, or a missing Qt, is named
#   dollar_path            the library builds from a folder with a $ in its name;
#                          a build folder with one is refused at configure time
#   coinstall              both flavours in one prefix (-DBUILD=<this build>
#                          -DLIBDIR=<lib>): no shared file; programs of each Qt
#                          build against it (CMake package, pkg-config) and run;
#                          a host of each flavour that loads a plug-in of the
#                          other, with RTLD_LOCAL and RTLD_GLOBAL: each caller
#                          reaches its own library
#   fetchcontent           under FetchContent's OVERRIDE_FIND_PACKAGE, find_package()
#                          takes version 1 and refuses version 2
#   one_config_built       a Ninja Multi-Config tree with only Debug built:
#                          its install tests and system_prefix pass in Debug
#                          (-DCONFIG=<configuration> is the one this build's
#                          trials install)
#   qt_parent              a Qt 6 parent that takes the tree in and names no
#                          flavour gets Qt 6 when it found Qt 6 first, and is
#                          told to set LANYARDARGS_QT_MAJOR_VERSION otherwise;
#                          its own set() of it and the cache agree
#   build_testing          -DBUILD_TESTING=OFF leaves the tests out, in a new
#                          build tree and in one that had them, ON brings them
#                          back, and LANYARDARGS_BUILD_TESTS follows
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
#                          was built for, also when it finds that Qt only
#                          after the package; skipped where that Qt is missing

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

# run(<what> <command>...): runs it, and fails the trial when it fails.
function(run what)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${what} failed (${result}): ${ARGN}\n${out}${err}")
    endif()
endfunction()

# pc_flags(<output variable> <folder of the .pc file>): pkg-config's flags for it.
function(pc_flags output folder)
    set(ENV{PKG_CONFIG_PATH} "${folder}")
    execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${PACKAGE}
        OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "pkg-config --cflags --libs ${PACKAGE} failed")
    endif()
    set(${output} "${flags}" PARENT_SCOPE)
endfunction()

# A packager's builds are single-config: Ninja for Ninja Multi-Config.
if(GENERATOR STREQUAL "Ninja Multi-Config")
    set(GENERATOR Ninja)
endif()

# --config of this build's configuration, for the trials that install it.
set(this_config)
if(CONFIG)
    set(this_config --config "${CONFIG}")
endif()

file(REMOVE_RECURSE "${WORK}")
set(quiet -DLANYARDARGS_BUILD_TESTS=OFF -DLANYARDARGS_BUILD_EXAMPLES=OFF)

if(TRIAL STREQUAL "absolute_install_dirs")
    # The install tests stage the tree in the build tree and write nothing to
    # those folders; the .pc file names them as they are.
    set(prefix "${WORK}/prefix")
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DLANYARDARGS_BUILD_TESTS=ON -DLANYARDARGS_INSTALL=ON
        "-DCMAKE_INSTALL_PREFIX=${prefix}" "-DCMAKE_INSTALL_LIBDIR=${prefix}/lib64"
        "-DCMAKE_INSTALL_INCLUDEDIR=${prefix}/inc")
    run("building the library" "${CMAKE_COMMAND}" --build "${WORK}/build" --target LanyardArgs)
    run("the install tests" "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/build" -R "^install" --output-on-failure)
    if(EXISTS "${prefix}")
        file(GLOB_RECURSE outside RELATIVE "${prefix}" "${prefix}/*")
        message(FATAL_ERROR "the tests installed into ${prefix}: ${outside}")
    endif()
    set(ENV{PKG_CONFIG_PATH} "${WORK}/build/tests/packaging/install-prefix${prefix}/lib64/pkgconfig")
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
elseif(TRIAL STREQUAL "system_prefix")
    # This build installed into /usr (staged with DESTDIR): the .pc file's
    # flags hold no system folder, which would come before the folders of a
    # Qt of the user's choice.
    set(ENV{DESTDIR} "${WORK}/stage")
    run("installing into /usr" "${CMAKE_COMMAND}" --install "${BUILD}" ${this_config} --prefix /usr
        --component Development)
    unset(ENV{DESTDIR})
    file(GLOB pc_folder "${WORK}/stage/usr/lib*/pkgconfig" "${WORK}/stage/usr/lib*/*/pkgconfig")
    pc_flags(flags "${pc_folder}")
    if(flags MATCHES "(-L/usr/lib[^ ]*|-I/usr/include( |$)|pkgconfig/\\.\\.)")
        message(FATAL_ERROR "the flags of a /usr install hold '${CMAKE_MATCH_1}': ${flags}")
    endif()
    if(NOT flags MATCHES "-I/usr/include/${PACKAGE} ")
        message(FATAL_ERROR "the flags of a /usr install lack -I/usr/include/${PACKAGE}: ${flags}")
    endif()
elseif(TRIAL STREQUAL "reconfigure_prefix")
    # The CMake package's folder follows the prefix and LIBDIR on every
    # configure, as GNUInstallDirs' folders do, unless it is set.
    function(package_destination output)
        file(READ "${WORK}/build/cmake_install.cmake" script)
        if(NOT script MATCHES "/([^\"]*)/cmake/${PACKAGE}\"")
            message(FATAL_ERROR "no install of the ${PACKAGE} package in ${WORK}/build/cmake_install.cmake")
        endif()
        set(${output} "${CMAKE_MATCH_1}" PARENT_SCOPE)
    endfunction()
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=ON)
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DCMAKE_INSTALL_PREFIX=/usr)
    file(STRINGS "${WORK}/build/CMakeCache.txt" libdir REGEX "^CMAKE_INSTALL_LIBDIR:")
    string(REGEX REPLACE "^[^=]*=" "" libdir "${libdir}")
    package_destination(destination)
    if(NOT destination STREQUAL libdir)
        message(FATAL_ERROR "after a new prefix the package goes to ${destination}/cmake, the library to ${libdir}")
    endif()
    configure(out ok -S "${SOURCE}" -B "${WORK}/build" -DCMAKE_INSTALL_LIBDIR=lib64)
    package_destination(destination)
    if(NOT destination MATCHES "lib64$")
        message(FATAL_ERROR "after LIBDIR=lib64 the package goes to ${destination}/cmake")
    endif()
elseif(TRIAL STREQUAL "qt_choice")
    # A Qt major that does not exist, and a Qt that is not there, are named.
    configure(out fails -S "${SOURCE}" -B "${WORK}/seven" ${quiet} -DLANYARDARGS_QT_MAJOR_VERSION=7)
    if(NOT out MATCHES "LANYARDARGS_QT_MAJOR_VERSION is '7': it must be 5")
        message(FATAL_ERROR "a Qt major of 7 is not refused by name:\n${out}")
    endif()
    foreach(major 5 6)
        configure(out fails -S "${SOURCE}" -B "${WORK}/missing-${major}" ${quiet}
            -DLANYARDARGS_QT_MAJOR_VERSION=${major} -DCMAKE_DISABLE_FIND_PACKAGE_Qt${major}=ON)
        if(NOT out MATCHES "Qt ${major} Core [^\n]*was not found: on Debian, install (qtbase5-dev|qt6-base-dev)")
            message(FATAL_ERROR "a missing Qt ${major} does not name the package to install:\n${out}")
        endif()
    endforeach()
elseif(TRIAL STREQUAL "dollar_path")
    # A source folder with a $ in its name: a copy of what the library
    # alone builds from.
    set(copy "${WORK}/source $HOME")
    foreach(part CMakeLists.txt cmake include src)
        file(COPY "${SOURCE}/${part}" DESTINATION "${copy}")
    endforeach()
    configure(out ok -S "${copy}" -B "${WORK}/build" ${quiet} -DLANYARDARGS_INSTALL=OFF)
    run("building the library from '${copy}'" "${CMAKE_COMMAND}" --build "${WORK}/build")
    # A build folder with a $ is refused at configure time, not at link time.
    configure(out fails -S "${copy}" -B "${WORK}/build $HOME" ${quiet} -DLANYARDARGS_INSTALL=OFF)
    if(NOT out MATCHES "LanyardArgs can't be built in a folder whose path holds a \\$")
        message(FATAL_ERROR "a build folder with a $ is not refused by name:\n${out}")
    endif()
elseif(TRIAL STREQUAL "coinstall")
    # Both flavours in one prefix: this build's (BUILD) and the other one's,
    # built here. No file is installed by both, and a program of each Qt
    # builds against the prefix through the CMake package and pkg-config.
    set(other "${WORK}/other")
    # In this build's library folder: GNUInstallDirs gives another one for
    # another prefix (lib/<arch> for /usr, lib for /usr/local).
    configure(out ok -S "${SOURCE}" -B "${other}" ${quiet} -DLANYARDARGS_INSTALL=ON
        -DLANYARDARGS_QT_MAJOR_VERSION=${OTHER_QT} "-DCMAKE_INSTALL_LIBDIR=${LIBDIR}")
    if(out MATCHES "Qt ${OTHER_QT} Core [^\n]*was not found")
        message(STATUS "SKIPPED: Qt ${OTHER_QT} is not installed")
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
        run("running the ${package} consumer" "${WORK}/consumer-${package}/bin/consumer")
        execute_process(COMMAND "${PKG_CONFIG}" --cflags --libs ${package} OUTPUT_VARIABLE flags
            OUTPUT_STRIP_TRAILING_WHITESPACE)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        separate_arguments(cxx_flags UNIX_COMMAND "${CXX_FLAGS}")
        run("building the ${package} consumer with pkg-config" "${compiler}" ${cxx_flags}
            "${TESTS}/consumer/consumer.cpp" -o "${WORK}/pc-${package}" ${flags})
        run("running the ${package} consumer built with pkg-config" "${WORK}/pc-${package}")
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
            execute_process(COMMAND "${WORK}/host-${host}" "${WORK}/plugin-${plugin}.so" ${mode}
                OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
            message(STATUS "${host} host, ${plugin} plug-in (${mode}):\n${out}${err}")
            if(NOT result EQUAL 0)
                message(FATAL_ERROR "a ${host} host with a ${plugin} plug-in (${mode}): the callers do not "
                    "each reach their own library (${result})")
            endif()
        endforeach()
    endforeach()
elseif(TRIAL STREQUAL "fetchcontent")
    # Taken in with FetchContent's OVERRIDE_FIND_PACKAGE, find_package()
    # still checks the version, under the flavour's name and under the name
    # LanyardArgs (the Qt 6 flavour too).
    set(names ${PACKAGE} LanyardArgs)
    list(REMOVE_DUPLICATES names)
    foreach(name IN LISTS names)
        foreach(check "1;ok" "2;fails")
            list(GET check 0 version)
            list(GET check 1 expect)
            configure(out ${expect} -S "${TESTS}/fetchcontent" -B "${WORK}/${name}-asks-${version}"
                "-DLANYARDARGS_SOURCE_DIR=${SOURCE}" -DFETCH_PACKAGE=${name} -DFETCH_VERSION=${version})
            if(expect STREQUAL "ok" AND NOT out MATCHES "found ${name} version [0-9]")
                message(FATAL_ERROR "find_package(${name} 1) gave no version:\n${out}")
            elseif(expect STREQUAL "fails" AND NOT out MATCHES "version")
                message(FATAL_ERROR "find_package(${name} 2) failed for another reason:\n${out}")
            endif()
        endforeach()
    endforeach()
elseif(TRIAL STREQUAL "one_config_built")
    # A Ninja Multi-Config tree with only Debug built: the tests of that
    # configuration that install this build install Debug, the one there is.
    set(build "${WORK}/build")
    execute_process(COMMAND "${CMAKE_COMMAND}" -G "Ninja Multi-Config" -C "${SETTINGS}" -S "${SOURCE}" -B "${build}"
            -DLANYARDARGS_BUILD_TESTS=ON -DLANYARDARGS_BUILD_EXAMPLES=OFF
        OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "configuring with Ninja Multi-Config failed:\n${out}${err}")
    endif()
    run("building Debug alone" "${CMAKE_COMMAND}" --build "${build}" --config Debug --target LanyardArgs)
    run("the Debug tests that install the build" "${CMAKE_CTEST_COMMAND}" --test-dir "${build}" -C Debug
        -R "^(install_clean|install|trial_system_prefix)$" --output-on-failure --no-tests=error)
elseif(TRIAL STREQUAL "qt_parent")
    # A Qt 6 parent that names no flavour: LanyardArgs follows the parent's
    # Qt when the parent has found it first, and otherwise says what to set,
    # by name, before Qt's own error. A parent's own variable and the cache
    # agree.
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
    foreach(case "qt_first;;ok" "lanyardargs_first;;fails" "lanyardargs_first;6;ok")
        list(POP_FRONT case order sets expect)
        set(build "${WORK}/${order}${sets}")
        configure(out ${expect} -S "${TESTS}/qtparent" -B "${build}" "-DLANYARDARGS_SOURCE_DIR=${SOURCE}"
            -DPARENT_ORDER=${order} -DPARENT_SETS=${sets})
        if(out MATCHES "Could not find a package configuration file provided by \"Qt6\"")
            message(STATUS "SKIPPED: Qt 6 is not installed")
            return()
        endif()
        if(expect STREQUAL "fails")
            # CMake wraps the message's lines.
            string(REGEX REPLACE "[ \n]+" " " out "${out}")
            if(NOT out MATCHES "links it with Qt6::Core: set LANYARDARGS_QT_MAJOR_VERSION to 6"
                    OR out MATCHES "INTERFACE_QT_MAJOR_VERSION")
                message(FATAL_ERROR "a Qt 6 parent that takes LanyardArgs in before Qt 6 is not told what to set:\n${out}")
            endif()
            continue()
        endif()
        if(NOT out MATCHES "taken in as Kestrio::LanyardArgsQt6, for Qt 6")
            message(FATAL_ERROR "a Qt 6 parent (${order}, sets '${sets}') does not get the Qt 6 flavour:\n${out}")
        endif()
        cached("${build}" 6)
        run("building the Qt 6 parent" "${CMAKE_COMMAND}" --build "${build}")
        run("running the Qt 6 parent's program" "${build}/app")
    endforeach()
elseif(TRIAL STREQUAL "build_testing")
    # CTest's BUILD_TESTING switches the tests off, in a new build tree and
    # in one that had them, and on again; LANYARDARGS_BUILD_TESTS follows it.
    # Whether the tests are built is read from the build's targets.
    foreach(step "off;OFF" "on;ON" "on;OFF" "on;ON")
        list(POP_FRONT step tree value)
        set(build "${WORK}/${tree}")
        configure(out ok -S "${SOURCE}" -B "${build}" -DLANYARDARGS_BUILD_EXAMPLES=OFF -DBUILD_TESTING=${value})
        if(out MATCHES "Manually-specified variables were not used")
            message(FATAL_ERROR "BUILD_TESTING=${value} is not used:\n${out}")
        endif()
        file(STRINGS "${build}/CMakeCache.txt" line REGEX "^LANYARDARGS_BUILD_TESTS:")
        if(NOT line STREQUAL "LANYARDARGS_BUILD_TESTS:BOOL=${value}")
            message(FATAL_ERROR "after BUILD_TESTING=${value} the cache holds '${line}'")
        endif()
        execute_process(COMMAND "${CMAKE_COMMAND}" --build "${build}" --target help OUTPUT_VARIABLE targets)
        if(value AND NOT targets MATCHES "tst_argtostring")
            message(FATAL_ERROR "BUILD_TESTING=ON, but there is no test to build:\n${targets}")
        elseif(NOT value AND targets MATCHES "tst_argtostring")
            message(FATAL_ERROR "BUILD_TESTING=OFF, but the tests are built:\n${targets}")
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
        # The flags must not be what leaves it out; the compiler (Clang) or a
        # libabigail without baselines may.
        if(out MATCHES "the abi test is left out: ([^\n]*)" AND NOT CMAKE_MATCH_1 MATCHES "built without debug information")
            message(STATUS "the abi test is left out for another reason than the flags: ${CMAKE_MATCH_1}")
        else()
            message(FATAL_ERROR "no abi test in a None build with -g:\n${out}")
        endif()
    endif()
    # The level that counts is the last one the library's compile command sets.
    file(READ "${WORK}/none/compile_commands.json" commands)
    string(JSON count LENGTH "${commands}")
    math(EXPR last "${count} - 1")
    set(command "")
    foreach(i RANGE ${last})
        string(JSON file GET "${commands}" ${i} file)
        if(file MATCHES "/src/LanyardArgs\\.cpp$")
            string(JSON command GET "${commands}" ${i} command)
        endif()
    endforeach()
    string(REGEX MATCHALL "_FORTIFY_SOURCE(=[0-9])?" levels "${command}")
    list(POP_BACK levels level)
    if(NOT level STREQUAL "_FORTIFY_SOURCE=3")
        message(FATAL_ERROR "_FORTIFY_SOURCE=3 in the flags became '${level}':\n${command}")
    endif()
    # This build's flags may carry -g (a packager's do: Debian's CXXFLAGS
    # start with -g -O2): the Release build gets them without their -g
    # options, the -g1 one with -g1 last.
    separate_arguments(words UNIX_COMMAND "${CXX_FLAGS}")
    list(FILTER words EXCLUDE REGEX "^-g")
    list(JOIN words " " flags_without_g)
    foreach(build "Release;-DCMAKE_BUILD_TYPE=Release;-DCMAKE_CXX_FLAGS=${flags_without_g}"
            "g1;-DCMAKE_BUILD_TYPE=None;-DCMAKE_CXX_FLAGS=${CXX_FLAGS} -O2 -g1")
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
    # The other Qt found after the package, and linked into the same
    # program: the package says what to use, before Qt's own error.
    configure(out fails -S "${TESTS}/consumer" -B "${WORK}/later" -DCONSUMER_LATER_QT=${OTHER_QT})
    string(REGEX REPLACE "[ \n]+" " " out "${out}")
    if(NOT out MATCHES "${PACKAGE} is built for Qt [56], but consumer links Kestrio::${PACKAGE} with Qt${OTHER_QT}::Core: use find_package"
            OR out MATCHES "INTERFACE_QT_MAJOR_VERSION")
        message(FATAL_ERROR "a project that finds Qt ${OTHER_QT} after the package is not told what to use:\n${out}")
    endif()
elseif(TRIAL STREQUAL "parent_project")
    # Static libraries asked for: LanyardArgs says it stays shared. A test
    # that builds part of the tree builds it in the parent's build tree.
    configure(out ok -S "${TESTS}/parent" -B "${WORK}" -DLANYARDARGS_BUILD_TESTS=ON -DBUILD_SHARED_LIBS=OFF)
    if(NOT out MATCHES "LanyardArgs: built as a shared library all the same")
        message(FATAL_ERROR "BUILD_SHARED_LIBS=OFF goes unsaid:\n${out}")
    endif()
    run("old_string_abi_refused in the parent" "${CMAKE_CTEST_COMMAND}" --test-dir "${WORK}/LanyardArgs"
        -R "^old_string_abi_refused$" --output-on-failure --no-tests=error)
else()
    message(FATAL_ERROR "unknown TRIAL '${TRIAL}'")
endif()
message(STATUS "${TRIAL}: as expected")
