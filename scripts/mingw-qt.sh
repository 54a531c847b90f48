#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds Qt 5 Core and Qt Test for 32-bit Windows (i686-w64-mingw32) from
# Debian's own source package of the Qt 5 that this machine's Linux build
# uses, and prints the folder it is installed in.
#
#   scripts/mingw-qt.sh            build it if the cache has no copy; print the prefix
#   scripts/mingw-qt.sh --rebuild  throw the cached copy away and build it again
#
# The result is cached outside the source tree, in
#   ${LANYARDARGS_CACHE_DIR:-${XDG_CACHE_HOME:-~/.cache}/lanyardargs}/qt5-i686-w64-mingw32/<key>
# where <key> is the Qt source version and a hash of the configure options
# and of the MinGW-w64 compiler's version, so a machine builds each once
# (configure and make take a few CPU minutes; the install is about 60 MB).
# Delete that folder, or pass --rebuild, to build it again.
#
# The source comes through apt-get source with an apt state of its own (its
# own source list, holding deb-src entries made from this machine's
# configured Debian sources, and its own lists), so the machine's apt
# configuration is left as it is and a local mirror is used as configured.
# apt checks the downloaded source against the signed archive index.
#
# Needs: qtbase5-dev (the version to match), g++-mingw-w64-i686-posix,
# dpkg-dev, g++, make, perl, python3. Progress goes to standard error, the
# prefix alone to standard output.
set -euo pipefail

rebuild=false
for word in "$@"; do
    case "$word" in
        --rebuild) rebuild=true ;;
        -h | --help) sed -n '/^# Builds Qt 5/,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'; exit 0 ;;
        *) echo "mingw-qt: unknown word '$word' (known: --rebuild, --help)" >&2; exit 2 ;;
    esac
done

say() { echo "mingw-qt: $*" >&2; }
fail() { say "$*"; exit 1; }

target=i686-w64-mingw32
for tool in "$target-g++-posix" "$target-gcc-posix" dpkg-source make perl python3 g++; do
    command -v "$tool" >/dev/null 2>&1 || fail "missing $tool (install g++-mingw-w64-i686-posix, dpkg-dev, make, perl, python3 and g++)"
done

# The Qt of the Linux build, as a source package and version.
native=$(dpkg --print-architecture)
qt_binary="qtbase5-dev:$native"
source_package=$(dpkg-query -W -f='${source:Package}' "$qt_binary" 2>/dev/null) \
    || fail "missing $qt_binary: the Windows Qt is built from the source of the Linux one"
source_version=$(dpkg-query -W -f='${source:Version}' "$qt_binary")
upstream_version=${source_version#*:}
upstream_version=${upstream_version%%[+~-]*}

# Host tools (qmake, moc) for Linux; the libraries for Windows as DLLs.
# Nothing beyond Core and Test is needed: the rest is switched off.
configure_options=(
    -xplatform win32-g++ -device-option "CROSS_COMPILE=$target-" -platform linux-g++
    -release -shared -opensource -confirm-license
    -nomake examples -nomake tests
    -no-gui -no-widgets -no-opengl -no-dbus -no-icu -no-openssl -qt-pcre -qt-zlib
    -no-feature-sql -no-feature-network -no-feature-xml -no-feature-concurrent
)
compiler_version=$(dpkg-query -W -f='${Version}' g++-mingw-w64-i686-posix 2>/dev/null || "$target-g++-posix" -dumpversion)
hash=$(printf '%s\n' "${configure_options[@]}" "$compiler_version" | sha256sum | cut -c1-12)

cache_root=${LANYARDARGS_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/lanyardargs}
prefix="$cache_root/qt5-$target/$source_version-$hash"
stamp="$prefix/.lanyardargs-complete"

if [ "$rebuild" = true ]; then
    rm -rf "$prefix"
fi
if [ -f "$stamp" ]; then
    say "using the cached Qt $source_version for $target in $prefix"
    printf '%s\n' "$prefix"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/lanyardargs-mingw-qt.XXXXXX")
trap 'rm -rf "$work"' EXIT
say "building Qt $source_version Core and Test for $target (cache: $prefix)"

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
(cd "$work" && apt-get "${apt_options[@]}" -q source "$source_package=$source_version" >&2) \
    || fail "apt-get source $source_package=$source_version failed: the source package can't be had"
source_dir=$(find "$work" -mindepth 1 -maxdepth 1 -type d -name "${source_package}-*" | head -n 1)
[ -n "$source_dir" ] || fail "apt-get source left no $source_package folder"

# The posix-thread compilers (std::thread needs them) under the plain names
# that CROSS_COMPILE gives, without touching the machine's alternatives.
links="$work/bin"
mkdir -p "$links"
for tool in g++ gcc c++; do
    ln -s "$(command -v "$target-${tool/c++/g++}-posix")" "$links/$target-$tool"
done
export PATH="$links:$PATH"

jobs=$(nproc 2>/dev/null || echo 2)
build="$work/build"
mkdir -p "$build"
# The stamp is written last: a build that stopped half-way is redone.
rm -rf "$prefix"
(
    cd "$build"
    "$source_dir/configure" -prefix "$prefix" "${configure_options[@]}" >"$work/configure.log" 2>&1 \
        || { tail -n 40 "$work/configure.log" >&2; exit 1; }
    make -j"$jobs" >"$work/make.log" 2>&1 || { tail -n 40 "$work/make.log" >&2; exit 1; }
    make install >"$work/install.log" 2>&1 || { tail -n 40 "$work/install.log" >&2; exit 1; }
) || fail "the Qt build failed (logs above)"

touch "$stamp"
say "Qt $source_version for $target is in $prefix"
printf '%s\n' "$prefix"
