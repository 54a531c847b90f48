#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs one preset's test suite of this checkout (./build.sh test PRESET) inside
# a chroot of a Debian release, as root there:
#
#   scripts/debian-chroot.sh SUITE PRESET [-- COMMAND [ARG...]]
#   scripts/debian-chroot.sh -h | --help
#
#   SUITE    a Debian release (the list below)
#   PRESET   a preset that tests (./build.sh --help lists them)
#   COMMAND  run instead, in the tree's copy, in the chroot made for PRESET
#            (./build.sh abi-baseline PRESET, say)
#
# The chroot is a tarball of scripts/debian-tarball.sh with the preset's
# packages in it (of two architectures for a preset such as s390x). Each run
# unpacks it to a scratch folder of its own, copies the working tree there
# (the files git does not ignore, not build/), enters it with unshare (mount
# and PID namespaces of its own) and chroot, with the machine's network, and
# removes the folder on every way out; one left by a run killed outright is
# removed by the next. CI is passed on; runs of different suites or presets
# may go at once. Its messages go to stderr, the last saying whether the
# command passed; stdout is the command's alone.
#
# It needs root, and runs itself through sudo when not: the tarballs (1 to
# 2 GB each) stay in the user's cache, given to the user, and the chroot is
# unpacked in /var/tmp/lanyardargs-chroot/.
#
# (A script: mmdebstrap makes the chroot, but no tool runs this tree's suite in one.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/debian-lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

words=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
    words+=("$1")
    shift
done
cmd=()
if [ $# -gt 0 ]; then
    shift
    [ $# -gt 0 ] || refuse "no command given after '--'"
    cmd=("$@")
fi
for word in "${words[@]}"; do
    case "$word" in
        -h | --help) usage; exit 0 ;;
        -*) refuse "unknown option '$word'" ;;
    esac
done
set -- "${words[@]}"
[ $# -ge 1 ] || refuse "no suite given (${debian_suites[*]})"
check_suite "$1"
[ $# -ge 2 ] || refuse "no preset given for the $1 chroot"
[ $# -eq 2 ] || refuse "one suite and one preset, not '$*'"
suite=$1 preset=$2
[[ "$preset" =~ ^[a-z0-9][a-z0-9-]*$ ]] || refuse "unknown preset '$preset'"
[ ${#cmd[@]} -gt 0 ] || cmd=(./build.sh test "$preset")

cache=${LANYARDARGS_CACHE_DIR:-$HOME/.cache/lanyardargs}
if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
        echo "debian-chroot: unpacking the chroot, mounting and chroot need root: run as root, or install sudo" >&2
        exit 1
    }
    echo "debian-chroot: unpacking the chroot, mounting and chroot need root: running through sudo" >&2
    exec sudo env LANYARDARGS_CACHE_DIR="$cache" LANYARDARGS_CACHE_OWNER="$(id -u):$(id -g)" CI="${CI:-}" \
        ${LANYARDARGS_DEBIAN_MIRROR:+LANYARDARGS_DEBIAN_MIRROR="$LANYARDARGS_DEBIAN_MIRROR"} \
        ${LANYARDARGS_DEBIAN_SECURITY_MIRROR:+LANYARDARGS_DEBIAN_SECURITY_MIRROR="$LANYARDARGS_DEBIAN_SECURITY_MIRROR"} \
        ${LANYARDARGS_TARBALL_DAYS:+LANYARDARGS_TARBALL_DAYS="$LANYARDARGS_TARBALL_DAYS"} \
        "$0" "$suite" "$preset" -- "${cmd[@]}"
fi
export LANYARDARGS_CACHE_DIR=$cache

what="$suite: ${cmd[*]}"
start=$(date +%s)

# What ./build.sh test PRESET installs: the build dependencies, the tests'
# too (build_deps), the compiler and make, and the preset's own
# packages (scripts/presets.cmake, read here with the machine's cmake).
"$root/scripts/ensure-packages.sh" cmake
text=$(build_deps)
read -r -d '' -a packages <<<"$text" || true
packages+=(g++ make)
if text=$(cmake -P "$root/scripts/presets.cmake" packages "$preset" 2>/dev/null); then
    read -r -d '' -a own <<<"$text" || true
    packages+=("${own[@]}")
else
    echo "debian-chroot: could not read the packages of $preset from scripts/presets.cmake; apt in the chroot installs them" >&2
fi
tarball=$("$root/scripts/debian-tarball.sh" "$suite" "test-$preset" "${packages[@]}")
[ -s "$tarball" ] || {
    echo "debian-chroot: debian-tarball.sh gave no tarball: '$tarball'" >&2
    exit 1
}

runs=$cache/debian/run
owner=${LANYARDARGS_CACHE_OWNER:-}
if [ -n "$owner" ]; then
    # Run for a user through sudo: what root made in the user's cache is
    # given to the user, and the chroot is unpacked elsewhere.
    [[ "$owner" =~ ^[0-9]+:[0-9]+$ ]] || refuse "LANYARDARGS_CACHE_OWNER is UID:GID, not '$owner'"
    find "$cache" -path "$runs" -prune -o -uid 0 -print0 | xargs -0 -r chown -h "$owner"
    runs=/var/tmp/lanyardargs-chroot
fi
mkdir -p "$runs"
# A folder whose run is gone was left by one killed outright.
for left in "$runs"/*-[0-9]*; do
    [ -d "$left" ] || continue
    kill -0 "${left##*-}" 2>/dev/null || rm -rf --one-file-system "$left"
done
scratch=$runs/$suite-$preset-$$
child=""
trap 'end_root_run "chroot: $what"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

echo "debian-chroot: $suite: unpacking $tarball to $scratch" >&2
mkdir -p "$scratch"
tar -C "$scratch" --numeric-owner -xf "$tarball"
copy_tree "$root" "$scratch/root/lanyardargs"
# What the chroot lacks to resolve the mirror and to name itself.
rm -f "$scratch/etc/resolv.conf"
cp -L /etc/resolv.conf "$scratch/etc/resolv.conf" 2>/dev/null || true
[ -s "$scratch/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$scratch/etc/hosts"

echo "debian-chroot: $suite: running ${cmd[*]} in /root/lanyardargs" >&2
exec 3<&0
# The mounts live in the namespace, and go with its last process however
# the run ends; --kill-child ends the whole run when unshare is ended.
unshare --mount --pid --fork --kill-child --propagation private -- /bin/sh -euc '
    target=$1
    shift
    mount -t proc proc "$target/proc"
    mount --rbind /sys "$target/sys"
    mount --rbind /dev "$target/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
    exec chroot "$target" "$@"
' sh "$scratch" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 CI="${CI:-}" DEBIAN_FRONTEND=noninteractive \
    /bin/sh -c 'cd /root/lanyardargs && exec "$@"' sh "${cmd[@]}" <&3 &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"
