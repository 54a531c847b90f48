#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Installs the Debian packages named on the command line that are not
# installed yet, and nothing else: when all are there it runs no apt-get at
# all, and needs no root. Otherwise it runs apt-get update first, once.
# Needs root, or sudo; a user whom sudo does not let in is told the whole
# list to ask an administrator for. Ctrl-C stops it, and its caller.
#
#   scripts/ensure-packages.sh cmake g++ qtbase5-dev 'qtbase5-dev:i386'
#
# A name without an architecture means the machine's own (or an
# architecture-independent package); name:arch means that architecture, which
# is enabled in dpkg first. Packages of another architecture come beside the
# native ones, never instead: if afterwards any named package is not
# installed (apt may replace qtbase5-dev by qtbase5-dev:i386), it stops with
# an error. A package of another architecture that is Multi-Arch: same must
# be installed at the very version of the machine's own: where that
# architecture's archive lags (its security updates come later, or never,
# as for s390x on bookworm-security) apt can't install it, and the script
# stops, naming each package whose versions differ. It never installs an
# older version of the machine's own packages to match.
#
#   scripts/ensure-packages.sh -h | --help
#
# Its messages go to stderr, and it prints nothing else.
#
# (A script: apt-get install would update the lists and run dpkg each time,
# needing root even when all is there; and it neither waits for the lists'
# lock nor says why packages of two architectures can't be installed.)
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

exec >&2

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
if [ "$(id -u)" -ne 0 ] && ! { command -v sudo >/dev/null 2>&1 && sudo true; }; then
    if command -v sudo >/dev/null 2>&1; then
        echo "ensure-packages: installing needs root, and sudo did not let $(id -un) in."
    else
        echo "ensure-packages: installing needs root, and there is no sudo."
    fi
    echo "Ask an administrator to run: apt-get update && apt-get install --no-install-recommends ${missing[*]}"
    exit 1
fi
# Ctrl-C reaches apt-get and dpkg too, which end on it; then this script
# ends, of the same signal, so that its caller stops as well.
trap 'trap - INT; echo "ensure-packages: interrupted"; kill -INT $$' INT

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
            cat "$log"
        fi
        if [ "$status" -eq 0 ] || ! grep -q 'Could not get lock' "$log" || [ "$tries" -ge 90 ]; then
            rm -f "$log"
            return "$status"
        fi
        tries=$((tries + 1))
        echo "ensure-packages: another apt or dpkg holds its lock; trying again in 10 s"
        sleep 10
    done
}

# version_skew ARCH...: "name native-version arch its-version" for each
# Multi-Arch: same package installed for the machine's own architecture
# whose version for ARCH, in the package lists, is another one.
version_skew() {
    local arch name version
    local -A installed=()
    while read -r name version; do
        installed[$name]=$version
    done < <(dpkg-query -W -f='${Package} ${Architecture} ${Multi-Arch} ${db:Status-Status} ${Version}\n' |
        awk -v native="$native" '$2 == native && $3 == "same" && $4 == "installed" { print $1, $5 }')
    [ ${#installed[@]} -gt 0 ] || return 0
    local names=("${!installed[@]}")
    for arch in "$@"; do
        apt-cache policy "${names[@]/%/:$arch}" 2>/dev/null |
            awk '/^[^ ].*:$/ { name = substr($0, 1, length($0) - 1); sub(/:[^:]*$/, "", name) }
                 /^  Candidate:/ && $2 != "(none)" { print name, $2 }' |
            while read -r name version; do
                [ "$version" = "${installed[$name]}" ] || echo "$name ${installed[$name]} $arch $version"
            done
    done
}

# lagging_presets SKEW...: the presets whose packages name an architecture
# of the version_skew lines given, "PRESET" where none does (or without
# cmake to read them with).
lagging_presets() {
    local line arch preset found=() archs=()
    for line in "$@"; do
        read -r _ _ arch _ <<<"$line"
        archs+=("$arch")
    done
    if command -v cmake >/dev/null 2>&1; then
        local presets=("cmake" "-P" "$(dirname "${BASH_SOURCE[0]}")/presets.cmake")
        for preset in $("${presets[@]}" tested 2>/dev/null); do
            "${presets[@]}" packages "$preset" 2>/dev/null |
                grep -q -x -E ".*:($(IFS='|'; echo "${archs[*]}"))" && found+=("$preset")
        done
    fi
    [ ${#found[@]} -gt 0 ] || found=(PRESET)
    local joined
    joined=$(printf '%s, ' "${found[@]}")
    echo "${joined%, }" | sed 's/, \([^,]*\)$/ (or \1)/; s/, / | /g'
}

start=$(date +%s)
apt_get update -q
# Nothing installed is removed to make room: apt would take a conflicting
# package away without asking (a cross compiler takes away g++-multilib,
# and the other way round), and another build's tools with it.
if ! apt_get install -y -q --no-install-recommends --no-remove "${missing[@]}"; then
    if [ ${#foreign_archs[@]} -gt 0 ]; then
        mapfile -t skew < <(version_skew $(printf '%s\n' "${foreign_archs[@]}" | sort -u))
        if [ ${#skew[@]} -gt 0 ]; then
            {
                echo "ensure-packages: ${missing[*]} can't be installed beside this machine's packages:"
                echo "a package of several architectures (Multi-Arch: same) must be at one version in all, and"
                echo "the package lists offer these at another version than the one installed here."
                older=() newer=()
                for line in "${skew[@]}"; do
                    read -r name mine arch theirs <<<"$line"
                    if dpkg --compare-versions "$theirs" lt "$mine"; then
                        older+=("  $name: $mine ($native installed), $theirs ($arch)")
                    else
                        newer+=("  $name: $mine ($native installed), $theirs ($arch)")
                    fi
                done
                if [ ${#older[@]} -gt 0 ]; then
                    echo "Older for the other architecture, whose archive lags this one's (security updates"
                    echo "that it lacks, say): nothing older is installed here to match; wait until its"
                    echo "archive has the same versions, or build in a chroot of that architecture:"
                    printf '%s\n' "${older[@]:0:12}"
                    [ ${#older[@]} -le 12 ] || echo "  and $((${#older[@]} - 12)) more"
                    echo "A chroot of a newer release, whose archive has them level, runs the suite: ./build.sh chroot forky|trixie test $(lagging_presets "${skew[@]}")"
                fi
                if [ ${#newer[@]} -gt 0 ]; then
                    echo "Newer for the other architecture: this machine's own are not up to date"
                    echo "(apt-get upgrade brings them level):"
                    printf '%s\n' "${newer[@]:0:12}"
                    [ ${#newer[@]} -le 12 ] || echo "  and $((${#newer[@]} - 12)) more"
                fi
            } >&2
        fi
    fi
    exit 1
fi
echo "ensure-packages: installed in $(($(date +%s) - start)) s"

for package in "$@"; do
    if ! is_installed "$package"; then
        echo "ensure-packages: after installing ${missing[*]}, $package is not installed" >&2
        exit 1
    fi
done
