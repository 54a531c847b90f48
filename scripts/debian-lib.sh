# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# (Sourced, not run: the releases and architectures, said once for all.)
# What the Debian release scripts share (debian-build.sh, debian-chroot.sh;
# build.sh checks its verbs' words with it), sourced after lib.sh.

# The releases it builds for and in, oldest first, and their names.
debian_suites=(bookworm trixie forky)
debian_suite_names=("Debian 12" "Debian 13" "testing")
# The architectures a package build may be cross built for
# (scripts/debian-build.sh --host-arch): those with a toolchain file in
# cmake/toolchains/, which runs the test suites under qemu-user.
debian_host_archs=(arm64 armhf ppc64el s390x)

# debian_usage: the end of the help, the suites.
debian_usage() {
    local i line="SUITE:"
    for i in "${!debian_suites[@]}"; do
        line+=" ${debian_suites[i]} (${debian_suite_names[i]})"
    done
    echo "$line"
}

check_suite() { is_one_of "$1" "${debian_suites[@]}" || refuse "unknown suite '$1' (${debian_suites[*]})"; }
check_host_arch() {
    is_one_of "$1" "${debian_host_archs[@]}" || refuse "unknown host architecture '$1' (${debian_host_archs[*]})"
}

# debian_host_suite: this machine's release, by VERSION_CODENAME of
# /etc/os-release (testing and unstable name the next release, forky), when
# it is one of debian_suites; nothing, and a failure, elsewhere.
debian_host_suite() {
    local codename
    codename=$(. /etc/os-release 2>/dev/null && [ "${ID:-}" = debian ] && echo "${VERSION_CODENAME:-}") || return 1
    is_one_of "$codename" "${debian_suites[@]}" && echo "$codename"
}

# debian_build_words WORD...: the words of a package build, [SUITE]
# [--nocheck] [--host-arch ARCH], checked before anything is done, into
# debian_suite (empty for the default), debian_nocheck (true or false) and
# debian_host (empty for a native build).
debian_build_words() {
    local word
    debian_suite="" debian_nocheck=false debian_host=""
    while [ $# -gt 0 ]; do
        word=$1
        shift
        case "$word" in
            --nocheck) debian_nocheck=true ;;
            --host-arch | --host-arch=*)
                if [ "$word" = --host-arch ]; then
                    [ $# -gt 0 ] || refuse "--host-arch needs an architecture (${debian_host_archs[*]})"
                    word=$1
                    shift
                else
                    word=${word#*=}
                fi
                [ -z "$debian_host" ] || refuse "one --host-arch, not '$debian_host' and '$word'"
                check_host_arch "$word"
                debian_host=$word
                ;;
            -*) refuse "unknown option '$word' (--nocheck, --host-arch ARCH)" ;;
            *)
                [ -z "$debian_suite" ] || refuse "one suite, not '$debian_suite' and '$word'"
                check_suite "$word"
                debian_suite=$word
                ;;
        esac
    done
}

# tree_files ROOT: the files of the working tree at ROOT, NUL-separated and
# sorted, relative to it, but those under build/ and debian/. In a git
# checkout of its own: the tracked files that still exist and the untracked
# ones that git does not ignore; elsewhere every file but .git's.
tree_files() {
    local root=$1
    if [ "$(git -C "$root" rev-parse --show-toplevel 2>/dev/null)" = "$root" ]; then
        (cd "$root" && git ls-files -z --cached --others --exclude-standard |
            while IFS= read -r -d '' file; do
                if [ -e "$file" ] || [ -L "$file" ]; then
                    printf '%s\0' "$file"
                fi
            done)
    else
        (cd "$root" && find . \( -path ./.git -o -path ./build -o -path ./debian \) -prune -o \
            ! -type d -printf '%P\0')
    fi | grep -z -v -E '^(build|debian)/' | LC_ALL=C sort -z -u
}

# copy_tree ROOT DESTINATION: those files, copied into DESTINATION.
copy_tree() {
    mkdir -p "$2"
    tree_files "$1" | (cd "$1" && tar --null --no-recursion -T - -cf -) | tar -xf - -C "$2"
}

# end_root_run WHAT: the EXIT trap of a script that runs a child ($child)
# in a scratch root ($scratch), begun at $start: ends the child (unshare
# ignores SIGTERM while it waits; its death takes the run's namespaces with
# it, --kill-child, and so their mounts), removes the scratch folder and
# says how WHAT ended. Called first in the trap, it sees the exit status.
end_root_run() {
    local status=$?
    trap '' INT TERM HUP
    if [ -n "$child" ] && kill -0 "$child" 2>/dev/null; then
        kill -KILL "$child" 2>/dev/null || true
        wait "$child" 2>/dev/null || true
    fi
    rm -rf --one-file-system "$scratch" 2>/dev/null || {
        sleep 1
        rm -rf --one-file-system "$scratch"
    }
    if [ "$status" -eq 0 ]; then
        echo "$1: passed in $(($(date +%s) - start)) s" >&2
    else
        echo "$1: FAILED (exit $status) after $(($(date +%s) - start)) s" >&2
    fi
    return "$status"
}
