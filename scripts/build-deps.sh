#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Prints the Debian packages that building LanyardArgs needs, one a line, as
# packaging/debian/control's Build-Depends says for this machine's
# architecture and the build profiles given: the one list they are kept in.
#
#   scripts/build-deps.sh [--profiles P[,Q...]]
#   scripts/build-deps.sh -h | --help
#
# Without --profiles, every package, the test suite's too; with
# --profiles nocheck, only what building the library needs. Of
# alternatives (a | b) the first is printed, and no version: a name
# scripts/ensure-packages.sh takes (debhelper-compat is provided by
# debhelper, which it counts as installed).
#
# (A script: dpkg-checkbuilddeps says only what is missing, and apt-get
# build-dep installs, through root, what a debian/ folder needs; this list
# comes before either, and from packaging/debian/, for the presets too.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

profiles=""
while [ $# -gt 0 ]; do
    case "$1" in
        -h | --help) usage; exit 0 ;;
        --profiles)
            [ $# -ge 2 ] || refuse "--profiles needs a value (P[,Q...])"
            profiles=$2
            shift 2
            ;;
        --profiles=*) profiles=${1#*=}; shift ;;
        *) refuse "unknown word '$1'" ;;
    esac
done
[[ "$profiles" =~ ^([a-z0-9.+-]+(,[a-z0-9.+-]+)*)?$ ]] ||
    refuse "--profiles takes profile names joined by ',', not '$profiles'"

# Dpkg's own parser, which reads the restrictions and architectures as
# dpkg-checkbuilddeps does.
"$root/scripts/ensure-packages.sh" libdpkg-perl >&2 || {
    echo "build-deps: without dpkg's Perl modules (libdpkg-perl) packaging/debian/control can't be read, nor the rest named; README.md's \"Try it\" names all that ./build.sh test needs" >&2
    exit 1
}
# The machine's own architecture, unless DEB_HOST_ARCH names another: asked
# of dpkg, not of a compiler that may not be installed yet.
PROFILES=$profiles perl -MDpkg::Control::Info -MDpkg::Deps -MDpkg::Arch=get_build_arch -e '
    my $source = Dpkg::Control::Info->new($ARGV[0])->get_source();
    my $deps = deps_parse($source->{"Build-Depends"} // "",
        build_dep => 1, reduce_restrictions => 1, reduce_arch => 1,
        host_arch => $ENV{DEB_HOST_ARCH} || get_build_arch(), build_profiles => [split /,/, $ENV{PROFILES}]);
    foreach my $dep ($deps->get_deps()) {
        my @alternatives = $dep->isa("Dpkg::Deps::OR") ? $dep->get_deps() : ($dep);
        print $alternatives[0]->{package}, "\n";
    }
' "$root/packaging/debian/control"
