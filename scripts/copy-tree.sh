#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Copies the working tree of a checkout, as git sees it, into a folder:
#
#   scripts/copy-tree.sh SOURCE DESTINATION [TOP-FOLDER...]
#
# In a git checkout of its own (not a tree that merely lies inside another
# one): the tracked files that still exist, and the untracked ones that git
# does not ignore. Elsewhere: every file but .git. The TOP-FOLDERs (build,
# say) are left out either way. DESTINATION must exist.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -ge 2 ] || refuse "needs a SOURCE and a DESTINATION"
source=$1 destination=$2
shift 2

if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$(cd "$source" && pwd -P)" ]; then
    left_out='^$'
    if [ $# -gt 0 ]; then
        left_out="^($(IFS='|'; echo "$*"))/"
    fi
    (cd "$source" && git ls-files -z --cached --others --exclude-standard |
        while IFS= read -r -d '' file; do
            if [ -e "$file" ] || [ -L "$file" ]; then
                printf '%s\0' "$file"
            fi
        done | grep -z -v -E "$left_out" |
        tar --null --no-recursion -T - -cf -) | tar -xf - -C "$destination"
else
    excludes=(--exclude=./.git)
    for folder in "$@"; do
        excludes+=("--exclude=./$folder")
    done
    (cd "$source" && tar "${excludes[@]}" -cf - .) | tar -xf - -C "$destination"
fi
