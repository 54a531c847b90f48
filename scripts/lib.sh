# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
# (Sourced, not run: what the scripts below share, so that each says it once.)
# What the project's bash scripts share. Each sources it before anything
# else: . "$(dirname "${BASH_SOURCE[0]}")/lib.sh" (with the path from its
# own folder). Messages name the script that runs, "${0##*/}".

# usage: the running script's help, its header comment (the comment lines
# from the one after the SPDX lines up to `set -euo pipefail`), then what
# the script's own more_usage function prints, where it has one.
usage() {
    sed -n -e '/^set -euo/q' -e '/^# SPDX-License-Identifier/,${/^# SPDX/d;s/^# \{0,1\}//p;}' "$0"
    if declare -F more_usage >/dev/null; then
        more_usage
    fi
}

# refuse MESSAGE: a word the script does not know; it stops at once, with
# nothing done, and exit 2, the message and where the usage is on two lines.
refuse() {
    printf '%s: %s\n' "${0##*/}" "$1" >&2
    printf "Try '%s --help' for more information.\n" "$0" >&2
    exit 2
}

# as_root COMMAND...: runs it as root, through sudo when not root already.
as_root() {
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null 2>&1 || {
            echo "${0##*/}: '$1' needs root: run as root or install sudo" >&2
            exit 1
        }
        set -- sudo "$@"
    fi
    "$@"
}

# is_installed NAME[:ARCH]: whether dpkg has the package installed, of the
# machine's own architecture (or "all") unless ARCH names another, or an
# installed package of that architecture provides NAME (pkgconf provides
# pkg-config, debhelper debhelper-compat): apt would install nothing for it.
is_installed() {
    local name=${1%%:*} arch
    arch=$(dpkg --print-architecture)
    case "$1" in *:*) arch=${1##*:} ;; esac
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$name" 2>/dev/null |
        grep -q -x -E "($arch|all) installed" && return 0
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\t${Provides}\n' 2>/dev/null |
        awk -F '\t' -v name="$name" -v arch="$arch" '
            $1 == arch " installed" || $1 == "all installed" {
                count = split($2, provided, /, */)
                for (i = 1; i <= count; i++) {
                    sub(/ .*/, "", provided[i])
                    if (provided[i] == name) { found = 1; exit }
                }
            }
            END { exit !found }'
}

# build_deps [PROFILE,...]: the build dependencies of packaging/debian/control
# under those build profiles (scripts/build-deps.sh), one a line, but
# debhelper-compat: the package build's own tool, which the presets don't
# use.
build_deps() {
    "$(dirname "${BASH_SOURCE[0]}")/build-deps.sh" ${1:+--profiles "$1"} | sed '/^debhelper-compat$/d'
}
