#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds Qt Core and Qt Test for Windows with Debian's MinGW-w64 cross
# compilers, from Debian's source package of the Qt that this machine's
# Linux build uses, and prints the folder it is installed in.
#
#   scripts/mingw-qt.sh [--qt 5|6] [--target TARGET] [--rebuild]
#
#   --qt 5|6         the Qt major: 5 (qtbase-opensource-src at qtbase5-dev's
#                    version; the default) or 6 (qt6-base at qt6-base-dev's)
#   --target TARGET  i686-w64-mingw32 (the default) or x86_64-w64-mingw32;
#                    Qt 6 has no 32-bit Windows target
#   --rebuild        throw the cached Qt (and Qt 5's cached qmake) away
#
# Core and Test are built as release DLLs, everything else switched off, the
# third-party code from Qt's own copies; the host tools (moc, rcc, ...) are
# the Linux Qt's of the same version, Qt 5's qmake alone is built for Linux.
# The source comes through apt-get source with an apt state of its own, made
# from this machine's Debian sources, so the machine's apt is left as it is.
#
# Kept in ${LANYARDARGS_CACHE_DIR:-${XDG_CACHE_HOME:-~/.cache}/lanyardargs}/:
# qt<major>-<target>/<version>-<hash>/ (the Qt, 25 to 50 MB; <hash> of the
# options, the compilers and the host tools), sources/ (the source package)
# and qt5-qmake/ (qmake's objects, shared by both targets). A folder counts
# once its .lanyardargs-complete stamp is written, so a build cut short is
# redone. The build runs CMAKE_BUILD_PARALLEL_LEVEL jobs (all cores), in an
# environment of its own, so that no DESTDIR, MAKEFLAGS, CMAKE_* or compiler
# flags of the caller's reach it. It installs what it needs when missing.
# Progress goes to stderr, the prefix alone to stdout.
#
# (A script: Debian packages no Qt for Windows; MXE or vcpkg would replace its MinGW-w64.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

major=5
target=i686-w64-mingw32
rebuild=false
while [ $# -gt 0 ]; do
    case "$1" in
        --qt | --target)
            [ $# -ge 2 ] || refuse "$1 needs a value"
            if [ "$1" = --qt ]; then major=$2; else target=$2; fi
            shift
            ;;
        --rebuild) rebuild=true ;;
        -h | --help) usage; exit 0 ;;
        *) refuse "unknown word '$1' (known: --qt 5|6, --target TARGET, --rebuild, --help)" ;;
    esac
    shift
done
case "$major" in
    5 | 6) ;;
    *) refuse "unknown Qt major '$major' (known: 5, 6)" ;;
esac
case "$target" in
    i686-w64-mingw32) compiler_package=g++-mingw-w64-i686-posix ;;
    x86_64-w64-mingw32) compiler_package=g++-mingw-w64-x86-64-posix ;;
    *) refuse "unknown target '$target' (known: i686-w64-mingw32, x86_64-w64-mingw32)" ;;
esac
if [ "$major" = 6 ] && [ "$target" = i686-w64-mingw32 ]; then
    refuse "Qt 6 has no 32-bit Windows target; use --target x86_64-w64-mingw32"
fi

say() { echo "${0##*/}: $*" >&2; }
fail() { say "$*"; exit 1; }

# The Qt of the Linux build, as a source package and version; for Qt 6 it
# is also the host Qt whose tools (moc, rcc, ...) the cross build uses.
native=$(dpkg --print-architecture)
if [ "$major" = 5 ]; then
    qt_binaries=("qtbase5-dev:$native" "qtbase5-dev-tools:$native")
else
    qt_binaries=("qt6-base-dev:$native" "qt6-base-dev-tools:$native")
fi
tools=("$compiler_package" dpkg-dev g++ make perl python3)
[ "$major" = 6 ] && tools+=(cmake ninja-build)
"$(dirname "${BASH_SOURCE[0]}")/ensure-packages.sh" "${qt_binaries[@]}" "${tools[@]}" >&2
qt_binary=${qt_binaries[0]}
source_package=$(dpkg-query -W -f='${source:Package}' "$qt_binary")
source_version=$(dpkg-query -W -f='${source:Version}' "$qt_binary")
tools_version=$(dpkg-query -W -f='${source:Version}' "${qt_binaries[1]}")
[ "$tools_version" = "$source_version" ] \
    || fail "${qt_binaries[1]} is $tools_version but $qt_binary is $source_version: the host tools must match"
# Qt 5's host tools: the Linux Qt's, of the same source; Qt's build and the
# users of the Windows Qt run them.
qt5_host_tools=(moc rcc tracegen qlalr)
qt5_host_bins=/usr/lib/qt5/bin
if [ "$major" = 5 ]; then
    for tool in "${qt5_host_tools[@]}"; do
        [ -x "$qt5_host_bins/$tool" ] || fail "$qt5_host_bins/$tool is missing (${qt_binaries[1]})"
    done
fi

# Core's parts that nothing here uses are left out too (the MIME database,
# item models, the extra calendars, ...): each is API of its own, so leaving
# it out changes nothing in the rest of Core.
if [ "$major" = 5 ]; then
    # qmake is built for Linux; the other host tools are the Linux Qt's.
    configure_options=(
        -xplatform win32-g++ -device-option "CROSS_COMPILE=$target-" -platform linux-g++
        -release -shared -opensource -confirm-license
        -nomake examples -nomake tests
        -no-gui -no-widgets -no-opengl -no-dbus -no-icu -no-openssl -qt-pcre -qt-zlib
        -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
        -no-feature-mimetype -no-feature-itemmodel -no-feature-statemachine -no-feature-animation
        -no-feature-sharedmemory -no-feature-systemsemaphore -no-feature-filesystemwatcher
        -no-feature-jalalicalendar -no-feature-hijricalendar
        -no-feature-big_codecs -no-feature-topleveldomain
    )
else
    # Host tools are the Linux Qt's, of the same version.
    multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH 2>/dev/null || gcc -print-multiarch)
    configure_options=(
        -G Ninja
        -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON
        -DQT_HOST_PATH=/usr "-DQT_HOST_PATH_CMAKE_DIR=/usr/lib/$multiarch/cmake"
        -DQT_QMAKE_TARGET_MKSPEC=win32-g++
        -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
        -DFEATURE_gui=OFF -DFEATURE_widgets=OFF -DFEATURE_opengl=OFF -DFEATURE_dbus=OFF -DFEATURE_icu=OFF
        -DFEATURE_openssl=OFF -DFEATURE_network=OFF -DFEATURE_sql=OFF -DFEATURE_xml=OFF
        -DFEATURE_concurrent=OFF -DFEATURE_printsupport=OFF -DFEATURE_testlib=ON
        -DFEATURE_system_pcre2=OFF -DFEATURE_system_zlib=OFF -DFEATURE_system_doubleconversion=OFF
        -DFEATURE_mimetype=OFF -DFEATURE_itemmodel=OFF -DFEATURE_animation=OFF
        -DFEATURE_sharedmemory=OFF -DFEATURE_systemsemaphore=OFF -DFEATURE_filesystemwatcher=OFF
        -DFEATURE_jalalicalendar=OFF -DFEATURE_hijricalendar=OFF
    )
    # The toolchain of the Qt build itself; its text is part of the key.
    toolchain_text="set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER $target-gcc-posix)
set(CMAKE_CXX_COMPILER $target-g++-posix)
set(CMAKE_RC_COMPILER $target-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$target)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)"
    configure_options+=("$toolchain_text")
fi
compiler_version=$(dpkg-query -W -f='${Version}' "$compiler_package" 2>/dev/null || "$target-g++-posix" -dumpversion)
host_compiler_version=$(g++ --version | head -n 1)
host_tools_text="host tools of $tools_version"
[ "$major" = 5 ] && host_tools_text+=" in $qt5_host_bins: ${qt5_host_tools[*]}"
hash=$(printf '%s\n' "${configure_options[@]}" "$compiler_version" "$host_compiler_version" "$host_tools_text" \
    | sha256sum | cut -c1-12)
if [ "$major" = 6 ]; then
    unset 'configure_options[-1]'
fi

cache_root=${LANYARDARGS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lanyardargs}
prefix="$cache_root/qt$major-$target/$source_version-$hash"
stamp="$prefix/.lanyardargs-complete"
# Qt 5's qmake is built for Linux by configure, the same for every target:
# its objects are kept, keyed by what they are built from.
qmake_flags="linux-g++ -release"
qmake_hash=$(printf '%s\n' "$qmake_flags" "$host_compiler_version" | sha256sum | cut -c1-12)
qmake_cache="$cache_root/qt5-qmake/$source_version-$qmake_hash"
sources="$cache_root/sources/${source_package}_$source_version"

if [ "$rebuild" = true ]; then
    rm -rf "$prefix"
    [ "$major" = 5 ] && rm -rf "$qmake_cache"
fi
if [ -f "$stamp" ]; then
    say "using the cached Qt $source_version for $target in $prefix"
    printf '%s\n' "$prefix"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lanyardargs-mingw-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
say "building Qt $source_version Core and Test for $target (cache: $prefix)"

# The build's own environment: of the caller's only HOME.
clean_path=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc 2>/dev/null || echo 2)}
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || fail "CMAKE_BUILD_PARALLEL_LEVEL is '$jobs', not a number of jobs"
clean() {
    env -i "PATH=$clean_path" "HOME=$HOME" "TMPDIR=$work" LC_ALL=C.UTF-8 "$@"
}
# run_logged NAME COMMAND...: runs it in that environment with its output in
# NAME.log, whose end is shown when it fails.
run_logged() {
    local name=$1
    shift
    clean "$@" >"$work/$name.log" 2>&1 || { tail -n 40 "$work/$name.log" >&2; return 1; }
}

# keep_in_cache NEW FOLDER: NEW, complete, becomes FOLDER; where another
# build has put a complete one there meanwhile (the same files), that one
# stays, since a build may be reading it.
keep_in_cache() {
    if [ -f "$2/.lanyardargs-complete" ]; then
        rm -rf "$1"
        return
    fi
    rm -rf "$2"
    mv -T "$1" "$2" 2>/dev/null || rm -rf "$1"
}

# The source package, downloaded once per version.
if [ ! -f "$sources/.lanyardargs-complete" ]; then
    # A private apt state: deb-src twins of every configured deb source.
    state="$work/apt"
    mkdir -p "$state/sources.list.d" "$state/lists/partial" "$state/cache/archives/partial"
    eval "$(apt-config shell main_list Dir::Etc::sourcelist/f source_parts Dir::Etc::sourceparts/d)"
    n=0
    for file in "$main_list" "$source_parts"*.list; do
        [ -f "$file" ] || continue
        n=$((n + 1))
        sed -n -e 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$file" >"$state/sources.list.d/$n.list"
    done
    for file in "$source_parts"*.sources; do
        [ -f "$file" ] || continue
        n=$((n + 1))
        # Each stanza stays as it is (URIs, suites, components, Signed-By,
        # Enabled) but fetches sources instead of binaries.
        sed -e 's/^Types:.*/Types: deb-src/I' "$file" >"$state/sources.list.d/$n.sources"
    done
    grep -q -r -E '^(deb-src |Types: deb-src)' "$state/sources.list.d" \
        || fail "no Debian package source is configured on this machine (apt-config: $main_list, $source_parts)"
    apt_options=(
        -o "Dir::Etc::SourceList=/dev/null"
        -o "Dir::Etc::SourceParts=$state/sources.list.d"
        -o "Dir::State::Lists=$state/lists"
        -o "Dir::Cache=$state/cache"
        -o "Debug::NoLocking=true"
        -o "APT::Sandbox::User=$(id -un)"
    )
    apt-get "${apt_options[@]}" -q update >&2 || fail "apt-get update of the source lists failed"
    mkdir -p "$cache_root/sources"
    download=$(mktemp -d "$cache_root/sources/.download.XXXXXX")
    (cd "$download" && apt-get "${apt_options[@]}" -q --download-only source "$source_package=$source_version" >&2) \
        || { rm -rf "$download"; fail "apt-get source $source_package=$source_version failed: the source package can't be had"; }
    touch "$download/.lanyardargs-complete"
    keep_in_cache "$download" "$sources"
fi
dsc="$sources/${source_package}_${source_version#*:}.dsc"
[ -f "$dsc" ] || fail "the cached source in $sources has no ${dsc##*/}; delete that folder"
source_dir="$work/source"
run_logged unpack dpkg-source -x "$dsc" "$source_dir" \
    || fail "dpkg-source could not unpack $dsc (delete $sources to download it again)"
if [ "$major" = 5 ]; then
    # Qt 5 builds its host tools (moc, rcc, tracegen, qlalr, and the
    # bootstrap library under them) from source; this build takes the Linux
    # Qt's instead, so src.pro loses them and the modules' dependencies on
    # them.
    src_pro="$source_dir/src/src.pro"
    sed -i -e 's/^SUBDIRS += src_tools_bootstrap src_tools_moc src_tools_rcc src_tools_tracegen$//' \
        -e 's/^SUBDIRS += src_corelib src_tools_qlalr$/SUBDIRS += src_corelib/' \
        -e 's/^src_corelib.depends = src_tools_moc src_tools_tracegen$/src_corelib.depends =/' "$src_pro"
    if grep -q -E '^(SUBDIRS|src_corelib\.depends) .*src_tools_(bootstrap|moc|rcc|tracegen|qlalr)' "$src_pro"; then
        fail "$src_pro still builds the host tools: its lines are not the ones this script knows"
    fi
fi

build="$work/build"
mkdir -p "$build"
# The stamp is written last: a build that stopped half-way is redone.
rm -rf "$prefix"
if [ "$major" = 5 ]; then
    # The posix-thread compilers (std::thread needs them) under the plain
    # names that CROSS_COMPILE gives, without touching the machine's
    # alternatives.
    links="$work/bin"
    mkdir -p "$links"
    for tool in g++ gcc c++; do
        ln -s "$(command -v "$target-${tool/c++/g++}-posix")" "$links/$target-$tool"
    done
    clean_path="$links:$clean_path"
    # configure compiles qmake with plain make: MAKEFLAGS gives it the jobs.
    # With the cached objects (kept with their times, newer than the
    # unpacked sources) make has nothing to compile.
    if [ -f "$qmake_cache/.lanyardargs-complete" ]; then
        mkdir -p "$build/qmake" "$build/bin"
        cp -p "$qmake_cache"/*.o "$build/qmake/"
        cp -p "$qmake_cache/qmake" "$build/bin/qmake"
        say "using the cached qmake objects in $qmake_cache"
    fi
    (cd "$build" && run_logged configure env "MAKEFLAGS=-j$jobs" "$source_dir/configure" -prefix "$prefix" \
        "${configure_options[@]}") || fail "the Qt configure failed (log above)"
    # Where a tool is not built, Qt's qtPrepareTool takes it from these.
    for tool in "${qt5_host_tools[@]}"; do
        printf 'QT_TOOL.%s.binary = %s\nQT_TOOL.%s.depends =\n' "$tool" "$qt5_host_bins/$tool" "$tool" \
            >"$build/mkspecs/modules/qt_tool_$tool.pri"
    done
    if [ ! -f "$qmake_cache/.lanyardargs-complete" ]; then
        mkdir -p "$cache_root/qt5-qmake"
        keep=$(mktemp -d "$cache_root/qt5-qmake/.new.XXXXXX")
        # qlibraryinfo_final.o holds this build's paths; it is not kept.
        find "$build/qmake" -maxdepth 1 -name '*.o' ! -name qlibraryinfo_final.o -exec cp -p {} "$keep/" \;
        cp -p "$build/bin/qmake" "$keep/qmake"
        touch "$keep/.lanyardargs-complete"
        keep_in_cache "$keep" "$qmake_cache"
    fi
    (cd "$build" && run_logged make make -j"$jobs" && run_logged install make install) \
        || fail "the Qt build failed (logs above)"
    # The Windows Qt's CMake packages and qmake look for them in its bin.
    for tool in "${qt5_host_tools[@]}"; do
        ln -sfn "$qt5_host_bins/$tool" "$prefix/bin/$tool"
    done
else
    printf '%s\n' "$toolchain_text" >"$work/toolchain.cmake"
    { run_logged configure cmake -S "$source_dir" -B "$build" "${configure_options[@]}" \
        "-DCMAKE_TOOLCHAIN_FILE=$work/toolchain.cmake" "-DCMAKE_INSTALL_PREFIX=$prefix" \
        && run_logged build cmake --build "$build" --parallel "$jobs" \
        && run_logged install cmake --install "$build"; } \
        || fail "the Qt build failed (logs above)"
fi
[ -d "$prefix" ] || fail "the Qt install left no $prefix"

touch "$stamp"
say "Qt $source_version for $target is in $prefix"
printf '%s\n' "$prefix"
