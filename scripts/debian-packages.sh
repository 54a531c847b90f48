#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds LanyardArgs's Debian binary packages from this checkout the way
# Debian builds them, then checks them the way a user meets them:
#
#   1. copies the working tree (committed and uncommitted files, not build/)
#      to build/debian-packages/, with packaging/debian/ as its debian/;
#   2. installs what building needs and is missing (dpkg-dev, lintian,
#      autopkgtest, the Build-Depends), through sudo when not run as root;
#   3. makes the upstream tarball, lanyardargs_<version>.orig.tar.gz, from
#      the same files (the Debian revision is the distribution's own), and
#      runs dpkg-buildpackage -us -uc there: the source package (format
#      3.0 (quilt)), then the binary ones; the test suite runs inside, as
#      dh_auto_test runs it, unless DEB_BUILD_OPTIONS holds nocheck; the
#      source package must unpack to the same tree;
#   4. runs lintian on the result: no error and no warning may remain;
#   5. runs the packages' autopkgtest tests (debian/tests/) on this machine
#      (autopkgtest's null testbed), which installs the packages and builds
#      and runs a program of each flavour against /usr;
#   6. removes the packages again, also when a step has failed.
#
#   scripts/debian-packages.sh        all of the above
#   scripts/debian-packages.sh -h | --help
#
# DEB_BUILD_OPTIONS is passed on, with parallel=8 added when it names no
# parallel level. The packages must not be installed already: their removal
# at the end would otherwise take away what was there before.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
work="$root/build/debian-packages"
source_dir="$work/lanyardargs"
mapfile -t packages < <(sed -n 's/^Package: *//p' "$root/packaging/debian/control")

# Every word is checked before any is acted on: an unknown one beside
# --help is refused too.
help=false
for word in "$@"; do
    case "$word" in
        -h | --help) help=true ;;
        *) refuse "unknown word '$word'" ;;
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

# apt-get, waiting for another apt or dpkg to finish rather than failing.
apt() {
    as_root env DEBIAN_FRONTEND=noninteractive \
        apt-get -o DPkg::Lock::Timeout=900 -y -q --no-install-recommends "$@"
}
installed_packages() {
    local package
    for package in "${packages[@]}"; do
        if is_installed "$package"; then
            echo "$package"
        fi
    done
}

start=$(date +%s)

stage "checking that none of ${packages[*]} is installed"
mapfile -t installed < <(installed_packages)
if [ ${#installed[@]} -gt 0 ]; then
    echo "debian-packages: ${installed[*]} already installed; remove them first (apt-get purge ${installed[*]})" >&2
    exit 1
fi

stage "copying the working tree to $work"
rm -rf "$work"
mkdir -p "$source_dir"
# The working tree as git sees it, but build/ and debian/.
"$root/scripts/copy-tree.sh" "$root" "$source_dir" build debian
echo "$(find "$source_dir" -type f | wc -l) files in $source_dir"

stage "installing what the build needs (only what is missing)"
# dpkg-buildpackage requires build-essential itself, beside the Build-Depends,
# and a minimal system has none of it.
"$root/scripts/ensure-packages.sh" build-essential dpkg-dev lintian autopkgtest
cp -a "$root/packaging/debian" "$source_dir/debian"
if ! (cd "$source_dir" && dpkg-checkbuilddeps); then
    apt update
    apt build-dep "$source_dir"
fi

stage "the upstream tarball"
# From the files copied above, without debian/, named and dated from the
# changelog: the same files give the same bytes.
changelog="$root/packaging/debian/changelog"
upstream_version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream_version=${upstream_version%-*}
orig="$work/lanyardargs_${upstream_version}.orig.tar.gz"
tar -C "$work" --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w,a+rX' \
    --mtime="@$(dpkg-parsechangelog -l "$changelog" -S Timestamp)" --exclude=lanyardargs/debian \
    --transform "s|^lanyardargs|lanyardargs-${upstream_version}|" -cf - lanyardargs | gzip -n -9 >"$orig"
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
diff -r "$root/packaging/debian" "$work/unpacked/debian"
diff -u --label "files copied" --label "files of $(basename "$dsc")" \
    <(tar -tzf "$orig" | sed -e "s|^lanyardargs-${upstream_version}/||" -e '/\/$/d' -e '/^$/d' | sort) \
    <(cd "$work/unpacked" && find . ! -type d ! -path './debian/*' ! -path './.pc/*' | sed 's|^\./||' | sort)
echo "$(basename "$dsc"): the upstream tarball and packaging/debian, as they are"
for deb in "$work"/*.deb; do
    echo "--- $(basename "$deb")"
    dpkg-deb -c "$deb"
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

# From here on the packages may be installed: remove them at exit, whatever
# happens.
finish() {
    local status=$? left
    trap - ERR
    mapfile -t left < <(installed_packages)
    if [ ${#left[@]} -gt 0 ]; then
        stage "removing the packages"
        apt purge "${left[@]}" || status=1
        mapfile -t left < <(installed_packages)
        if [ ${#left[@]} -gt 0 ]; then
            echo "debian-packages: ${left[*]} still installed" >&2
            status=1
        fi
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

stage "autopkgtest on this machine (null testbed)"
as_root autopkgtest "$changes" -- null
