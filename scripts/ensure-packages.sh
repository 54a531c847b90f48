#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages named on the command line that are not
# installed yet, and nothing else: when all are there it runs no apt-get at
# all. Otherwise it runs apt-get update first, once. Needs root, or sudo.
#
#   scripts/ensure-packages.sh cmake g++ qtbase5-dev 'qtbase5-dev:i386'
#
# A name without an architecture means the machine's own (or an
# architecture-independent package); name:arch means that architecture, which
# is enabled in dpkg first. Packages of another architecture come beside the
# native ones, never instead: if afterwards any named package is not
# installed (apt may replace qtbase5-dev by qtbase5-dev:i386), it stops with
# an error.
#
#   scripts/ensure-packages.sh -h | --help
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Every word is a package name; an option is none, and is refused before
# anything is looked up or installed.
for word in "$@"; do
    case "$word" in
        -h | --help)
            usage
            exit 0
            ;;
        -*) refuse "unknown option '$word' (the words are package names)" ;;
    esac
done

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "ensure-packages: not a Debian system; install these yourself if missing: $*" >&2
    exit 0
fi

missing=()
foreign_archs=()
for package in "$@"; do
    if ! is_installed "$package"; then
        missing+=("$package")
        case "$package" in
            *:*) foreign_archs+=("${package##*:}") ;;
        esac
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "ensure-packages: installing ${missing[*]}"
# Root, or sudo, is asked for once, before anything is changed.
as_root true

native=$(dpkg --print-architecture)
for arch in "${foreign_archs[@]}"; do
    if [ "$arch" != "$native" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        echo "ensure-packages: enabling the $arch architecture"
        as_root dpkg --add-architecture "$arch"
    fi
done

# apt_get ARG...: apt-get as root, waiting while another apt or dpkg holds
# its locks. DPkg::Lock::Timeout covers dpkg's lock; apt-get update takes
# the lock of the package lists, which it does not wait for, so a run that
# fails on a lock is tried again. apt's own output is shown only when it
# fails, or with LANYARDARGS_APT_VERBOSE=1.
apt_get() {
    local tries=0 log status
    log=$(mktemp)
    while :; do
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=900 "$@" >"$log" 2>&1 || status=$?
        if [ "$status" -ne 0 ] || [ "${LANYARDARGS_APT_VERBOSE:-}" = 1 ]; then
            cat "$log" >&2
        fi
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$log" || [ "$tries" -ge 90 ]; then
            rm -f "$log"
            return "$status"
        fi
        tries=$((tries + 1))
        echo "ensure-packages: another apt or dpkg holds its lock; trying again in 10 s" >&2
        sleep 10
    done
}

start=$(date +%s)
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
echo "ensure-packages: installed in $(($(date +%s) - start)) s"

for package in "$@"; do
    if ! is_installed "$package"; then
        echo "ensure-packages: after installing ${missing[*]}, $package is not installed" >&2
        exit 1
    fi
done
