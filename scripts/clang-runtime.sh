#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Installs, when missing, the sanitizer and libFuzzer runtime of the clang++
# that CMake finds (the first on PATH, or CXX): Debian packages it per
# version, as libclang-rt-<major>-dev. Prints the package's name.
#
#   scripts/clang-runtime.sh
#
# (A script: Debian names the runtime by clang's major, which only the compiler found tells.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

[ $# -eq 0 ] || refuse "unknown word '$1'"

compiler=${CXX:-clang++}
case "$compiler" in
    *clang*) ;;
    *) compiler=clang++ ;;
esac
if ! version=$("$compiler" -dumpversion 2>/dev/null); then
    echo "clang-runtime.sh: $compiler is not installed" >&2
    exit 1
fi
package=libclang-rt-${version%%.*}-dev
"$(dirname "${BASH_SOURCE[0]}")/ensure-packages.sh" "$package" >&2
echo "$package"
