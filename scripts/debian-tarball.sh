#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Makes a Debian release's chroot as a tarball with mmdebstrap (the buildd
# variant: essential, apt and build-essential, plus PACKAGEs), once, and
# prints its path:
#
#   scripts/debian-tarball.sh [--variant=minbase] SUITE LABEL [PACKAGE...]
#   scripts/debian-tarball.sh -h | --help
#
#   --variant=minbase
#            essential and apt alone, as a new machine has them
#   SUITE    a Debian release (the list below)
#   LABEL    what it is for, one word of a-z, 0-9 and '-' (sbuild, test-clang)
#   PACKAGE  a package of the machine's own architecture, or NAME:ARCH of
#            another (qtbase5-dev:s390x), which gives the chroot ARCH too
#
# The mirror is this machine's apt's (LANYARDARGS_DEBIAN_MIRROR), with the
# -updates and -security suites where this machine has them
# (LANYARDARGS_DEBIAN_SECURITY_MIRROR). The tarball is kept in
# ${LANYARDARGS_CACHE_DIR:-~/.cache/lanyardargs}/debian/SUITE-LABEL-KEY.tar,
# KEY a hash of the suite, the architectures, the sources, the packages and
# mmdebstrap's version; it is made anew when older than
# LANYARDARGS_TARBALL_DAYS days (7), under a temporary name and a lock. The
# packages of another architecture are installed last, in the chroot, by
# scripts/ensure-packages.sh, which stops where that architecture's archive
# lags; then libc6 must be at one version in all architectures (written
# beside the manifest, SUITE-LABEL-KEY.tar.txt). Messages go to stderr;
# stdout is the path alone.
#
# (A script: mmdebstrap makes the chroot, but no tool keeps it by its content and age.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/debian-lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

variant=buildd
words=()
for word in "$@"; do
    case "$word" in
        -h | --help) usage; exit 0 ;;
        --variant=minbase | --variant=buildd) variant=${word#*=} ;;
        --variant=*) refuse "unknown variant '${word#*=}' (minbase or buildd)" ;;
        -*) refuse "unknown option '$word'" ;;
        *) words+=("$word") ;;
    esac
done
set -- ${words[@]+"${words[@]}"}
[ $# -ge 1 ] || refuse "no suite given (${debian_suites[*]})"
check_suite "$1"
suite=$1
[ $# -ge 2 ] || refuse "no label given for the $suite tarball"
label=$2
[[ "$label" =~ ^[a-z0-9][a-z0-9-]*$ ]] || refuse "label '$label' is not a word of a-z, 0-9 and '-'"
shift 2
packages=("$@")

# The machine's own architecture first (the chroot's native one), then
# each one that a PACKAGE names, once.
native=$(dpkg --print-architecture)
architectures=("$native")
native_packages=() foreign_packages=()
for package in "${packages[@]}"; do
    [ -n "$package" ] || continue
    case "$package" in
        *:*)
            arch=${package##*:}
            [[ "$arch" =~ ^[a-z0-9][a-z0-9-]*$ ]] || refuse "package '$package' names no architecture"
            if [ "$arch" = "$native" ]; then
                native_packages+=("${package%:*}")
                continue
            fi
            foreign_packages+=("$package")
            [[ " ${architectures[*]} " == *" $arch "* ]] || architectures+=("$arch")
            ;;
        *) native_packages+=("$package") ;;
    esac
done

say() { echo "debian-tarball: $suite-$label: $*" >&2; }

# apt_sources deb822|list: this machine's apt sources of that format, less
# their comments.
apt_sources() {
    local file
    if [ "$1" = deb822 ]; then
        set -- /etc/apt/sources.list.d/*.sources
    else
        set -- /etc/apt/sources.list /etc/apt/sources.list.d/*.list
    fi
    for file in "$@"; do
        [ -r "$file" ] && grep -v '^[[:space:]]*#' "$file"
    done
    return 0
}
# apt_sources_uri PATTERN: the first URI of this machine's apt sources
# (deb822 or one-line) that matches PATTERN.
apt_sources_uri() {
    local found
    found=$(apt_sources deb822 |
        awk -v pattern="$1" '/^URIs:/ { for (i = 2; i <= NF; i++) if ($i ~ pattern) { print $i; exit } }')
    if [ -z "$found" ]; then
        found=$(apt_sources list |
            awk -v pattern="$1" '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i ~ "^[a-z]+://" && $i ~ pattern) { print $i; exit } }')
    fi
    echo "${found%/}"
}
# host_uses SUFFIX: whether this machine's apt has a suite ending in -SUFFIX.
host_uses() {
    { apt_sources deb822; apt_sources list; } | grep -q -E "[a-z]-$1([[:space:]]|$)"
}

mirror=${LANYARDARGS_DEBIAN_MIRROR:-$(apt_sources_uri '/debian/?$')}
if [ -z "$mirror" ]; then
    echo "debian-tarball: no Debian mirror in this machine's apt sources; set LANYARDARGS_DEBIAN_MIRROR" >&2
    exit 1
fi
mirror=${mirror%/}
sources=("deb $mirror $suite main")
if [ "$suite" != forky ]; then
    host_uses updates && sources+=("deb $mirror $suite-updates main")
    if host_uses security; then
        security=${LANYARDARGS_DEBIAN_SECURITY_MIRROR:-$(apt_sources_uri '/debian-security/?$')}
        security=${security:-${mirror%/debian}/debian-security}
        sources+=("deb ${security%/} $suite-security main")
    fi
fi

"$root/scripts/ensure-packages.sh" mmdebstrap debian-archive-keyring
if [ "$(id -u)" -ne 0 ]; then
    # mmdebstrap's unshare mode, for a user: newuidmap and subordinate IDs.
    "$root/scripts/ensure-packages.sh" uidmap
fi

# What decides the content, and so the key.
mapfile -t sorted < <(printf '%s\n' "${packages[@]}" | sed '/^$/d' | sort -u)
mapfile -t native_packages < <(printf '%s\n' "${native_packages[@]}" | sed '/^$/d' | sort -u)
mapfile -t foreign_packages < <(printf '%s\n' "${foreign_packages[@]}" | sed '/^$/d' | sort -u)
manifest=$(
    echo "suite: $suite"
    echo "variant: $variant"
    if [ ${#architectures[@]} -gt 1 ]; then
        echo "architectures: $(IFS=,; echo "${architectures[*]}")"
    fi
    printf 'source: %s\n' "${sources[@]}"
    printf 'package: %s\n' "${sorted[@]}"
    echo "mmdebstrap: $(dpkg-query -W -f='${Version}' mmdebstrap)"
    echo "format: 1"
)
key=$(printf '%s\n' "$manifest" | sha256sum | cut -c1-16)
cache=${LANYARDARGS_CACHE_DIR:-$HOME/.cache/lanyardargs}/debian
tarball=$cache/$suite-$label-$key.tar
days=${LANYARDARGS_TARBALL_DAYS:-7}
[[ "$days" =~ ^[0-9]+$ ]] || refuse "LANYARDARGS_TARBALL_DAYS is a number of days, not '$days'"

fresh() {
    [ -s "$tarball" ] && [ -z "$(find "$tarball" -mtime "+$((days - 1))" 2>/dev/null)" ]
}

mkdir -p "$cache"
if ! fresh; then
    exec 9>"$cache/$suite-$label.lock"
    if ! flock -n 9; then
        say "another run is making it; waiting"
        flock 9
    fi
    if ! fresh; then
        start=$(date +%s)
        say "making $tarball with mmdebstrap from ${sources[*]}${sorted[*]:+, with ${sorted[*]}}"
        partial=$(mktemp --suffix=.tar "$cache/.$suite-$label-$key.XXXXXX")
        trap 'rm -f "$partial"' EXIT
        include=$(IFS=,; echo "${native_packages[*]}")
        log=$(mktemp)
        versions=$(mktemp)
        trap 'rm -f "$partial" "$log" "$versions"' EXIT
        # The packages of the other architectures, by ensure-packages.sh in
        # the chroot (a copy of it and lib.sh, removed after), and libc6 at
        # one version in all the architectures, or no chroot.
        hooks=()
        if [ ${#foreign_packages[@]} -gt 0 ]; then
            hooks+=(--customize-hook="mkdir -p \"\$1/tmp/lanyardargs\" && cp '$root/scripts/ensure-packages.sh' '$root/scripts/lib.sh' \"\$1/tmp/lanyardargs/\"")
            hooks+=(--customize-hook="chroot \"\$1\" bash /tmp/lanyardargs/ensure-packages.sh ${foreign_packages[*]}")
            hooks+=(--customize-hook='rm -rf "$1/tmp/lanyardargs"')
            hooks+=(--customize-hook="chroot \"\$1\" dpkg-query -W -f='\${Package}:\${Architecture} \${Version}\\n' $(printf 'libc6:%s ' "${architectures[@]}")>'$versions'")
        fi
        # run_mmdebstrap [APTOPT...]: mmdebstrap, its output also in $log. Recommends
        # stay out, as on a buildd; nothing is started.
        run_mmdebstrap() {
            local option options=()
            for option in "$@"; do
                options+=(--aptopt="$option")
            done
            mmdebstrap --variant="$variant" --architectures="$(IFS=,; echo "${architectures[*]}")" \
                ${include:+--include="$include"} \
                --aptopt='APT::Install-Recommends "false"' \
                --aptopt='Acquire::Languages "none"' "${options[@]}" \
                --customize-hook='printf "#!/bin/sh\nexit 101\n" > "$1/usr/sbin/policy-rc.d"; chmod 755 "$1/usr/sbin/policy-rc.d"' \
                "${hooks[@]}" "$suite" "$partial" "${sources[@]}" 2>&1 | tee "$log" >&2
        }
        if ! run_mmdebstrap; then
            # A frozen mirror (a snapshot) serves Release files past their
            # Valid-Until: allowed in this chroot alone, and said.
            if ! grep -q -E 'Release file .* is expired|is no longer valid' "$log"; then
                [ ${#foreign_packages[@]} -eq 0 ] ||
                    say "no chroot made; where it stopped installing ${foreign_packages[*]}, the messages above say why (versions of ${architectures[*]:1} that differ from the $native ones, or packages the mirror lacks)"
                exit 1
            fi
            say "the mirror's Release file is past its Valid-Until (a frozen mirror); allowed in this chroot alone (Acquire::Check-Valid-Until \"false\")"
            manifest+=$'\nvalid-until: not checked'
            run_mmdebstrap 'Acquire::Check-Valid-Until "false"'
        fi
        if [ ${#foreign_packages[@]} -gt 0 ]; then
            # Never a chroot whose other architecture is older than its own.
            mapfile -t libc < <(awk '{ print $2 }' "$versions" | sort -u)
            if [ ${#libc[@]} -ne 1 ]; then
                say "libc6 is not at one version in ${architectures[*]}: $(paste -sd, "$versions" | sed 's/,/, /g'); no chroot made"
                exit 1
            fi
            say "libc6 at one version: $(paste -sd, "$versions" | sed 's/,/, /g')"
            manifest+=$'\n'$(sed 's/^/installed: /' "$versions")
        fi
        printf '%s\n' "$manifest" >"$tarball.txt"
        chmod 644 "$partial"
        mv -f "$partial" "$tarball"
        rm -f "$log" "$versions"
        trap - EXIT
        # The same suite and label under another key is out of date.
        for old in "$cache/$suite-$label-"*.tar; do
            [ "$old" = "$tarball" ] || rm -f "$old" "$old.txt"
        done
        say "made in $(($(date +%s) - start)) s ($(du -h "$tarball" | cut -f1))"
    fi
    flock -u 9
fi
if grep -q '^valid-until: not checked' "$tarball.txt" 2>/dev/null; then
    say "made from a mirror whose Release file is past its Valid-Until (a frozen mirror); apt there does not check it"
fi
echo "$tarball"
