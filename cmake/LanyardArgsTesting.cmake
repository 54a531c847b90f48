# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# The helpers that declare this project's tests.
#
#   lanyardargs_add_test(<name> [DLL_PATH <folder>...] [ENVIRONMENT <var>=<op>:<value>...]
#                        [PROPERTIES <name> <value>...] COMMAND <command> [<arg>...])
#       add_test() with the environment every test gets: the ENVIRONMENT
#       changes (in ENVIRONMENT_MODIFICATION's form, e.g. LC_ALL=set:C.UTF-8),
#       no DESTDIR from the caller, and on Windows the library's, Qt's and
#       the C++ runtime's DLL folders (and the DLL_PATH ones) on the search
#       path; under Wine also a private prefix in the build tree, made once
#       by the wine_prefix test.
#
#   lanyardargs_add_qtests(<tst_x.cpp>... [LARGE] [LINK_LIBRARIES <lib>...] [PROPERTIES ...])
#       one Qt Test program tst_x, linked with the library, per source file.
#       LARGE: large tests (gigabytes of input), labelled `large`, one at a time in a build
#       and, where LANYARDARGS_LARGE_TEST_LOCK is set, on the machine.
#
# LANYARDARGS_TEST_EMULATOR is what runs a target program (Wine, or nothing),
# for test scripts that run programs themselves; LANYARDARGS_HOST_PATH_PREFIX
# turns a path of the build machine into one the test program can open.

# Windows programs built on another system run through an emulator: Wine.
if(WIN32 AND NOT CMAKE_HOST_WIN32 AND NOT CMAKE_CROSSCOMPILING_EMULATOR)
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(lanyardargs_wine_packages "wine and wine64")
    else()
        set(lanyardargs_wine_packages "wine and wine32:i386")
    endif()
    message(FATAL_ERROR "The Windows tests run through CMAKE_CROSSCOMPILING_EMULATOR, which is not set "
        "(${CMAKE_CROSSCOMPILING_EMULATOR}): install ${lanyardargs_wine_packages}, or configure with "
        "-DLANYARDARGS_BUILD_TESTS=OFF")
endif()
set(LANYARDARGS_TEST_EMULATOR ${CMAKE_CROSSCOMPILING_EMULATOR})
set(LANYARDARGS_HOST_PATH_PREFIX "")
set(lanyardargs_wine OFF)
if(WIN32 AND CMAKE_HOST_UNIX AND CMAKE_CROSSCOMPILING_EMULATOR MATCHES "wine[^/]*$")
    set(lanyardargs_wine ON)
    # Wine maps the build machine's root to drive Z:.
    set(LANYARDARGS_HOST_PATH_PREFIX "Z:")
    # A prefix of the target's width, made for it alone: a 64-bit prefix
    # (Wine's choice when wine64 is installed) can't run the 32-bit loader.
    if(CMAKE_SIZEOF_VOID_P EQUAL 8)
        set(lanyardargs_wine_arch win64)
    else()
        set(lanyardargs_wine_arch win32)
    endif()
    set(lanyardargs_wine_environment
        "WINEPREFIX=set:${PROJECT_BINARY_DIR}/wineprefix-${lanyardargs_wine_arch}"
        "WINEARCH=set:${lanyardargs_wine_arch}"
        "WINEDEBUG=set:-all"
        # No Mono or Gecko: nothing here needs them, and Wine would offer to
        # download them.
        "WINEDLLOVERRIDES=set:mscoree,mshtml=")
endif()

# The DLLs a test program loads: the library's, Qt's and, for MinGW, the C++
# runtime's (libstdc++, libgcc and winpthread, which the compiler knows).
set(lanyardargs_dll_folders "$<TARGET_FILE_DIR:LanyardArgs>" "$<TARGET_FILE_DIR:${LANYARDARGS_QT}::Core>")
if(MINGW)
    # libgcc is libgcc_s_dw2-1.dll on x86 and libgcc_s_seh-1.dll on x64.
    foreach(dll libstdc++-6.dll libgcc_s_dw2-1.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
        execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
            OUTPUT_VARIABLE found OUTPUT_STRIP_TRAILING_WHITESPACE)
        if(IS_ABSOLUTE "${found}")
            get_filename_component(folder "${found}" DIRECTORY)
            cmake_path(NORMAL_PATH folder)
            list(APPEND lanyardargs_dll_folders "${folder}")
        endif()
    endforeach()
    list(REMOVE_DUPLICATES lanyardargs_dll_folders)
endif()

function(lanyardargs_add_test name)
    cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "DLL_PATH;ENVIRONMENT;PROPERTIES;COMMAND")
    add_test(NAME ${name} COMMAND ${arg_COMMAND})
    set(changes "DESTDIR=unset:")
    list(APPEND changes ${arg_ENVIRONMENT})
    if(WIN32)
        set(folders ${arg_DLL_PATH} ${lanyardargs_dll_folders})
        if(lanyardargs_wine)
            list(TRANSFORM folders PREPEND "Z:")
            list(JOIN folders "\\;" winepath)
            list(APPEND changes ${lanyardargs_wine_environment})
            # The prefix is made without the DLL folders: wineboot would
            # load their DLLs (zlib1.dll) in place of its own.
            if(name STREQUAL "wine_prefix")
                list(APPEND changes "WINEPATH=unset:")
            else()
                list(APPEND changes "WINEPATH=set:${winepath}")
            endif()
        else()
            list(TRANSFORM folders PREPEND "PATH=path_list_prepend:")
            list(APPEND changes ${folders})
        endif()
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT_MODIFICATION "${changes}" ${arg_PROPERTIES})
    if(lanyardargs_wine AND NOT name STREQUAL "wine_prefix")
        set_property(TEST ${name} APPEND PROPERTY FIXTURES_REQUIRED lanyardargs_wine_prefix)
    endif()
endfunction()

# Where several builds' suites run at once on one machine (CI runs them so),
# their large tests take a lock file in turn, so that no two hold their
# memory at once: LANYARDARGS_LARGE_TEST_LOCK names it (from the environment
# of the first configure), and flock(1) takes it. Empty: no lock.
set(LANYARDARGS_LARGE_TEST_LOCK "$ENV{LANYARDARGS_LARGE_TEST_LOCK}" CACHE FILEPATH
    "A lock file that the large tests of every build on the machine take in turn; empty for none")
set(lanyardargs_large_lock)
if(LANYARDARGS_LARGE_TEST_LOCK)
    find_program(LANYARDARGS_FLOCK flock REQUIRED)
    set(lanyardargs_large_lock "${LANYARDARGS_FLOCK}" "${LANYARDARGS_LARGE_TEST_LOCK}")
endif()

# Qt Test's totals when every case skipped: initTestCase and cleanupTestCase
# are the two that passed. In its plain log, and in TAP (the Windows log,
# with CRLF under Wine), whose count of tests takes in the skipped ones.
set(lanyardargs_all_skipped
    "Totals: 2 passed, 0 failed, [1-9][0-9]* skipped|# tests ([3-9]|[1-9][0-9]+)\r?\n# pass 2\r?\n# fail 0")

function(lanyardargs_add_qtests)
    cmake_parse_arguments(PARSE_ARGV 0 arg "LARGE" "" "LINK_LIBRARIES;PROPERTIES")
    foreach(source IN LISTS arg_UNPARSED_ARGUMENTS)
        get_filename_component(name "${source}" NAME_WE)
        add_executable(${name} ${source})
        set_target_properties(${name} PROPERTIES AUTOMOC ON)
        target_link_libraries(${name} PRIVATE
            LanyardArgs ${LANYARDARGS_QT}::Test lanyardargs_support ${arg_LINK_LIBRARIES})
        lanyardargs_set_warnings(${name})
        # A 32-bit Windows program gets 2 GB of address space, and 4 GB on a
        # 64-bit system once it says it can handle addresses past 2 GB: the
        # gigabyte cases need them.
        if(WIN32 AND CMAKE_SIZEOF_VOID_P EQUAL 4)
            target_link_options(${name} PRIVATE -Wl,--large-address-aware)
        endif()
        # On Windows Qt Test's plain log goes to OutputDebugString unless
        # stdout is a console, and under ctest and Wine it is not: TAP is
        # written to stdout as it is.
        set(log)
        if(WIN32)
            set(log -o -,tap)
        endif()
        if(arg_LARGE)
            # Where every case skipped, ctest reports the program as
            # skipped, and its log says why.
            lanyardargs_add_test(${name}
                COMMAND ${lanyardargs_large_lock} ${LANYARDARGS_TEST_EMULATOR} $<TARGET_FILE:${name}> ${log}
                PROPERTIES RUN_SERIAL ON LABELS large ${arg_PROPERTIES}
                    SKIP_REGULAR_EXPRESSION "${lanyardargs_all_skipped}")
        else()
            lanyardargs_add_test(${name} COMMAND ${name} ${log} PROPERTIES ${arg_PROPERTIES})
        endif()
    endforeach()
endfunction()

# Wine makes its prefix on first use; made once here, anew, before the
# tests run in parallel.
if(lanyardargs_wine)
    lanyardargs_add_test(wine_prefix
        COMMAND sh -c [[rm -rf "$WINEPREFIX" && exec "$0" wineboot --init]] ${CMAKE_CROSSCOMPILING_EMULATOR}
        PROPERTIES FIXTURES_SETUP lanyardargs_wine_prefix)
endif()
