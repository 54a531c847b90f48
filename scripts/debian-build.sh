#!/usr/bin/env bash

# SPDX-FileCopyrightText: 2026 The LanyardArgs authors
#
# SPDX-License-Identifier: MIT

# Builds LanyardArgs's Debian packages for a Debian release with sbuild, in
# a clean chroot of that release, and checks them there:
#
#   scripts/debian-build.sh [SUITE] [--nocheck] [--host-arch ARCH]
#   scripts/debian-build.sh -h | --help
#
#   SUITE      a Debian release (the list below); by default this
#              machine's own (/etc/os-release), which it says
#   --nocheck  without the test suites (DEB_BUILD_OPTIONS=nocheck and the
#              nocheck build profile)
#   --host-arch ARCH
#              cross built for ARCH (arm64, armhf, ppc64el or s390x) with the
#              cross build profile, the suites under qemu-user
#              (crossbuildcanrunhostbinaries), without autopkgtest, which
#              needs a testbed of ARCH
#
# 1. the upstream tarball from the working tree (the files git does not
#    ignore, not build/), the same bytes from the same files, and with
#    packaging/debian/ as debian/ the source package, which must unpack to
#    the same tree;
# 2. sbuild (--chroot-mode=unshare, offline) in the release's buildd chroot
#    (scripts/debian-tarball.sh), the test suites inside unless --nocheck;
# 3. lintian there: no error and no warning;
# 4. autopkgtest (packaging/debian/tests/) in a chroot of the same tarball.
#
# The results and sbuild's log are left in build/debian/SUITE/ (SUITE-ARCH/
# for a cross build); the last line says what passed or failed, read from
# sbuild's summary. It installs its tools when missing and adds subordinate
# IDs for a user who has none. Where the machine can't make user namespaces
# (a chroot, many containers) it says so and builds with dpkg-buildpackage
# in a copy of the source package instead, the build dependencies installed
# first, then lintian, without autopkgtest; a cross build there names the
# commands that make one by hand. Its messages go to stderr.
#
# (A script: no tool makes the upstream tarball from the tree, nor reads sbuild's summary.)
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
. "$(dirname "${BASH_SOURCE[0]}")/debian-lib.sh"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd -P)

for word in "$@"; do
    case "$word" in
        -h | --help) usage; exit 0 ;;
    esac
done
exec >&2
debian_build_words "$@"
suite=$debian_suite nocheck=$debian_nocheck host=$debian_host
if [ -z "$suite" ]; then
    suite=$(debian_host_suite) || {
        echo "debian-build: this machine is not one of the Debian releases it builds for (${debian_suites[*]}): name one" >&2
        exit 2
    }
    echo "debian-build: no suite named: building for this machine's own release, $suite"
fi
arch=$(dpkg --print-architecture)
[ "$host" != "$arch" ] || refuse "--host-arch $host is this machine's own architecture: leave it out"
what="$suite${host:+ for $host (cross)}$($nocheck && echo ' (nocheck)' || echo ', with the test suites')"

start=$(date +%s)
stage_name="starting"
stage() {
    stage_name=$*
    printf '\n===== debian %s: %s =====\n' "$suite" "$*"
}
trap 'status=$?; [ "$BASH_SUBSHELL" -ne 0 ] || echo "debian: $what: FAILED in \"$stage_name\" (exit $status) after $(($(date +%s) - start)) s" >&2' ERR
set -o errtrace

# userns_error: why this machine can't make user namespaces (unshare's own
# message), or nothing, and a failure, where it can.
userns_error() {
    local error
    error=$(unshare --user --map-root-user true 2>&1) && return 1
    echo "${error:-unshare --user failed}"
}

stage "the tools"
# Beside sbuild, autopkgtest and mmdebstrap, what their unshare modes run
# and Debian no longer counts as essential: mount (mmdebstrap), ip of
# iproute2 (sbuild, for the build's network namespace), newuidmap of
# uidmap.
tools=(sbuild mmdebstrap uidmap autopkgtest dpkg-dev mount iproute2)
namespaces=$(userns_error) || namespaces=""
[ -z "$namespaces" ] || tools=(dpkg-dev lintian)
"$root/scripts/ensure-packages.sh" "${tools[@]}"
if [ -n "$namespaces" ]; then
    {
        echo "debian-build: this machine can't make user namespaces (unshare --user: $namespaces),"
        echo "which sbuild's and autopkgtest's clean chroots need (a chroot or a container may forbid them)."
    } >&2
    if [ -n "$host" ]; then
        echo "debian-build: a cross build needs them; by hand, as README.md's \"Debian packages\" says: dpkg --add-architecture $host, apt-get build-dep -a $host -Pcross ./, then DEB_BUILD_OPTIONS=crossbuildcanrunhostbinaries dpkg-buildpackage -a $host -Pcross -us -uc" >&2
        exit 1
    fi
    if [ "$suite" != "$(debian_host_suite || true)" ]; then
        echo "debian-build: the packages for $suite need a chroot of $suite; on this machine only its own release, $(debian_host_suite || echo none), can be built (./build.sh debian)" >&2
        exit 1
    fi
    echo "debian-build: building on this machine instead: its build dependencies installed here, dpkg-buildpackage, lintian; no autopkgtest" >&2
fi
# sbuild's and autopkgtest's unshare modes map the chroot's users to the
# caller's subordinate IDs.
user=$(id -un)
for kind in uid gid; do
    [ -z "$namespaces" ] || break
    if ! grep -q "^$user:" "/etc/sub$kind" 2>/dev/null; then
        echo "debian-build: $user has no subordinate ${kind}s, which sbuild's unshare mode maps the chroot's users to; adding 100000-165535 (usermod --add-sub${kind}s)"
        as_root usermod "--add-sub${kind}s" 100000-165535 "$user"
    fi
done

if [ -z "$namespaces" ]; then
    stage "the chroot tarball"
    tarball=$("$root/scripts/debian-tarball.sh" "$suite" sbuild)
    [ -s "$tarball" ] || {
        echo "debian-build: debian-tarball.sh gave no tarball: '$tarball'" >&2
        exit 1
    }
    echo "$tarball"
fi

stage "the source package"
out=$root/build/debian/$suite${host:+-$host}
rm -rf "$out"
mkdir -p "$out"
changelog=$root/packaging/debian/changelog
version=$(dpkg-parsechangelog -l "$changelog" -S Version)
upstream=${version%-*}
tree=$out/source/lanyardargs-$upstream
copy_tree "$root" "$tree"
echo "$(find "$tree" -type f | wc -l) files in $tree"
orig=$out/source/lanyardargs_$upstream.orig.tar.gz
# Named and dated from the changelog: the same files give the same bytes.
tar -C "$out/source" --sort=name --owner=0 --group=0 --numeric-owner --mode='u+rw,go-w,a+rX' \
    --mtime="@$(dpkg-parsechangelog -l "$changelog" -S Timestamp)" \
    -cf - "lanyardargs-$upstream" | gzip -n -9 >"$orig"
echo "$(basename "$orig"): $(tar -tzf "$orig" | grep -c -v '/$') files, sha256 $(sha256sum "$orig" | cut -c1-16)"
cp -a "$root/packaging/debian" "$tree/debian"
(cd "$out/source" && dpkg-source -b "lanyardargs-$upstream")
dsc=$out/source/lanyardargs_$version.dsc
grep -x 'Format: 3.0 (quilt)' "$dsc"
# (.pc/ is quilt's record of the patches applied: there are none.)
dpkg-source -x "$dsc" "$out/source/unpacked" >/dev/null
diff -r --exclude=.pc "$tree" "$out/source/unpacked"
echo "$(basename "$dsc"): unpacks to the tree and packaging/debian, as they are"
rm -rf "$out/source/unpacked" "$tree"
mv "$out"/source/* "$out/"
rmdir "$out/source"
dsc=$out/lanyardargs_$version.dsc

# sbuild's summary, or the native build's: Status, Lintian and Autopkgtest.
status=0
if [ -z "$namespaces" ]; then
    stage "sbuild: build, lintian$([ -n "$host" ] || echo ', autopkgtest')"
    # One changelog, which names unstable, serves every release: lintian's tag
    # for a .changes whose distribution is not the changelog's says only that.
    # The tarball holds no package lists: autopkgtest's testbed updates them.
    options=(--chroot-mode=unshare --chroot="$tarball" --dist="$suite"
        --arch-any --no-arch-all --no-source --build-dir="$out" --jobs="$(nproc)"
        --run-lintian --lintian-opt=--display-info --lintian-opt=--pedantic
        --lintian-opt=--suppress-tags=distribution-and-changes-mismatch)
    if [ -z "$host" ]; then
        # autopkgtest's options are set whole in a configuration file of
        # their own: sbuild 0.86 and older run no test environment unless one
        # is named, newer ones put their own "-- unshare" first and append
        # what --autopkgtest-opt adds, so a second one would follow it.
        quoted=${tarball//\\/\\\\}
        quoted=${quoted//\'/\\\'}
        printf '%s\n' "\$autopkgtest_opts = ['--setup-commands=apt-get update', '--', 'unshare'," \
            "    '--release=%r', '--arch=%a', '--tarball=$quoted'];" '1;' >"$out/sbuild.conf"
        export SBUILD_CONFIG=$out/sbuild.conf
        options+=(--arch="$arch" --run-autopkgtest --autopkgtest-root-arg=)
        if $nocheck; then
            export DEB_BUILD_OPTIONS=nocheck
            options+=(--profiles=nocheck)
        else
            unset DEB_BUILD_OPTIONS
        fi
    else
        # sbuild's own cross defaults are the cross and nocheck profiles, and
        # DEB_BUILD_OPTIONS=nocheck unless it is set: set here either way.
        options+=(--build="$arch" --host="$host" --no-run-autopkgtest)
        if $nocheck; then
            export DEB_BUILD_OPTIONS=nocheck
            options+=(--profiles=cross,nocheck)
        else
            export DEB_BUILD_OPTIONS=crossbuildcanrunhostbinaries
            options+=(--profiles=cross)
        fi
    fi
    (cd "$out" && sbuild "${options[@]}" "$dsc") 2>&1 | tee "$out/sbuild.out" || status=$?
    log=$out/lanyardargs_${version}_${host:-$arch}.build
    [ -e "$log" ] || log=$(ls -t "$out"/lanyardargs_*.build 2>/dev/null | head -n 1)
else
    stage "dpkg-buildpackage on this machine, lintian"
    profiles=()
    DEB_BUILD_OPTIONS="parallel=$(nproc)"
    if $nocheck; then
        DEB_BUILD_OPTIONS="nocheck $DEB_BUILD_OPTIONS"
        profiles=(-Pnocheck)
    fi
    export DEB_BUILD_OPTIONS
    log=$out/lanyardargs_${version}_$arch.build
    tree=$out/build/lanyardargs-$upstream
    # What the Build-Depends name, as apt-get build-dep would install them
    # for this tree (packaging/debian/ is its debian/).
    text=$(build_deps ${profiles[@]+nocheck})
    read -r -d '' -a deps <<<"$text" || true
    "$root/scripts/ensure-packages.sh" build-essential debhelper "${deps[@]}"
    mkdir -p "$out/build"
    {
        build=failed
        dpkg-source -x "$dsc" "$tree" &&
            (cd "$tree" && dpkg-buildpackage -us -uc -B ${profiles[@]+"${profiles[@]}"}) &&
            mv "$out"/build/*.deb "$out"/build/*.changes "$out"/build/*.buildinfo "$out/" &&
            build=successful
        echo "| Summary"
        echo "Status: $build"
        changes=$(ls "$out"/lanyardargs_*.changes 2>/dev/null | head -n 1)
        if [ -n "$changes" ]; then
            lintian_status=pass
            lintian --display-info --pedantic --suppress-tags=distribution-and-changes-mismatch "$changes" || lintian_status=fail
            echo "Lintian: $lintian_status"
        fi
        echo "Autopkgtest: no user namespaces"
    } 2>&1 | tee "$log" || status=$?
    rm -rf "$out/build"
fi
trap - ERR

summary() {
    sed -n "s/^$1: *//p" "$log" 2>/dev/null | tail -n 1
}
failed=()
passed=()
[ "$status" -eq 0 ] || failed+=("sbuild (exit $status)")
build_status=$(summary Status)
if [ "$build_status" = successful ]; then
    # ctest's summary of each suite, Qt 5's first: "39/39" each.
    counts=$(sed -n 's/^[0-9]*% tests passed, \([0-9]*\) tests\{0,1\} failed out of \([0-9]*\)$/\1 \2/p' "$log" |
        awk '{ printf "%s%d/%d", (NR > 1 ? ", " : ""), $2 - $1, $2 }')
    passed+=("built$($nocheck && echo ' (nocheck)' || echo ", both test suites${counts:+ ($counts passed)}")${host:+ under qemu-user}")
else
    failed+=("the build (Status: ${build_status:-none})")
fi
lintian_status=$(summary Lintian)
lintian_tags=$(grep -E '^[EW]: (lanyardargs|liblanyardargs[a-z0-9-]*)( [a-z]+)?: ' "$log" 2>/dev/null || true)
# sbuild 0.89 and older say pass or info, newer ones "successful", with
# " (worst tag: info)" (or pedantic, experimental) where lintian said any;
# warn and error fail, as E: and W: tags do either way.
case "$lintian_status" in
    pass | info | successful | "successful (worst tag: info)" | "successful (worst tag: pedantic)" | \
        "successful (worst tag: experimental)")
        if [ -n "$lintian_tags" ]; then
            failed+=("lintian (errors or warnings)")
        else
            passed+=("lintian (no error, no warning)")
        fi
        ;;
    *) failed+=("lintian (${lintian_status:-not run})") ;;
esac
[ -z "$lintian_tags" ] || printf 'lintian:\n%s\n' "$lintian_tags" >&2
autopkgtest_status=$(summary Autopkgtest)
tests=$(sed -n 's/^\([a-z0-9-]*-consumer\) \+PASS$/\1/p' "$log" 2>/dev/null | sort -u | paste -sd, || true)
skipped=()
if [ -n "$host" ]; then
    skipped+=("autopkgtest (not run: the $host packages need a testbed of $host)")
elif [ -n "$namespaces" ]; then
    skipped+=("autopkgtest (not run: its testbed needs user namespaces)")
elif [ "$autopkgtest_status" = pass ] && [ "$tests" = qt5-consumer,qt6-consumer ]; then
    passed+=("autopkgtest (qt5-consumer, qt6-consumer)")
else
    failed+=("autopkgtest (${autopkgtest_status:-not run}${tests:+; its tests that passed: $tests})")
fi

# The log's own summary; and on a failure, what came before it, and the
# first error line, which the last line points at.
cause=""
if [ -n "$log" ] && [ -e "$log" ]; then
    if [ ${#failed[@]} -gt 0 ]; then
        echo "--- the end of $(basename "$log") before its summary:"
        sed -n '/^| Summary/q;p' "$log" | tail -n 120
    fi
    echo "--- the summary:"
    sed -n '/^| Summary/,${/^[A-Z][A-Za-z-]*: /p;}' "$log"
fi
if [ ${#failed[@]} -gt 0 ]; then
    cause=$(cat "$out/sbuild.out" "$log" 2>/dev/null |
        grep -m 1 -E "^E: |^dpkg-[a-z]*: error: |[Ee]rror: |: not found$|Can't exec|^The following tests FAILED|FAILED: " || true)
fi
echo
echo "debian: the packages, the .dsc and the build's log ($(basename "${log:-none}")) are in ${out#"$root"/}/"
elapsed=$(($(date +%s) - start))
# joined WORD...: the words joined by "; ".
joined() {
    local all
    all=$(printf '%s; ' "$@")
    echo "${all%; }"
}
if [ ${#failed[@]} -gt 0 ]; then
    echo "debian: $what: FAILED: $(joined "${failed[@]}")${passed[*]:+; passed: $(joined "${passed[@]}")}${skipped[*]:+; skipped: $(joined "${skipped[@]}")} after $elapsed s${cause:+; the first error: $cause}" >&2
    exit 1
fi
echo "debian: $what: passed: $(joined "${passed[@]}")${skipped[*]:+; skipped: $(joined "${skipped[@]}")} in $elapsed s"
