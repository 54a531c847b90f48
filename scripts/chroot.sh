#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Runs a command on this checkout inside a minimal Debian chroot of another
# release, as a new user of that release would meet the project:
#
#   scripts/chroot.sh SUITE [--] COMMAND [ARG...]
#   scripts/chroot.sh -h | --help
#
#   SUITE   trixie (Debian 13) or forky (Debian testing)
#
# The chroot is made once with debootstrap --variant=minbase from the mirror
# of this machine's own apt configuration (LANYARDARGS_DEBIAN_MIRROR
# overrides it), and kept in ${LANYARDARGS_CACHE_DIR:-~/.cache/lanyardargs}/
# chroot/SUITE; a stamp written last marks it complete, so one that was cut
# short is made again. What the project's scripts install there stays, so a
# second run installs nothing. Each run copies the working tree (committed
# and uncommitted files, not build/) to a scratch folder in the chroot, runs
# COMMAND there as root with CI passed on, and removes the folder again.
# Its own messages go to stderr: stdout is the command's alone.
#
# /proc, /sys, /dev, /dev/pts and /dev/shm are mounted for the run and
# unmounted on every way out; the run also has a mount namespace of its own,
# so that not even a killed run leaves a mount behind on the machine. Needs
# root. A release whose Release file is past its Valid-Until (a frozen
# mirror) is allowed for that chroot alone, and the run says so.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)
suites=(trixie forky)

case "${1:-}" in
    -h | --help) usage; exit 0 ;;
    "") refuse "no suite given" ;;
esac
suite=$1
shift
known=false
for candidate in "${suites[@]}"; do
    [ "$suite" = "$candidate" ] && known=true
done
$known || refuse "unknown suite '$suite' (known: ${suites[*]})"
[ "${1:-}" = "--" ] && shift
[ $# -gt 0 ] || refuse "no command given for the $suite chroot"

if [ "$(id -u)" -ne 0 ]; then
    echo "chroot.sh: debootstrap, mount and chroot need root" >&2
    exit 1
fi

cache=${LANYARDARGS_CACHE_DIR:-$HOME/.cache/lanyardargs}/chroot
target=$cache/$suite
stamp=$target/.lanyardargs-complete

# The rest runs in a mount namespace of its own: the mounts vanish with the
# last process in it, however the run ends. The trap below unmounts them in
# order all the same, and is what a machine without unshare relies on.
if [ -z "${LANYARDARGS_CHROOT_NAMESPACE:-}" ] && command -v unshare >/dev/null 2>&1; then
    LANYARDARGS_CHROOT_NAMESPACE=1 exec unshare --mount --propagation private -- "$0" "$suite" -- "$@"
fi

mkdir -p "$cache"
# One run at a time per chroot: a second waits for the first.
exec 9>"$cache/$suite.lock"
if ! flock -n 9; then
    echo "chroot.sh: another run holds the $suite chroot; waiting" >&2
    flock 9
fi

mounted=()
unmount_all() {
    local i
    for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
        umount "${mounted[i]}" 2>/dev/null || umount -l "${mounted[i]}" || true
    done
    mounted=()
}
scratch=""
finish() {
    local status=$?
    unmount_all
    if [ -n "$scratch" ]; then
        rm -rf --one-file-system "$scratch"
    fi
    exit "$status"
}
# The command runs in a process group of its own, so that a signal to this
# script ends all of it (and the trap's unmounting comes at once, not when
# the command would have finished).
child=""
stop() {
    local status=$1 i
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill -TERM -- "-$child" 2>/dev/null || true
        for ((i = 0; i < 50; i++)); do
            kill -0 "$child" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL -- "-$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    exit "$status"
}
trap finish EXIT
trap 'stop 130' INT
trap 'stop 143' TERM
trap 'stop 129' HUP

# bind SOURCE TARGET | mount_fs TYPE TARGET: mounts, remembered for the trap.
bind() {
    mkdir -p "$2"
    mount --bind "$1" "$2"
    mounted+=("$2")
}
mount_fs() {
    mkdir -p "$2"
    mount -t "$1" "$1" "$2"
    mounted+=("$2")
}

# The mirror this machine's apt uses for Debian itself.
mirror() {
    if [ -n "${LANYARDARGS_DEBIAN_MIRROR:-}" ]; then
        echo "$LANYARDARGS_DEBIAN_MIRROR"
        return
    fi
    local found
    found=$(cat /etc/apt/sources.list.d/*.sources 2>/dev/null |
        awk '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ /\/debian\/?$/) { print $i; exit } }')
    if [ -z "$found" ]; then
        found=$(cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null |
            awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ /^[a-z]+:\/\/.*\/debian\/?$/) { print $i; exit } }')
    fi
    if [ -z "$found" ]; then
        echo "chroot.sh: no Debian mirror in this machine's apt sources; set LANYARDARGS_DEBIAN_MIRROR" >&2
        return 1
    fi
    echo "${found%/}"
}

make_chroot() {
    local url script
    url=$(mirror)
    "$root/scripts/ensure-packages.sh" debootstrap debian-archive-keyring
    # An older debootstrap has no script for a release newer than itself;
    # sid's makes any release after trixie.
    script=/usr/share/debootstrap/scripts/$suite
    [ -e "$script" ] || script=/usr/share/debootstrap/scripts/sid
    echo "chroot.sh: making the $suite chroot in $target from $url (debootstrap, minbase)" >&2
    # Never into a file system mounted there (a run killed outright on a
    # machine without unshare leaves its mounts behind).
    rm -rf --one-file-system "$target"
    mkdir -p "$target"
    debootstrap --variant=minbase --include=ca-certificates \
        --keyring=/usr/share/keyrings/debian-archive-keyring.gpg \
        "$suite" "$target" "$url" "$script"
    printf 'deb %s %s main\n' "$url" "$suite" >"$target/etc/apt/sources.list"
    # Nothing to start in a chroot, and no manual pages or translations.
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod 755 "$target/usr/sbin/policy-rc.d"
    printf 'APT::Install-Recommends "false";\nAcquire::Languages "none";\n' \
        >"$target/etc/apt/apt.conf.d/90lanyardargs"
    date -u +%FT%TZ >"$stamp"
}

# Allows an expired Release file in this chroot alone, saying so, when apt
# finds nothing else wrong.
check_valid_until() {
    local log conf=$target/etc/apt/apt.conf.d/91lanyardargs-valid-until
    [ -e "$conf" ] && {
        echo "chroot.sh: $suite: the mirror's Release file is past its Valid-Until (a frozen mirror); allowed in this chroot alone ($conf)" >&2
        return
    }
    log=$(mktemp)
    if chroot "$target" apt-get update -q >"$log" 2>&1; then
        rm -f "$log"
        return
    fi
    if grep -q -E 'is (no longer valid|expired)' "$log"; then
        echo 'Acquire::Check-Valid-Until "false";' >"$conf"
        echo "chroot.sh: $suite: the mirror's Release file is past its Valid-Until (a frozen mirror); allowed in this chroot alone ($conf)" >&2
        rm -f "$log"
        chroot "$target" apt-get update -q >&2
    else
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
}

start=$(date +%s)
if [ ! -e "$stamp" ]; then
    make_chroot >&2
    echo "chroot.sh: $suite chroot made in $(($(date +%s) - start)) s" >&2
fi

# What a minbase chroot lacks to resolve the mirror and to name itself.
cp -L /etc/resolv.conf "$target/etc/resolv.conf" 2>/dev/null || true
[ -s "$target/etc/hosts" ] || printf '127.0.0.1\tlocalhost\n::1\tlocalhost ip6-localhost ip6-loopback\n' >"$target/etc/hosts"

mount_fs proc "$target/proc"
mount_fs sysfs "$target/sys"
bind /dev "$target/dev"
bind /dev/pts "$target/dev/pts"
mount_fs tmpfs "$target/dev/shm"
mount_fs tmpfs "$target/tmp"

check_valid_until

# Holding the lock, no other run uses a scratch folder: any there is left
# from a run that was killed outright.
rm -rf --one-file-system "$target"/root/lanyardargs.??????
scratch=$(mktemp -d "$target/root/lanyardargs.XXXXXX")
inside=/root/${scratch##*/}/lanyardargs
mkdir -p "$scratch/lanyardargs"
# The working tree as git sees it, but build/.
"$root/scripts/copy-tree.sh" "$root" "$scratch/lanyardargs" build

echo "chroot.sh: $suite: running $* in $inside" >&2
status=0
exec 3<&0
setsid chroot "$target" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root TERM="${TERM:-dumb}" LANG=C.UTF-8 CI="${CI:-}" \
    ${DEB_BUILD_OPTIONS:+DEB_BUILD_OPTIONS="$DEB_BUILD_OPTIONS"} \
    /bin/sh -c 'cd "$1" && shift && exec "$@"' sh "$inside" "$@" <&3 &
child=$!
wait "$child" || status=$?
child=""
echo "chroot.sh: $suite: $* exited $status after $(($(date +%s) - start)) s" >&2
exit "$status"
