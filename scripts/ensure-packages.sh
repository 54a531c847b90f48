#!/usr/bin/env bash
# Installs the Debian packages named on the command line that are not
# installed yet, and nothing else. Runs apt-get update first, once, and only
# when something is missing. Needs root, or sudo.
#
#   scripts/ensure-packages.sh cmake g++ qtbase5-dev 'qtbase5-dev:i386'
#
# A package of a foreign architecture (name:arch) enables that architecture
# in dpkg first.
set -euo pipefail

if ! command -v dpkg-query >/dev/null 2>&1; then
    echo "ensure-packages: not a Debian system; install these yourself if missing: $*" >&2
    exit 0
fi

missing=()
foreign_archs=()
for package in "$@"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
    if [ "$status" != "installed" ]; then
        missing+=("$package")
        case "$package" in
            *:*) foreign_archs+=("${package##*:}") ;;
        esac
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null 2>&1; then
        echo "ensure-packages: missing ${missing[*]}; run as root or install sudo" >&2
        exit 1
    fi
    as_root=(sudo)
fi

native=$(dpkg --print-architecture)
for arch in "${foreign_archs[@]}"; do
    if [ "$arch" != "$native" ] && ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
        echo "ensure-packages: enabling the $arch architecture"
        "${as_root[@]}" dpkg --add-architecture "$arch"
    fi
done

echo "ensure-packages: installing ${missing[*]}"
"${as_root[@]}" apt-get update -q
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get install -y -q --no-install-recommends "${missing[@]}"
