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
# debian_usage (scripts/debian-lib.sh) and the script's own more_usage
# print, where they are defined.
usage() {
    sed -n -e '/^set -euo/q' -e '/^# SPDX-License-Identifier/,${/^# SPDX/d;s/^# \{0,1\}//p;}' "$0"
    local more
    for more in debian_usage more_usage; do
        if declare -F "$more" >/dev/null; then
            "$more"
        fi
    done
}

# refuse MESSAGE: a word the script does not know; it stops at once, with
# nothing done, and exit 2, the message and where the usage is on two lines.
refuse() {
    printf '%s: %s\n' "${0##*/}" "$1" >&2
    printf "Try '%s --help' for more information.\n" "$0" >&2
    exit 2
}

# is_one_of WORD LIST...: whether WORD is among the LIST.
is_one_of() {
    local word=$1
    shift
    [[ "$word" != *" "* && " $* " == *" $word "* ]]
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

# build_deps [PROFILE,...]: the packages that packaging/debian/control's
# Build-Depends name for this machine under those build profiles, one a
# line: dpkg-checkbuilddeps, against an empty package database, reports them
# all unmet (the first of alternatives is kept, without its version). Left
# out are debhelper-compat and build-essential, the package build's own.
build_deps() {
    local here empty report
    here=$(dirname "${BASH_SOURCE[0]}")
    "$here/ensure-packages.sh" dpkg-dev || {
        echo "${0##*/}: packaging/debian/control is read with dpkg-dev; README.md's \"Try it\" names all that ./build.sh test needs" >&2
        return 1
    }
    empty=$(mktemp -d)
    : >"$empty/status"
    report=$(dpkg-checkbuilddeps --admindir="$empty" -a "$(dpkg --print-architecture)" ${1:+-P "$1"} \
        "$here/../packaging/debian/control" 2>&1) || true
    rm -rf "$empty"
    case "$report" in
        *[Uu]"nmet build dependencies: "*) ;;
        *) echo "${0##*/}: dpkg-checkbuilddeps did not read packaging/debian/control: $report" >&2; return 1 ;;
    esac
    echo "${report##*nmet build dependencies: }" | sed -E 's/ \([^)]*\)//g; s/ \| [^ ]+//g' | tr ' ' '\n' |
        sed -E 's/:native$//; /^(debhelper-compat|build-essential)$/d'
}
