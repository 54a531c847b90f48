# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# shellcheck shell=bash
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
# nothing done, and exit 2.
refuse() {
    printf '%s: %s\n\n' "${0##*/}" "$1" >&2
    usage >&2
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
# machine's own architecture (or "all") unless ARCH names another.
is_installed() {
    local name=${1%%:*} arch
    arch=$(dpkg --print-architecture)
    case "$1" in *:*) arch=${1##*:} ;; esac
    dpkg-query -W -f='${Architecture} ${db:Status-Status}\n' "$name" 2>/dev/null |
        grep -q -x -E "($arch|all) installed"
}

# build_deps [PROFILE...]: the Build-Depends of packaging/debian/control that
# hold under those build profiles (nocheck leaves out what only the tests
# need), one package a line, without versions. debhelper-compat is the
# package build's own tool and is left out: CMake's presets don't use it.
# The control file is the one list of what building and testing need.
build_deps() {
    local control
    control="$(dirname "${BASH_SOURCE[0]}")/../packaging/debian/control"
    [ -f "$control" ] || {
        echo "${0##*/}: no $control, the list of the build dependencies" >&2
        return 1
    }
    awk -v profiles=" $* " '
        /^Build-Depends:/ { on = 1; sub(/^Build-Depends:/, ""); text = $0; next }
        on && /^[ \t]/ { text = text "," $0; next }
        on { on = 0 }
        END {
            n = split(text, deps, ",")
            for (i = 1; i <= n; i++) {
                dep = deps[i]
                gsub(/\([^)]*\)|\[[^]]*\]/, "", dep)
                keep = 1
                # One restriction list, whose terms must all hold.
                if (match(dep, /<[^>]*>/)) {
                    m = split(substr(dep, RSTART + 1, RLENGTH - 2), terms, " ")
                    for (j = 1; j <= m; j++) {
                        term = terms[j]
                        if (term ~ /^!/) keep = keep && index(profiles, " " substr(term, 2) " ") == 0
                        else keep = keep && index(profiles, " " term " ") > 0
                    }
                    dep = substr(dep, 1, RSTART - 1)
                }
                gsub(/[ \t]/, "", dep)
                if (keep && dep != "" && dep != "debhelper-compat") print dep
            }
        }' "$control"
}
