#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages named that are missing, through sudo when not
# root; when none is, it runs no apt-get and needs no root:
#
#   scripts/ensure-packages.sh cmake g++ qtbase5-dev 'qtbase5-dev:i386'
#   scripts/ensure-packages.sh -h | --help
#
# dpkg-checkbuilddeps says what is missing (a package that an installed one
# provides is not), apt-get satisfy installs it, after apt-get update, without
# recommends and removing nothing, waiting for apt's and dpkg's locks.
# NAME:ARCH is a package of another architecture, beside the machine's own:
# that architecture is enabled in dpkg first. A user whom sudo does not let
# in is told the whole list to ask an administrator for. Ctrl-C stops it and
# its caller. Its messages go to stderr, and it prints nothing else.
#
# (A script: apt-get satisfy needs root even when nothing is missing, and names no skewed versions.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

for word in "$@"; do
    case "$word" in
        -h | --help) usage; exit 0 ;;
        -*) refuse "unknown option '$word' (the words are package names)" ;;
    esac
done
exec >&2
say() { echo "ensure-packages: $*"; }

command -v dpkg >/dev/null 2>&1 || {
    say "not a Debian system; install these yourself if missing: $*"
    exit 0
}
native=$(dpkg --print-architecture)

# unmet PACKAGE...: those that are not installed, as dpkg-checkbuilddeps (of
# dpkg-dev, itself counted missing until it is there) finds them.
unmet() {
    local joined report
    if ! command -v dpkg-checkbuilddeps >/dev/null 2>&1; then
        printf '%s\n' dpkg-dev "$@" | awk '!seen[$0]++' | tr '\n' ' '
        return
    fi
    joined=$(printf '%s, ' "$@")
    report=$(dpkg-checkbuilddeps -a "$native" -d "${joined%, }" /dev/null 2>&1) && return
    case "$report" in
        *[Uu]"nmet build dependencies: "*) echo "${report##*nmet build dependencies: }" ;;
        *) say "dpkg-checkbuilddeps failed: $report" >&2; echo "$@" ;;
    esac
}
read -r -a missing <<<"$(unmet "$@")"
[ ${#missing[@]} -gt 0 ] || exit 0

say "installing ${missing[*]}"
# The architectures to enable in dpkg first.
new_archs=()
for package in "${missing[@]}"; do
    arch=${package##*:}
    if [ "$package" != "$arch" ] && [ "$arch" != "$native" ] && ! is_one_of "$arch" ${new_archs[@]+"${new_archs[@]}"} &&
        ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        new_archs+=("$arch")
    fi
done
if [ "$(id -u)" -ne 0 ] && ! { command -v sudo >/dev/null 2>&1 && sudo true; }; then
    if command -v sudo >/dev/null 2>&1; then
        say "installing needs root, and sudo did not let $(id -un) in."
    else
        say "installing needs root, and there is no sudo."
    fi
    printf 'Ask an administrator to run: '
    [ ${#new_archs[@]} -eq 0 ] || printf 'dpkg --add-architecture %s && ' "${new_archs[@]}"
    echo "apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    exit 1
fi
# Ctrl-C reaches apt-get and dpkg too, which end on it; then this script
# ends of the same signal, so that its caller stops as well.
trap 'trap - INT; say interrupted; kill -INT $$' INT

for arch in ${new_archs[@]+"${new_archs[@]}"}; do
    say "enabling the $arch architecture"
    as_root dpkg --add-architecture "$arch"
done

# apt_get ARG...: apt-get as root; its output only when it fails, or with
# LANYARDARGS_APT_VERBOSE=1. DPkg::Lock::Timeout waits for dpkg's lock, but
# update does not wait for the lists' lock: a run stopped by a lock is tried
# again, for up to 15 minutes.
apt_get() {
    local tries=0 log status
    log=$(mktemp)
    while :; do
        status=0
        as_root env DEBIAN_FRONTEND=noninteractive \
            apt-get -o DPkg::Lock::Timeout=900 "$@" >"$log" 2>&1 || status=$?
        if [ "$status" -ne 0 ] || [ "${LANYARDARGS_APT_VERBOSE:-}" = 1 ]; then cat "$log"; fi
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$log" || [ "$tries" -ge 90 ]; then
            rm -f "$log"
            return "$status"
        fi
        tries=$((tries + 1))
        say "another apt or dpkg holds its lock; trying again in 10 s"
        sleep 10
    done
}

# version_skew: "NAME:ARCH its-version, NATIVE-VERSION here" for each package
# of the machine's architecture that is Multi-Arch: same, whose version for
# an architecture that a missing package names is another.
version_skew() {
    local arch name version names
    local -A here=()
    while read -r name version; do
        here[$name]=$version
    done < <(dpkg-query -W -f='${Package} ${Architecture} ${Multi-Arch} ${db:Status-Status} ${Version}\n' |
        awk -v native="$native" '$2 == native && $3 == "same" && $4 == "installed" { print $1, $5 }')
    names=("${!here[@]}")
    for arch in $(printf '%s\n' "${missing[@]}" | sed -n 's/^[^:]*:\(.*\)$/\1/p' | grep -vx "$native" | sort -u); do
        apt-cache policy "${names[@]/%/:$arch}" 2>/dev/null |
            awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1); sub(/:[^:]*$/, "", name) }
                 /^  Candidate:/ && $2 != "(none)" { print name, $2 }' |
            while read -r name version; do
                [ "$version" = "${here[$name]}" ] || echo "  $name:$arch $version, ${here[$name]} here"
            done
    done
}

start=$(date +%s)
apt_get update -q
# Nothing installed is removed to make room: apt would take a conflicting
# package away without asking (a cross compiler takes g++-multilib away),
# and another build's tools with it.
joined=$(printf '%s, ' "${missing[@]}")
if ! apt_get satisfy -y -q --no-install-recommends --no-remove "${joined%, }"; then
    skew=$(version_skew | head -n 12)
    if [ -n "$skew" ]; then
        say "a package of several architectures (Multi-Arch: same) is installed at one version in all;"
        say "these are at another for the other architecture than here (where its archive lags, as"
        say "bookworm-security's lacks s390x, a chroot of a newer release runs the suite:"
        say "./build.sh chroot forky test PRESET; where they are newer, apt-get upgrade brings them level):"
        echo "$skew"
    fi
    exit 1
fi
say "installed in $(($(date +%s) - start)) s"
# apt may install NAME:ARCH in place of the native NAME: then both are not.
read -r -a left <<<"$(unmet "$@")"
[ ${#left[@]} -eq 0 ] || { say "after installing, still missing: ${left[*]}"; exit 1; }
