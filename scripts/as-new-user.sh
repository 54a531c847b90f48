#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs the README's commands as a new user meets them: as an ordinary user
# with sudo, in a clone of this tree, on a minimal Debian release that has
# nothing else installed:
#
#   scripts/as-new-user.sh SUITE [-- COMMAND...]
#   scripts/as-new-user.sh -h | --help
#
#   SUITE    a Debian release (the list below)
#   COMMAND  a shell command line, run in the clone, in place of the
#            README's: ./build.sh test, ./build.sh test qt6, ./build.sh
#            example and ./build.sh debian
#
# The root is mmdebstrap's minbase with sudo, git and ca-certificates
# (scripts/debian-tarball.sh --variant=minbase), unpacked anew in a scratch
# folder that is removed on every way out. There the user `newcomer`, with
# passwordless sudo, clones the tree as it is (the files git does not
# ignore, made one commit) and runs each command with a login's
# environment, CI passed on, no input. The root is entered with mount and PID
# namespaces of its own and pivot_root, not chroot, so that sbuild and
# autopkgtest can make their user namespaces there.
#
# What apt downloaded and the user's ~/.cache/lanyardargs (the package
# build's chroot tarball) are kept in
# ${LANYARDARGS_CACHE_DIR:-~/.cache/lanyardargs}/new-user/SUITE/, so that a
# second run is quicker, as a user's would be; the gigabyte tests' lock
# (LANYARDARGS_LARGE_TEST_LOCK) is bound in. Needs root; a user runs it
# through sudo, said so.
#
# (A script: no tool runs the README as a new user with sudo on a minimal root.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/debian-lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

suite="" command=""
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --)
            shift
            [ $# -gt 0 ] || refuse "no command given after '--'"
            command="$*"
            break
            ;;
        -*) refuse "unknown option '$1'" ;;
        *)
            [ -z "$suite" ] || refuse "one suite, not '$suite' and '$1'"
            check_suite "$1"
            suite=$1
            ;;
    esac
    shift
done
[ -n "$suite" ] || refuse "no suite given (${debian_suites[*]})"
[ -n "$command" ] || command="./build.sh test && ./build.sh test qt6 && ./build.sh example && ./build.sh debian"

if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null 2>&1 || {
        echo "as-new-user: unpacking the root, mounting and pivot_root need root: run as root, or install sudo" >&2
        exit 1
    }
    echo "as-new-user: unpacking the root, mounting and pivot_root need root: running through sudo (root's cache)" >&2
    exec sudo -H env CI="${CI:-}" \
        ${LANYARDARGS_LARGE_TEST_LOCK:+LANYARDARGS_LARGE_TEST_LOCK="$LANYARDARGS_LARGE_TEST_LOCK"} \
        "$0" "$suite" -- "$command"
fi

start=$(date +%s)
cache=${LANYARDARGS_CACHE_DIR:-$HOME/.cache/lanyardargs}
user=newcomer uid=4242
tarball=$("$root/scripts/debian-tarball.sh" --variant=minbase "$suite" new-user sudo git ca-certificates)
[ -s "$tarball" ] || {
    echo "as-new-user: debian-tarball.sh gave no tarball: '$tarball'" >&2
    exit 1
}
kept=$cache/new-user/$suite
mkdir -p "$kept/apt/partial" "$kept/home-cache"
# apt in the root downloads as _apt, whose ID is the root's own.
chown -R "$uid:$uid" "$kept/home-cache"

scratch=$(mktemp -d "${TMPDIR:-/var/tmp}/lanyardargs-new-user-$suite.XXXXXX")
child=""
trap 'end_root_run "as-new-user: $suite: $command"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM
trap 'exit 129' HUP

target=$scratch/root
mkdir "$target"
echo "as-new-user: $suite: unpacking $tarball to $target" >&2
tar -C "$target" --numeric-owner -xf "$tarball"
rm -f "$target/etc/resolv.conf"
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
printf '127.0.0.1\tlocalhost\n127.0.1.1\t%s\n::1\tlocalhost ip6-localhost ip6-loopback\n' "$(hostname)" >"$target/etc/hosts"
hostname >"$target/etc/hostname"
# The user, with sudo that asks for no password, as a new machine's first
# user might have it.
chroot "$target" useradd --create-home --uid "$uid" --user-group --shell /bin/bash "$user"
printf '%s ALL=(ALL:ALL) NOPASSWD: ALL\n' "$user" >"$target/etc/sudoers.d/$user"
chmod 440 "$target/etc/sudoers.d/$user"
# The tree as it is, one commit, for the user to clone.
origin=$target/var/tmp/lanyardargs.git
copy_tree "$root" "$origin"
git -C "$origin" init -q
git -C "$origin" add -A
git -C "$origin" -c user.name=CI -c user.email=ci@localhost commit -q -m "the tree as it is"
chown -R "$uid:$uid" "$origin"
mkdir -p "$target/home/$user/.cache/lanyardargs"
chown -R "$uid:$uid" "$target/home/$user/.cache"
lock=""
if [ -n "${LANYARDARGS_LARGE_TEST_LOCK:-}" ] && [ -f "$LANYARDARGS_LARGE_TEST_LOCK" ]; then
    lock=/var/tmp/lanyardargs-large.lock
    : >"$target$lock"
    chmod 666 "$target$lock"
fi

script="set -e
cd ~
git clone -q /var/tmp/lanyardargs.git lanyardargs
cd lanyardargs
export CI='${CI:-}'${lock:+
export LANYARDARGS_LARGE_TEST_LOCK=$lock}
$(printf '%s\n' "$command" | sed 's/ *&& */\n/g' | while IFS= read -r line; do
    printf 'echo %q >&2; started=$(date +%%s); bash -c %q || exit\n' "+ $line" "$line"
    printf 'echo %q"$(($(date +%%s) - started)) s" >&2\n' "as-new-user: $line: done in "
done)
"

echo "as-new-user: $suite: as $user, in a clone of the tree: $command" >&2
# A mount and PID namespace of their own, whose root becomes the new
# machine's by pivot_root; the mounts go with the namespace's last process.
unshare --mount --pid --fork --kill-child --propagation private -- /bin/sh -euc '
    target=$1 kept=$2 lock=$3 shared=$4
    shift 4
    mount --rbind "$target" "$target"
    mount -t proc proc "$target/proc"
    mount --rbind /sys "$target/sys"
    mount --rbind /dev "$target/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$target/dev/shm"
    mount -t tmpfs -o mode=1777 tmpfs "$target/tmp"
    mount --bind "$kept/apt" "$target/var/cache/apt/archives"
    mount --bind "$kept/home-cache" "$target/home/newcomer/.cache/lanyardargs"
    [ -z "$lock" ] || mount --bind "$shared" "$target$lock"
    cd "$target"
    mkdir -p .old-root
    pivot_root . .old-root
    umount -l /.old-root
    rmdir /.old-root
    exec "$@"
' sh "$target" "$kept" "$lock" "${LANYARDARGS_LARGE_TEST_LOCK:-}" \
    /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin TERM="${TERM:-dumb}" \
    runuser -l "$user" -c "$script" </dev/null &
child=$!
status=0
wait "$child" || status=$?
child=""
exit "$status"
