#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds LanyardArgs's Debian binary packages from this checkout the way
# Debian builds them, then checks them the way a user meets them:
#
#   1. copies the working tree (committed and uncommitted files, not build/)
#      to build/debian-packages/, with packaging/debian/ as its debian/;
#   2. installs what building needs and is missing (dpkg-dev, debhelper,
#      lintian, the Build-Depends), through sudo when not run as root;
#   3. makes the upstream tarball, lanyardargs_<version>.orig.tar.gz, from
#      the same files (the Debian revision is the distribution's own), and
#      runs dpkg-buildpackage -us -uc there: the source package (format
#      3.0 (quilt)), then the binary ones; the test suite runs inside, as
#      dh_auto_test runs it, unless DEB_BUILD_OPTIONS holds nocheck; the
#      source package must unpack to the same tree;
#   4. checks that each package holds exactly its CMake install component;
#   5. runs lintian on the result: no error and no warning may remain;
#   6. installs the packages, builds a consumer against /usr through each
#      flavour's CMake package and pkg-config module, and runs it;
#   7. removes the packages again, also when a step has failed.
#
#   scripts/debian-packages.sh        all of the above
#   scripts/debian-packages.sh -h | --help
#
# DEB_BUILD_OPTIONS is passed on, with parallel=8 added when it names no
# parallel level. The packages must not be installed already: their removal
# at the end would otherwise take away what was there before.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
work="$root/build/debian-packages"
source_dir="$work/lanyardargs"

# flavour:package prefix:runtime package:-dev package:CMake package and pkg-config module
flavours=(
    "qt5:liblanyardargs1:liblanyardargs-dev:LanyardArgs"
    "qt6:liblanyardargsqt6-1:liblanyardargsqt6-dev:LanyardArgsQt6"
)
packages=()
for entry in "${flavours[@]}"; do
    IFS=: read -r _ runtime dev _ <<<"$entry"
    packages+=("$runtime" "$dev")
done

usage() {
    sed -n '/^# Builds LanyardArgs/,/^set -euo/p' "$0" | sed -e '/^set -euo/d' -e 's/^# \{0,1\}//'
}

# Every word is checked before any is acted on: an unknown one beside
# --help is refused too.
help=false
for word in "$@"; do
    case "$word" in
        -h | --help)
            help=true
            ;;
        *)
            echo "debian-packages.sh: unknown word '$word'" >&2
            echo >&2
            usage >&2
            exit 2
            ;;
    esac
done
if $help; then
    usage
    exit 0
fi

stage_name="starting"
stage() {
    stage_name=$*
    printf '\n===== debian-packages: %s =====\n' "$*"
}
# Says where it stopped, whatever failed (once, from the script itself, not
# again from each subshell the failure passed through).
trap 'status=$?; [ "$BASH_SUBSHELL" -ne 0 ] || echo "debian-packages: FAILED in stage \"$stage_name\" (exit $status)" >&2' ERR
set -o errtrace

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || { echo "debian-packages: run as root or install sudo" >&2; exit 1; }
    as_root=(sudo)
fi
# apt-get, waiting for another apt or dpkg to finish rather than failing.
apt() {
    "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 -y -q --no-install-recommends "$@"
}

is_installed() {
    dpkg-query -W -f='${db:Status-Status}\n' "$1" 2>/dev/null | grep -qx installed
}

start=$(date +%s)

stage "checking that none of ${packages[*]} is installed"
installed=()
for package in "${packages[@]}"; do
    if is_installed "$package"; then
        installed+=("$package")
    fi
done
if [ ${#installed[@]} -gt 0 ]; then
    echo "debian-packages: ${installed[*]} already installed; remove them first (apt-get purge ${installed[*]})" >&2
    exit 1
fi

stage "copying the working tree to $work"
rm -rf "$work"
mkdir -p "$source_dir"
# The working tree as git sees it, but build/ and debian/.
"$root/scripts/copy-tree.sh" "$root" "$source_dir" build debian
# The packaging as it was taken, also to compare the source package with.
cp -a "$root/packaging/debian" "$work/packaging-debian"
cp -a "$work/packaging-debian" "$source_dir/debian"
echo "$(find "$source_dir" -type f | wc -l) files in $source_dir"

stage "installing what the build needs (only what is missing)"
# g++, make, cmake and pkg-config for the consumers, whatever the build profile.
# dpkg-buildpackage requires build-essential itself, beside the Build-Depends,
# and a minimal system has none of it.
"$root/scripts/ensure-packages.sh" build-essential dpkg-dev debhelper lintian g++ make cmake pkg-config
if ! unmet=$(cd "$source_dir" && LC_ALL=C dpkg-checkbuilddeps 2>&1); then
    echo "$unmet"
    apt update
    apt build-dep "$source_dir"
    (cd "$source_dir" && dpkg-checkbuilddeps)
fi

stage "the upstream tarball"
# From the files copied above, before debian/ is there, named and dated
# from the changelog: the same files give the same bytes.
upstream_version=$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Version)
upstream_version=${upstream_version%-*}
orig="$work/lanyardargs_${upstream_version}.orig.tar.gz"
rm -rf "$source_dir/debian"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w,a+rX' \
    --mtime="@$(dpkg-parsechangelog -l "$root/packaging/debian/changelog" -S Timestamp)" \
    --transform "s|^lanyardargs|lanyardargs-${upstream_version}|" -cf - lanyardargs | gzip -n -9 >"$orig"
cp -a "$work/packaging-debian" "$source_dir/debian"
echo "$(basename "$orig"): $(tar -tzf "$orig" | grep -c -v '/$') files"

stage "dpkg-buildpackage -us -uc"
options=${DEB_BUILD_OPTIONS:-}
case " $options " in
    *" parallel="*) ;;
    *) options="${options:+$options }parallel=8" ;;
esac
export DEB_BUILD_OPTIONS=$options
echo "DEB_BUILD_OPTIONS=$DEB_BUILD_OPTIONS"
(cd "$source_dir" && dpkg-buildpackage -us -uc)
changes=$(ls "$work"/lanyardargs_*.changes)

stage "the source package unpacks to the tree"
dsc=$(ls "$work"/lanyardargs_*.dsc)
grep -x 'Format: 3.0 (quilt)' "$dsc"
# (.pc/ is quilt's record of the patches applied: there are none.)
dpkg-source -x "$dsc" "$work/unpacked"
diff -r "$work/packaging-debian" "$work/unpacked/debian"
diff -u --label "files copied" --label "files of $(basename "$dsc")" \
    <(tar -tzf "$orig" | sed -e "s|^lanyardargs-${upstream_version}/||" -e '/\/$/d' -e '/^$/d' | sort) \
    <(cd "$work/unpacked" && find . ! -type d ! -path './debian/*' ! -path './.pc/*' | sed 's|^\./||' | sort)
echo "$(basename "$dsc"): the upstream tarball and packaging/debian, as they are"

stage "the .deb files"
debs=()
for package in "${packages[@]}"; do
    deb=$(ls "$work/${package}"_*.deb)
    debs+=("$deb")
    echo "--- $(basename "$deb")"
    dpkg-deb -I "$deb" | sed -n '/^ Package:/,$p'
    dpkg-deb -c "$deb"
done

stage "each package holds exactly its install component"
# The files of a package are its component's, as cmake --install gives them
# from the package's own build, beside what debhelper adds: the copyright
# file and the changelog in every package, and the lintian overrides.
for entry in "${flavours[@]}"; do
    IFS=: read -r flavour runtime dev _ <<<"$entry"
    for pair in "Runtime:$runtime" "Development:$dev"; do
        component=${pair%%:*} package=${pair#*:}
        expected="$work/component-$package"
        DESTDIR="$expected" cmake --install "$source_dir/build-$flavour" --component "$component" \
            --prefix /usr >/dev/null
        diff -u --label "component $component of build-$flavour" --label "package $package" \
            <(cd "$expected" && find . ! -type d | sed 's|^\./||' | sort) \
            <(dpkg-deb --fsys-tarfile "$work/${package}"_*.deb | tar -t | sed -e 's|^\./||' -e '/^$/d' -e '/\/$/d' |
                grep -v -x -E "usr/share/doc/$package/(copyright|changelog(\.Debian)?\.gz)|usr/share/lintian/overrides/$package" |
                sort)
        echo "$package: exactly $component of the $flavour build"
    done
done

stage "lintian (no error, no warning; overridden tags are shown as O:)"
# One run that shows everything; lintian's own --fail-on would count the
# overridden tags it shows as failures, so its E: and W: lines are counted.
lintian --display-info --pedantic --show-overrides --fail-on none "$changes" | tee "$work/lintian.txt"
if grep -E '^[EW]: ' "$work/lintian.txt" >/dev/null; then
    echo "debian-packages: lintian reports errors or warnings (above)" >&2
    false
fi
echo "lintian: no error, no warning"

# From here on the packages are installed: remove them at exit, whatever happens.
remove_packages() {
    local present=() package
    for package in "${packages[@]}"; do
        if is_installed "$package"; then
            present+=("$package")
        fi
    done
    if [ ${#present[@]} -gt 0 ]; then
        stage "removing the packages"
        apt purge "${present[@]}"
    fi
    for package in "${packages[@]}"; do
        if is_installed "$package"; then
            echo "debian-packages: $package is still installed" >&2
            return 1
        fi
    done
    echo "removed: ${packages[*]}"
}
finish() {
    local status=$?
    trap - ERR
    if ! remove_packages; then
        status=1
    fi
    if [ "$status" -eq 0 ]; then
        echo "debian-packages: all passed in $(($(date +%s) - start)) s"
    else
        echo "debian-packages: FAILED (exit $status) after $(($(date +%s) - start)) s" >&2
    fi
    exit "$status"
}
trap finish EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

stage "installing ${packages[*]}"
apt install "${debs[@]}"
for package in "${packages[@]}"; do
    is_installed "$package"
done

multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
consumer_source="$source_dir/tests/packaging/consumer"
unset PKG_CONFIG_PATH PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR LD_LIBRARY_PATH CMAKE_PREFIX_PATH

# run_consumer <program> <runtime package>: runs it; it must load the
# library that package installed, not another copy.
run_consumer() {
    local program=$1 runtime=$2 library loaded
    library=$(dpkg-query -L "$runtime" | grep -E "/lib[^/]*\.so\.[0-9]+$")
    loaded=$(ldd "$program" | awk -v name="$(basename "$library")" '$1 == name { print $3 }')
    if [ -z "$loaded" ] || [ "$(realpath "$loaded")" != "$(realpath "$library")" ]; then
        echo "$program does not load $library:" >&2
        ldd "$program" >&2
        return 1
    fi
    echo "+ $program  (loads $loaded, from $runtime)"
    "$program"
}

# The version the headers must give: the package's, less a Debian revision.
version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
version=${version%-*}

# Both flavours' files are installed at once: each consumer must get its own
# flavour's header, package and library.
for entry in "${flavours[@]}"; do
    IFS=: read -r flavour runtime _ module <<<"$entry"

    stage "$flavour consumer through the CMake package $module in /usr"
    build="$work/consumer-$flavour-cmake"
    # It includes <$module/LanyardArgs.h>, and checks that the package is /usr's.
    cmake -S "$consumer_source" -B "$build" -DCONSUMER_MODE=find_package -DCONSUMER_PACKAGE="$module" \
        -DCONSUMER_EXPECTED_PREFIX=/usr -DCONSUMER_EXPECTED_VERSION="$version"
    cmake --build "$build"
    grep -x "${module}_DIR:PATH=/usr/lib/$multiarch/cmake/$module" "$build/CMakeCache.txt"
    run_consumer "$build/bin/consumer" "$runtime"

    stage "$flavour consumer through pkg-config $module"
    build="$work/consumer-$flavour-pkg-config"
    mkdir -p "$build"
    flags=$(pkg-config --cflags --libs "$module")
    echo "pkg-config --cflags --libs $module: $flags"
    # It includes <LanyardArgs.h> and <lanyardargs_version.h>, which both
    # flavours have: the .pc file's include folder decides.
    # shellcheck disable=SC2086 # pkg-config's words, split as a shell would
    (set -x && c++ "$consumer_source/consumer.cpp" -o "$build/consumer" \
        "-DCONSUMER_EXPECTED_VERSION=\"$version\"" $flags)
    run_consumer "$build/consumer" "$runtime"
done
