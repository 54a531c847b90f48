#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# What CI runs of LanyardArgs on another Debian release, each step in a
# minimal chroot of that release (scripts/chroot.sh):
#
#   scripts/chroot-release.sh SUITE     SUITE: trixie or forky
#
# reuse lint, the default suite, the Qt 6 suite, ASan+UBSan on Qt 6, the
# suite with Clang, the fuzzer (Qt 5), the benchmarks (built and each case
# run once: ./build.sh bench --quick), and the Debian packages
# (./build.sh debian). Every step runs, whatever the one
# before gave; it fails when any failed, and ends with each step's time.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."
. scripts/lib.sh

case "${1:-}" in
    trixie | forky) [ $# -eq 1 ] || refuse "one suite, not '$*'" ;;
    -h | --help) usage; exit 0 ;;
    *) refuse "unknown suite '${1:-}' (trixie or forky)" ;;
esac
suite=$1

failed=()
times=()
for step in "reuse lint" "test" "test qt6" "test asan-qt6" "test clang" "test fuzz" "bench --quick" "debian"; do
    printf '\n===== %s: %s =====\n' "$suite" "$step"
    start=$(date +%s)
    status=0
    if [ "$step" = "debian" ]; then
        # A run that was killed while the packages were installed left them
        # in the kept chroot, where the Debian step refuses to start.
        scripts/chroot.sh "$suite" -- sh -c 'left=$(dpkg-query -W -f "\${db:Status-Status} \${Package}\n" \
            "liblanyardargs*" 2>/dev/null | sed -n "s/^installed //p"); [ -z "$left" ] ||
            { echo "removing $left, left by an earlier run"; apt-get purge -y -q $left; }' || true
    fi
    if [ "$step" = "reuse lint" ]; then
        scripts/chroot.sh "$suite" -- sh -c 'scripts/ensure-packages.sh reuse && reuse --version && reuse lint' ||
            status=$?
    else
        # shellcheck disable=SC2086 # the step's words
        ./build.sh chroot "$suite" $step || status=$?
    fi
    [ "$status" -eq 0 ] || failed+=("$step")
    times+=("$suite: $step: $([ "$status" -eq 0 ] && echo passed || echo "FAILED ($status)") in $(($(date +%s) - start)) s")
done
printf '\n===== %s: the steps =====\n' "$suite"
printf '%s\n' "${times[@]}"
if [ ${#failed[@]} -gt 0 ]; then
    echo "$suite: FAILED: ${failed[*]}"
    exit 1
fi
