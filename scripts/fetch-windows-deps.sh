#!/usr/bin/env bash
# Fetches the sources the Windows build compiles itself: pugixml from Debian's source package,
# its checksums verified by dpkg-source; and the header-only CLI11 of the installed libcli11-dev,
# copied alone, so that the cross compiler never reads the system's include directory. Nothing is installed and the system's apt configuration
# is not touched: a private sources file and package lists live under the target directory.
# Prints nothing and changes nothing once the source is there.
#   scripts/fetch-windows-deps.sh [DIR]   (default build/windows-deps)
set -euo pipefail
cd "$(dirname "$0")/.."
dir="$(realpath -m "${1:-build/windows-deps}")"
if [ ! -f "$dir/cli11/CLI/CLI.hpp" ]; then
    mkdir -p "$dir/cli11"
    cp -r /usr/include/CLI "$dir/cli11/"
fi
[ -f "$dir/pugixml/src/pugixml.cpp" ] && exit 0

apt_dir="$dir/apt"
mkdir -p "$apt_dir/lists/partial" "$dir/download"
cat >"$apt_dir/s.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
apt_options=(-o Dir::Etc::sourcelist="$apt_dir/s.sources" -o Dir::Etc::sourceparts=/dev/null
             -o Dir::State::Lists="$apt_dir/lists" -o Dir::Cache="$apt_dir/cache"
             -o Debug::NoLocking=1 -o APT::Sandbox::User=root)
echo "Fetching pugixml's Debian source package into $dir"
apt-get -qq "${apt_options[@]}" update
(cd "$dir/download" && apt-get -qq "${apt_options[@]}" source --download-only pugixml)
dsc="$(ls "$dir"/download/pugixml_*.dsc | head -n 1)"
rm -rf "$dir/pugixml.tmp"
# dpkg-source checks every file of the .dsc against its checksums before it unpacks.
# (The .dsc came through the signed package index, so its own inline signature needs no key.)
if ! dpkg-source --require-strong-checksums -x "$dsc" "$dir/pugixml.tmp" >"$dir/unpack.log" 2>&1; then
    cat "$dir/unpack.log" >&2
    exit 1
fi
rm -rf "$dir/pugixml"
mv "$dir/pugixml.tmp" "$dir/pugixml"
echo "pugixml source: $(basename "$dsc") in $dir/pugixml"
