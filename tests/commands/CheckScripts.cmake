# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# cmake -DCHECK=<check> -DSOURCE=<project> -DWORK=<dir> -P CheckScripts.cmake
#
# build_sh_words        every unknown verb, preset or option stops build.sh at
#                       once with exit 2, names the word and points at
#                       --help, in two lines; --help and -h show the usage
#                       and exit 0; the same for
#                       scripts/debian-build.sh, debian-chroot.sh,
#                       debian-tarball.sh (a package that names no
#                       architecture after its ':'), as-new-user.sh,
#                       ensure-packages.sh,
#                       mingw-qt.sh and bench/run.sh. Nothing is installed:
#                       apt-get and sudo are stand-ins that fail, and a
#                       package provided by an installed one (pkgconf's
#                       pkg-config) counts as installed
#
# Those that read packaging/debian/control or ask dpkg what is installed
# skip, saying so, without dpkg-checkbuilddeps (dpkg-dev); debian_rules
# without make.
# build_deps            build_deps of scripts/lib.sh reads control's
#                       Build-Depends with its build profiles: nocheck leaves
#                       out the test suite's tools
# ensure_packages_idle  with every package installed, ensure-packages.sh runs
#                       no apt-get (a stand-in that fails is first on PATH),
#                       the native Qt also when the i386 one is installed
# ensure_packages_provided
#                       a package that an installed one provides counts as
#                       installed, and a package merely known to dpkg, or
#                       installed for another architecture, does not
#                       (dpkg-checkbuilddeps on a package database of the
#                       test's own; stand-ins that fail for apt-get and
#                       dpkg --add-architecture)
# ensure_packages_locked
#                       while another apt holds the package lists' lock or
#                       dpkg's, ensure-packages.sh waits and tries again
#                       (stand-ins for apt-get, dpkg-checkbuilddeps, sleep
#                       and sudo)
# example_alone         ./build.sh example, in a copy of the tree, asks for no
#                       package but the build tools and Qt (dpkg-checkbuilddeps
#                       reads a package database that has only those,
#                       apt-get fails), then
#                       builds and runs the example host; Qt 6 is not
#                       asked for
# debian_rules          packaging/debian/rules in a folder whose path holds a
#                       space installs both builds into debian/tmp, where the
#                       .install files take them from, and runs the suite
#                       with as many tests at once as DEB_BUILD_OPTIONS'
#                       parallel=N says; a cross build (DEB_HOST_GNU_TYPE
#                       another than DEB_BUILD_GNU_TYPE) takes the host
#                       triplet's toolchain file, where there is one, and
#                       leaves out these tests (stand-ins for
#                       dh_auto_install, dh_auto_test and dh_auto_configure)

cmake_policy(VERSION 3.22)

# expect(<exit code> <regex> <command>...)
function(expect code regex)
    execute_process(COMMAND ${ARGN} OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
    if(NOT result STREQUAL "${code}" OR NOT "${out}${err}" MATCHES "${regex}")
        message(FATAL_ERROR "${ARGN}: exit ${result}, expected ${code} and /${regex}/:\n${out}${err}")
    endif()
endfunction()

# refusing_stand_ins(<dir> [<executable>...]): stand-ins for apt-get and
# sudo in <dir> that fail, saying they were run, so that a script under test
# never installs anything; <dir> first on PATH. The executables already
# written there (a dpkg-query stand-in) are made executable too.
function(refusing_stand_ins dir)
    foreach(tool apt-get sudo)
        file(WRITE "${dir}/${tool}" "#!/bin/sh\necho \"${tool} was run: $*\" >&2\nexit 1\n")
    endforeach()
    foreach(tool apt-get sudo ${ARGN})
        file(CHMOD "${dir}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    set(ENV{PATH} "${dir}:$ENV{PATH}")
endfunction()

# refused(<script> <word regex> <command>...): the command stops with exit 2
# and two lines: the script's name and the word, then where its help is.
function(refused script word)
    expect(2 "^${script}: [^\n]*${word}[^\n]*\nTry '[^\n]*${script} --help' for more information\\.\n$" ${ARGN})
endfunction()

# needs_dpkg_dev(): skips the check, saying why, where dpkg-checkbuilddeps,
# which the scripts ask what is installed and read packaging/debian/control
# with, is not installed (the stand-ins would refuse to install it).
macro(needs_dpkg_dev)
    find_program(dpkg_checkbuilddeps dpkg-checkbuilddeps NO_CACHE)
    if(NOT dpkg_checkbuilddeps)
        message(STATUS "SKIPPED: needs dpkg-checkbuilddeps (dpkg-dev); ./build.sh test installs it")
        return()
    endif()
endmacro()

# package_database(<dir> <package>...): a dpkg database in <dir>/dpkg in
# which the packages, "NAME ARCH STATUS [PROVIDES]" each, are the only ones
# known, and in <dir>/bin a dpkg-checkbuilddeps that reads it (a caller's
# own --admindir, given after, still wins).
function(package_database dir)
    set(status "")
    foreach(package ${ARGN})
        string(REGEX MATCH "^([^ ]+) ([^ ]+) ([^ ]+) ?(.*)$" _ "${package}")
        set(state "install ok ${CMAKE_MATCH_3}")
        if(CMAKE_MATCH_3 STREQUAL "config-files")
            set(state "deinstall ok config-files")
        endif()
        string(APPEND status "Package: ${CMAKE_MATCH_1}\nStatus: ${state}\n"
            "Architecture: ${CMAKE_MATCH_2}\nVersion: 1\n")
        if(CMAKE_MATCH_4)
            string(APPEND status "Provides: ${CMAKE_MATCH_4}\n")
        endif()
        string(APPEND status "\n")
    endforeach()
    file(WRITE "${dir}/dpkg/status" "${status}")
    file(WRITE "${dir}/bin/dpkg-checkbuilddeps"
        "#!/bin/sh\nexec '${dpkg_checkbuilddeps}' --admindir='${dir}/dpkg' \"$@\"\n")
    file(CHMOD "${dir}/bin/dpkg-checkbuilddeps" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
endfunction()

set(build "${SOURCE}/build.sh")
if(CHECK STREQUAL "build_sh_words")
    # A word that is refused reaches no apt: build.sh checks the presets after
    # its own tools are found installed.
    needs_dpkg_dev()
    file(REMOVE_RECURSE "${WORK}")
    refusing_stand_ins("${WORK}/bin")
    foreach(words "frob" "test;bogus" "test;default;extra" "abi-baseline;bogus" "abi-baseline;clang"
            "bench;--quik" "bench;--quick;extra" "debian;sid" "debian;--nochek" "debian;trixie;--nocheck;forky"
            "debian;--host-arch;mips" "debian;--host-arch=amd64" "debian;trixie;--host-arch"
            "debian;--host-arch;arm64;--host-arch;s390x"
            "lint;extra" "chroot" "chroot;sid" "chroot;forky" "chroot;forky;example" "chroot;forky;chroot"
            "chroot;trixie;test;bogus" "chroot;trixie;test;qt6;extra" "chroot;forky;bench" "chroot;forky;debian" "")
        set(word "no verb")
        if(words)
            list(GET words -1 word)
            string(REGEX REPLACE "^--host-arch=" "" word "${word}")
        endif()
        refused(build.sh "${word}" "${build}" ${words})
    endforeach()
    foreach(help -h --help)
        expect(0 "Sets up a Debian machine.*PRESET: " "${build}" ${help})
    endforeach()
    # The Debian release scripts, before they make, unpack or build anything.
    foreach(case "debian-build|Builds LanyardArgs's Debian packages|'sid'|sid"
            "debian-build|Builds LanyardArgs's Debian packages|'--bogus'|trixie;--bogus"
            "debian-build|Builds LanyardArgs's Debian packages|'trixie' and 'forky'|trixie;forky"
            "debian-build|Builds LanyardArgs's Debian packages|'mips'|trixie;--host-arch;mips"
            "debian-build|Builds LanyardArgs's Debian packages|'amd64'|--host-arch=amd64"
            "debian-build|Builds LanyardArgs's Debian packages|--host-arch needs an architecture|--host-arch"
            "debian-build|Builds LanyardArgs's Debian packages|'arm64' and 's390x'|--host-arch;arm64;--host-arch=s390x"
            "debian-chroot|Runs one preset's test suite|'sid'|sid;clang"
            "debian-chroot|Runs one preset's test suite|no suite given|"
            "debian-chroot|Runs one preset's test suite|no preset given for the forky|forky"
            "debian-chroot|Runs one preset's test suite|'trixie clang extra'|trixie;clang;extra"
            "debian-chroot|Runs one preset's test suite|'--bogus'|trixie;clang;--bogus"
            "debian-chroot|Runs one preset's test suite|no command given after '--'|trixie;clang;--"
            "debian-tarball|Makes a Debian release's chroot|'sid'|sid;sbuild"
            "debian-tarball|Makes a Debian release's chroot|no label given for the forky|forky"
            "debian-tarball|Makes a Debian release's chroot|label 'a b'|forky;a b"
            "debian-tarball|Makes a Debian release's chroot|'--bogus'|forky;sbuild;--bogus"
            "debian-tarball|Makes a Debian release's chroot|'qtbase5-dev:'|forky;test-s390x;qtbase5-dev:"
            "debian-tarball|Makes a Debian release's chroot|'stage1'|--variant=stage1;forky;sbuild"
            "as-new-user|Runs the README's commands|'sid'|sid"
            "as-new-user|Runs the README's commands|no suite given|"
            "as-new-user|Runs the README's commands|'trixie' and 'forky'|trixie;forky"
            "as-new-user|Runs the README's commands|'--bogus'|forky;--bogus"
            "as-new-user|Runs the README's commands|no command given after '--'|forky;--")
        string(REPLACE "|" ";" case "${case}")
        list(POP_FRONT case script usage word)
        refused(${script}.sh "${word}" "${SOURCE}/scripts/${script}.sh" ${case})
        foreach(help -h --help)
            expect(0 "^${usage}" "${SOURCE}/scripts/${script}.sh" ${help})
        endforeach()
    endforeach()
    # The package installer, before it looks anything up.
    set(ensure "${SOURCE}/scripts/ensure-packages.sh")
    refused(ensure-packages.sh "unknown option '--bogus'" "${ensure}" cmake --bogus)
    expect(0 "Installs the Debian packages named" "${ensure}" --help)
    # The Windows Qt's builder, before it downloads or builds anything.
    set(mingw_qt "${SOURCE}/scripts/mingw-qt.sh")
    foreach(case "'--bogus'|--bogus" "'7'|--qt;7" "'arm-w64-mingw32'|--target;arm-w64-mingw32"
            "--target needs a value|--rebuild;--target" "Qt 6 has no 32-bit|--qt;6;--target;i686-w64-mingw32")
        string(REPLACE "|" ";" case "${case}")
        list(POP_FRONT case word)
        refused(mingw-qt.sh "${word}" "${mingw_qt}" ${case})
    endforeach()
    foreach(help -h --help)
        expect(0 "Builds Qt Core and Qt Test for Windows" "${mingw_qt}" ${help})
    endforeach()
    # The benchmarks' runner, before it builds or runs anything.
    set(run "${SOURCE}/bench/run.sh")
    foreach(words "--quik" "--quick;--bogus" "x86_64-qt5;bogus-build" "--raw-only" "--raw-only;--quick;i386-qt5")
        list(GET words -1 word)
        if(words STREQUAL "--raw-only")
            set(word "none given")
        elseif(word STREQUAL "i386-qt5")
            set(word "do not go together")
        endif()
        refused(run.sh "${word}" "${run}" ${words})
    endforeach()
    refused(run.sh "REPETITIONS [^\n]*'many'" ${CMAKE_COMMAND} -E env REPETITIONS=many "${run}" x86_64-qt5)
    foreach(help -h --help)
        expect(0 "Builds the benchmarks with Debian's compiler flags" "${run}" ${help})
    endforeach()
elseif(CHECK STREQUAL "build_deps")
    if(NOT EXISTS /usr/bin/dpkg-query)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    needs_dpkg_dev()
    file(REMOVE_RECURSE "${WORK}")
    refusing_stand_ins("${WORK}/bin")
    # Both flavours' Qt always; the ABI, symbol and pkg-config tools only for
    # the test suite; never the package build's own debhelper-compat.
    foreach(case "all|" "nocheck|nocheck" "nocheck|nodoc,nocheck")
        string(REPLACE "|" ";" case "${case}")
        list(POP_FRONT case profile)
        execute_process(COMMAND bash -c ". \"$1/scripts/lib.sh\" && build_deps \"$2\"" build_deps "${SOURCE}" ${case}
            OUTPUT_VARIABLE out ERROR_VARIABLE err RESULT_VARIABLE result)
        string(REGEX REPLACE "\n$" "" packages "${out}")
        string(REPLACE "\n" ";" packages "${packages}")
        set(wrong "")
        foreach(package debhelper-compat cmake ninja-build qtbase5-dev qt6-base-dev abigail-tools binutils pkgconf)
            set(wanted TRUE)
            if(package STREQUAL "debhelper-compat"
                    OR (profile STREQUAL "nocheck" AND package MATCHES "^(abigail-tools|binutils|pkgconf)$"))
                set(wanted FALSE)
            endif()
            if(package IN_LIST packages)
                set(listed TRUE)
            else()
                set(listed FALSE)
            endif()
            if(NOT wanted STREQUAL listed)
                list(APPEND wrong "${package}")
            endif()
        endforeach()
        if(NOT result EQUAL 0 OR wrong)
            message(FATAL_ERROR "build_deps '${case}': exit ${result}; wrong about ${wrong}:\n${out}${err}")
        endif()
    endforeach()
elseif(CHECK STREQUAL "ensure_packages_idle")
    if(NOT EXISTS /usr/bin/dpkg-query)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    file(REMOVE_RECURSE "${WORK}")
    refusing_stand_ins("${WORK}")
    expect(0 "^$" "${SOURCE}/scripts/ensure-packages.sh" cmake g++ qtbase5-dev)
elseif(CHECK STREQUAL "ensure_packages_provided")
    if(NOT EXISTS /usr/bin/dpkg)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    needs_dpkg_dev()
    # dpkg knows two packages: pkgconf-stand-in, installed, providing
    # pkg-config, and gone-tool's provider, removed (its files gone, its
    # record kept).
    file(REMOVE_RECURSE "${WORK}")
    set(bin "${WORK}/bin")
    execute_process(COMMAND dpkg --print-architecture OUTPUT_VARIABLE native OUTPUT_STRIP_TRAILING_WHITESPACE)
    package_database("${WORK}"
        "pkgconf-stand-in ${native} installed pkg-config (= 1.8.1-1), pkg-config-stand-in"
        "gone-provider ${native} config-files gone-tool")
    # Enabling another architecture would change this machine's dpkg.
    file(WRITE "${bin}/dpkg" "#!/bin/sh
[ \"$1\" != --add-architecture ] || { echo \"dpkg was run: $*\" >&2; exit 1; }
exec /usr/bin/dpkg \"$@\"
")
    refusing_stand_ins("${bin}" dpkg)
    set(ensure "${SOURCE}/scripts/ensure-packages.sh")
    expect(0 "^$" "${ensure}" pkg-config pkgconf-stand-in pkg-config-stand-in)
    set(other amd64)
    if(native STREQUAL "amd64")
        set(other i386)
    endif()
    # Run by a user, the script asks sudo first; as root, apt-get, or dpkg
    # for another architecture.
    foreach(missing gone-tool pkg-conf pkg-config-stand "pkgconf-stand-in:${other}")
        expect(1 "installing ${missing}\n.*(apt-get|sudo|dpkg) was run" "${ensure}" pkg-config ${missing})
    endforeach()
elseif(CHECK STREQUAL "ensure_packages_locked")
    if(NOT EXISTS /usr/bin/dpkg-query)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    # apt-get fails as apt does while another apt or dpkg holds a lock: its
    # first update on the lists' lock, its first satisfy on dpkg's. Then
    # it installs the package, which dpkg-checkbuilddeps finds from then on.
    file(REMOVE_RECURSE "${WORK}")
    set(bin "${WORK}/bin")
    set(calls "${WORK}/apt-get.calls")
    file(WRITE "${bin}/apt-get" [=[#!/bin/sh
log=$(dirname "$0")/../apt-get.calls
for word in "$@"; do
    case "$word" in update | satisfy) command=$word ;; esac
done
echo "$command: $*" >>"$log"
if [ "$(grep -c "^$command:" "$log")" -eq 1 ]; then
    case "$command" in
        update) echo "E: Could not get lock /var/lib/apt/lists/lock. It is held by process 4242 (apt-get)" >&2 ;;
        satisfy) echo "E: Could not get lock /var/lib/dpkg/lock-frontend. It is held by process 4242 (apt-get)" >&2 ;;
    esac
    exit 100
fi
[ "$command" = satisfy ] && touch "$(dirname "$0")/../installed"
exit 0
]=])
    file(WRITE "${bin}/dpkg-checkbuilddeps" [=[#!/bin/sh
[ -e "$(dirname "$0")/../installed" ] && exit 0
echo "dpkg-checkbuilddeps: error: Unmet build dependencies: lanyardargs-stand-in" >&2
exit 1
]=])
    file(WRITE "${bin}/sleep" "#!/bin/sh\nexit 0\n")
    file(WRITE "${bin}/sudo" "#!/bin/sh\nexec \"$@\"\n")
    foreach(tool apt-get dpkg-checkbuilddeps sleep sudo)
        file(CHMOD "${bin}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    set(ENV{PATH} "${bin}:$ENV{PATH}")
    set(ENV{TMPDIR} "${WORK}")
    expect(0 "another apt or dpkg holds its lock" "${SOURCE}/scripts/ensure-packages.sh" lanyardargs-stand-in)
    file(STRINGS "${calls}" lines)
    list(TRANSFORM lines REPLACE ":.*" "")
    if(NOT lines STREQUAL "update;update;satisfy;satisfy")
        file(READ "${calls}" all)
        message(FATAL_ERROR "apt-get was run as 'update, update, satisfy, satisfy' should be:
${all}")
    endif()
elseif(CHECK STREQUAL "example_alone")
    if(NOT EXISTS /usr/bin/dpkg-query)
        message(STATUS "not a Debian system: nothing to check")
        return()
    endif()
    needs_dpkg_dev()
    file(REMOVE_RECURSE "${WORK}")
    set(copy "${WORK}/tree")
    foreach(part build.sh CMakeLists.txt CMakePresets.json cmake include src examples scripts)
        file(COPY "${SOURCE}/${part}" DESTINATION "${copy}")
    endforeach()
    file(COPY "${SOURCE}/packaging/debian/control" DESTINATION "${copy}/packaging/debian")
    # What the example needs: the build dependencies that building alone
    # needs, of Qt 5's flavour, and the compiler and make. dpkg knows no
    # other package (Qt 6 and the tests' tools among them); installing one
    # would fail.
    set(bin "${WORK}/bin")
    set(known "")
    foreach(package cmake ninja-build make g++ qtbase5-dev dpkg-dev)
        list(APPEND known "${package} all installed")
    endforeach()
    package_database("${WORK}" ${known})
    refusing_stand_ins("${bin}")
    expect(0 "\n  bytes: 61 20 c3 a9 \\(4\\)\n" "${copy}/build.sh" example "a é")
elseif(CHECK STREQUAL "debian_rules")
    find_program(make NAMES make gmake)
    if(NOT make)
        message(STATUS "SKIPPED: no make to run debian/rules with")
        return()
    endif()
    file(REMOVE_RECURSE "${WORK}")
    set(tree "${WORK}/source tree")
    set(bin "${WORK}/bin")
    set(calls "${WORK}/calls")
    file(MAKE_DIRECTORY "${tree}/debian")
    file(COPY_FILE "${SOURCE}/packaging/debian/rules" "${tree}/debian/rules")
    # Each records what it was given, where the real ones would install or
    # test.
    file(WRITE "${bin}/dh_auto_install" [=[#!/bin/sh
echo "dh_auto_install $*" >>"$(dirname "$0")/../calls"
]=])
    file(WRITE "${bin}/dh_auto_test" [=[#!/bin/sh
echo "dh_auto_test CTEST_PARALLEL_LEVEL=[$CTEST_PARALLEL_LEVEL] $*" >>"$(dirname "$0")/../calls"
]=])
    file(WRITE "${bin}/dh_auto_configure" [=[#!/bin/sh
echo "dh_auto_configure $*" >>"$(dirname "$0")/../calls"
]=])
    foreach(tool dh_auto_install dh_auto_test dh_auto_configure)
        file(CHMOD "${bin}/${tool}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
    endforeach()
    set(ENV{PATH} "${bin}:$ENV{PATH}")
    unset(ENV{MAKEFLAGS})
    unset(ENV{DESTDIR})
    # expect_calls(<DEB_BUILD_OPTIONS> <target> <expected lines>...)
    function(expect_calls options target)
        file(REMOVE "${calls}")
        set(ENV{DEB_BUILD_OPTIONS} "${options}")
        expect(0 "" "${make}" -s -C "${tree}" -f debian/rules ${target})
        file(STRINGS "${calls}" lines)
        if(NOT lines STREQUAL ARGN)
            list(JOIN lines "
  " lines)
            list(JOIN ARGN "
  " wanted)
            message(FATAL_ERROR "debian/rules ${target} with DEB_BUILD_OPTIONS='${options}' ran
  ${lines}
"
                "instead of
  ${wanted}")
        endif()
    endfunction()
    expect_calls("" override_dh_auto_install
        "dh_auto_install --builddirectory=build-qt5 --destdir=debian/tmp"
        "dh_auto_install --builddirectory=build-qt6 --destdir=debian/tmp")
    foreach(case "nostrip parallel=7 terse;7" "terse;1" ";1")
        list(POP_FRONT case options jobs)
        expect_calls("${options}" override_dh_auto_test
            "dh_auto_test CTEST_PARALLEL_LEVEL=[${jobs}] --builddirectory=build-qt5"
            "dh_auto_test CTEST_PARALLEL_LEVEL=[${jobs}] --builddirectory=build-qt6")
    endforeach()
    # A cross build takes the host triplet's toolchain file, where there is
    # one, and leaves out the tests of the commands; a native build (the
    # same GNU types, or none given) neither.
    file(WRITE "${tree}/cmake/toolchains/aarch64-linux-gnu.cmake" "")
    set(qt5 "--builddirectory=build-qt5 --")
    set(qt6 "--builddirectory=build-qt6 --")
    set(tests "-DLANYARDARGS_BUILD_TESTS=ON -DLANYARDARGS_BUILD_EXAMPLES=ON")
    set(toolchain "-DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake")
    foreach(case "x86_64-linux-gnu|x86_64-linux-gnu|x86_64-linux-gnu|"
            "|||"
            "x86_64-linux-gnu|aarch64-linux-gnu|aarch64-linux-gnu| -DLANYARDARGS_TEST_COMMANDS=OFF ${toolchain}"
            "x86_64-linux-gnu|powerpc64le-linux-gnu|powerpc64le-linux-gnu| -DLANYARDARGS_TEST_COMMANDS=OFF")
        string(REPLACE "|" ";" case "${case}")
        list(POP_FRONT case build host multiarch flags)
        set(ENV{DEB_BUILD_GNU_TYPE} "${build}")
        set(ENV{DEB_HOST_GNU_TYPE} "${host}")
        set(ENV{DEB_HOST_MULTIARCH} "${multiarch}")
        expect_calls("" override_dh_auto_configure
            "dh_auto_configure ${qt5}${flags} -DLANYARDARGS_QT_MAJOR_VERSION=5 ${tests}"
            "dh_auto_configure ${qt6}${flags} -DLANYARDARGS_QT_MAJOR_VERSION=6 ${tests}")
    endforeach()
endif()
